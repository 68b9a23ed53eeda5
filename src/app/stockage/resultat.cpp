// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/resultat.h"

#include <cstring>

#include "app/console/console.h"

void signaler(Console& console, const Resultat& resultat, Operation operation, int numero) {
  if (resultat.ok() || resultat.signale) return;
  switch (operation) {
    case Operation::SessionClient:
    case Operation::SessionResponsable:
      if (resultat.echec == Echec::Occupe) {
        console.ecrireErreur(
            "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
      } else {
        console.imprimerErreur(
            "\033[31mERREUR : Les données ne peuvent pas être verrouillées (%s) ; la session "
            "s'arrête sans rien modifier.\033[0m\n",
            std::strerror(resultat.cause));
      }
      return;
    case Operation::ClientEnSession:
      if (resultat.echec == Echec::Occupe) {
        console.imprimerErreur(
            "\033[31mERREUR : Le client %d est déjà en session sur un autre poste.\033[0m\n",
            numero);
      } else {
        console.imprimerErreur(
            "\033[31mERREUR : Les données ne peuvent pas être verrouillées (%s) ; la session "
            "s'arrête sans rien modifier.\033[0m\n",
            std::strerror(resultat.cause));
      }
      return;
    case Operation::Catalogue: console.ecrireErreur("\n Problème ouverture ficher\n"); return;
    case Operation::Registre: console.signalerErreurSysteme("fopen", resultat.cause); return;
    case Operation::MotDePasse:
      console.ecrireErreur("Erreur lors de l'ouverture du fichier.\n");
      return;
  }
}
