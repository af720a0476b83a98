#!/usr/bin/env bash
# Installs the Debian packages a build needs, and nothing when all are there.
#   tools/install-deps.sh editor    the editor and korvane-cli alone (make run)
#   tools/install-deps.sh [test]    also the test and benchmark libraries, the
#                                   manual-page maker and the validators of the
#                                   desktop files (make test)
#   tools/install-deps.sh package   the editor's, what makes the .deb and its
#                                   manual pages, and its checkers
#   tools/install-deps.sh fuzz      the test group's and clang for the fuzzers
# Further arguments after the group are extra packages.
set -euo pipefail

editor=(cmake make g++ qt6-base-dev qt6-svg-dev zlib1g-dev libpng-dev)
tests=(libgtest-dev libbenchmark-dev desktop-file-utils libxml2-utils shared-mime-info help2man appstream)
case "${1:-test}" in
  editor) packages=("${editor[@]}"); shift ;;
  package) packages=("${editor[@]}" dpkg-dev file help2man lintian appstream); shift ;;
  test) packages=("${editor[@]}" "${tests[@]}"); shift $(( $# > 0 )) ;;
  fuzz) packages=("${editor[@]}" "${tests[@]}" clang libclang-rt-dev); shift ;;
  *)
    # A mistyped group would otherwise reach apt-get as a package name.
    echo "install-deps.sh: unknown group '$1' (editor, test, package or fuzz)" >&2
    exit 2 ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
