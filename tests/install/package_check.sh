#!/usr/bin/env bash
# Builds the .deb with CPack in a scratch folder and checks it with lintian:
# no errors, the fields a user sees, and the files where the package puts them.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/quillmakers-index_*.deb)
echo "built $(basename "$deb")"

fields=$(dpkg-deb -f "$deb" Package Section Maintainer Depends Description)
echo "$fields"
grep -q '^Section: misc' <<<"$fields"
grep -q '^Maintainer: .* <.*@.*>' <<<"$fields"
# Computed from the binaries, not written by hand.
grep -Eq '^Depends: .*libqt6widgets6' <<<"$fields"
grep -Eq '^Depends: .*libsqlite3-0' <<<"$fields"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/quillmakers-index ./usr/share/quillmakers-index/QM_idx.db \
         ./usr/share/applications/org.example.QuillmakersIndex.desktop \
         ./usr/share/man/man1/quillmakers-index.1.gz ./usr/share/doc/quillmakers-index/copyright; do
  grep -qx -- "$f" <<<"$contents" || { echo "missing from the package: $f"; exit 1; }
done
grep -Eq '^\./usr/lib/.*quillmakers-index/QM_Indexes$' <<<"$contents"
grep -Eq '^\./usr/lib/.*quillmakers-index/qm_xlsreader$' <<<"$contents"

# lintian prints every finding; only errors fail the package.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian: no errors"
