// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/stockage_texte.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/console/console.h"
#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"

namespace {

// A console that reads nothing and prints nothing: the register read again
// at a save says nothing the session's load did not already say.
class EntreeVide final : public Entree {
 public:
  std::size_t lire(char* /*tampon*/, std::size_t /*taille*/) override { return 0; }
};
class SortieMuette final : public Sortie {
 public:
  void ecrire(std::string_view /*texte*/) override {}
};

// The register as stored now; false when it exists but cannot be read,
// with errno telling why.
bool relireRegistre(TableClients& clients) {
  EntreeVide entree;
  SortieMuette sortie;
  Console muette(entree, sortie, sortie);
  if (charger_clients(muette, clients, CAPACITE_REGISTRE) != CHARGEMENT_IMPOSSIBLE) return true;
  struct stat st {};
  if (::stat(CHEMIN_CLIENTS, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
  } else {
    const int fd = ::open(CHEMIN_CLIENTS, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    errno = fd < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
  }
  return false;
}

void appliquer(TableClients& clients, const ModificationClient& m) {
  const int i = trouver_index_client(m.numero, clients.numero, clients.nbClients);
  switch (m.genre) {
    case ModificationClient::Genre::Ajout:
      if (clients.nbClients >= CAPACITE_REGISTRE) return;
      ajouterLigne(clients, m.numero, 0.0f, ETAT_ACTIF);
      return;
    case ModificationClient::Genre::Suppression:
      if (i >= 0) retirerLigne(clients, i);
      return;
    case ModificationClient::Genre::Etat:
      if (i >= 0) clients.etat[i] = m.etat;
      return;
  }
}

Resultat depuisErrno() { return Resultat::es(errno == 0 ? EIO : errno); }

}  // namespace

Resultat StockageTexte::verrouiller() {
  const int erreur = verrou_.essayer();
  if (erreur == 0) return Resultat::reussi();
  return {.echec = erreur == EWOULDBLOCK ? Echec::Occupe : Echec::EntreeSortie, .cause = erreur};
}

Resultat StockageTexte::ouvrirSessionClient() { return verrouiller(); }

Resultat StockageTexte::prendreClient(int /*numero*/) { return Resultat::reussi(); }

Resultat StockageTexte::ouvrirSessionResponsable() { return verrouiller(); }

Resultat StockageTexte::charger(TableArticles& articles, TableClients& clients) {
  const Resultat illisible{.echec = Echec::Illisible, .signale = true};
  // A file that exists but cannot be read must not be replaced by an empty one.
  if (chargementArticles(console_, articles, CAPACITE_CATALOGUE) == CHARGEMENT_IMPOSSIBLE) {
    return illisible;
  }
  if (charger_clients(console_, clients, CAPACITE_REGISTRE) == CHARGEMENT_IMPOSSIBLE)
    return illisible;
  return Resultat::reussi();
}

void StockageTexte::encaisser(const Vente& vente, const Panier& panier, Encaissement& etat) {
  if (!etat.venteTentee) {
    etat.venteTentee = true;
    errno = 0;
    etat.vente = ajouter_vente(console_, vente, panier, horloge_.maintenant()) ? Resultat::reussi()
                                                                               : depuisErrno();
  }
  TableClients clients;
  errno = 0;
  if (!relireRegistre(clients)) {
    etat.cagnotte = depuisErrno();
    return;
  }
  const int i = trouver_index_client(vente.numeroClient, clients.numero, clients.nbClients);
  if (i >= 0) clients.cagnotte[i] = vente.cagnotteFinale;
  errno = 0;
  etat.cagnotte = ecrire_clients(console_, clients) ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::renoncer(const Vente& vente, const Panier& panier) {
  Vente abandon = vente;
  abandon.type = TypeVente::CagnotteNonEnregistree;
  errno = 0;
  return ajouter_vente(console_, abandon, panier, horloge_.maintenant()) ? Resultat::reussi()
                                                                         : depuisErrno();
}

Resultat StockageTexte::enregistrerCatalogue(const TableArticles& catalogue) {
  errno = 0;
  return ecrire_articles(console_, catalogue) ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::enregistrerRegistre(const ModificationsRegistre& modifications) {
  TableClients clients;
  errno = 0;
  if (!relireRegistre(clients)) return depuisErrno();
  for (const ModificationClient& m : modifications) appliquer(clients, m);
  errno = 0;
  return ecrire_clients(console_, clients) ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::lireJournal(std::string& contenu) {
  if (lire_journal(contenu) == 0) return Resultat::reussi();
  if (errno == ENOENT) return {.echec = Echec::Absent, .cause = ENOENT};
  return depuisErrno();
}

Resultat StockageTexte::lireMotDePasse(std::string& chiffre, int& decalage) {
  if (lire_mot_de_passe(chiffre, decalage)) return Resultat::reussi();
  return {.echec = Echec::Illisible};
}

Resultat StockageTexte::enregistrerMotDePasse(const std::string& chiffre, int decalage) {
  errno = 0;
  return ecrire_mot_de_passe(chiffre, decalage) ? Resultat::reussi() : depuisErrno();
}
