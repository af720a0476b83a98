#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and checks what lands there: the
# files and nothing else, links that lead to the programs with Readme.txt
# beside them, the manual pages and the package's documents, and the desktop
# entry, MIME type and AppStream entry as the desktop's own tools read them.
# Exits 77 (skipped) when the files are right but a validator is not
# installed, or when the build had no help2man to make the manual pages.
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
share/doc/korvane/changelog.Debian.gz
share/doc/korvane/copyright
share/icons/hicolor/128x128/apps/korvane.png
share/icons/hicolor/16x16/apps/korvane.png
share/icons/hicolor/24x24/apps/korvane.png
share/icons/hicolor/256x256/apps/korvane.png
share/icons/hicolor/32x32/apps/korvane.png
share/icons/hicolor/48x48/apps/korvane.png
share/icons/hicolor/64x64/apps/korvane.png
share/icons/hicolor/scalable/apps/korvane.svg
share/lintian/overrides/korvane
share/metainfo/org.example.korvane.metainfo.xml
share/mime/packages/korvane.xml"
missing=()
# The build makes the manual pages only where it found help2man.
if grep -q '^KORVANE_HELP2MAN:FILEPATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
  missing+=(help2man)
else
  expected+="
share/man/man1/korvane-cli.1.gz
share/man/man1/korvane.1.gz"
fi
expected=$(LC_ALL=C sort <<<"$expected")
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

# Debian's documents: gzip -9n (no name, no time stamp), a changelog whose top
# entry is this version, and the project's licence in the copyright file.
source=$(dirname "$0")/../..
version=$("$root/bin/korvane-cli" --version | sed -n 's/^korvane-cli //p')
gzips=("$root/share/doc/korvane/changelog.Debian.gz")
if [[ " ${missing[*]} " != *" help2man "* ]]; then
  gzips+=("$root/share/man/man1/korvane.1.gz" "$root/share/man/man1/korvane-cli.1.gz")
fi
for gz in "${gzips[@]}"; do
  gzip -t "$gz" || fail "$gz is not a whole gzip file"
  # Bytes 3 to 7 of the header: the flags (FNAME is 8) and the time stamp.
  header=$(od -An -tu1 -j3 -N5 "$gz" | tr -s ' ')
  [ "$header" = " 0 0 0 0 0" ] || fail "$gz keeps a name or time stamp (header bytes:$header)"
done
zcat "$root/share/doc/korvane/changelog.Debian.gz" | head -n 1 | grep -q "^korvane ($version-[0-9]*) " \
  || fail "the changelog's top entry is not version $version"
copyright=$root/share/doc/korvane/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
# The stand-alone licence paragraph (the second "License: Expat"), its
# indentation and "." lines undone, is LICENSE's text.
diff <(awk '/^License: Expat$/ { n++; next } n == 2' "$copyright" | sed 's/^ //; s/^\.$//') \
     <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") >&2 \
  || fail "the copyright file's licence differs from LICENSE"

# The manual pages are the programs' own --help, read as man would.
if [[ " ${missing[*]} " != *" help2man "* ]]; then
  for program in korvane korvane-cli; do
    page=$root/share/man/man1/$program.1.gz
    zcat "$page" | grep -q "^\.TH $(tr a-z A-Z <<<"$program") \"1\"" || fail "$program.1 has no manual-page title"
    command -v man >/dev/null || continue
    # lintian reads the pages this way and counts any warning against them.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    # One line of each program's usage must have come through, and the version.
    case $program in
      korvane) usage='korvane PATCH.orl' ;;
      korvane-cli) usage='korvane-cli export-bps PATCH.orl ROM.vb OUT.bps' ;;
    esac
    grep -qF -- "$usage" <<<"$text" || fail "$program.1 lacks the usage line '$usage'"
    grep -qF -- "$version" <<<"$text" || fail "$program.1 does not name version $version"
  done
  command -v man >/dev/null || missing+=(man)
fi

# Software centres tie the AppStream entry to the program through the desktop
# entry it names, which must be the one installed.
metainfo=$root/share/metainfo/org.example.korvane.metainfo.xml
desktop_id=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$desktop_id" ] && [ -f "$root/share/applications/$desktop_id" ] \
  || fail "the AppStream entry launches '$desktop_id', which is not installed"
if command -v appstreamcli >/dev/null; then
  # Warnings fail too: appstreamcli validate exits non-zero on them.
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
else
  missing+=(appstreamcli)
fi

if command -v desktop-file-validate >/dev/null; then
  # Hints and warnings count too: the validator exits 0 on them.
  out=$(desktop-file-validate "$root/share/applications/korvane.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  missing+=(desktop-file-validate)
fi

if command -v xmllint >/dev/null; then
  xmllint --noout "$root/share/mime/packages/korvane.xml" "$root/share/icons/hicolor/scalable/apps/korvane.svg" "$metainfo" \
    || fail "xmllint rejects the MIME type, the icon or the AppStream entry"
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
echo "Installed files, manual pages, documents, desktop entry, MIME type and AppStream entry all check out."
