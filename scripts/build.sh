#!/usr/bin/env bash
# Configures and builds into ./build (two compile jobs: the machine has two cores).
# Arguments, if any, are the targets to build (default: the program, its tools and
# the tests; the benchmarks are the target "benchmarks").
# QM_WERROR=ON in the environment builds with warnings as errors (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_WERROR="${QM_WERROR:-OFF}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j "${QM_JOBS:-2}" "${targets[@]}"
