// SPDX-License-Identifier: GPL-3.0-or-later
// The look-ups of the tables: the first matching row among the first rows.

#include <gtest/gtest.h>

#include "app/core_logic/client.h"

namespace {

struct CasRecherche {
  int valeur;
  int nbLignes;
  int attendu;
};

TEST(TrouverIndex, PremiereLigneParmiLesPremieres) {
  // Rows hold 1000 + row, with copies of row 5 at rows 6, 41 and 99 and of
  // row 97 at row 98.
  ColonneEntiers colonne{};
  for (int i = 0; i < TAILLE_MAX; ++i) colonne[i] = 1000 + i;
  colonne[6] = colonne[41] = colonne[99] = 1005;
  colonne[98] = 1097;
  const CasRecherche cas[] = {
      {1000, 100, 0},  {1005, 100, 5}, {1097, 100, 97}, {1099, 100, -1},
      {1003, 4, 3},    {1004, 4, -1},  // the next row, in the same block of four
      {1005, 5, -1},   {1005, 6, 5},   {1042, 42, -1},  {1042, 43, 42},
      {1096, 97, 96},  {1000, 0, -1},  {1000, -1, -1},  {1000, 500, 0},
      {1099, 500, -1}, {0, 100, -1},   {1001, 1, -1},
  };
  for (const CasRecherche& c : cas) {
    EXPECT_EQ(trouver_index_article(c.valeur, colonne, c.nbLignes), c.attendu)
        << c.valeur << " in " << c.nbLignes;
    EXPECT_EQ(trouver_index_client(c.valeur, colonne, c.nbLignes), c.attendu)
        << c.valeur << " in " << c.nbLignes;
  }
}

// Every row and every count: the search agrees with a plain scan.
TEST(TrouverIndex, CommeUnParcoursSimple) {
  ColonneEntiers colonne{};
  for (int i = 0; i < TAILLE_MAX; ++i) colonne[i] = (i * 7) % 13;  // many repeats
  for (int n = 0; n <= TAILLE_MAX; ++n) {
    for (int v = -1; v < 14; ++v) {
      int attendu = -1;
      for (int i = 0; i < n && attendu < 0; ++i) {
        if (colonne[i] == v) attendu = i;
      }
      ASSERT_EQ(trouver_index_article(v, colonne, n), attendu) << v << " in " << n;
    }
  }
}

}  // namespace
