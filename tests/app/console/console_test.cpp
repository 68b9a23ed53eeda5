// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/console.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;

// What one conversion gives, and the next word it leaves in the input.
struct CasEntier {
  const char* saisie;
  bool converti;
  int valeur;
  const char* mot_suivant;  // "" when nothing but the end marker follows
};

TEST(ConversionEntier, PrendLePlusLongNombreEtLaisseLaSuite) {
  const CasEntier cas[] = {
      {"42\n", true, 42, ""},
      {"  \n\t 7 8\n", true, 7, "8"},
      {"+2\n", true, 2, ""},
      {"-3x\n", true, -3, "x"},
      {"12.5\n", true, 12, ".5"},
      {"0x1A\n", true, 0, "x1A"},
      {"100ergs\n", true, 100, "ergs"},
      {"2147483647\n", true, 2147483647, ""},
      {"2147483648\n", true, 2147483647, ""},
      {"99999999999999999999999 1\n", true, 2147483647, "1"},
      {"-2147483648\n", true, std::numeric_limits<int>::min(), ""},
      {"-2147483649\n", true, std::numeric_limits<int>::min(), ""},
      {"1,5\n", true, 1, ",5"},
      {"\r\n5\r\n", true, 5, ""},
      {"abc\n", false, 0, "abc"},
      {"- 3\n", false, 0, "-"},
      {"+\n", false, 0, "+"},
  };
  for (const CasEntier& c : cas) {
    ConsoleMemoire cm(std::string(c.saisie) + "FIN\n");
    int v = 0;
    EXPECT_EQ(cm.console.lireEntier(v), c.converti) << c.saisie;
    if (c.converti) {
      EXPECT_EQ(v, c.valeur) << c.saisie;
    }
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, *c.mot_suivant ? c.mot_suivant : "FIN") << c.saisie;
  }
}

struct CasReel {
  const char* saisie;
  bool converti;
  double valeur;            // NaN for a not-a-number value
  const char* mot_suivant;  // the next word left in the input, "" if none
};

TEST(ConversionReel, GrammaireDecimale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CasReel cas[] = {
      {"2.75\n", true, 2.75, ""},
      {"12.5abc\n", true, 12.5, "abc"},
      {"12 5\n", true, 12, "5"},
      // A comma works as the decimal point, once per number.
      {"1,5\n", true, 1.5, ""},
      {",5\n", true, 0.5, ""},
      {"5,\n", true, 5, ""},
      {"1,5e2\n", true, 150, ""},
      {"-,5e1x\n", true, -5, "x"},
      {"1,5,3\n", true, 1.5, ",3"},
      {"1.5,3\n", true, 1.5, ",3"},
      {"1,5.3\n", true, 1.5, ".3"},
      {".5\n", true, 0.5, ""},
      {"5.\n", true, 5, ""},
      {"-.5e1x\n", true, -5, "x"},
      {"1e5x\n", true, 100000, "x"},
      {"1e+x\n", true, 1, "e+x"},
      {"1E-2\n", true, 0.01, ""},
      {"0x1A\n", true, 0, "x1A"},
      {"inf\n", true, inf, ""},
      {"-Infinity!\n", true, -inf, "!"},
      {"infinit\n", true, inf, "init"},
      {"NaN\n", true, nan, ""},
      {"nano\n", true, nan, "o"},
      {"1e400\n", true, inf, ""},
      {".\n", false, 0, "."},
      {",\n", false, 0, ","},
      {"-,x\n", false, 0, "-,x"},
      {"+.x\n", false, 0, "+.x"},
      {"abc\n", false, 0, "abc"},
      {"nab\n", false, 0, "nab"},
      {"ix\n", false, 0, "ix"},
  };
  for (const CasReel& c : cas) {
    ConsoleMemoire cm(std::string(c.saisie) + "FIN\n");
    double v = 0;
    EXPECT_EQ(cm.console.lireDouble(v), c.converti) << c.saisie;
    if (c.converti) {
      if (std::isnan(c.valeur)) {
        EXPECT_TRUE(std::isnan(v)) << c.saisie;
      } else {
        EXPECT_EQ(v, c.valeur) << c.saisie;
      }
    }
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, *c.mot_suivant ? c.mot_suivant : "FIN") << c.saisie;
  }
}

TEST(ConversionReel, SimplePrecisionCommeStrtof) {
  ConsoleMemoire cm("1e-50 0.1 3.4028236e38\n");
  float v = 1;
  ASSERT_TRUE(cm.console.lireReel(v));
  EXPECT_EQ(v, 0.0f);
  ASSERT_TRUE(cm.console.lireReel(v));
  EXPECT_EQ(v, 0.1f);
  ASSERT_TRUE(cm.console.lireReel(v));
  EXPECT_TRUE(std::isinf(v));
}

// Random decimals of every size (subnormals, the edges of overflow, long
// mantissas, signs, exponents) read to the very bits strtof and strtod give
// for the same text, as scanf's "%f" and "%lf" would.
TEST(ConversionReel, AuHasardBitABitCommeStrtofEtStrtod) {
  std::mt19937 alea(2024);
  std::string saisie;
  std::vector<std::string> textes;
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    if (alea() % 3 == 0) t += alea() % 2 == 0 ? '-' : '+';
    const unsigned entiers = alea() % 12;
    const unsigned decimales = alea() % 4 == 0 ? 0 : alea() % 30;
    for (unsigned k = 0; k < entiers; ++k) t += static_cast<char>('0' + alea() % 10);
    if (decimales > 0 || entiers == 0) t += '.';
    for (unsigned k = 0; k < decimales; ++k) t += static_cast<char>('0' + alea() % 10);
    if (entiers == 0 && decimales == 0) t += '5';
    if (alea() % 2 == 0) {
      // Exponents around both ends of float's and double's ranges.
      static constexpr int EXPOSANTS[] = {-330, -325, -310, -46, -45, -39,
                                          -38,  0,    38,   39,  308, 309};
      const int e = EXPOSANTS[alea() % std::size(EXPOSANTS)] + static_cast<int>(alea() % 5) - 2;
      t += 'e' + std::to_string(e);
    }
    textes.push_back(t);
    saisie += t + '\n';
  }
  ConsoleMemoire reels(saisie + "FIN\n");
  ConsoleMemoire doubles(saisie + "FIN\n");
  for (const std::string& t : textes) {
    float f = 0;
    double d = 0;
    ASSERT_TRUE(reels.console.lireReel(f)) << t;
    ASSERT_TRUE(doubles.console.lireDouble(d)) << t;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(f),
              std::bit_cast<std::uint32_t>(std::strtof(t.c_str(), nullptr)))
        << t;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(d),
              std::bit_cast<std::uint64_t>(std::strtod(t.c_str(), nullptr)))
        << t;
  }
}

// Input that ends before any value is the end of the dialogue; a value that
// runs up to the end of input is still a value.
TEST(FinDeSaisie, SeulementQuandAucuneValeurNePeutVenir) {
  for (const char* saisie : {"", "   \n\n ", "-", "+", ".", "-.", ",", "-,", "in", "na", "+n"}) {
    ConsoleMemoire cm(saisie);
    double d;
    EXPECT_THROW(cm.console.lireDouble(d), FinDeSaisie) << saisie;
  }
  for (const char* saisie : {"", " \n", "-", "+"}) {
    ConsoleMemoire cm(saisie);
    int i;
    EXPECT_THROW(cm.console.lireEntier(i), FinDeSaisie) << saisie;
  }
  {
    ConsoleMemoire cm("17");
    int i = 0;
    EXPECT_TRUE(cm.console.lireEntier(i));
    EXPECT_EQ(i, 17);
    EXPECT_THROW(cm.console.purgerLigne(), FinDeSaisie);
  }
  {
    ConsoleMemoire cm("infinit");
    double d = 0;
    EXPECT_TRUE(cm.console.lireDouble(d));  // "inf", then "init" is left
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, "init");
    EXPECT_THROW(cm.console.lireMot(mot), FinDeSaisie);
  }
  {
    ConsoleMemoire cm("x");
    int i;
    EXPECT_FALSE(cm.console.lireEntier(i));
  }
}

// Tokens that straddle a refill of the input buffer read as if whole.
TEST(ConversionReel, JetonCoupeEntreDeuxLectures) {
  ConsoleMemoire cm("  -12.5e-1x 1e\n", 1);
  double d = 0;
  ASSERT_TRUE(cm.console.lireDouble(d));
  EXPECT_EQ(d, -1.25);
  std::string mot;
  cm.console.lireMot(mot);
  EXPECT_EQ(mot, "x");
  ASSERT_TRUE(cm.console.lireDouble(d));
  EXPECT_EQ(d, 1.0);
  cm.console.lireMot(mot);
  EXPECT_EQ(mot, "e");
}

// A word of 64 KiB is read whole, across refills; a longer one is consumed
// whole but held as its first 64 KiB and one byte, so it equals no word the
// program stores.
TEST(LectureMot, LongueurBornee) {
  for (const std::size_t longueur :
       {LONGUEUR_MAX_MOT - 1, LONGUEUR_MAX_MOT, LONGUEUR_MAX_MOT + 1, 3 * LONGUEUR_MAX_MOT + 7}) {
    SCOPED_TRACE(longueur);
    std::string texte(longueur, 'x');
    texte.back() = 'y';
    ConsoleMemoire cm("  " + texte + " suite\n", 1000);
    std::string mot;
    cm.console.lireMot(mot);
    if (longueur <= LONGUEUR_MAX_MOT) {
      EXPECT_EQ(mot, texte);
    } else {
      EXPECT_EQ(mot, texte.substr(0, LONGUEUR_MAX_MOT + 1));
    }
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, "suite");
  }
}

TEST(LectureValidee, OrdreMessagePurgeRelanceEtPurgeApres) {
  ConsoleMemoire cm("abc def\n9\n5 6\n7\n");
  int v = 0;
  cm.console.lireValide(
      v, [](int x) { return x < 8; },
      {.message = "M", .flux = Flux::Erreur, .relance = "P", .purgerApres = true});
  EXPECT_EQ(v, 5);
  cm.console.lireValide(v, [](int x) { return x < 8; }, {.message = "M"});
  EXPECT_EQ(v, 7);
  essai::verifier(cm.resultat(), essai::e("M") + essai::o("P") + essai::e("M") + essai::o("P"));
}

TEST(LectureValidee, PurgeAvantLeMessage) {
  // The discard comes first, so a discard that meets the end prints nothing.
  ConsoleMemoire cm("x");
  int v = 0;
  EXPECT_THROW(
      cm.console.lireValide(v, [](int) { return true; }, {.message = "M", .purgerAvant = true}),
      FinDeSaisie);
  essai::verifier(cm.resultat(), essai::Attendu{});
}

TEST(Sortie, TamponneeEtDansLOrdre) {
  ConsoleMemoire cm("1\n");
  for (int i = 0; i < 1000; ++i) cm.console.ecrire("ligne\n");
  EXPECT_LE(cm.sortie.ecritures, 1);
  cm.console.ecrireErreur("E");  // standard output goes first
  EXPECT_EQ(cm.sortie.ecritures, 1);
  cm.console.imprimer("%.2f|%d\n", 1.005f, -3);
  int v;
  cm.console.lireEntier(v);  // waiting for input shows everything printed
  EXPECT_EQ(cm.erreur.ecritures, 1);
  EXPECT_EQ(cm.sortie.ecritures, 2);
  EXPECT_EQ(cm.journal.sortie.substr(6000), "1.00|-3\n");
}

TEST(Sortie, ErreurSystemeCommePerror) {
  ConsoleMemoire cm("");
  cm.console.signalerErreurSysteme("fopen", ENOENT);
  essai::verifier(cm.resultat(), essai::e("fopen: No such file or directory\n"));
}

// What imprimer prints is what vsnprintf would, whether the console formats
// the conversions itself or hands the rest of the format on.
template <class... Args>
void verifierCommeSnprintf(const char* format, Args... args) {
  std::string attendu(8192, '\0');
  attendu.resize(
      static_cast<std::size_t>(std::snprintf(attendu.data(), attendu.size(), format, args...)));
  ConsoleMemoire cm("");
  cm.console.imprimer(format, args...);
  cm.console.imprimerErreur(format, args...);
  essai::verifier(cm.resultat(), essai::o(attendu) + essai::e(attendu));
}

TEST(Sortie, FormatsCommeSnprintf) {
  const std::string long_(3000, 'x');
  verifierCommeSnprintf("texte seul, sans conversion%s\n", "");
  verifierCommeSnprintf("%d|%d|%d|%d", 0, -7, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max());
  verifierCommeSnprintf("%s et %s%%\n", "ceci", "");
  verifierCommeSnprintf("%.2f %.2f %.2f %.2f", 1.005, 0.125000001, 1e300, -0.0);
  verifierCommeSnprintf("%.2f|%.2f", static_cast<double>(2.675f), std::nan(""));
  verifierCommeSnprintf("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", 12, 3, 1.5, 2.0,
                        3.25, 4.5, 6.0, 9.75);
  // Other conversions, first or after known ones: the arguments stay in step.
  verifierCommeSnprintf("%5d|%x", 42, 255);
  verifierCommeSnprintf("%d %s %5.1f %d %s", 1, "a", 2.25, 3, "b");
  verifierCommeSnprintf("%.2f %c %%", 0.5, 'z');
  // Longer than the console's line buffer.
  verifierCommeSnprintf("%s|%d|%s", long_.c_str(), 5, long_.c_str());
  verifierCommeSnprintf((long_ + "%.2f" + long_ + "%d").c_str(), 7.125, 9);
}

// A long formatted text reaches the colour filter whole: a sequence that
// straddles the console's line buffer is still taken out.
TEST(Sortie, TexteFormateLongFiltreEnUnePiece) {
  const std::string debut(2045, 'x');
  ConsoleMemoire cm("");
  cm.console.retirerCouleurs(true);
  cm.console.imprimer((debut + "\033[31m%d\033[0m\n").c_str(), 5);
  // The same across the hand-over to vsnprintf for "%5d".
  cm.console.imprimer((debut + "%s\033[0m%5d\n").c_str(), "ab", 7);
  essai::verifier(cm.resultat(), essai::o(debut + "5\n" + debut + "ab    7\n"));
}

}  // namespace
