// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark program: every bench/*.cpp registers its benchmarks; with
// --exhaustif it checks the two-decimal writer on every float instead.

#include <cstring>

#include <benchmark/benchmark.h>

#include "outils.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--exhaustif") == 0) return banc::verifierTousLesFloats();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
