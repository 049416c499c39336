#!/usr/bin/env bash
# Installs what is missing, builds the program and the benchmarks, runs every
# benchmark (label "bench") and prints each figure as `area.figure: value (bound B)`.
# Arguments, if any, go to ctest (e.g. -R bench_query).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh all benchmarks
rc=0
ctest --test-dir build -L bench --output-on-failure "$@" || rc=$?
# The figures are in the test log; show them, with the informational lines.
echo
echo "Figures:"
grep -E '^([A-Za-z0-9_]+\.[A-Za-z0-9_.]+: .*\(bound .*\)|# .* = )' build/Testing/Temporary/LastTest.log || true
exit "$rc"
