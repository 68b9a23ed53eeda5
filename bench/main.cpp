// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark program: every bench/*.cpp registers its benchmarks; with
// --exhaustif it checks the two-decimal writer on every float, and the
// loader's conversion of every plain decimal of the exact range, instead.

#include <cstring>

#include <benchmark/benchmark.h>

#include "outils.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--exhaustif") == 0) {
    const int ecriture = banc::verifierTousLesFloats();
    const int lecture = banc::verifierLectureDesDecimaux();
    return ecriture != 0 ? ecriture : lecture;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
