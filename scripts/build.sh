#!/usr/bin/env bash
# Configures and builds into ./build (two compile jobs: the machine has two cores).
# Arguments, if any, are the targets to build (default: the program, its tools and
# the tests; the benchmarks are the target "benchmarks").
# QM_WERROR=ON in the environment builds with warnings as errors (CI does); unset,
# the build folder keeps its setting (a change of flags rebuilds everything).
set -euo pipefail
cd "$(dirname "$0")/.."
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ -n "${QM_WERROR:-}" ]; then
  options+=(-DQM_WERROR="$QM_WERROR")
fi
cmake -S . -B build "${options[@]}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j "${QM_JOBS:-2}" "${targets[@]}"
