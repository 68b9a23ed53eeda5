#include "app/console/console.h"
#include "app/interface/accueil.h"

int main() {
  EntreeFd entree(0);
  SortieFd sortie(1);
  SortieFd erreur(2);
  Console console(entree, sortie, erreur);
  return demarrer(console);
}
