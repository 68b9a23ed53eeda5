// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the two data files, 100 records each.

#include <string>

#include <benchmark/benchmark.h>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "outils.h"

namespace {

void BM_ChargementArticles(benchmark::State& etat) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_ARTICLES, banc::cataloguePlein());
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    TableArticles t;
    benchmark::DoNotOptimize(chargementArticles(cb.console, t, TAILLE_MAX));
  }
}
BENCHMARK(BM_ChargementArticles);

void BM_ChargementClients(benchmark::State& etat) {
  banc::DossierTemporaire dossier;
  std::string texte;
  for (int i = 1; i <= TAILLE_MAX; ++i) {
    texte +=
        std::to_string(i) + " " + std::to_string(i % 50) + ".25 " + std::to_string(i % 2) + "\n";
  }
  dossier.ecrire(CHEMIN_CLIENTS, texte);
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    TableClients t;
    benchmark::DoNotOptimize(charger_clients(cb.console, t, TAILLE_MAX));
  }
}
BENCHMARK(BM_ChargementClients);

}  // namespace
