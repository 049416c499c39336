#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (benchmarks excluded:
# run those with `ctest --test-dir build -L bench`).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build -LE bench --output-on-failure -j 2
