// SPDX-License-Identifier: GPL-3.0-or-later
// The built program itself, its standard output and error on one pipe.

#include <string>

#include <gtest/gtest.h>

#include "app/interface/accueil.h"
#include "support/transcript.h"

namespace {

constexpr char INVITE[] = "Vous choisissez l'interface n°: ";
constexpr char REFUS[] = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";

// `refus` rejected lines, then the end of input at the next read.
std::string attendu(int refus) {
  std::string r(essai::ECRAN_CHOIX);
  for (int i = 0; i < refus; ++i) r += std::string(REFUS) + INVITE;
  return r + std::string(essai::FIN_SAISIE);
}

// Everything printed before the stop text has reached the pipe before it.
TEST(Binaire, RefusDuChoixPuisFinDeSaisie) {
  essai::DossierDonnees d;
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(), .saisie = "0\n3\n-1\nabc def\n\n   \n+3 2\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(r.combine, attendu(5));
  EXPECT_FALSE(d.existe("donnee/client.txt"));
}

// A long scripted session on the real program prints every line in order.
TEST(Binaire, LongueSessionEntiere) {
  constexpr int LIGNES = 20000;
  std::string saisie;
  for (int i = 0; i < LIGNES; ++i) saisie += i % 2 != 0 ? "0\n" : "abc\n";
  essai::DossierDonnees d;
  const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(), .saisie = saisie});
  EXPECT_EQ(r.statut, 0);
  EXPECT_TRUE(r.combine == attendu(LIGNES)) << "output of " << r.combine.size() << " bytes differs";
}

// The same session in memory: the input is read in large blocks and the
// output leaves in large blocks, whatever the number of lines.
TEST(Programme, LongueSessionEnGrandsBlocs) {
  constexpr int LIGNES = 20000;
  std::string saisie;
  for (int i = 0; i < LIGNES; ++i) saisie += "0\n";
  essai::ConsoleMemoire cm(saisie);
  EXPECT_EQ(essai::demarrerTexte(cm.console), 0);
  const essai::Journal& j = cm.resultat();
  EXPECT_EQ(j.sortie + j.erreur, attendu(LIGNES));
  const std::size_t blocs = j.sortie.size() / (1 << 15) + 2;
  EXPECT_LE(static_cast<std::size_t>(cm.sortie.ecritures), blocs);
  EXPECT_EQ(cm.erreur.ecritures, 1);
  EXPECT_LE(cm.entree.lectures, 3);
}

// A scripted visit through checkout, its journal record and its pot saved,
// writes its screens in two pieces, the first before the input is read and
// the rest at the end: the saves print nothing, so they flush nothing.
TEST(Programme, LaCaisseNeVidePasLaSortie) {
  essai::DossierDonnees d;
  d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n");
  d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
  essai::ConsoleMemoire cm("2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n");
  EXPECT_EQ(essai::demarrerTexte(cm.console), 0);
  EXPECT_EQ(cm.erreur.ecritures, 0) << cm.resultat().erreur;
  EXPECT_EQ(cm.sortie.ecritures, 2);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 15.75 0\n3 5.00 1\n");
  EXPECT_TRUE(d.existe("donnee/journal.txt"));
}

// Whole sessions of both interfaces, with errors and prompts interleaved:
// through one shared pipe the real program shows exactly the order in which
// it printed, and leaves the same files as a run in memory.
TEST(Binaire, SessionsEntieresDansLOrdreImprime) {
  const char* const sessions[] = {
      // customer: refusals on both streams, cart edits, required deduction
      ("2\n9\n2\n7\n1\n-5\nabc\n20\n100\n50\n8\n3 2\n3\n1\n9\n1\n0.5\n20\n"
       "9\n1\n1\n"),
      // customer: end of input in the middle of a dialogue
      "2\n1\n0\n10\n10\n3\n4\n",
      // manager: login, refusals, edits, a failed deletion, exit with saves
      "1\npatron\n13\n0\n5\n9 abc\n-2\n1 1 1\n6\n42\n8\n2\n10\n3\n0\n4\n12\n",
  };
  for (const char* saisie : sessions) {
    SCOPED_TRACE(saisie);
    std::string enMemoire;
    std::string fichiersEnMemoire;
    {
      essai::DossierDonnees d;
      d.ecrire("donnee/articles.txt",
               "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
      d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
      d.ecrire("donnee/mdp.txt", "sdwurq 3");
      const essai::Journal j = essai::lancer(saisie);
      for (const essai::Segment& segment : j.ordre) enMemoire += segment.texte;
      ASSERT_GE(j.ordre.size(), 2u);  // both streams take part
      fichiersEnMemoire = d.lire("donnee/articles.txt") + d.lire("donnee/client.txt");
    }
    essai::DossierDonnees d;
    d.ecrire("donnee/articles.txt", "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  12.00\t 40.00\t 24.90\n");
    d.ecrire("donnee/client.txt", "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
    d.ecrire("donnee/mdp.txt", "sdwurq 3");
    const essai::Issue r = essai::lancerProgramme({.dossier = d.racine(), .saisie = saisie});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.combine, enMemoire);
    EXPECT_EQ(d.lire("donnee/articles.txt") + d.lire("donnee/client.txt"), fichiersEnMemoire);
  }
}

}  // namespace
