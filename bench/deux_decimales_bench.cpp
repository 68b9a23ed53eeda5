// SPDX-License-Identifier: GPL-3.0-or-later
// The two-decimal writer per value, against snprintf and std::to_chars, and
// its check over every float.

#include "app/console/deux_decimales.h"

#include "app/core_logic/argent.h"

#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "outils.h"

namespace {

// Amounts as the screens print them: prices, products and totals, mostly
// below a thousand.
std::vector<float> montants() {
  std::vector<float> v;
  std::mt19937 alea(42);
  std::uniform_int_distribution<int> centimes(0, 99999);
  std::uniform_int_distribution<int> quantite(1, 9);
  for (int i = 0; i < 1024; ++i) {
    // A price up to 999.99 times 1 to 9: 1399 cents and a quantity of 3 give about 41.97, and the
    // largest amount is about 8999.91.
    v.push_back(static_cast<float>(centimes(alea)) / 100.0f * static_cast<float>(quantite(alea)));
  }
  return v;
}

// Any float but infinities and nans.
std::vector<float> quelconques() {
  std::vector<float> v;
  std::mt19937 alea(7);
  while (v.size() < 1024) {
    // Random bits rather than random values, so magnitudes run from the tiniest to the hugest
    // exponents.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(alea()));
    // A nan differs from itself, and an infinity minus itself is a nan, so both are drawn again
    // until 1024 finite values are kept.
    if (f == f && f - f == 0.0f) v.push_back(f);
  }
  return v;
}

// What leaves the inline path: negative amounts and amounts of 2^23 and more.
std::vector<float> montantsRares() {
  std::vector<float> v;
  std::mt19937 alea(3);
  std::uniform_int_distribution<int> centimes(0, 99999);
  for (int i = 0; i < 1024; ++i) {
    const float m = static_cast<float>(centimes(alea)) / 100.0f;
    // Even places are negated, odd ones raised by 2^23, where neighbouring floats are 1 apart:
    // 12.34 becomes 8388620, its cents rounded away.
    v.push_back(i % 2 == 0 ? -m : m + 8388608.0f);
  }
  return v;
}

// Budgets as typed: doubles of two decimals or fewer.
std::vector<double> budgets() {
  std::vector<double> v;
  std::mt19937 alea(5);
  std::uniform_int_distribution<int> centimes(0, 999999);
  for (int i = 0; i < 1024; ++i) v.push_back(static_cast<double>(centimes(alea)) / 100.0);
  return v;
}

// Writes one value per iteration into the same buffer, going round the list. valeurs must hold at
// least 1024 items, the count the builders above produce, because the index is masked and not
// checked against the size.
template <class T, class Ecrire>
void parValeur(benchmark::State& etat, const std::vector<T>& valeurs, Ecrire ecrire) {
  char tampon[TAILLE_DEUX_DECIMALES_DOUBLE];
  std::size_t i = 0;
  for (auto _ : etat) {
    // The mask wraps 1024 back to 0 without a division, which would weigh on so short a measure.
    benchmark::DoNotOptimize(ecrire(tampon, valeurs[i++ & 1023]));
    benchmark::ClobberMemory();
  }
}

// ecrireDeuxDecimales accepts a float or a double; naming one instance of this wrapper gives
// parValeur a single function to deduce.
template <class T>
std::size_t avecDeuxDecimales(char* t, T v) {
  return ecrireDeuxDecimales(t, v);
}
std::size_t avecSnprintf(char* t, float v) {
  return static_cast<std::size_t>(
      std::snprintf(t, TAILLE_DEUX_DECIMALES, "%.2f", static_cast<double>(v)));
}
template <class T>
std::size_t avecToChars(char* t, T v) {
  // std::to_chars writes no terminator and returns the end of the text, hence the length by
  // subtraction.
  return static_cast<std::size_t>(
      std::to_chars(t, t + TAILLE_DEUX_DECIMALES_DOUBLE, v, std::chars_format::fixed, 2).ptr - t);
}

// std::to_chars gives the same bytes (the exhaustive check compares all
// three); the program keeps its own writer for its speed, which these show.
void BM_DeuxDecimales_Montant(benchmark::State& e) {
  parValeur(e, montants(), avecDeuxDecimales<float>);
}
void BM_Snprintf_Montant(benchmark::State& e) { parValeur(e, montants(), avecSnprintf); }
void BM_ToChars_Montant(benchmark::State& e) { parValeur(e, montants(), avecToChars<float>); }
void BM_DeuxDecimales_Quelconque(benchmark::State& e) {
  parValeur(e, quelconques(), avecDeuxDecimales<float>);
}
void BM_Snprintf_Quelconque(benchmark::State& e) { parValeur(e, quelconques(), avecSnprintf); }
void BM_ToChars_Quelconque(benchmark::State& e) { parValeur(e, quelconques(), avecToChars<float>); }
void BM_DeuxDecimales_Rare(benchmark::State& e) {
  parValeur(e, montantsRares(), avecDeuxDecimales<float>);
}
void BM_ToChars_Rare(benchmark::State& e) { parValeur(e, montantsRares(), avecToChars<float>); }
void BM_DeuxDecimales_Double(benchmark::State& e) {
  parValeur(e, budgets(), avecDeuxDecimales<double>);
}
void BM_ToChars_Double(benchmark::State& e) { parValeur(e, budgets(), avecToChars<double>); }

BENCHMARK(BM_DeuxDecimales_Montant);
BENCHMARK(BM_Snprintf_Montant);
BENCHMARK(BM_ToChars_Montant);
BENCHMARK(BM_DeuxDecimales_Quelconque);
BENCHMARK(BM_Snprintf_Quelconque);
BENCHMARK(BM_ToChars_Quelconque);
BENCHMARK(BM_DeuxDecimales_Rare);
BENCHMARK(BM_ToChars_Rare);
BENCHMARK(BM_DeuxDecimales_Double);
BENCHMARK(BM_ToChars_Double);

}  // namespace

// Compares, for each pattern, the float's text with snprintf's, the widened double's text with the
// float's, and centimes() with the number those digits form.
int banc::verifierTousLesFloats() {
  return verifierSurChaqueCoeur(
      "Two-decimal writer (float, widened double, and the cents read from it) against "
      "snprintf(\"%.2f\") on all 2^32 float bit patterns",
      [](unsigned t, unsigned fils, std::atomic<std::uint64_t>& ecarts) {
        char obtenu[TAILLE_DEUX_DECIMALES_DOUBLE];
        char elargi[TAILLE_DEUX_DECIMALES_DOUBLE];
        char attendu[TAILLE_DEUX_DECIMALES];
        // The counter has 64 bits because 2^32 itself must be reachable: a 32-bit one would wrap
        // to 0 and the loop would not end.
        for (std::uint64_t bits = t; bits < (std::uint64_t{1} << 32); bits += fils) {
          const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
          const std::size_t n = ecrireDeuxDecimales(obtenu, v);
          const std::size_t d = ecrireDeuxDecimales(elargi, static_cast<double>(v));
          const int m = std::snprintf(attendu, sizeof attendu, "%.2f", static_cast<double>(v));
          // The cents the money rules take are the text's digits, read whole.
          char chiffres[TAILLE_DEUX_DECIMALES];
          std::size_t c = 0;
          for (std::size_t i = 0; i < n; ++i) {
            // Without its point "12.35" reads as 1235, and the minus sign is kept, so "-0.01"
            // gives -1.
            if (obtenu[i] != '.') chiffres[c++] = obtenu[i];
          }
          // std::from_chars leaves its result untouched when it cannot read the text, so a failed
          // read stays a nan and can't pass for a number of cents.
          double lus = std::numeric_limits<double>::quiet_NaN();
          std::from_chars(chiffres, chiffres + c, lus);
          const double cents = centimes(v);
          // Equal bits tell -0 from 0; two nans are accepted whatever their bits, as their sign
          // and payload may differ.
          const bool centsEgaux =
              std::bit_cast<std::uint64_t>(cents) == std::bit_cast<std::uint64_t>(lus) ||
              (cents != cents && lus != lus);
          // Lengths are compared before bytes, so memcmp runs on n bytes once both texts are known
          // to have that many.
          if (static_cast<int>(n) != m || std::memcmp(obtenu, attendu, n) != 0 || d != n ||
              std::memcmp(elargi, obtenu, n) != 0 || !centsEgaux) {
            if (ecarts++ < 10) {
              // The writer's two texts are printed with their lengths, not relying on a
              // terminator; snprintf's has one.
              std::printf("%08x: %.*s (double %.*s, cents %.17g), printf %s\n",
                          static_cast<unsigned>(bits), static_cast<int>(n), obtenu,
                          static_cast<int>(d), elargi, cents, attendu);
            }
          }
        }
      });
}
