// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core_logic/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "app/console/console.h"
#include "app/console/deux_decimales.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signature.h"
#include "app/core_logic/tables.h"

namespace {

// Written and read back from the same names, in the order of TypeVente.
constexpr std::string_view NOMS_VENTE[] = {"PAIEMENT", "REFUS", "CAGNOTTE_NON_ENREGISTREE",
                                           "REPRISE"};
static_assert(std::size(NOMS_VENTE) == static_cast<std::size_t>(TypeVente::Reprise) + 1);

constexpr const char* NOMS_CLOTURE[NOMBRE_PERIODES] = {"CLOTURE_JOUR", "CLOTURE_MOIS",
                                                       "CLOTURE_ANNEE"};

// A float's "%.2f", which the reader takes whatever it is (inf and nan too).
void ajouter_montant(std::string& ligne, float valeur) {
  char tampon[TAILLE_DEUX_DECIMALES];
  ligne.append(tampon, ecrireDeuxDecimales(tampon, valeur));
  ligne += '\t';
}

template <class Entier>
void ajouter_entier(std::string& ligne, Entier valeur) {
  char tampon[24];
  const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur);
  ligne.append(tampon, r.ptr);
}

void ajouter_total(std::string& ligne, const Total& total) {
  ligne += texte_total(total);
  ligne += '\t';
}

bool lire_total(std::string_view texte, Total& total) {
  total = {};
  if (texte == "hors-limites") {
    total.horsLimites = true;
    return true;
  }
  Montant m;
  if (!lire_montant(texte, m) || m.horsLimites) return false;
  total.centimes = m.centimes;
  return true;
}

bool panier_lisible(std::string_view texte) {
  if (texte == "-") return true;
  while (true) {
    const std::size_t blanc = texte.find(' ');
    const std::string_view article = texte.substr(0, blanc);
    const std::size_t etoile = article.find('*');
    int reference = 0;
    int quantite = 0;
    if (etoile == std::string_view::npos || !lire_entier(article.substr(0, etoile), reference) ||
        !lire_entier(article.substr(etoile + 1), quantite)) {
      return false;
    }
    if (blanc == std::string_view::npos) return true;
    texte.remove_prefix(blanc + 1);
  }
}

bool periode_lisible(Periode p, std::string_view nom) {
  switch (p) {
    case Periode::Jour: return date_valide(nom);
    case Periode::Mois: return nom.size() == 7 && date_valide(std::string(nom) + "-01");
    case Periode::Annee: return nom.size() == 4 && date_valide(std::string(nom) + "-01-01");
  }
  return false;
}

Sommes& en_cours(std::map<std::string, Sommes, std::less<>>& m, std::string_view nom) {
  auto it = m.find(nom);
  if (it == m.end()) it = m.emplace(std::string(nom), Sommes{}).first;
  return it->second;
}

}  // namespace

void Sommes::ajouter(const Sommes& s) {
  paiements += s.paiements;
  refus += s.refus;
  chiffre.ajouter(s.chiffre);
  credits.ajouter(s.credits);
  deduit.ajouter(s.deduit);
}

// ---------------------------------------------------------------- writing

bool formater_enregistrement(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                             const Vente& vente, const Panier& panier, std::string_view precedente,
                             std::string& ligne, Empreinte& empreinte) {
  commencer_ligne(ligne, sequence, quand, NOMS_VENTE[static_cast<int>(vente.type)]);
  ajouter_entier(ligne, vente.numeroClient);
  ligne += '\t';
  const int lignes =
      vente.type == TypeVente::Reprise ? 0 : std::clamp(panier.nbLignes, 0, CAPACITE_PANIER);
  if (vente.type == TypeVente::Reprise) {
    ligne += '#';
    ajouter_entier(ligne, vente.venteReprise);
  } else if (lignes == 0) {
    ligne += '-';
  }
  for (int i = 0; i < lignes; ++i) {
    if (i > 0) ligne += ' ';
    ajouter_entier(ligne, panier.reference[static_cast<std::size_t>(i)]);
    ligne += '*';
    ajouter_entier(ligne, panier.quantite[static_cast<std::size_t>(i)]);
  }
  ligne += '\t';
  ajouter_montant(ligne, vente.prix);
  ajouter_montant(ligne, vente.volume);
  ajouter_montant(ligne, vente.poids);
  if (vente.budget > 0.0f) {
    ajouter_montant(ligne, vente.budget);
  } else {
    ligne += "-\t";
  }
  ajouter_montant(ligne, vente.cagnotteInitiale);
  ajouter_montant(ligne, vente.credits);
  ajouter_montant(ligne, vente.deduit);
  ajouter_montant(ligne, vente.cagnotteFinale);
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  ligne += '\n';
  return true;
}

bool formater_cloture(CalculEmpreinte& calcul, int sequence, std::time_t quand,
                      const Cloture& cloture, std::string_view precedente, CleSignature* cle,
                      std::string& ligne, Empreinte& empreinte) {
  commencer_ligne(ligne, sequence, quand, NOMS_CLOTURE[static_cast<int>(cloture.periode)]);
  ligne += cloture.nom;
  ligne += '\t';
  ajouter_entier(ligne, cloture.sommes.paiements);
  ligne += '\t';
  ajouter_entier(ligne, cloture.sommes.refus);
  ligne += '\t';
  ajouter_total(ligne, cloture.sommes.chiffre);
  ajouter_total(ligne, cloture.sommes.credits);
  ajouter_total(ligne, cloture.sommes.deduit);
  ajouter_total(ligne, cloture.grandTotal);
  if (!sceller(calcul, ligne, precedente, empreinte)) return false;
  if (cle != nullptr) {
    std::string signature;
    if (!cle->signer(std::string_view(empreinte.data(), empreinte.size()), signature)) {
      return false;
    }
    ligne += '\t';
    ligne += signature;
  }
  ligne += '\n';
  return true;
}

// ---------------------------------------------------------------- reading back

const char* texte_alteration(Alteration alteration) {
  switch (alteration) {
    case Alteration::Aucune: return "";
    case Alteration::LigneIncomplete: return "ligne incomplète";
    case Alteration::NombreDeChamps: return "nombre de champs";
    case Alteration::Sequence: return "numéro de séquence";
    case Alteration::EmpreintePrecedente: return "empreinte précédente";
    case Alteration::Empreinte: return "empreinte";
    case Alteration::Champ: return "champ illisible";
    case Alteration::Cloture: return "clôture différente des ventes qu'elle clôt";
    case Alteration::GrandTotal: return "grand total";
    case Alteration::Signature: return "signature invalide";
    case Alteration::NonSignee: return "clôture non signée après une clôture signée";
  }
  return "";
}

Alteration VerificationJournal::lire(std::string_view ligne, Enregistrement& e) {
  auto& c = e.champs;
  const int n = decouper(ligne, c.data(), CHAMPS_MAX);
  e.nombreChamps = n;
  e.cloture = n >= 3 && c[2].starts_with("CLOTURE_");
  if (e.cloture ? (n != CHAMPS_CLOTURE && n != CHAMPS_CLOTURE + 1) : n != CHAMPS_JOURNAL) {
    return Alteration::NombreDeChamps;
  }
  if (!lire_entier(c[0], e.sequence) || e.sequence != nombre_ + 1) return Alteration::Sequence;
  const int iPrecedente = e.cloture ? CHAMPS_CLOTURE - 2 : CHAMPS_JOURNAL - 2;
  const std::string_view precedente(precedente_.data(), precedente_.size());
  if (c[iPrecedente] != precedente) return Alteration::EmpreintePrecedente;
  // The digest covers the line up to and with the tab before the previous digest.
  const auto corps = static_cast<std::size_t>(c[iPrecedente].data() - ligne.data());
  Empreinte calculee{};
  e.empreinte = c[iPrecedente + 1];
  if (!calcul_.calculer(precedente, ligne.substr(0, corps), calculee) ||
      e.empreinte != std::string_view(calculee.data(), calculee.size())) {
    return Alteration::Empreinte;
  }
  // A sound digest over fields the program never writes: say so rather than
  // sum what cannot be read.
  std::time_t quand = 0;
  if (!lire_date_iso(c[1], quand)) return Alteration::Champ;
  e.jour = c[1].substr(0, 10);
  const Alteration a = e.cloture ? lire_cloture(e) : lire_vente(e);
  if (a != Alteration::Aucune) return a;
  precedente_ = calculee;
  ++nombre_;
  return Alteration::Aucune;
}

Alteration VerificationJournal::lire_vente(Enregistrement& e) {
  const auto& c = e.champs;
  std::size_t t = 0;
  while (t < std::size(NOMS_VENTE) && c[2] != NOMS_VENTE[t]) ++t;
  if (t == std::size(NOMS_VENTE)) return Alteration::Champ;
  e.typeVente = static_cast<TypeVente>(t);
  Montant m;
  int completee = 0;
  const bool panier =
      e.typeVente == TypeVente::Reprise
          ? c[4].starts_with('#') && lire_entier(c[4].substr(1), completee) && completee > 0
          : panier_lisible(c[4]);
  const bool lisible = lire_entier(c[3], e.client) && panier && lire_montant(c[5], e.prix) &&
                       lire_montant(c[6], m) && lire_montant(c[7], m) &&
                       (c[8] == "-" || lire_montant(c[8], m)) && lire_montant(c[9], m) &&
                       lire_montant(c[10], e.credits) && lire_montant(c[11], e.deduit) &&
                       lire_montant(c[12], m);
  if (!lisible) return Alteration::Champ;

  Sommes& s = e.effet;
  switch (e.typeVente) {
    case TypeVente::Paiement:
      s.paiements = 1;
      s.chiffre.ajouter(e.prix);
      s.credits.ajouter(e.credits);
      s.deduit.ajouter(e.deduit);
      break;
    case TypeVente::Refus:
      s.refus = 1;
      s.credits.ajouter(e.credits);
      s.deduit.ajouter(e.deduit);
      break;
    case TypeVente::CagnotteNonEnregistree: {
      // The pot did not move: what its sale counted is taken back.
      s.credits.ajouter(e.credits, -1);
      s.deduit.ajouter(e.deduit, -1);
      Sommes abandon;
      abandon.credits.ajouter(e.credits);
      abandon.deduit.ajouter(e.deduit);
      abandons_[e.client] = abandon;
      break;
    }
    case TypeVente::Reprise: {
      // Completes a sale; it moves the pot again only if it had been given up.
      const auto it = abandons_.find(e.client);
      if (it != abandons_.end()) {
        s.credits.ajouter(e.credits);
        s.deduit.ajouter(e.deduit);
        abandons_.erase(it);
      }
      break;
    }
  }
  en_cours(enCours_[0], e.jour).ajouter(s);
  en_cours(enCours_[1], e.jour.substr(0, 7)).ajouter(s);
  en_cours(enCours_[2], e.jour.substr(0, 4)).ajouter(s);
  grandTotal_.ajouter(s.chiffre);
  return Alteration::Aucune;
}

Alteration VerificationJournal::lire_cloture(Enregistrement& e) {
  const auto& c = e.champs;
  Cloture& b = e.bilan;
  int p = 0;
  while (p < NOMBRE_PERIODES && c[2] != NOMS_CLOTURE[p]) ++p;
  if (p == NOMBRE_PERIODES) return Alteration::Champ;
  b.periode = static_cast<Periode>(p);
  b.nom = c[3];
  const bool lisible = periode_lisible(b.periode, c[3]) && lire_entier(c[4], b.sommes.paiements) &&
                       lire_entier(c[5], b.sommes.refus) && lire_total(c[6], b.sommes.chiffre) &&
                       lire_total(c[7], b.sommes.credits) && lire_total(c[8], b.sommes.deduit) &&
                       lire_total(c[9], b.grandTotal);
  if (!lisible) return Alteration::Champ;
  if (e.nombreChamps == CHAMPS_CLOTURE + 1) e.signature = c[CHAMPS_CLOTURE];
  if (partielle_) {
    return e.signature.empty() || e.signature.size() == TAILLE_SIGNATURE ? Alteration::Aucune
                                                                         : Alteration::Champ;
  }
  auto& enCours = enCours_[static_cast<std::size_t>(p)];
  const auto it = enCours.find(c[3]);
  const Sommes attendu = it == enCours.end() ? Sommes{} : it->second;
  if (!(b.sommes == attendu)) return Alteration::Cloture;
  Total cumul = grandsTotaux_[static_cast<std::size_t>(p)];
  cumul.ajouter(attendu.chiffre);
  if (!(b.grandTotal == cumul)) return Alteration::GrandTotal;

  if (e.nombreChamps == CHAMPS_CLOTURE + 1) {
    if (e.signature.size() != TAILLE_SIGNATURE) return Alteration::Champ;
    signatureVue_ = true;
    if (cle_ != nullptr) {
      if (!cle_->verifier(e.empreinte, e.signature)) return Alteration::Signature;
      e.signatureVerifiee = true;
    }
    ++signees_;
  } else if (signatureVue_) {
    return Alteration::NonSignee;
  }
  if (it != enCours.end()) enCours.erase(it);
  grandsTotaux_[static_cast<std::size_t>(p)] = cumul;
  return Alteration::Aucune;
}

std::vector<Cloture> VerificationJournal::cloturesDues(std::string_view jour) const {
  std::vector<Cloture> dues;
  const std::string_view bornes[NOMBRE_PERIODES] = {jour, jour.substr(0, 7), jour.substr(0, 4)};
  for (std::size_t p = 0; p < NOMBRE_PERIODES; ++p) {
    Total cumul = grandsTotaux_[p];
    for (const auto& [nom, sommes] : enCours_[p]) {
      if (nom >= bornes[p]) break;
      cumul.ajouter(sommes.chiffre);
      dues.push_back({static_cast<Periode>(p), nom, sommes, cumul});
    }
  }
  return dues;
}

// ---------------------------------------------------------------- appending

bool suite_du_journal(std::string_view derniere, int& sequence, std::string_view& precedente) {
  std::array<std::string_view, CHAMPS_MAX> c{};
  const int n = decouper(derniere, c.data(), CHAMPS_MAX);
  const bool cloture = n >= 3 && c[2].starts_with("CLOTURE_");
  const int i = cloture ? CHAMPS_CLOTURE - 1 : CHAMPS_JOURNAL - 1;
  if ((cloture ? (n != CHAMPS_CLOTURE && n != CHAMPS_CLOTURE + 1) : n != CHAMPS_JOURNAL) ||
      !lire_entier(c[0], sequence) || sequence < 1 || sequence == std::numeric_limits<int>::max() ||
      !empreinte_lisible(c[i])) {
    return false;
  }
  ++sequence;
  precedente = c[i];
  return true;
}

bool enregistrement_sain(std::string_view ligne) {
  std::array<std::string_view, CHAMPS_MAX> c{};
  const int n = decouper(ligne, c.data(), CHAMPS_MAX);
  const bool cloture = n >= 3 && c[2].starts_with("CLOTURE_");
  const int i = cloture ? CHAMPS_CLOTURE - 2 : CHAMPS_JOURNAL - 2;
  int sequence = 0;
  if ((cloture ? (n != CHAMPS_CLOTURE && n != CHAMPS_CLOTURE + 1) : n != CHAMPS_JOURNAL) ||
      !lire_entier(c[0], sequence) || sequence < 1 || !empreinte_lisible(c[i]) ||
      !empreinte_lisible(c[i + 1])) {
    return false;
  }
  CalculEmpreinte calcul;
  Empreinte calculee{};
  const auto corps = static_cast<std::size_t>(c[i].data() - ligne.data());
  return calcul.calculer(c[i], ligne.substr(0, corps), calculee) &&
         c[i + 1] == std::string_view(calculee.data(), calculee.size());
}

namespace {

// The closures owed before a sale on `jour`, from the whole journal read
// again, and whether its closures are signed. None when the journal does not
// verify: its report says why.
std::vector<Cloture> clotures_dues(std::string_view jour, bool& signe) {
  const int fd = ouvrirFichierRegulier(CHEMIN_JOURNAL, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return {};
  LecteurLignes lecteur(fd);
  VerificationJournal verification;
  bool sain = true;
  while (sain) {
    std::string_view ligne;
    const LecteurLignes::Etat etat = lecteur.suivante(ligne);
    if (etat == LecteurLignes::Etat::Fin) break;
    Enregistrement e;
    sain = etat == LecteurLignes::Etat::Ligne && verification.lire(ligne, e) == Alteration::Aucune;
  }
  ::close(fd);
  signe = verification.signe();
  return sain ? verification.cloturesDues(jour) : std::vector<Cloture>{};
}

}  // namespace

bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier, std::time_t quand,
                   Attendre attendre, SuiviHorloge* suivi) {
  return ajouter_vente(
      console, vente, panier, [quand] { return quand; }, attendre, suivi);
}

bool ajouter_vente(Console& console, const Vente& vente, const Panier& panier,
                   const std::function<std::time_t()>& maintenant, Attendre attendre,
                   SuiviHorloge* suivi) {
  // Without a session's, one for this record and its events.
  SuiviHorloge seul{};
  SuiviHorloge& horloge = suivi != nullptr ? *suivi : seul;
  AjoutChaine fichier;
  if (!fichier.ouvrir(console, CHEMIN_JOURNAL, CHEMIN_JOURNAL_PARTIEL, attendre,
                      enregistrement_sain)) {
    return false;
  }
  std::time_t quand = maintenant();  // under the lock: the records' order is time's
  std::vector<Evenement> evenements;
  if (fichier.deplaces() > 0) {
    evenements.push_back({TypeEvenement::LigneIncompleteDeplacee, CHEMIN_JOURNAL,
                          std::to_string(fichier.deplaces()) + " octets", CHEMIN_JOURNAL_PARTIEL});
  }

  int sequence = 1;
  std::string precedente(EMPREINTE_INITIALE);
  std::time_t dernier = 0;
  bool aDernier = false;
  std::string jourDernier;
  if (!fichier.derniere().empty()) {
    // The chain goes on from the last record; a last line that is not one
    // is left for the shop to look at, not written after.
    std::string_view suite;
    if (!suite_du_journal(fichier.derniere(), sequence, suite) ||
        sequence > std::numeric_limits<int>::max() - 16) {
      errno = EINVAL;
      return false;
    }
    precedente = suite;
    const std::string_view date = fichier.derniere().substr(fichier.derniere().find('\t') + 1, 25);
    aDernier = lire_date_iso(date, dernier);
    if (aDernier) jourDernier = date.substr(0, 10);
  }

  // Times never go back, and never outside what a record can hold.
  if (!date_acceptee(quand)) {
    console.ecrireErreur(
        "\033[31mERREUR : L'horloge donne une date hors des années 1970 à 9999 : la vente est "
        "datée du dernier enregistrement.\033[0m\n");
    quand = aDernier ? dernier : PREMIER_INSTANT_ACCEPTE;
  } else if (aDernier && quand < dernier) {
    if (!horloge.reculNote) evenements.push_back(evenement_horloge_reculee(quand, dernier));
    quand = dernier;
  }

  CalculEmpreinte calcul;
  std::string lignes;
  std::string ligne;
  Empreinte empreinte{};
  const std::string jour = date_iso(quand).substr(0, 10);
  if (aDernier && jourDernier < jour) {
    bool signe = false;
    const std::vector<Cloture> dues = clotures_dues(jour, signe);
    CleSignature cle;
    const char* chemin = std::getenv("DRIVE_CLE");
    const bool signer = chemin != nullptr && chemin[0] != '\0';
    const bool cleLue = !dues.empty() && signer && cle.charger(chemin);
    if (!dues.empty() && (signer || signe) && !cleLue) {
      // Closures owed stay owed, to be written signed at the next day's
      // first sale: an unsigned one after a signed one would be an alteration.
      console.ecrireErreur(
          "\033[31mERREUR : La clé de signature (DRIVE_CLE) n'a pas pu être lue : les clôtures "
          "attendront la prochaine journée.\033[0m\n");
    } else {
      for (const Cloture& cloture : dues) {
        if (!formater_cloture(calcul, sequence, quand, cloture, precedente, cleLue ? &cle : nullptr,
                              ligne, empreinte)) {
          return false;
        }
        ++sequence;
        lignes += ligne;
        precedente.assign(empreinte.data(), empreinte.size());
      }
    }
  }
  if (!formater_enregistrement(calcul, sequence, quand, vente, panier, precedente, ligne,
                               empreinte)) {
    return false;
  }
  lignes += ligne;
  // One write of all the lines: a crash leaves them whole or an unfinished
  // last one, which the next append moves aside.
  if (!fichier.ecrire(lignes)) return false;
  if (!evenements.empty()) ajouter_evenements(console, evenements, quand, attendre, &horloge);
  return true;
}
