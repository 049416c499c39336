#!/usr/bin/env bash
# Renders the program's icon at the usual sizes from its drawing
# (packaging/icons/quillmakers-index.svg). The PNGs are committed: run this
# again only after changing the drawing. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quillmakers-index.svg -o "quillmakers-index-$size.png"
done
