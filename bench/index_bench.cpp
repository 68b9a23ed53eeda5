// SPDX-License-Identifier: GPL-3.0-or-later
// Indexing a key column of 1,000,000 rows as a load does, then looking every
// key up: dense keys (1 to N, the direct array) against keys spread 16 apart
// (the open addressing, same rows, same order).

#include <benchmark/benchmark.h>

#include "app/core_logic/tables.h"

namespace {

constexpr int LIGNES = 1'000'000;

void indexer(benchmark::State& etat, int pas) {
  for (auto _ : etat) {
    ColonneCles colonne;
    colonne.reserver(LIGNES);
    for (int i = 1; i <= LIGNES; ++i) colonne.ajouterNonIndexe(i * pas);
    colonne.indexer();
    benchmark::DoNotOptimize(colonne.trouver(LIGNES / 2 * pas));
  }
  etat.SetItemsProcessed(etat.iterations() * LIGNES);
}

void chercher(benchmark::State& etat, int pas) {
  ColonneCles colonne;
  for (int i = 1; i <= LIGNES; ++i) colonne.ajouterNonIndexe(i * pas);
  colonne.indexer();
  unsigned k = 0;
  for (auto _ : etat) {
    // Keys in a scattered order, as typed references come.
    k = (k + 7919) % LIGNES;
    benchmark::DoNotOptimize(colonne.trouver(static_cast<int>(k + 1) * pas));
  }
}

void BM_IndexUnMillionClesDenses(benchmark::State& etat) { indexer(etat, 1); }
BENCHMARK(BM_IndexUnMillionClesDenses)->Unit(benchmark::kMillisecond);
void BM_IndexUnMillionClesEspacees(benchmark::State& etat) { indexer(etat, 16); }
BENCHMARK(BM_IndexUnMillionClesEspacees)->Unit(benchmark::kMillisecond);
void BM_RechercheUnMillionClesDenses(benchmark::State& etat) { chercher(etat, 1); }
BENCHMARK(BM_RechercheUnMillionClesDenses);
void BM_RechercheUnMillionClesEspacees(benchmark::State& etat) { chercher(etat, 16); }
BENCHMARK(BM_RechercheUnMillionClesEspacees);

}  // namespace
