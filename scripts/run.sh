#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh run_folder   # the program, its helper, the help page and the demo database
cd build/run
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is set: starting the program on a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./QM_Indexes
fi
exec ./QM_Indexes
