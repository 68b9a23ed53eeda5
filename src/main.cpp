#include "app/console/console.h"
#include "app/console/interruption.h"
#include "app/core_logic/fichier.h"
#include "app/interface/accueil.h"

int main() {
  // Stop signals restore the terminal and drop a half-written save.
  installerInterruptions(supprimerTemporaireEnCours);
  EntreeFd entree(0);
  SortieFd sortie(1);
  SortieFd erreur(2);
  Console console(entree, sortie, erreur);
  return demarrer(console);
}
