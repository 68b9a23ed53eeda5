// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's changes merged into the register a record at a time give the
// rows that applying each change in turn to the whole table gives.

#include "app/core_logic/fusion_registre.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Genre = ModificationClient::Genre;

// Each change in turn on the whole table, at the first row with its number.
std::vector<LigneClient> enMemoire(const std::vector<LigneClient>& stockees,
                                   const ModificationsRegistre& modifications, int capacite) {
  TableClients t;
  for (const LigneClient& l : stockees) ajouterLigne(t, l.numero, l.cagnotte, l.etat);
  for (const ModificationClient& m : modifications) {
    const int i = trouver_index_client(m.numero, t.numero, t.nbClients);
    if (m.genre == Genre::Ajout && t.nbClients < capacite) ajouterLigne(t, m.numero, 0.0f, 0);
    if (m.genre == Genre::Suppression && i >= 0) retirerLigne(t, i);
    if (m.genre == Genre::Etat && i >= 0) t.etat[static_cast<std::size_t>(i)] = m.etat;
  }
  std::vector<LigneClient> r;
  for (int i = 0; i < t.nbClients; ++i) {
    const auto rang = static_cast<std::size_t>(i);
    r.push_back({.numero = t.numero[i], .cagnotte = t.cagnotte[rang], .etat = t.etat[rang]});
  }
  return r;
}

std::vector<LigneClient> enFlux(const std::vector<LigneClient>& stockees,
                                const ModificationsRegistre& modifications, int capacite) {
  FusionRegistre fusion(modifications, capacite);
  std::vector<LigneClient> r;
  for (LigneClient l : stockees) {
    if (fusion.garder(l)) r.push_back(l);
  }
  fusion.completer(r);
  return r;
}

TEST(FusionRegistre, ChaqueChangementVaALaPremiereLigneDeSonNumero) {
  const std::vector<LigneClient> deux = {{.numero = 2, .cagnotte = 1.0f, .etat = 0}};
  const ModificationsRegistre ajoutPuisSuppression = {{.genre = Genre::Ajout, .numero = 2},
                                                      {.genre = Genre::Suppression, .numero = 2}};
  // A stored row comes first: it goes, the added row stays.
  EXPECT_EQ(enFlux(deux, ajoutPuisSuppression, 10),
            (std::vector<LigneClient>{{.numero = 2, .cagnotte = 0.0f, .etat = 0}}));
  // Without one, the added row goes.
  EXPECT_TRUE(enFlux({}, ajoutPuisSuppression, 10).empty());
}

// Random registers of a few numbers with many repeats, random changes and
// capacities, against the change-by-change application.
TEST(FusionRegistre, CommeLesChangementsAppliquesUnAUn) {
  std::mt19937 alea(2024);
  for (int cas = 0; cas < 20000; ++cas) {
    const int capacite = static_cast<int>(alea() % 9);
    std::vector<LigneClient> stockees;
    const int n = static_cast<int>(alea() % static_cast<unsigned>(capacite + 1));
    for (int i = 0; i < n; ++i) {
      stockees.push_back({.numero = static_cast<int>(1 + alea() % 3),
                          .cagnotte = static_cast<float>(i) + 0.25f,
                          .etat = static_cast<int>(alea() % 2)});
    }
    ModificationsRegistre modifications(alea() % 9);
    for (ModificationClient& m : modifications) {
      m.genre = static_cast<Genre>(alea() % 3);
      m.numero = static_cast<int>(1 + alea() % 3);
      m.etat = static_cast<int>(alea() % 2);
    }
    ASSERT_EQ(enFlux(stockees, modifications, capacite),
              enMemoire(stockees, modifications, capacite))
        << "case " << cas;
  }
}

}  // namespace
