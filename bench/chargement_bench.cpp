// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the two data files, 100 records each and at full capacity, and the
// save of the register that ends a checkout.

#include <string>

#include <benchmark/benchmark.h>

#include "app/core_logic/client.h"
#include "app/core_logic/responsable.h"
#include "outils.h"

namespace {

void chargerArticles(benchmark::State& etat, int n) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_ARTICLES, banc::cataloguePlein(n));
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    TableArticles t;
    benchmark::DoNotOptimize(chargementArticles(cb.console, t, CAPACITE_CATALOGUE));
  }
  etat.SetItemsProcessed(etat.iterations() * n);
}

void chargerClients(benchmark::State& etat, int n) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_CLIENTS, banc::registrePlein(n));
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    TableClients t;
    benchmark::DoNotOptimize(charger_clients(cb.console, t, CAPACITE_REGISTRE));
  }
  etat.SetItemsProcessed(etat.iterations() * n);
}

void BM_ChargementArticles(benchmark::State& etat) { chargerArticles(etat, 100); }
BENCHMARK(BM_ChargementArticles);

void BM_ChargementClients(benchmark::State& etat) { chargerClients(etat, 100); }
BENCHMARK(BM_ChargementClients);

void BM_ChargementUnMillionDArticles(benchmark::State& etat) {
  chargerArticles(etat, CAPACITE_CATALOGUE);
}
BENCHMARK(BM_ChargementUnMillionDArticles)->Unit(benchmark::kMillisecond);

void BM_ChargementUnMillionDeClients(benchmark::State& etat) {
  chargerClients(etat, CAPACITE_REGISTRE);
}
BENCHMARK(BM_ChargementUnMillionDeClients)->Unit(benchmark::kMillisecond);

// A customer's checkout writes the whole register back: its rows, the sync
// of the temporary file, the rename.
void BM_SauvegardeCaisseUnMillionDeClients(benchmark::State& etat) {
  banc::DossierTemporaire dossier;
  dossier.ecrire(CHEMIN_CLIENTS, banc::registrePlein(CAPACITE_REGISTRE));
  banc::ConsoleBanc cb;
  TableClients t;
  charger_clients(cb.console, t, CAPACITE_REGISTRE);
  for (auto _ : etat) benchmark::DoNotOptimize(sauvegarde_clients(cb.console, t));
}
BENCHMARK(BM_SauvegardeCaisseUnMillionDeClients)->Unit(benchmark::kMillisecond);

}  // namespace
