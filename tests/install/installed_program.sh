#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed launcher with
# a fresh home folder until the main window is painted: the data folder is made
# and seeded, a second start changes nothing in it, --data picks another folder,
# and a folder that cannot be made is reported in the error dialog and on stderr.
set -euo pipefail
build=$1 cmake=$2
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# The layout.
launcher=$prefix/bin/quillmakers-index
share=$prefix/share/quillmakers-index
[ -x "$launcher" ] || fail "no launcher on the PATH folder"
private=$(dirname "$(ls "$prefix"/lib*/quillmakers-index/QM_Indexes "$prefix"/lib/*/quillmakers-index/QM_Indexes 2>/dev/null | head -1)")
[ -x "$private/QM_Indexes" ] || fail "no program in the private folder"
[ -x "$private/qm_xlsreader" ] || fail "the workbook helper is not beside the program"
for f in QM_idx.db QM_Indexes_help.htm schema.sql sample_new_articles.xls; do
  [ -f "$share/$f" ] || fail "$f is not in the shared data folder"
done
for f in share/applications/org.example.QuillmakersIndex.desktop share/metainfo/org.example.QuillmakersIndex.metainfo.xml \
         share/icons/hicolor/scalable/apps/quillmakers-index.svg share/icons/hicolor/48x48/apps/quillmakers-index.png \
         share/man/man1/quillmakers-index.1.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done

version=$("$launcher" --version)
grep -Eq '^QM_Indexes [0-9]+\.[0-9]+\.[0-9]+$' <<<"$version" || fail "--version printed: $version"

# The launcher's own usage: its options, the data folder and the settings file,
# not the options it gives the program.
usage=$(HOME=/home/someone XDG_DATA_HOME= "$launcher" --help) || fail "--help failed"
grep -q '^Usage: quillmakers-index ' <<<"$usage" || fail "--help printed no usage of the launcher: $usage"
grep -q -- '--seed-from' <<<"$usage" && fail "--help shows the program's inner options: $usage"
grep -q '/home/someone/.local/share/quillmakers-index' <<<"$usage" || fail "--help names no data folder: $usage"
grep -q 'QM_Indexes.ini' <<<"$usage" || fail "--help names no settings file: $usage"

# First start with a fresh home: the data folder is made and seeded.
export HOME=$scratch/home
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
data=$HOME/.local/share/quillmakers-index
start() { timeout 60 "$launcher" --quit-after-first-frame "$@" 2>&1; }
out=$(start) || fail "the first start failed: $out"
grep -q '^Shown: QM_menu$' <<<"$out" || fail "the main window was not shown: $out"
cmp "$data/QM_idx.db" "$share/QM_idx.db" || fail "the demo index was not seeded"
cmp "$data/QM_Indexes_help.htm" "$share/QM_Indexes_help.htm" || fail "the help page was not seeded"
[ -w "$data/QM_idx.db" ] || fail "the seeded index is not writable"

# A second start changes nothing in it, and a file of the user's own is kept.
echo "the user's own notes" >"$data/QM_Indexes_help.htm"
# (The folder's own time is left out: the lock beside the index comes and goes.)
snapshot() { (cd "$data" && find . -mindepth 1 -printf '%p %s %T@ %m\n' | sort && md5sum $(find . -type f | sort)); }
before=$(snapshot)
out=$(start) || fail "the second start failed: $out"
grep -q '^Shown: QM_menu$' <<<"$out" || fail "the main window was not shown the second time: $out"
after=$(snapshot)
[ "$before" = "$after" ] || fail "the second start changed the data folder: $(diff <(echo "$before") <(echo "$after"))"

# XDG_DATA_HOME and --data choose the folder.
out=$(XDG_DATA_HOME=$scratch/xdg start) || fail "start with XDG_DATA_HOME failed: $out"
[ -f "$scratch/xdg/quillmakers-index/QM_idx.db" ] || fail "XDG_DATA_HOME was not used"
out=$(start --data "$scratch/shared drive/index") || fail "start with --data failed: $out"
[ -f "$scratch/shared drive/index/QM_idx.db" ] || fail "--data was not used"

# A folder that cannot be made: the error dialog and stderr say so, and the program ends.
touch "$scratch/a-file"
if out=$(start --data "$scratch/a-file/index"); then fail "an impossible data folder was accepted"; fi
grep -q "QM_Indexes: The data folder .*a-file/index could not be made" <<<"$out" || fail "no message on stderr: $out"
grep -q "^Shown: error: The data folder .*a-file/index could not be made" <<<"$out" || fail "no error dialog: $out"

# A folder that exists but cannot be written (as another user when the tests run as root).
locked=$scratch/locked
mkdir -p "$locked"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$scratch" "$locked"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent)
else
  chmod 555 "$locked"
fi
if out=$(timeout 60 "${as_user[@]}" "$launcher" --quit-after-first-frame --data "$locked" 2>&1); then
  fail "a read-only data folder was accepted"
fi
grep -q "^Shown: error: The data folder .*locked cannot be written" <<<"$out" || fail "no error dialog for a read-only folder: $out"
[ ! -e "$locked/QM_idx.db" ] || fail "a read-only folder was written"
echo "installed program: layout, seeding, second start, --data and errors as expected"
