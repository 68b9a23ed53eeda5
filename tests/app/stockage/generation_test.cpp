// SPDX-License-Identifier: GPL-3.0-or-later
// The data files' generation in the lock file, and a customer's checkout
// that writes the register from the rows its session loaded only while the
// file is still the one it read: a save by another process in between is
// always seen.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/stockage/texte/verrous.h"
#include "support/dossier.h"
#include "support/processus.h"
#include "support/transcript.h"

namespace {

using essai::DossierDonnees;

const std::string ARTICLES =
    "\t 1\t  1.50\t 2.00\t 3.25\n"
    "\t 2\t  0.50\t 1.00\t 9.99\n"
    "\t 3\t  2.00\t 4.00\t 1.00\n";
const std::string MDP = "sdwurq 3";  // "patron"

struct Boutique : DossierDonnees {
  explicit Boutique(const std::string& clients) {
    ecrire("donnee/articles.txt", ARTICLES);
    ecrire("donnee/client.txt", clients);
    ecrire("donnee/mdp.txt", MDP);
  }
};

std::uint64_t generation(const Verrous& v) {
  std::uint64_t g = 99;
  EXPECT_TRUE(v.lireGeneration(g));
  return g;
}

// Where the file system keeps no extended attributes, no generation is
// known: every checkout reads the register again, as the other tests show.
bool sansGeneration(const Verrous& v) {
  std::uint64_t g = 0;
  return !v.lireGeneration(g);
}

TEST(Generation, OddDuringARewriteAndRaisedByEach) {
  DossierDonnees d;
  Verrous a;
  Verrous b;
  ASSERT_EQ(a.ouvrir(), 0);
  ASSERT_EQ(b.ouvrir(), 0);
  if (sansGeneration(a)) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(generation(b), 0U);  // a lock file never written
  EXPECT_EQ(d.lire("donnee/.verrou"), "");
  ASSERT_TRUE(a.commencerModification());
  const std::uint64_t pendant = generation(b);
  EXPECT_EQ(pendant % 2, 1U);
  a.finirModification();
  const std::uint64_t apres = generation(b);
  EXPECT_EQ(apres % 2, 0U);
  EXPECT_GT(apres, pendant);
  // A session that died between the two marks leaves the generation odd:
  // nobody takes the file for one read before; the next rewrite moves on.
  {
    Verrous mort;
    ASSERT_EQ(mort.ouvrir(), 0);
    ASSERT_TRUE(mort.commencerModification());
  }
  EXPECT_EQ(generation(b) % 2, 1U);
  ASSERT_TRUE(b.commencerModification());
  b.finirModification();
  EXPECT_EQ(generation(a) % 2, 0U);
  EXPECT_GT(generation(a), apres);
}

TEST(Generation, AMarkedRewriteWithNoOpeningIsNeverStarted) {
  DossierDonnees d;
  Verrous v;
  ASSERT_EQ(v.ouvrir(), 0);
  if (sansGeneration(v)) GTEST_SKIP() << "no extended attributes here";
  {
    ModificationMarquee m(v);  // the rewrite failed before its content was written
  }
  EXPECT_EQ(generation(v), 0U);
  {
    ModificationMarquee m(v);
    EXPECT_TRUE(m.avantSynchro());
    EXPECT_EQ(generation(v), 1U);
  }
  EXPECT_EQ(generation(v), 2U);
  EXPECT_EQ(d.lire("donnee/.verrou"), "");  // the content stays empty
}

// A till loads the register, then waits at some point of its visit while
// another process saves the register; its checkout keeps what that save
// wrote (another customer's pot, a customer added) and writes its own pot.
TEST(Generation, UneSauvegardeEntreLeChargementEtLEncaissementEstVue) {
  struct Cas {
    const char* nom;
    std::string avant;    // typed by the till before it waits
    std::string attente;  // what it prints before waiting
    bool menu;            // then the menu too
    std::string autre;    // the other process's whole session
    std::string apres;    // the rest of the till's visit
    std::string registre;
  };
  const std::string visite1 = "2\n1\n0\n100\n100\n3\n1\n10\n9\n0\n";  // 3.25 of credit
  const Cas cas[] = {
      {"at the number's question, another customer's checkout", "2\n",
       "Veuillez saisir votre numéro de client : ", false, "2\n2\n0\n100\n100\n3\n1\n10\n9\n0\n",
       visite1.substr(2), "1 3.25 0\n2 15.75 0\n3 5.00 1\n"},
      {"in the cart, another customer's checkout", visite1.substr(0, visite1.size() - 4),
       "Contenu du panier : 1 \n", true, "2\n3\n0\n100\n100\n3\n2\n1\n9\n0\n", "9\n0\n",
       "1 3.25 0\n2 12.50 0\n3 6.00 1\n"},
      {"in the cart, the manager adds a customer", visite1.substr(0, visite1.size() - 4),
       "Contenu du panier : 1 \n", true, "1\npatron\n8\n7\n12\n", "9\n0\n",
       "1 3.25 0\n2 12.50 0\n3 5.00 1\n7 0.00 0\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Boutique d("1 0.00 0\n2 12.50 0\n3 5.00 1\n");
    essai::Processus poste({.dossier = d.racine()});
    poste.taper(c.avant);
    ASSERT_TRUE(poste.attendre(c.attente));
    if (c.menu) {
      ASSERT_TRUE(poste.attendre("Vous choisissez: "));
    }
    const essai::Issue autre = essai::lancerProgramme({.dossier = d.racine(), .saisie = c.autre});
    EXPECT_EQ(autre.statut, 0);
    EXPECT_TRUE(autre.combine.ends_with("Au revoir !\n")) << autre.combine;
    poste.taper(c.apres);
    const essai::Issue fin = poste.finir();
    EXPECT_EQ(fin.statut, 0);
    EXPECT_TRUE(fin.combine.ends_with("Au revoir !\n")) << fin.combine;
    EXPECT_EQ(d.lire("donnee/client.txt"), c.registre);
  }
}

// Rows as the program writes them, whatever the file's own spacing: the
// checkout from the rows loaded writes what a rewrite from the file wrote.
TEST(Generation, LEncaissementEcritLesLignesCommeLeProgramme) {
  Boutique d("  1   0.004 0\n2\t12.499\t0\n\n3 5 1\n");
  const essai::Issue r = essai::lancerProgramme(
      {.dossier = d.racine(), .saisie = "2\n3\n0\n100\n100\n3\n3\n2\n9\n0\n"});
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(d.lire("donnee/client.txt"), "1 0.00 0\n2 12.50 0\n3 5.20 1\n");
}

}  // namespace
