// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's save with no change writes a file still the one loaded from
// the session's table, and reads it again whenever it changed since: what
// another process wrote in between is always kept, and the rows are written
// as the program writes them either way.

#include <string>

#include <gtest/gtest.h>

#include "support/dossier.h"
#include "support/processus.h"

namespace {

using essai::DossierDonnees;

const std::string MDP = "sdwurq 3";  // "patron"

struct Boutique : DossierDonnees {
  Boutique(const std::string& articles, const std::string& clients) {
    ecrire("donnee/articles.txt", articles);
    ecrire("donnee/client.txt", clients);
    ecrire("donnee/mdp.txt", MDP);
  }
};

const std::string ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 2\t  0.50\t 1.00\t 9.99\n";
const std::string CLIENTS = "1 0.00 0\n2 12.50 0\n3 5.00 1\n";

// Loaded, then saved with nothing changed: the rows as the program writes
// them, whatever the files' own spacing and digits.
TEST(SauvegardeChargee, SansChangementLesLignesCommeLeProgramme) {
  Boutique d("\t1 1.5 2 3.25\n 2\t0.499 1 9.99\n", "  1   0.004 0\n2\t12.499\t0\n\n3 5 1\n");
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(), .saisie = "1\npatron\n12\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_TRUE(r.combine.ends_with("Au revoir !\n")) << r.combine;
  EXPECT_EQ(d.lire("donnee/articles.txt"),
            "\t 1\t  1.50\t 2.00\t 3.25\n\t 2\t  0.50\t 1.00\t 9.99\n");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 12.50 0\n3 5.00 1\n");
}

// The manager's session loads both files and waits at the menu while
// something else changes one of them; its save with no change keeps that.
TEST(SauvegardeChargee, UnChangementEntreLeChargementEtLaSauvegardeEstGarde) {
  struct Cas {
    const char* nom;
    std::string autre;     // another process's session, if any
    std::string articles;  // written by hand meanwhile, if not empty
    std::string clients;   // the same for the register
    std::string articlesApres;
    std::string clientsApres;
  };
  const Cas cas[] = {
      {"a customer's checkout", "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n", "", "", ARTICLES,
       "1 0.00 0\n2 15.75 0\n3 5.00 1\n"},
      {"the catalogue edited by hand", "", "\t 1\t  1.50\t 2.00\t 4.5\n\t 7\t 1 1 1\n", "",
       "\t 1\t  1.50\t 2.00\t 4.50\n\t 7\t  1.00\t 1.00\t 1.00\n", CLIENTS},
      {"the register edited by hand", "", "", "1 0.00 0\n9 1.5 1\n", ARTICLES,
       "1 0.00 0\n9 1.50 1\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Boutique d(ARTICLES, CLIENTS);
    essai::Processus responsable({.dossier = d.racine()});
    responsable.taper("1\npatron\n");
    ASSERT_TRUE(responsable.attendre("Vous choisissez: "));
    if (!c.autre.empty()) {
      const essai::Issue autre = essai::lancerProgramme({.dossier = d.racine(), .saisie = c.autre});
      EXPECT_EQ(autre.statut, 0);
      EXPECT_TRUE(autre.combine.ends_with("Au revoir !\n")) << autre.combine;
    }
    if (!c.articles.empty()) d.ecrire("donnee/articles.txt", c.articles);
    if (!c.clients.empty()) d.ecrire("donnee/client.txt", c.clients);
    responsable.taper("12\n");
    const essai::Issue fin = responsable.finir();
    EXPECT_EQ(fin.statut, 0);
    EXPECT_TRUE(fin.combine.ends_with("Au revoir !\n")) << fin.combine;
    EXPECT_EQ(d.lire("donnee/articles.txt"), c.articlesApres);
    EXPECT_EQ(d.lire("donnee/client.txt"), c.clientsApres);
  }
}

// A save that changes the catalogue but not the register: the register,
// still the one loaded, is written from the table; the catalogue as merged.
TEST(SauvegardeChargee, LeRegistreDepuisLaTableApresLeCatalogueFusionne) {
  Boutique d(ARTICLES, "1 0.004 0\n2 12.5 0\n");
  // Article 2 deleted, then the save.
  const essai::Issue r =
      essai::lancerProgramme({.dossier = d.racine(), .saisie = "1\npatron\n6\n2\n12\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_TRUE(r.combine.ends_with("Au revoir !\n")) << r.combine;
  EXPECT_EQ(d.lire("donnee/articles.txt"), "\t 1\t  1.50\t 2.00\t 3.25\n");
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 12.50 0\n");
}

}  // namespace
