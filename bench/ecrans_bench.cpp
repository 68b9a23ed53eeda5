// SPDX-License-Identifier: GPL-3.0-or-later
// Whole screens on a full catalogue: the cart summary and the listing.

#include <benchmark/benchmark.h>

#include "app/core_logic/client.h"
#include "app/interface/interface_client.h"
#include "app/interface/interface_resp.h"
#include "outils.h"

namespace {

TableArticles catalogue() {
  TableArticles t;
  for (int i = 0; i < TAILLE_MAX; ++i) {
    const int r = i + 1;
    t.reference[i] = r;
    t.poids[i] = static_cast<float>((r * 37 % 2000) / 100.0 + 0.25);
    t.volume[i] = static_cast<float>((r * 53 % 3000) / 100.0 + 0.5);
    t.prix[i] = static_cast<float>((r * 71 % 5000) / 100.0 + 0.99);
  }
  t.nbArticles = TAILLE_MAX;
  return t;
}

// 100 lines, references 1 to 100, for customer 1.
void recapitulatif(benchmark::State& etat, float volume, float charge, double budget) {
  const TableArticles articles = catalogue();
  TableClients clients;
  clients.numero[0] = 1;
  clients.cagnotte[0] = 12.5f;
  clients.nbClients = 1;
  Panier panier;
  for (int i = 0; i < TAILLE_MAX; ++i) {
    panier.reference[i] = i + 1;
    panier.quantite[i] = 1 + (i + 1) % 9;
  }
  panier.nbLignes = TAILLE_MAX;
  SessionClient session{
      .numeroClient = 1, .budget = budget, .volumeVehicule = volume, .chargeMax = charge};
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    affiche_recap_panier(cb.console, panier, articles, clients, session,
                         static_cast<float>(budget));
  }
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}

void BM_RecapitulatifCentLignes(benchmark::State& etat) {
  recapitulatif(etat, 100000.0f, 100000.0f, SANS_BUDGET);
}
BENCHMARK(BM_RecapitulatifCentLignes);

// Every limit is crossed from the first line on: a warning per kind and line.
void BM_RecapitulatifCentLignesHorsLimites(benchmark::State& etat) {
  recapitulatif(etat, 1.0f, 1.0f, 1.0);
}
BENCHMARK(BM_RecapitulatifCentLignesHorsLimites);

void BM_ListeCentArticles(benchmark::State& etat) {
  const TableArticles articles = catalogue();
  banc::ConsoleBanc cb;
  for (auto _ : etat) affichArticles(cb.console, articles);
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}
BENCHMARK(BM_ListeCentArticles);

}  // namespace
