// SPDX-License-Identifier: GPL-3.0-or-later
// Money at the cent: the decisions follow the two-decimal text exactly.

#include "app/core_logic/argent.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Adding or subtracting with infinity stays defined, except that INF minus INF is NaN, which is
// why the limit table below has a row with both sides infinite.
constexpr float INF = std::numeric_limits<float>::infinity();
// The trailing underscore keeps the name apart from the NAN macro that <cmath> defines.
constexpr float NAN_ = std::numeric_limits<float>::quiet_NaN();

TEST(Centimes, LeNombreQueMontreLAffichage) {
  const struct {
    float valeur;
    // A double, because the cents of the largest float, about 3.4e40, do not fit in a float, whose
    // range ends near 3.4e38.
    double centimes;
    // Kept apart from the value because -0.0 == 0.0 is true: for -0.004f, EXPECT_EQ accepts either
    // zero and only signbit tells them apart.
    bool negatif;  // shown with a minus sign
  } cas[] = {
      {0.125f, 12, false},   // exactly halfway: to even, as shown
      {0.135f, 14, false},   // 0.13500000536
      {2.675f, 267, false},  // 2.67499995
      {1.005f, 100, false},  // 1.00499999
      {0.025f, 3, false},    // 0.02500000037
      {-0.004f, 0, true},    // "-0.00"
      {-0.005f, 0, true},    // -0.00499999989, "-0.00"
      {-0.0f, 0, true},
      {-2.8e-16f, 0, true},
      {-0.006f, -1, true},
      {9.90000153f, 990, false},  // a total minus a budget that shows 9.90
      {16.097f, 1610, false},
      {1e10f, 1e12, false},
      {3.4028235e38f, 3.4028234663852886e40, false},
      {INF, std::numeric_limits<double>::infinity(), false},
      {-INF, -std::numeric_limits<double>::infinity(), true},
  };
  for (const auto& c : cas) {
    const double obtenu = centimes(c.valeur);
    EXPECT_EQ(obtenu, c.centimes) << c.valeur;
    EXPECT_EQ(std::signbit(obtenu), c.negatif) << c.valeur;
  }
  const double n = centimes(NAN_);
  EXPECT_TRUE(std::isnan(n));
  EXPECT_FALSE(n < 0.0 || n > 0.0 || n == 0.0);  // every comparison is false
}

TEST(Centimes, MontantAuCentime) {
  const struct {
    float montant;
    // The decimal written in the source is not quite the float: 2.675f lies just below 2.675, so
    // it becomes 2.67 and not 2.68.
    float attendu;
  } cas[] = {
      {9.89999962f, 9.9f}, {9.90000153f, 9.9f}, {16.097f, 16.1f}, {2.675f, 2.67f},
      {0.125f, 0.12f},     {1e10f, 1e10f},      {INF, INF},
  };
  for (const auto& c : cas) EXPECT_EQ(au_centime(c.montant), c.attendu) << c.montant;
  EXPECT_TRUE(std::signbit(au_centime(-0.004f)));
  EXPECT_TRUE(std::isnan(au_centime(NAN_)));
}

TEST(Centimes, LimiteDepasseeDUnCentimeAuMoins) {
  const struct {
    float total, limite;
    // 10.004 against 10 differs by 0.004, which shows as 0.00 and is no excess; 10.006 differs by
    // 0.006, shows as 0.01 and is one. A NaN on either side, or a NaN difference, counts as not
    // exceeded.
    bool depasse;
  } cas[] = {
      {10.0f, 10.0f, false},  {10.01f, 10.0f, true}, {10.004f, 10.0f, false},
      {10.006f, 10.0f, true}, {9.0f, 10.0f, false},  {24.9f + 15.0f, 39.9f, false},
      {INF, 1.0f, true},      {1.0f, INF, false},    {INF, INF, false},
      {NAN_, 1.0f, false},    {1.0f, NAN_, false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(depasse_limite(c.total, c.limite), c.depasse) << c.total << " " << c.limite;
  }
}

TEST(Centimes, CagnotteSansZeroNegatif) {
  for (float v : {-0.0f, -0.004f, -0.005f, -2.8e-16f}) {
    const float r = cagnotte_sans_zero_negatif(v);
    EXPECT_EQ(r, 0.0f) << v;
    EXPECT_FALSE(std::signbit(r)) << v;
  }
  // Values that do not show as a negative zero come back unrounded: 0.004f stays 0.004f, and
  // -0.006f, which shows as -0.01, keeps its sign.
  for (float v : {-0.006f, 0.004f, 0.0f, 5.0f, -INF, INF}) {
    EXPECT_EQ(cagnotte_sans_zero_negatif(v), v) << v;
  }
  EXPECT_TRUE(std::isnan(cagnotte_sans_zero_negatif(NAN_)));
}

// The limit test answers as the text of the difference does, for totals just
// around a limit, a cent above it and half a cent above it.
TEST(Centimes, LimiteCommeLeTexteDeLEcart) {
  for (float limite : {0.0f, 0.3f, 1.0f, 10.0f, 39.9f, 1234.56f, 1e6f}) {
    // At 1e6 neighbouring floats are 0.0625 apart, so adding 0.005f or 0.01f gives the limit back
    // and the three starts coincide.
    for (float depart : {limite, limite + 0.005f, limite + 0.01f}) {
      float total = depart;
      // Going 300 floats down and then checking 600 in a row covers both sides of the start, from
      // 300 steps below it to 299 above.
      for (int i = 0; i < 300; ++i) total = std::nextafter(total, -INF);
      for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(depasse_limite(total, limite), centimes(total - limite) >= 1.0)
            << total << " " << limite;
        total = std::nextafter(total, INF);
      }
    }
  }
}

}  // namespace
