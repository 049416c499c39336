#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (benchmarks and the
# package check excluded: scripts/bench.sh runs the benchmarks,
# `ctest --test-dir build -L package` builds and checks the .deb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build -LE 'bench|package' --output-on-failure -j 2
