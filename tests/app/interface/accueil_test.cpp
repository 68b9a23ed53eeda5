// SPDX-License-Identifier: GPL-3.0-or-later
// The choice screen and what the program does when the input ends.

#include <string>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::e;
using essai::o;

constexpr char ECRAN[] =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n";
constexpr char INVITE[] = "Vous choisissez l'interface n°: ";
constexpr char REFUS[] = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";
constexpr char CHOIX_RESP[] = "Vous avez choisi l'interface responsable.\n";
constexpr char CHOIX_CLIENT[] = "Vous avez choisi l'interface client.\n";

essai::Attendu refus(int n) {
  essai::Attendu a;
  for (int i = 0; i < n; ++i) a += o(REFUS) + o(INVITE);
  return a;
}

struct CasChoix {
  const char* saisie;  // followed by "FIN\n" for the next read
  int refus;           // rejections before the accepted value
  int choix;
  const char* suite;  // the next word left in the input
};

TEST(ChoixInterface, RefusAcceptationEtCeQuiResteSurLaLigne) {
  const CasChoix cas[] = {
      {"1\n", 0, 1, "FIN"},
      {"2\n", 0, 2, "FIN"},
      {"0\n2\n", 1, 2, "FIN"},
      {"3\n2\n", 1, 2, "FIN"},
      {"-1\n2\n", 1, 2, "FIN"},
      {"abc\n1\n", 1, 1, "FIN"},
      // The rejected line is dropped whole, numbers behind the error included.
      {"abc 1\n3 1\n2\n", 2, 2, "FIN"},
      // Blank lines are no rejection: the read just waits.
      {"\n\n   \n2\n", 0, 2, "FIN"},
      {" 2\n", 0, 2, "FIN"},
      {"\t+2\n", 0, 2, "FIN"},
      {"2 7\n", 0, 2, "7"},
      {"1 motdepasse\n", 0, 1, "motdepasse"},
      {"0\n3\n-1\nabc\n\n 2\n", 4, 2, "FIN"},
      // Only the number is taken: what follows it stays.
      {"2.5\n", 0, 2, ".5"},
  };
  for (const CasChoix& c : cas) {
    SCOPED_TRACE(c.saisie);
    ConsoleMemoire cm(std::string(c.saisie) + "FIN\n");
    EXPECT_EQ(choixInterface(cm.console), c.choix);
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, c.suite);
    essai::verifier(cm.resultat(), o(ECRAN) + o(INVITE) + refus(c.refus) +
                                       o(c.choix == 1 ? CHOIX_RESP : CHOIX_CLIENT));
  }
}

// The whole program: the input ends at the choice itself, or in the discard
// that follows a rejection (so the prompt does not come again). Either way
// the stop text comes last, on standard error, and the exit status is 0.
TEST(Programme, FinDeSaisieAuChoix) {
  struct Cas {
    const char* saisie;
    int refus;       // complete rejections, prompt again included
    bool dansPurge;  // the end is met in the discard of one more
  };
  for (const Cas& c :
       {Cas{"", 0, false}, Cas{"\n \n", 0, false}, Cas{"0\n", 1, false}, Cas{"-", 0, false},
        Cas{"abc", 0, true}, Cas{"3 2", 0, true}, Cas{"0\nabc\n\n-1 1", 2, true}}) {
    SCOPED_TRACE(c.saisie);
    essai::DossierDonnees d;
    essai::verifier(
        essai::lancer(c.saisie),
        o(ECRAN) + o(INVITE) + refus(c.refus) + o(c.dansPurge ? REFUS : "") + e(essai::FIN_SAISIE));
    EXPECT_FALSE(d.existe("donnee/client.txt"));
    EXPECT_FALSE(d.existe("donnee/articles.txt"));
  }
}

}  // namespace
