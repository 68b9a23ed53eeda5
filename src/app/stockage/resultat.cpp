// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stockage/resultat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/console/console.h"
#include "app/stockage/stockage.h"

// Turns storage outcomes into what the user reads on the error output. A failure can carry a short
// text in a fixed buffer, and signaler chooses the message from the operation, then from the kind
// of failure or its cause. annoncerReprises goes through the resumed sales and corrections in
// order, borrowing signaler for a busy store, and its result tells the caller whether the session
// may go on.
void Resultat::expliquer(std::string_view texte) {
  // Cut at a character's start, so the text stays valid UTF-8.
  std::size_t n = std::min(texte.size(), sizeof raison - 1);
  while (n > 0 && n < texte.size() && (static_cast<unsigned char>(texte[n]) & 0xC0U) == 0x80U) --n;
  // With room for 2 bytes, "aé" (61 C3 A9) starts at n = 2; byte 2 continues a character, so n
  // drops to 1 and only "a" is kept.
  texte.copy(raison, n);
  // copy writes no terminator; n is at most the buffer's size less one, so this stays inside it.
  raison[n] = '\0';
}

void signaler(Console& console, const Resultat& resultat, Operation operation, int numero) {
  if (resultat.ok() || resultat.signale) return;
  switch (operation) {
    case Operation::SessionClient:
    case Operation::SessionResponsable:
    case Operation::ClientEnSession:
      if (resultat.echec != Echec::Occupe) {
        console.imprimerErreur(
            "\033[31mERREUR : Les données ne peuvent pas être verrouillées (%s) ; la session "
            "s'arrête sans rien modifier.\033[0m\n",
            std::strerror(resultat.cause));
      } else if (operation == Operation::ClientEnSession) {
        console.imprimerErreur(
            "\033[31mERREUR : Le client %d est déjà en session sur un autre poste.\033[0m\n",
            numero);
      } else {
        console.ecrireErreur(
            "Les données sont utilisées par une autre session. Réessayez plus tard.\n");
      }
      return;
    case Operation::Catalogue:
      console.ecrireErreur("\n Problème ouverture ficher\n");
      // Another session's write lock never let go: named as for the register.
      if (resultat.cause == EAGAIN) console.signalerErreurSysteme("fopen", resultat.cause);
      return;
    case Operation::Registre:
      // A recorded reason wins over the errno text.
      if (resultat.raison[0] != '\0') {
        console.imprimerErreur("fopen: %s\n", resultat.raison);
      } else {
        console.signalerErreurSysteme("fopen", resultat.cause);
      }
      return;
    case Operation::MotDePasse:
      console.ecrireErreur("Erreur lors de l'ouverture du fichier.\n");
      return;
  }
}

bool annoncerReprises(Console& console, const std::vector<Reprise>& reprises) {
  for (const Reprise& r : reprises) {
    // Tested before the general failure below, which would otherwise announce a sale n°0.
    if (r.sequence == 0 && r.cagnotte.echec == Echec::Occupe) {
      signaler(console, r.cagnotte, Operation::SessionClient);
      return false;
    }
    if (!r.cagnotte.ok()) {
      console.imprimerErreur(
          "\033[31mERREUR : La %s n°%d du client %d n'a pas pu être terminée ; la session "
          "s'arrête sans rien modifier.\033[0m\n",
          r.correction ? "correction" : "vente", r.sequence, r.numeroClient);
      return false;
    }
    console.imprimerErreur(
        "Attention : la %s n°%d du client %d n'avait pas été enregistrée dans "
        "donnee/client.txt ; c'est fait.\n",
        r.correction ? "correction" : "vente", r.sequence, r.numeroClient);
    // A journal failure is only reported: the loop goes on and the result stays true, unlike a
    // failed cagnotte.
    if (!r.vente.ok()) {
      console.ecrireErreur(
          "\033[31mERREUR : Le journal des ventes n'a pas pu être écrit.\033[0m\n");
    }
  }
  return true;
}
