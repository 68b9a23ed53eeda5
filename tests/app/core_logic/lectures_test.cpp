// SPDX-License-Identifier: GPL-3.0-or-later
// The two shared readers of the customer screens.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;
using essai::e;
using essai::o;

constexpr char REFUS_ENTIER[] =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
constexpr char REFUS_REEL[] =
    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ";

essai::Attendu repete(const char* texte, int n) {
  essai::Attendu a;
  for (int i = 0; i < n; ++i) a += e(texte);
  return a;
}

std::string suivant(ConsoleMemoire& cm) {
  std::string mot;
  cm.console.lireMot(mot);
  return mot;
}

struct CasEntier {
  const char* saisie;  // followed by "FIN\n"
  int valeur;
  int refus;
};

// verifInt drops the rest of the line after the accepted value.
TEST(VerifInt, AccepteRefuseEtPurgeApres) {
  const CasEntier cas[] = {
      {"0\n", 0, 0},      {"-0\n", 0, 0},
      {"42\n", 42, 0},    {"-3\n5\n", 5, 1},
      {"abc\n5\n", 5, 1}, {"-3 5\nabc 5\n6\n", 6, 2},  // a rejected line goes whole
      {"7 8\n", 7, 0},    {"12.5\n", 12, 0},
      {"12abc\n", 12, 0}, {"\n\n \t \n4\n", 4, 0},
      {"+9\n", 9, 0},
  };
  for (const CasEntier& c : cas) {
    SCOPED_TRACE(c.saisie);
    ConsoleMemoire cm(std::string(c.saisie) + "FIN\n");
    int v = -1;
    verifInt(cm.console, v);
    EXPECT_EQ(v, c.valeur);
    EXPECT_EQ(suivant(cm), "FIN");
    essai::verifier(cm.resultat(), repete(REFUS_ENTIER, c.refus));
  }
}

struct CasReel {
  const char* saisie;          // followed by "FIN\n"
  std::vector<float> valeurs;  // what successive verifFloat calls give
  int refus;
};

// verifFloat leaves what follows the value for the next read.
TEST(VerifFloat, AccepteRefuseEtLaisseLaSuite) {
  const float inf = std::numeric_limits<float>::infinity();
  const CasReel cas[] = {
      {"0\n", {0.0f}, 0},
      {"2.75\n", {2.75f}, 0},
      {"-0.5\n1\n", {1.0f}, 1},
      {"abc\n1\n", {1.0f}, 1},
      // "abc" is left: the next read rejects it, drops the line and waits.
      {"12.5abc\n3\n", {12.5f, 3.0f}, 1},
      {"12 5\n", {12.0f, 5.0f}, 0},
      {"1,5\n2\n", {1.5f, 2.0f}, 0},
      {"2,5,5\n", {2.5f, 0.5f}, 0},  // the second comma starts ",5"
      {"nan\n4\n", {4.0f}, 1},
      {"-NaN 1\nNAN\n4\n", {4.0f}, 2},
      {"inf\n", {inf}, 0},
      {"Infinity\n", {inf}, 0},
      {"-inf\n1\n", {1.0f}, 1},
      {"\n\n  \n3\n", {3.0f}, 0},
      {".5 5.\n", {0.5f, 5.0f}, 0},
      {"1e2x\n7\n", {100.0f, 7.0f}, 1},
  };
  for (const CasReel& c : cas) {
    SCOPED_TRACE(c.saisie);
    ConsoleMemoire cm(std::string(c.saisie) + "\nFIN\n");
    for (float attendu : c.valeurs) {
      float v = -1.0f;
      verifFloat(cm.console, v);
      EXPECT_EQ(v, attendu);
    }
    EXPECT_EQ(suivant(cm), "FIN");
    essai::verifier(cm.resultat(), repete(REFUS_REEL, c.refus));
  }
}

TEST(VerifFloat, ZeroNegatifAccepte) {
  ConsoleMemoire cm("-0\n");
  float v = 1.0f;
  verifFloat(cm.console, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(std::signbit(v));
  essai::verifier(cm.resultat(), essai::Attendu{});
}

// The caller's prompt, the red message and the next prompt come in the
// order printed although they go to two streams.
TEST(Lecteurs, MessageEntreLesInvites) {
  ConsoleMemoire cm("x\n2 9\n1.5\n");
  int n = 0;
  float f = 0;
  cm.console.ecrire("Nombre : ");
  verifInt(cm.console, n);
  cm.console.ecrire("Poids : ");
  verifFloat(cm.console, f);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(f, 1.5f);
  essai::verifier(cm.resultat(), o("Nombre : ") + e(REFUS_ENTIER) + o("Poids : "));
}

// No value left: the end stops the read, without a rejection message. A
// rejected value prints its message, and its discard then meets the end.
TEST(Lecteurs, FinDeSaisie) {
  struct Cas {
    const char* saisie;
    int refus;
  };
  for (const Cas& c :
       {Cas{"", 0}, Cas{"\n  \n", 0}, Cas{"-", 0}, Cas{"abc", 1}, Cas{"-3\n", 1}, Cas{"-3", 1}}) {
    SCOPED_TRACE(c.saisie);
    {
      ConsoleMemoire cm(c.saisie);
      int v;
      EXPECT_THROW(verifInt(cm.console, v), FinDeSaisie);
      essai::verifier(cm.resultat(), repete(REFUS_ENTIER, c.refus));
    }
    {
      ConsoleMemoire cm(c.saisie);
      float v;
      EXPECT_THROW(verifFloat(cm.console, v), FinDeSaisie);
      essai::verifier(cm.resultat(), repete(REFUS_REEL, c.refus));
    }
  }
  for (const char* saisie : {".", "+.", "na", "in"}) {
    ConsoleMemoire cm(saisie);
    float v;
    EXPECT_THROW(verifFloat(cm.console, v), FinDeSaisie) << saisie;
    essai::verifier(cm.resultat(), essai::Attendu{});
  }
}

// A number right at the end of input is a value. verifFloat returns it; the
// discard that verifInt makes after its value then meets the end.
TEST(Lecteurs, NombreJusteAvantLaFin) {
  {
    ConsoleMemoire cm("2.5");
    float v = 0;
    verifFloat(cm.console, v);
    EXPECT_EQ(v, 2.5f);
    EXPECT_THROW(verifFloat(cm.console, v), FinDeSaisie);
  }
  {
    ConsoleMemoire cm("7");
    int v = 0;
    EXPECT_THROW(verifInt(cm.console, v), FinDeSaisie);
  }
  {
    ConsoleMemoire cm("7\n");
    int v = 0;
    verifInt(cm.console, v);
    EXPECT_EQ(v, 7);
  }
}

}  // namespace
