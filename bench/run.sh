#!/usr/bin/env bash
# Builds the program and the benchmarks (Release), and beside them the program with
# -DVANTOREL_PAGES=OFF (build-nopages/, the start-up benchmark's floor), and runs every
# benchmark; extra arguments go to the benchmark program (e.g. --benchmark_filter=Startup).
# --compare instead prints a list
# with vantorel and with glabels-3-batch side by side (bench/compare_glabels.sh; not for CI);
# --lists runs lists of 1,000 to 1,000,000 rows beside their floors (bench/lists.sh; not for CI).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target vantorel vantorel_bench
# The program without page support, the floor of the start-up benchmark beside it.
cmake -S . -B build-nopages -DCMAKE_BUILD_TYPE=Release -DVANTOREL_PAGES=OFF -DVANTOREL_TESTS=OFF \
    -DVANTOREL_BENCH=OFF >/dev/null
cmake --build build-nopages -j"$(nproc)" --target vantorel
export VANTOREL_NOPAGES_BINARY=$PWD/build-nopages/vantorel
if [[ ${1:-} == --compare ]]; then exec bash bench/compare_glabels.sh build/vantorel; fi
if [[ ${1:-} == --lists ]]; then exec bash bench/lists.sh build/vantorel; fi
exec build/vantorel_bench "$@"
