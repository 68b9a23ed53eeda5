// SPDX-License-Identifier: GPL-3.0-or-later
// The loader's conversion of a plain decimal against std::from_chars and
// strtof: the program keeps its own for its speed, which these show.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_logic/fichier.h"

namespace {

// Fields as the data files hold them: amounts, weights, a plus sign now and
// then, each ended by a blank.
std::vector<std::string> champs() {
  std::vector<std::string> v;
  std::mt19937 alea(9);
  std::uniform_int_distribution<int> centimes(0, 999999);
  for (int i = 0; i < 1024; ++i) {
    const int c = centimes(alea);
    std::string s;
    if (i % 16 == 0) s += '+';
    s += std::to_string(c / 100);
    s += '.';
    s += static_cast<char>('0' + c / 10 % 10);
    s += static_cast<char>('0' + c % 10);
    s += ' ';
    v.push_back(s);
  }
  return v;
}

// The loader's conversion of a plain decimal.
std::size_t lireProgramme(const char* texte, std::size_t /*taille*/, float& v) {
  return LecteurChamps::convertirSimple(texte, v);
}

// The same by std::from_chars: what it needs around it to read as sscanf's
// "%f" reads these fields (a plus sign skipped, the next byte checked).
std::size_t lireFromChars(const char* texte, std::size_t taille, float& v) {
  const char* debut = texte + (texte[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(debut, texte + taille, v, std::chars_format::fixed);
  if (r.ec != std::errc{} || r.ptr == texte + taille || *r.ptr != ' ') return 0;
  return static_cast<std::size_t>(r.ptr - texte);
}

template <class Lire>
void lireChaque(benchmark::State& etat, Lire lire) {
  const std::vector<std::string> textes = champs();
  std::size_t i = 0;
  float v = 0.0f;
  for (auto _ : etat) {
    const std::string& t = textes[i++ & 1023];
    benchmark::DoNotOptimize(lire(t.c_str(), t.size(), v));
    benchmark::DoNotOptimize(v);
  }
}

void BM_LectureDecimal_Programme(benchmark::State& e) { lireChaque(e, lireProgramme); }
void BM_LectureDecimal_FromChars(benchmark::State& e) { lireChaque(e, lireFromChars); }
void BM_LectureDecimal_Strtof(benchmark::State& e) {
  lireChaque(e, [](const char* t, std::size_t /*taille*/, float& v) {
    char* fin = nullptr;
    v = std::strtof(t, &fin);
    return static_cast<std::size_t>(fin - t);
  });
}
BENCHMARK(BM_LectureDecimal_Programme);
BENCHMARK(BM_LectureDecimal_FromChars);
BENCHMARK(BM_LectureDecimal_Strtof);

}  // namespace
