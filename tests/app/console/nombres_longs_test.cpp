// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of any length read to their correctly rounded value, in bounded
// memory: the console keeps a fixed number of significant digits and only
// whether the dropped ones are all zero.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/console/console.h"
#include "support/transcript.h"

namespace {

using essai::ConsoleMemoire;

// Input made of pieces, each repeated a number of times, generated as it is
// read: hundreds of megabytes without holding them.
class EntreeGeneree final : public Entree {
 public:
  explicit EntreeGeneree(std::vector<std::pair<std::string, std::size_t>> morceaux)
      : morceaux_(std::move(morceaux)) {}
  std::size_t lire(char* tampon, std::size_t taille) override {
    std::size_t n = 0;
    while (n < taille && indice_ < morceaux_.size()) {
      const auto& [texte, fois] = morceaux_[indice_];
      if (repetition_ == fois) {
        ++indice_;
        repetition_ = 0;
        position_ = 0;
        continue;
      }
      const std::size_t pris = std::min(taille - n, texte.size() - position_);
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes read, no C string
      std::memcpy(tampon + n, texte.data() + position_, pris);
      n += pris;
      position_ += pris;
      if (position_ == texte.size()) {
        position_ = 0;
        ++repetition_;
      }
    }
    return n;
  }

 private:
  std::vector<std::pair<std::string, std::size_t>> morceaux_;
  std::size_t indice_ = 0, repetition_ = 0, position_ = 0;
};

class SortieNulle final : public Sortie {
 public:
  void ecrire(std::string_view /*texte*/) override {}
};

const std::string ZEROS_8K(8192, '0');  // a piece of zeros repeated for long runs

TEST(NombreLong, DeuxCentsMegaOctetsDeChiffres) {
  constexpr std::size_t MO200 = 200 * 1024 * 1024 / 8192;  // pieces of 8 KiB
  const std::string n = std::to_string(MO200 * 8192);
  struct Cas {
    std::vector<std::pair<std::string, std::size_t>> morceaux;
    double attendu;
  };
  const Cas cas[] = {
      // 3 followed by 200 MiB of zeros, brought back by the exponent.
      {{{"3", 1}, {ZEROS_8K, MO200}, {"e-" + n + " 7\n", 1}}, 3.0},
      // As many zeros after the comma before the digit.
      {{{"-0,", 1}, {ZEROS_8K, MO200}, {"25e" + std::to_string(MO200 * 8192 + 1) + " 7\n", 1}},
       -2.5},
      // Just above the halfway point between 1 and the next double, the
      // deciding digit 200 MiB away: rounds up.
      {{{"1.00000000000000011102230246251565404236316680908203125", 1},
        {ZEROS_8K, MO200},
        {"1 7\n", 1}},
       std::nextafter(1.0, 2.0)},
      // Exactly halfway, then only zeros: to even, down.
      {{{"1.00000000000000011102230246251565404236316680908203125", 1},
        {ZEROS_8K, MO200},
        {" 7\n", 1}},
       1.0},
      // Endless integer digits: past every double.
      {{{"9", 1}, {ZEROS_8K, MO200}, {" 7\n", 1}}, std::numeric_limits<double>::infinity()},
  };
  for (const Cas& c : cas) {
    EntreeGeneree entree(c.morceaux);
    SortieNulle sortie;
    Console console(entree, sortie, sortie);
    double v = 0;
    ASSERT_TRUE(console.lireDouble(v));
    EXPECT_EQ(v, c.attendu);
    int suite = 0;  // the number ended where its digits did
    ASSERT_TRUE(console.lireEntier(suite));
    EXPECT_EQ(suite, 7);
  }
}

// Around the number of digits kept, the value is the one the whole text has.
TEST(NombreLong, ArrondiExactAutourDeLaLimiteDesChiffres) {
  // Halfway between two doubles, with a tie that goes down (1 is even) and
  // one that goes up (1 + 2^-52 is odd); and a float tie above 2^24.
  const std::string milieuPair = "1.00000000000000011102230246251565404236316680908203125";
  const std::string milieuImpair = "1.00000000000000033306690738754696212708950042724609375";
  const double apres1 = std::nextafter(1.0, 2.0);
  const double apres2 = std::nextafter(apres1, 2.0);
  struct Cas {
    std::string saisie;
    double attendu;
    bool simple;  // read as a float
  };
  std::vector<Cas> cas;
  // The significant digits of each halfway text, then zeros so that a final
  // digit stands at significant position p.
  for (std::size_t p : {790u, 799u, 800u, 801u, 802u, 1600u, 70000u}) {
    const std::string zeros(p - 55, '0');  // after the 54 significant digits of each text
    cas.push_back({milieuPair + zeros + "1", apres1, false});
    cas.push_back({milieuPair + zeros, 1.0, false});
    cas.push_back({milieuImpair + zeros, apres2, false});
    cas.push_back({milieuImpair.substr(0, 54) + "4" + std::string(p - 54, '9'), apres1, false});
    // Leading zeros after the comma are no significant digits.
    cas.push_back({"0," + std::string(p, '0') + "1" + milieuPair.substr(2) + zeros + "1e" +
                       std::to_string(p + 1),
                   apres1, false});
    // Dropped digits of the integer part count in the exponent.
    cas.push_back({"16777217" + std::string(p, '0') + "e-" + std::to_string(p), 16777216.0, true});
    cas.push_back(
        {"16777217" + std::string(p, '0') + "1e-" + std::to_string(p + 1), 16777218.0, true});
  }
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.saisie.substr(0, 60) + "... " + std::to_string(c.saisie.size()));
    ConsoleMemoire cm(c.saisie + " FIN\n", 4096);
    std::string texte = c.saisie;
    std::replace(texte.begin(), texte.end(), ',', '.');
    if (c.simple) {
      float f = 0;
      ASSERT_TRUE(cm.console.lireReel(f));
      EXPECT_EQ(f, static_cast<float>(c.attendu));
      EXPECT_EQ(f, std::strtof(texte.c_str(), nullptr));
    } else {
      double d = 0;
      ASSERT_TRUE(cm.console.lireDouble(d));
      EXPECT_EQ(d, c.attendu);
      EXPECT_EQ(d, std::strtod(texte.c_str(), nullptr));
    }
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, "FIN");
  }
}

TEST(NombreLong, ExposantsSatures) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* saisie;
    double attendu;
  } cas[] = {
      {"1e99999999999999999999999999", inf},
      {"1e-99999999999999999999999999", 0.0},
      {"0e99999999999999999999999999", 0.0},
      {"-2,5e-00000000000000000000000001", -0.25},
      {"1e400", inf},
      {"1e-400", 0.0},
      {"4.9e-324", 4.9e-324},
  };
  for (const auto& c : cas) {
    ConsoleMemoire cm(std::string(c.saisie) + " FIN\n");
    double d = -1;
    ASSERT_TRUE(cm.console.lireDouble(d)) << c.saisie;
    EXPECT_EQ(d, c.attendu) << c.saisie;
    std::string mot;
    cm.console.lireMot(mot);
    EXPECT_EQ(mot, "FIN") << c.saisie;
  }
}

}  // namespace
