// SPDX-License-Identifier: GPL-3.0-or-later
// The console: number reads from typed text, and a formatted line out; the
// check of its decimal reads against strtof.

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

namespace {

// The shortest text of a float bit pattern, as std::to_chars writes it
// (digits, exponents, inf and nan), and its newline, into 64 bytes.
std::size_t texteDuFloat(char* p, std::uint64_t bits) {
  const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  char* fin = std::to_chars(p, p + 48, v).ptr;
  *fin++ = '\n';
  return static_cast<std::size_t>(fin - p);
}

// Those texts of every `pas`-th pattern from `premier`, one a line.
class EntreeFloats final : public Entree {
 public:
  EntreeFloats(std::uint64_t premier, std::uint64_t pas) : suivant_(premier), pas_(pas) {}
  std::size_t lire(char* tampon, std::size_t taille) override {
    std::size_t n = 0;
    char texte[64];
    while (suivant_ < (std::uint64_t{1} << 32)) {
      const std::size_t m = texteDuFloat(texte, suivant_);
      if (m > taille - n) break;  // the next read takes it
      std::memcpy(tampon + n, texte, m);
      n += m;
      suivant_ += pas_;
    }
    return n;
  }

 private:
  std::uint64_t suivant_;
  std::uint64_t pas_;
};

}  // namespace

int banc::verifierLectureConsole() {
  return verifierSurChaqueCoeur(
      "The console's decimal read against strtof on the shortest text of all 2^32 float bit "
      "patterns",
      [](unsigned t, unsigned fils, std::atomic<std::uint64_t>& ecarts) {
        EntreeFloats entree(t, fils);
        SortieNulle sortie;
        SortieNulle erreur;
        Console console(entree, sortie, erreur);
        char texte[64];
        for (std::uint64_t bits = t; bits < (std::uint64_t{1} << 32); bits += fils) {
          const std::size_t n = texteDuFloat(texte, bits);
          texte[n - 1] = '\0';
          float lu = 0.0f;
          const bool pris = console.lireReel(lu);
          const float attendu = std::strtof(texte, nullptr);
          if (!pris || std::bit_cast<std::uint32_t>(lu) != std::bit_cast<std::uint32_t>(attendu)) {
            if (ecarts++ < 10) {
              std::printf("%s: %a, strtof %a\n", texte, static_cast<double>(lu),
                          static_cast<double>(attendu));
            }
          }
        }
      });
}
