// SPDX-License-Identifier: GPL-3.0-or-later
// The look-ups of the tables and of the cart: the first matching row among
// the first rows, kept right by the index through adds and removals.

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_logic/client.h"

namespace {

struct CasRecherche {
  int valeur;
  int nbLignes;
  int attendu;
};

ColonneCles colonneDe(const std::vector<int>& valeurs) {
  ColonneCles colonne;
  for (int v : valeurs) colonne.ajouter(v);
  return colonne;
}

// The first row among the first `n` that holds `v`, by a plain scan.
int parcours(const std::vector<int>& valeurs, int v, int n) {
  for (int i = 0; i < n && i < static_cast<int>(valeurs.size()); ++i) {
    if (valeurs[static_cast<std::size_t>(i)] == v) return i;
  }
  return -1;
}

TEST(TrouverIndex, PremiereLigneParmiLesPremieres) {
  // Rows hold 1000 + row, with copies of row 5 at rows 6, 41 and 99 and of
  // row 97 at row 98.
  std::vector<int> valeurs(CAPACITE_PANIER);
  for (int i = 0; i < CAPACITE_PANIER; ++i) valeurs[static_cast<std::size_t>(i)] = 1000 + i;
  valeurs[6] = valeurs[41] = valeurs[99] = 1005;
  valeurs[98] = 1097;
  const ColonneCles colonne = colonneDe(valeurs);
  ColonnePanier panier{};
  std::copy(valeurs.begin(), valeurs.end(), panier.begin());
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
    EXPECT_EQ(trouver_index_article(c.valeur, panier, c.nbLignes), c.attendu)
        << c.valeur << " in " << c.nbLignes << " (cart)";
  }
}

// Every row and every count: both searches agree with a plain scan.
TEST(TrouverIndex, CommeUnParcoursSimple) {
  std::vector<int> valeurs(CAPACITE_PANIER);
  for (int i = 0; i < CAPACITE_PANIER; ++i) {
    valeurs[static_cast<std::size_t>(i)] = (i * 7) % 13;  // many repeats
  }
  const ColonneCles colonne = colonneDe(valeurs);
  ColonnePanier panier{};
  std::copy(valeurs.begin(), valeurs.end(), panier.begin());
  for (int n = 0; n <= CAPACITE_PANIER; ++n) {
    for (int v = -1; v < 14; ++v) {
      const int attendu = parcours(valeurs, v, n);
      ASSERT_EQ(trouver_index_article(v, colonne, n), attendu) << v << " in " << n;
      ASSERT_EQ(trouver_index_article(v, panier, n), attendu) << v << " in " << n << " (cart)";
    }
  }
}

// Adds and removals anywhere, duplicates and the extreme ints among the
// keys, through several growths of the index: after each step every key is
// found at the row a scan finds, and a copy of the column searches alike.
TEST(TrouverIndex, IndexSuitLesAjoutsEtLesRetraits) {
  const std::vector<int> cles = {0, 1, 2, -1, INT_MIN, INT_MAX, 16, 32, 1 << 20, -(1 << 20), 77};
  std::mt19937 alea(12345);
  ColonneCles colonne;
  std::vector<int> attendu;
  for (int pas = 0; pas < 4000; ++pas) {
    // Mostly adds, so the column grows past a thousand rows.
    if (attendu.empty() || alea() % 4 != 0) {
      const int v = alea() % 3 == 0 ? cles[alea() % cles.size()] : static_cast<int>(alea() % 500);
      colonne.ajouter(v);
      attendu.push_back(v);
    } else {
      const auto ligne = static_cast<int>(alea() % attendu.size());
      colonne.retirer(ligne);
      attendu.erase(attendu.begin() + ligne);
    }
    ASSERT_EQ(colonne.size(), static_cast<int>(attendu.size()));
    if (pas % 97 != 0) continue;
    const ColonneCles copie = colonne;
    const int n = colonne.size();
    for (int v = -2; v < 501; ++v) {
      ASSERT_EQ(colonne.trouver(v), parcours(attendu, v, n)) << v << " at step " << pas;
    }
    for (int v : cles) {
      ASSERT_EQ(colonne.trouver(v), parcours(attendu, v, n)) << v << " at step " << pas;
      ASSERT_EQ(copie.trouver(v), colonne.trouver(v));
    }
  }
  colonne.vider();
  EXPECT_EQ(colonne.trouver(0), -1);
  EXPECT_TRUE(colonne.empty());
}

// Keys chosen so that all of them land in the first eight slots of any
// index up to 8192 slots: the index changes its mixing, whether built at
// once (a load) or row by row, and still finds every first row. Ordinary
// keys never make it change.
TEST(TrouverIndex, ClesChoisiesPourSeHeurter) {
  std::vector<int> cles;
  for (int k = 1; cles.size() < 3000; ++k) {
    if ((ColonneCles::melanger(k, 0) & 0x1fffU) < 8) cles.push_back(k);
  }
  cles.push_back(cles[10]);  // a duplicate: its first row wins
  ColonneCles chargee;
  for (int k : cles) chargee.ajouterNonIndexe(k);
  chargee.indexer();
  const ColonneCles ajoutee = colonneDe(cles);
  const ColonneCles* const colonnes[] = {&chargee, &ajoutee};
  for (const ColonneCles* colonne : colonnes) {
    EXPECT_GT(colonne->melanges(), 0);
    for (std::size_t i = 0; i < cles.size(); ++i) {
      ASSERT_EQ(colonne->trouver(cles[i]), i == cles.size() - 1 ? 10 : static_cast<int>(i));
    }
    EXPECT_EQ(colonne->trouver(cles.back() + 1), -1);
  }

  ColonneCles ordinaire;
  for (int k = 1; k <= 200000; ++k) ordinaire.ajouterNonIndexe(k * 16);
  ordinaire.indexer();
  EXPECT_EQ(ordinaire.melanges(), 0);
  EXPECT_EQ(colonneDe(std::vector<int>(1000, 5)).melanges(), 0);
}

}  // namespace
