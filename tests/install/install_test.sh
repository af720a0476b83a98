#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks what lands there: the
# files and nothing else, links that lead to the programs with Readme.txt
# beside them, and the desktop entry and MIME type as the desktop's own tools
# read them. Exits 77 (skipped) when the files are right but a validator is
# not installed.
set -euo pipefail

build=${1:?usage: install_test.sh BUILD_DIR}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr

expected="bin/korvane
bin/korvane-cli
lib/korvane/Readme.txt
lib/korvane/korvane
lib/korvane/korvane-cli
share/applications/korvane.desktop
share/icons/hicolor/128x128/apps/korvane.png
share/icons/hicolor/16x16/apps/korvane.png
share/icons/hicolor/24x24/apps/korvane.png
share/icons/hicolor/256x256/apps/korvane.png
share/icons/hicolor/32x32/apps/korvane.png
share/icons/hicolor/48x48/apps/korvane.png
share/icons/hicolor/64x64/apps/korvane.png
share/icons/hicolor/scalable/apps/korvane.svg
share/mime/packages/korvane.xml"
actual=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$(find "$stage" -mindepth 1 -maxdepth 1)" != "$root" ] || [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  find "$stage" -mindepth 1 -maxdepth 1 >&2
  fail "installed files differ from the list (< expected, > installed)"
fi

for program in korvane korvane-cli; do
  [ -L "$root/bin/$program" ] || fail "bin/$program is not a link"
  [ "$(readlink -f "$root/bin/$program")" = "$(readlink -f "$root/lib/korvane/$program")" ] \
    || fail "bin/$program does not lead to lib/korvane/$program"
  [ -x "$root/lib/korvane/$program" ] || fail "lib/korvane/$program is not executable"
done
# The installed tool runs through its link.
"$root/bin/korvane-cli" --help >/dev/null || fail "the installed korvane-cli does not run"
cmp -s "$root/lib/korvane/Readme.txt" "$build/bin/Readme.txt" || fail "Readme.txt is not the one the build made"

missing=()
if command -v desktop-file-validate >/dev/null; then
  # Hints and warnings count too: the validator exits 0 on them.
  out=$(desktop-file-validate "$root/share/applications/korvane.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  missing+=(desktop-file-validate)
fi

if command -v xmllint >/dev/null; then
  xmllint --noout "$root/share/mime/packages/korvane.xml" "$root/share/icons/hicolor/scalable/apps/korvane.svg" \
    || fail "xmllint rejects the MIME type or the icon"
else
  missing+=(xmllint)
fi

if command -v update-mime-database >/dev/null; then
  # The database compiler reads the type as a desktop will: the glob and the
  # magic bytes "ORL" and version 0 must come out in its tables.
  mime=$stage/mime
  cp -r "$root/share/mime" "$mime"
  XDG_DATA_DIRS=$stage update-mime-database "$mime" 2>&1 | { ! grep . >&2; } || fail "update-mime-database complained"
  grep -qx '50:application/x-ombrelane-patch:\*\.orl' "$mime/globs2" || fail "no *.orl glob in the database"
  magic=$(od -An -c "$mime/magic" | tr -s ' \n' ' ')
  [[ $magic == *"[ 5 0 : a p p l i c a t i o n / x - o m b r e l a n e - p a t c h ] \n > 0 = \0 004 O R L \0 \n"* ]] \
    || fail "the magic bytes are not in the database: $magic"
else
  missing+=(update-mime-database)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "The installed files are right; not validated for want of: ${missing[*]}"
  exit 77
fi
echo "Installed files, desktop entry and MIME type all check out."
