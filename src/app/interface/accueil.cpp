// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interface/accueil.h"

#include "app/console/console.h"
#include "app/interface/interface_client.h"
#include "app/interface/interface_resp.h"
#include "app/stockage/stockage.h"

// Opens a session by asking for an interface, checking the sales journal, then running the chosen
// one. The manager's side starts only when the login returns 0; the customer's side asks for no
// password here. The end of input travels up as FinDeSaisie, which demarrer catches in one place.
int choixInterface(Console& console) {
  static constexpr char INVITE[] = "Vous choisissez l'interface n°: ";
  console.ecrire("Choix de l'interface: \n");
  console.ecrire("1. Interface 'responsable': Pour les responsables\n");
  console.ecrire("2. Interface 'Client'     : Pour les clients\n");
  console.ecrire(INVITE);
  int choix = 0;
  console.lireValide(
      choix, [](int v) { return v >= 1 && v <= 2; },
      {.message = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ", .relance = INVITE});
  console.ecrire(choix == 1 ? "Vous avez choisi l'interface responsable.\n"
                            : "Vous avez choisi l'interface client.\n");
  return choix;
}

int demarrer(Console& console, Stockage& stockage) {
  try {
    const int choix = choixInterface(console);
    // Said to every session, never mended: a changed byte is evidence.
    const int altere = stockage.examinerJournal();
    if (altere > 0) {
      console.imprimerErreur(
          "Attention : le journal des ventes est altéré à l'enregistrement %d ; vérifiez-le avec "
          "drive --journal.\n",
          altere);
    }
    if (choix == 1) {
      // A login that returns anything but 0 skips the manager's interface; the session then ends
      // normally, with status 0.
      if (affichageConnexion(console, stockage) == 0) global_resp(console, stockage);
    } else {
      global_client(console, stockage);
    }
  } catch (const FinDeSaisie&) {
    console.ecrireErreur(MESSAGE_FIN_DE_SAISIE);
  }
  // The normal end and the end of input both come through here.
  console.vider();
  return 0;
}
