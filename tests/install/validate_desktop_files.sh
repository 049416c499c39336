#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as desktops and software centres read them.
set -euo pipefail
desktop=$1 metainfo=$2
desktop-file-validate "$desktop"
appstreamcli validate --no-net --explain "$metainfo"
echo "desktop entry and metainfo accepted"
