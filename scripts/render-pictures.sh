#!/usr/bin/env bash
# Renders the pictures of the windows the README shows (docs/*.png): installs what
# is missing, builds the picture tool, writes a fresh demo database for it
# (build/pictures-data/) and runs it offscreen on a copy of that database and of the
# sample workbook (the run folder build/run/ is left as it is).
# Run it again after changing a window, and look at the pictures before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh pictures
