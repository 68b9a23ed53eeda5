// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/texte/stockage_texte.h"

#include <cerrno>

#include "app/console/console.h"
#include "app/core_logic/client.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/responsable.h"
#include "app/stockage/texte/fusion_registre.h"

namespace {

Resultat depuisErrno() { return Resultat::es(errno == 0 ? EIO : errno); }

Resultat depuisVerrou(int erreur) {
  if (erreur == 0) return Resultat::reussi();
  return {.echec = erreur == EAGAIN ? Echec::Occupe : Echec::EntreeSortie, .cause = erreur};
}

}  // namespace

Resultat StockageTexte::ouvrir() {
  const int erreur = verrous_.ouvrir();
  if (erreur != 0) return Resultat::es(erreur);
  // A session that writes holds the write lock from its temporary's creation
  // to its rename: whatever is left while no one holds it is a dead
  // session's. When someone writes, the next session will clean.
  if (verrous_.essayerEcriture() == 0) {
    supprimerDebris();
    verrous_.rendreEcriture();
  }
  return Resultat::reussi();
}

Resultat StockageTexte::ouvrirSessionClient() { return ouvrir(); }

Resultat StockageTexte::prendreClient(int numero) {
  return depuisVerrou(verrous_.prendreClient(numero));
}

void StockageTexte::libererClient(int numero) { verrous_.rendreClient(numero); }

Resultat StockageTexte::ouvrirSessionResponsable() {
  const Resultat ouvert = ouvrir();
  if (!ouvert.ok()) return ouvert;
  return depuisVerrou(verrous_.prendreResponsable());
}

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
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) {
    etat.cagnotte = Resultat::es(ecriture.erreur());
    return;
  }
  // The first row with that number, as a look-up finds it, gets the pot;
  // every other row stays as stored now.
  bool pose = false;
  errno = 0;
  const bool fait = reecrire_clients(
      console_,
      [&](LigneClient& ligne) {
        if (!pose && ligne.numero == vente.numeroClient) {
          ligne.cagnotte = vente.cagnotteFinale;
          pose = true;
        }
        return true;
      },
      [](std::vector<LigneClient>& /*ajouts*/) {});
  if (!fait) {
    etat.cagnotte = depuisErrno();
  } else {
    etat.cagnotte = pose ? Resultat::reussi() : Resultat{.echec = Echec::Absent};
  }
}

Resultat StockageTexte::renoncer(const Vente& vente, const Panier& panier) {
  Vente abandon = vente;
  abandon.type = TypeVente::CagnotteNonEnregistree;
  errno = 0;
  return ajouter_vente(console_, abandon, panier, horloge_.maintenant()) ? Resultat::reussi()
                                                                         : depuisErrno();
}

Resultat StockageTexte::enregistrerCatalogue(const TableArticles& catalogue) {
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  errno = 0;
  return ecrire_articles(console_, catalogue) ? Resultat::reussi() : depuisErrno();
}

Resultat StockageTexte::enregistrerRegistre(const ModificationsRegistre& modifications) {
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  FusionRegistre fusion(modifications);
  errno = 0;
  const bool fait = reecrire_clients(
      console_, [&](LigneClient& ligne) { return fusion.garder(ligne); },
      [&](std::vector<LigneClient>& ajouts) { fusion.completer(ajouts); });
  return fait ? Resultat::reussi() : depuisErrno();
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
  const EcritureTenue ecriture(verrous_, horloge_, DELAI_ECRITURE_MS);
  if (ecriture.erreur() != 0) return Resultat::es(ecriture.erreur());
  errno = 0;
  return ecrire_mot_de_passe(chiffre, decalage) ? Resultat::reussi() : depuisErrno();
}
