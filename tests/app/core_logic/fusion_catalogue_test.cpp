// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's catalogue changes applied to the catalogue as stored: the
// rule on a few cases, and the one-row-at-a-time merge against it.

#include "app/core_logic/fusion_catalogue.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using G = ModificationArticle::Genre;

std::vector<LigneArticle> fusionner(const std::vector<LigneArticle>& stockees,
                                    const ModificationsCatalogue& modifications, int capacite) {
  FusionCatalogue fusion(modifications, capacite);
  std::vector<LigneArticle> r;
  for (LigneArticle l : stockees) {
    if (fusion.garder(l)) r.push_back(l);
  }
  fusion.completer(r);
  return r;
}

TEST(FusionCatalogue, LaSauvegardeLaPlusTardiveGagneParArticle) {
  // Stored now: article 4 added by another session, article 2 deleted by
  // it, article 1 changed by it.
  const std::vector<LigneArticle> stockees = {{1, 9, 9, 9}, {3, 1, 1, 1}, {4, 2, 2, 2}};
  const ModificationsCatalogue changements = {
      {G::Modification, 1, 5, 5, 5},  // wins over the other session's change
      {G::Modification, 2, 6, 6, 6},  // deleted meanwhile: stays deleted
      {G::Suppression, 3},           {G::Ajout, 7, 1, 2, 3},
      {G::Ajout, 4, 8, 8, 8},  // added on both sides: this save's values
      {G::Suppression, 9},     // nothing to delete
  };
  const std::vector<LigneArticle> attendu = {{1, 5, 5, 5}, {4, 8, 8, 8}, {7, 1, 2, 3}};
  std::vector<LigneArticle> modele = stockees;
  appliquer_catalogue(modele, changements);
  EXPECT_EQ(modele, attendu);
  EXPECT_EQ(fusionner(stockees, changements, CAPACITE_CATALOGUE), attendu);
}

TEST(FusionCatalogue, LigneParLigneCommeLesChangementsAppliquesUnAUn) {
  std::mt19937 alea(7);
  for (int essai = 0; essai < 3000; ++essai) {
    SCOPED_TRACE(essai);
    std::uniform_int_distribution<int> reference(1, 5);
    std::vector<LigneArticle> stockees;
    const int n = std::uniform_int_distribution<int>(0, 7)(alea);
    for (int i = 0; i < n; ++i) {
      stockees.push_back({reference(alea), static_cast<float>(i), 0.5f, 1.25f});
    }
    ModificationsCatalogue changements;
    const int m = std::uniform_int_distribution<int>(0, 10)(alea);
    for (int i = 0; i < m; ++i) {
      const auto genre = static_cast<G>(std::uniform_int_distribution<int>(0, 2)(alea));
      changements.push_back({genre, reference(alea), static_cast<float>(100 + i), 2.0f, 3.0f});
    }
    const int capacite = std::uniform_int_distribution<int>(n, n + 3)(alea);
    std::vector<LigneArticle> modele = stockees;
    appliquer_catalogue(modele, changements, capacite);
    EXPECT_EQ(fusionner(stockees, changements, capacite), modele);
  }
}

}  // namespace
