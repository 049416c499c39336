#!/usr/bin/env bash
# Configures and builds into ./build (two compile jobs: the machine has two cores).
# Arguments, if any, are the targets to build (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j "${QM_JOBS:-2}" "${targets[@]}"
