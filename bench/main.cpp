// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark program: every bench/*.cpp registers its benchmarks; with
// --exhaustif it checks the two-decimal writer on every float, the loader's
// conversion of every plain decimal of the exact range, and the console's
// decimal read of every float's shortest text, instead.

#include <cstring>

#include <benchmark/benchmark.h>

#include "outils.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--exhaustif") == 0) {
    const int ecriture = banc::verifierTousLesFloats();
    const int lecture = banc::verifierLectureDesDecimaux();
    const int console = banc::verifierLectureConsole();
    return ecriture != 0 ? ecriture : lecture != 0 ? lecture : console;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
