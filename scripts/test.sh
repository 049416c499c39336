#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (benchmarks, the
# package check and the browser check excluded: scripts/bench.sh runs the
# benchmarks, `ctest --test-dir build -L package` builds and checks the .deb,
# `ctest --test-dir build -L browser` opens the published website in Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build -LE 'bench|package|browser' --output-on-failure -j 2
