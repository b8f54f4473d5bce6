#!/usr/bin/env bash
# Builds Vantorel and runs the whole test suite; the last line counts the tests passed, failed
# and skipped. Under CI (CI=true) a skipped test fails the run: a missing tool or feature must
# not pass unseen there.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test || exit 1
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=ON >/dev/null || exit 1
cmake --build build -j"$(nproc)" || exit 1
log=$(mktemp)
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log")
rm -f "$log"
if [[ -z "$summary" ]]; then
  echo "0 passed, 1 failed, 0 skipped"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
if [[ ${CI:-} == true && $skipped -gt 0 ]]; then
  echo "CI: $skipped skipped tests count as failures (a tool or feature is missing)"
  [[ $status -eq 0 ]] && status=1
fi
echo "$((total - failed - skipped)) passed, $failed failed, $skipped skipped"
exit "$status"
