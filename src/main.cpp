// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>

#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/fichier.h"
#include "app/interface/accueil.h"
#include "app/interface/initialisation.h"
#include "app/ligne_de_commande.h"
#include "app/stockage/horloge.h"
#include "app/stockage/texte/stockage_texte.h"

int main(int argc, char* argv[]) {
  const LigneDeCommande ligne = analyserLigneDeCommande(argc, argv);
  // Stop signals restore the terminal and drop a half-written save.
  installerInterruptions(supprimerTemporaireEnCours);
  EntreeFd entree(0);
  SortieFd sortie(1);
  SortieFd erreur(2);
  Console console(entree, sortie, erreur);
  console.retirerCouleurs(couleursRefusees(std::getenv("NO_COLOR")));
  switch (ligne.action) {
    case LigneDeCommande::Action::Aide:
      afficherAide(console);
      return terminerTexte(console, sortie);
    case LigneDeCommande::Action::Version:
      afficherVersion(console);
      return terminerTexte(console, sortie);
    case LigneDeCommande::Action::Erreur: console.ecrireErreur(ligne.erreur); return STATUT_USAGE;
    case LigneDeCommande::Action::Session:
    case LigneDeCommande::Action::Journal:
    case LigneDeCommande::Action::Initialiser: break;
  }
  if (!entrerDansRepertoires(console, ligne)) return STATUT_USAGE;
  if (ligne.action == LigneDeCommande::Action::Journal) {
    return commande_journal(console, ligne.journal);
  }
  HorlogeSysteme horloge;
  StockageTexte stockage(console, horloge);
  if (ligne.action == LigneDeCommande::Action::Initialiser) return initialiser(console, stockage);
  return demarrer(console, stockage);
}
