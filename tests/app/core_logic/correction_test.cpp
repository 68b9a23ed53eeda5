// SPDX-License-Identifier: GPL-3.0-or-later
// How a correction shares a sale's pot over its lines.

#include "app/core_logic/correction.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<Centimes>;

TEST(Correction, RepartitionDeLaCagnotteSurLesLignes) {
  struct Cas {
    Parts montants;
    Centimes somme;
    Parts attendu;
  };
  const Cas cas[] = {
      {{650, 2490}, 1000, {207, 793}},       // 207.0 and 793.0: exact
      {{100, 100, 100}, 100, {34, 33, 33}},  // the cent left to the first largest
      {{100, 200, 100}, 100, {25, 50, 25}},
      {{1, 1, 998}, 7, {0, 0, 7}},  // small lines get nothing, the largest the rest
      {{500}, 314, {314}},
      {{300, 700}, 0, {0, 0}},
      {{0, 0}, 50, {50, 0}},  // lines of no amount: all to the first
      {{}, 50, {}},
  };
  for (const Cas& c : cas) {
    const Parts p = repartir(c.montants, c.somme);
    EXPECT_EQ(p, c.attendu);
    Centimes total = 0;
    for (const Centimes x : p) total += x;
    if (!c.montants.empty()) {
      EXPECT_EQ(total, c.somme);
    }
  }
}

// Corrected in steps, a line gives back its whole share, never more.
TEST(Correction, PartRepriseCumuleeSurLesCorrections) {
  struct Cas {
    Centimes part;
    int vendue, deja, corrigee;
    Centimes attendu;
  };
  const Cas cas[] = {
      {100, 3, 0, 1, 33},  {100, 3, 1, 1, 33},  {100, 3, 2, 1, 34}, {100, 3, 0, 3, 100},
      {207, 2, 0, 1, 103}, {207, 2, 1, 1, 104}, {0, 5, 0, 5, 0},    {50, 0, 0, 0, 0},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(part_reprise(c.part, c.vendue, c.deja, c.corrigee), c.attendu)
        << static_cast<long long>(c.part) << " " << c.vendue << " " << c.deja << " " << c.corrigee;
  }
}

}  // namespace
