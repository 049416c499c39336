#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and packaging
# need, only those that are missing. Works as root on a fresh Debian 12 machine,
# and through sudo for another user.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev   # the Statistics window: charts, saved as SVG
  libsqlite3-dev sqlite3
  libfreexl-dev
  python3 python3-xlwt
  poppler-utils                              # pdftotext: the printed list read back in its test
  xvfb xauth fonts-dejavu-core
  util-linux                                 # setpriv: tests drop root to meet read-only files
  librsvg2-bin                               # rsvg-convert: the icon's PNG sizes
  desktop-file-utils appstream               # validate the desktop entry and the metainfo
  dpkg-dev file lintian                      # the .deb: shlibdeps, and its check
  chromium                                   # the published website checked in a real browser
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

install_cmd=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "There is no sudo here. Run this as root, then start again:" >&2
    echo "  apt-get update && ${install_cmd[*]}" >&2
    exit 1
  fi
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "${install_cmd[@]}"
