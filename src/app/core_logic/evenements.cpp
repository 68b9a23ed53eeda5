// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/evenements.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

#include "app/console/deux_decimales.h"

namespace {

constexpr const char* NOMS[] = {
    "CONNEXION_ACCEPTEE",        "CONNEXION_REFUSEE",    "ARTICLE_AJOUTE",      "ARTICLE_MODIFIE",
    "ARTICLE_SUPPRIME",          "CLIENT_AJOUTE",        "CLIENT_MODIFIE",      "CLIENT_SUPPRIME",
    "SAUVEGARDE_ECHOUEE",        "MOT_DE_PASSE_MODIFIE", "SESSION_INTERROMPUE", "VENTE_REPRISE",
    "LIGNE_INCOMPLETE_DEPLACEE", "HORLOGE_RECULEE",
};
static_assert(std::size(NOMS) == static_cast<std::size_t>(TypeEvenement::HorlogeReculee) + 1);

// A field never holds a tab or a newline, and is never empty.
void ajouter_texte(std::string& ligne, std::string_view texte) {
  if (texte.empty()) texte = "-";
  for (char c : texte) ligne += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  ligne += '\t';
}

std::string montant(float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  return {tampon, ecrireDeuxDecimales(tampon, valeur)};
}

std::string article(const TableArticles& t, int i) {
  const auto k = static_cast<std::size_t>(i);
  return "poids " + montant(t.poids[k]) + " volume " + montant(t.volume[k]) + " prix " +
         montant(t.prix[k]);
}

std::string client(const TableClients& t, int i) {
  const auto k = static_cast<std::size_t>(i);
  return "cagnotte " + montant(t.cagnotte[k]) + " état " + std::to_string(t.etat[k]);
}

template <class Table, class Cle, class Decrire>
void comparer(std::vector<Evenement>& sortie, const Table& avant, int nbAvant, const Table& apres,
              int nbApres, Cle cle, Decrire decrire, const char* objet, TypeEvenement ajoute,
              TypeEvenement modifie, TypeEvenement supprime) {
  auto chercher = [&](const Table& t, int n, int valeur) {
    for (int i = 0; i < n; ++i) {
      if (cle(t)[static_cast<std::size_t>(i)] == valeur) return i;
    }
    return -1;
  };
  nbAvant = std::clamp(nbAvant, 0, TAILLE_MAX);
  nbApres = std::clamp(nbApres, 0, TAILLE_MAX);
  for (int i = 0; i < nbAvant; ++i) {
    const int valeur = cle(avant)[static_cast<std::size_t>(i)];
    const std::string nom = std::string(objet) + " " + std::to_string(valeur);
    const int j = chercher(apres, nbApres, valeur);
    if (j < 0) {
      sortie.push_back({supprime, nom, decrire(avant, i), "-"});
    } else if (decrire(avant, i) != decrire(apres, j)) {
      sortie.push_back({modifie, nom, decrire(avant, i), decrire(apres, j)});
    }
  }
  for (int j = 0; j < nbApres; ++j) {
    const int valeur = cle(apres)[static_cast<std::size_t>(j)];
    if (chercher(avant, nbAvant, valeur) < 0) {
      sortie.push_back(
          {ajoute, std::string(objet) + " " + std::to_string(valeur), "-", decrire(apres, j)});
    }
  }
}

}  // namespace

const char* nom_evenement(TypeEvenement type) { return NOMS[static_cast<std::size_t>(type)]; }

bool formater_evenement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                        const Evenement& evenement, std::string_view precedente, std::string& ligne,
                        Empreinte& empreinte) {
  ligne.clear();
  char tampon[16];
  const auto r = std::to_chars(tampon, tampon + sizeof tampon, sequence);
  ligne.append(tampon, r.ptr);
  ligne += '\t';
  ligne += date_iso(quand);
  ligne += '\t';
  ligne += nom_evenement(evenement.type);
  ligne += '\t';
  ajouter_texte(ligne, evenement.objet);
  ajouter_texte(ligne, evenement.avant);
  ajouter_texte(ligne, evenement.apres);
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  ligne += '\n';
  return true;
}

bool ajouter_evenements(Console& console, const std::vector<Evenement>& evenements,
                        std::time_t quand, Attendre attendre) {
  if (evenements.empty()) return true;
  AjoutChaine fichier;
  if (!fichier.ouvrir(console, CHEMIN_EVENEMENTS, CHEMIN_EVENEMENTS_PARTIEL, attendre)) {
    return false;
  }
  int sequence = 1;
  std::string precedente(EMPREINTE_INITIALE);
  std::vector<Evenement> tous = evenements;
  if (fichier.deplaces() > 0) {
    tous.insert(tous.begin(),
                {TypeEvenement::LigneIncompleteDeplacee, CHEMIN_EVENEMENTS,
                 std::to_string(fichier.deplaces()) + " octets", CHEMIN_EVENEMENTS_PARTIEL});
  }
  if (!fichier.derniere().empty()) {
    std::array<std::string_view, CHAMPS_MAX> c{};
    if (decouper(fichier.derniere(), c.data(), CHAMPS_MAX) != CHAMPS_EVENEMENT ||
        !lire_entier(c[0], sequence) || sequence < 1 ||
        sequence > std::numeric_limits<int>::max() - 64 ||
        !empreinte_lisible(c[CHAMPS_EVENEMENT - 1])) {
      errno = EINVAL;
      return false;
    }
    ++sequence;
    precedente = c[CHAMPS_EVENEMENT - 1];
    std::time_t dernier = 0;
    if (lire_date_iso(c[1], dernier) && (quand < dernier || !date_acceptee(quand))) {
      quand = dernier;
    }
  }
  if (!date_acceptee(quand)) quand = 2 * 86400;  // never an unreadable record

  CalculEmpreinte calcul;
  std::string lignes;
  std::string ligne;
  Empreinte empreinte{};
  for (const Evenement& e : tous) {
    if (!formater_evenement(calcul, sequence++, quand, e, precedente, ligne, empreinte)) {
      return false;
    }
    lignes += ligne;
    precedente.assign(empreinte.data(), empreinte.size());
  }
  return fichier.ecrire(lignes);
}

bool ajouter_evenement(Console& console, const Evenement& evenement, std::time_t quand,
                       Attendre attendre) {
  return ajouter_evenements(console, {evenement}, quand, attendre);
}

std::vector<Evenement> changements(const TableArticles& articlesAvant,
                                   const TableArticles& articlesApres,
                                   const TableClients& clientsAvant,
                                   const TableClients& clientsApres) {
  std::vector<Evenement> sortie;
  comparer(
      sortie, articlesAvant, articlesAvant.nbArticles, articlesApres, articlesApres.nbArticles,
      [](const TableArticles& t) -> const ColonneEntiers& { return t.reference; }, article,
      "article", TypeEvenement::ArticleAjoute, TypeEvenement::ArticleModifie,
      TypeEvenement::ArticleSupprime);
  comparer(
      sortie, clientsAvant, clientsAvant.nbClients, clientsApres, clientsApres.nbClients,
      [](const TableClients& t) -> const ColonneEntiers& { return t.numero; }, client, "client",
      TypeEvenement::ClientAjoute, TypeEvenement::ClientModifie, TypeEvenement::ClientSupprime);
  return sortie;
}

// ---------------------------------------------------------------- reading back

Alteration VerificationEvenements::lire(std::string_view ligne, EnregistrementEvenement& e) {
  auto& c = e.champs;
  if (decouper(ligne, c.data(), CHAMPS_MAX) != CHAMPS_EVENEMENT) return Alteration::NombreDeChamps;
  if (!lire_entier(c[0], e.sequence) || e.sequence != nombre_ + 1) return Alteration::Sequence;
  const std::string_view precedente(precedente_.data(), precedente_.size());
  if (c[CHAMPS_EVENEMENT - 2] != precedente) return Alteration::EmpreintePrecedente;
  const auto corps = static_cast<std::size_t>(c[CHAMPS_EVENEMENT - 2].data() - ligne.data());
  Empreinte calculee{};
  if (!calcul_.calculer(precedente, ligne.substr(0, corps), calculee) ||
      c[CHAMPS_EVENEMENT - 1] != std::string_view(calculee.data(), calculee.size())) {
    return Alteration::Empreinte;
  }
  std::time_t quand = 0;
  bool connu = false;
  for (const char* nom : NOMS) connu = connu || c[2] == nom;
  if (!lire_date_iso(c[1], quand) || !connu) return Alteration::Champ;
  e.jour = c[1].substr(0, 10);
  precedente_ = calculee;
  ++nombre_;
  return Alteration::Aucune;
}
