#!/usr/bin/env bash
# Builds the program and the benchmarks (Release) and runs every benchmark; extra arguments go
# to the benchmark program (e.g. --benchmark_filter=Startup).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target vantorel vantorel_bench
exec build/vantorel_bench "$@"
