// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/deux_decimales.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string deuxDecimales(float v) {
  char tampon[TAILLE_DEUX_DECIMALES];
  return {tampon, ecrireDeuxDecimales(tampon, v)};
}

std::string deuxDecimales(double v) {
  char tampon[TAILLE_DEUX_DECIMALES_DOUBLE];
  return {tampon, ecrireDeuxDecimales(tampon, v)};
}

std::string printf2f(double v) {
  char tampon[400];
  const int n = std::snprintf(tampon, sizeof tampon, "%.2f", v);
  return {tampon, static_cast<std::size_t>(n)};
}

struct Cas {
  float valeur;
  const char* texte;
};

TEST(DeuxDecimales, ValeursRemarquables) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Cas cas[] = {
      {0.0f, "0.00"},
      {-0.0f, "-0.00"},
      {-0.004f, "-0.00"},  // rounds to zero, keeps its sign
      {0.005f, "0.00"},    // the float is a hair below 0.005
      {0.125f, "0.12"},    // exact ties go to the even hundredth
      {0.375f, "0.38"},
      {-2.625f, "-2.62"},
      {1.005f, "1.00"},  // a float a hair below 1.005
      {2.675f, "2.67"},
      {3.25f, "3.25"},
      {24.9f, "24.90"},
      {99.995f, "100.00"},  // a carry into a new digit
      {999.999f, "1000.00"},
      {16777216.0f, "16777216.00"},
      {1e10f, "10000000000.00"},
      {std::bit_cast<float>(0x5f7fffffu), "18446742974197923840.00"},  // just below 2^64
      {18446744073709551616.0f, "18446744073709551616.00"},            // 2^64
      {FLT_MAX, "340282346638528859811704183484516925440.00"},
      {-FLT_MAX, "-340282346638528859811704183484516925440.00"},
      {FLT_MIN, "0.00"},
      {std::bit_cast<float>(1u), "0.00"},  // the smallest subnormal
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const Cas& c : cas) EXPECT_EQ(deuxDecimales(c.valeur), c.texte) << c.texte;
}

// Every exact tie: the odd multiples of 1/8 (100 x value ends in .5).
TEST(DeuxDecimales, EgalitesAuPairCommePrintf) {
  for (std::uint32_t huitiemes = 1; huitiemes < (1u << 18); huitiemes += 2) {
    const float v = static_cast<float>(huitiemes) / 8.0f;
    ASSERT_EQ(deuxDecimales(v), printf2f(v)) << huitiemes;
    ASSERT_EQ(deuxDecimales(-v), printf2f(-v)) << huitiemes;
  }
}

// A stratified sample of all float bit patterns: every sign and exponent,
// the lowest and highest mantissas and random ones between. `make bench`
// checks all 2^32 patterns.
TEST(DeuxDecimales, EchantillonDeTousLesFloatsCommePrintf) {
  std::mt19937 alea(12345);
  for (std::uint32_t haut = 0; haut < 512; ++haut) {
    for (std::uint32_t i = 0; i < 1024; ++i) {
      std::uint32_t mantisse;
      if (i < 128) {
        mantisse = i;
      } else if (i < 256) {
        mantisse = 0x7fffff - (i - 128);
      } else {
        mantisse = alea() & 0x7fffff;
      }
      const auto v = std::bit_cast<float>((haut << 23) | mantisse);
      ASSERT_EQ(deuxDecimales(v), printf2f(static_cast<double>(v)))
          << std::hex << ((haut << 23) | mantisse);
    }
  }
}

// Doubles as the screens hand them over: typed budgets, floats widened, and
// a sample of bit patterns over the whole range.
TEST(DeuxDecimales, DoublesCommePrintf) {
  const char* saisies[] = {"0.005",
                           "0.015",
                           "2.675",
                           "0.125",
                           "123.455",
                           "1e15",
                           "1e300",
                           "4.9e-324",
                           "1.7976931348623157e308",
                           "-0.0",
                           "99.995",
                           "18446744073709551615",
                           "18446744073709551616",
                           "nan",
                           "-inf"};
  for (const char* s : saisies) {
    const double v = std::strtod(s, nullptr);
    EXPECT_EQ(deuxDecimales(v), printf2f(v)) << s;
  }
  for (float f : {0.125f, 1.005f, 24.9f, -3.3f, FLT_MAX}) {
    EXPECT_EQ(deuxDecimales(static_cast<double>(f)), deuxDecimales(f)) << f;
  }
  std::mt19937_64 alea(6789);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t bits = alea();
    // Half the sample between 2^-70 and 2^70, where the hundredths matter.
    if (i % 2 == 0) bits = (bits & 0x800fffffffffffffull) | ((953 + (bits >> 52) % 140) << 52);
    const auto v = std::bit_cast<double>(bits);
    ASSERT_EQ(deuxDecimales(v), printf2f(v)) << std::hex << bits;
  }
}

}  // namespace
