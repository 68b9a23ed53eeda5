// SPDX-License-Identifier: GPL-3.0-or-later
// The database's benchmark program.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
