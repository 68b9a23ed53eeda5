// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/evenements.h"
#include "app/core_logic/fichier.h"
#include "app/core_logic/signature.h"
#include "app/interface/accueil.h"
#include "app/interface/rapports.h"
#include "app/ligne_de_commande.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"

namespace {

// What a stop signal leaves of a session: no half-written save, and the
// stop in the events log.
void arret_de_session() {
  supprimerTemporaireEnCours();
  ajouter_evenement_interruption();
}

// A command whose output is its result fails when that output could not be
// written whole (a full disk, a closed pipe, a size limit).
int sortie_verifiee(Console& console, const SortieFd& sortie, int statut) {
  console.vider();
  int erreur = sortie.erreur();
  if (erreur == 0 && ::close(1) != 0) erreur = errno;
  if (erreur == 0) return statut;
  console.imprimerErreur("drive: erreur d'écriture : %s\n", std::strerror(erreur));
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const LigneDeCommande ligne = analyserLigneDeCommande(argc, argv);
  // Stop signals restore the terminal and drop a half-written save.
  const bool session = ligne.action == LigneDeCommande::Action::Session;
  if (session) preparer_evenement_interruption();
  installerInterruptions(session ? arret_de_session : supprimerTemporaireEnCours);
  EntreeFd entree(0);
  SortieFd sortie(1);
  SortieFd erreur(2);
  Console console(entree, sortie, erreur);
  console.retirerCouleurs(couleursRefusees(std::getenv("NO_COLOR")));
  switch (ligne.action) {
    case LigneDeCommande::Action::Aide:
      afficherAide(console);
      return sortie_verifiee(console, sortie, 0);
    case LigneDeCommande::Action::Version:
      afficherVersion(console);
      return sortie_verifiee(console, sortie, 0);
    case LigneDeCommande::Action::Erreur: console.ecrireErreur(ligne.erreur); return STATUT_USAGE;
    case LigneDeCommande::Action::Session:
    case LigneDeCommande::Action::Journal:
    case LigneDeCommande::Action::Evenements:
    case LigneDeCommande::Action::CreerCle: break;
  }
  if (!entrerDansRepertoires(console, ligne)) return STATUT_USAGE;
  switch (ligne.action) {
    case LigneDeCommande::Action::Journal:
      return sortie_verifiee(console, sortie, commande_journal(console, ligne.journal));
    case LigneDeCommande::Action::Evenements:
      return sortie_verifiee(console, sortie, commande_evenements(console, ligne.journal));
    case LigneDeCommande::Action::CreerCle:
      return sortie_verifiee(console, sortie, creer_cle(console, ligne.fichierCle));
    default: break;
  }
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  return demarrer(console, stockage);
}
