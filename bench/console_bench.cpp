// SPDX-License-Identifier: GPL-3.0-or-later
// The console: number reads from typed text, and a formatted line out.

#include <benchmark/benchmark.h>

#include "outils.h"

namespace {

void BM_LireEntier(benchmark::State& etat) {
  banc::ConsoleBanc cb("12345\n");
  int v = 0;
  for (auto _ : etat) {
    cb.console.lireEntier(v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LireEntier);

void BM_LireReel(benchmark::State& etat) {
  banc::ConsoleBanc cb("123.45\n");
  float v = 0.0f;
  for (auto _ : etat) {
    cb.console.lireReel(v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LireReel);

void BM_LireDouble(benchmark::State& etat) {
  banc::ConsoleBanc cb("250.5\n");
  double v = 0.0;
  for (auto _ : etat) {
    cb.console.lireDouble(v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LireDouble);

// One row of the cart summary, as the screen prints it: its format compiled.
// The values are hidden from the optimiser, which would otherwise write the
// constant line once.
void BM_ImprimerLigneDuRecapitulatif(benchmark::State& etat) {
  banc::ConsoleBanc cb;
  int reference = 42;
  int quantite = 3;
  float montants[] = {1.5f, 20.25f, 13.99f, 4.5f, 60.75f, 41.97f};
  for (auto _ : etat) {
    benchmark::DoNotOptimize(reference);
    benchmark::DoNotOptimize(quantite);
    benchmark::DoNotOptimize(montants);
    cb.console.imprimer<"%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n">(
        reference, quantite, montants[0], montants[1], montants[2], montants[3], montants[4],
        montants[5]);
  }
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}
BENCHMARK(BM_ImprimerLigneDuRecapitulatif);

// The same row through the format read at run time, as other texts still are.
void BM_ImprimerLigneFormatLu(benchmark::State& etat) {
  banc::ConsoleBanc cb;
  for (auto _ : etat) {
    cb.console.imprimer("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", 42, 3, 1.5, 20.25,
                        13.99, 4.5, 60.75, 41.97);
  }
  cb.console.vider();
  etat.SetBytesProcessed(static_cast<std::int64_t>(cb.sortie.octets));
}
BENCHMARK(BM_ImprimerLigneFormatLu);

}  // namespace
