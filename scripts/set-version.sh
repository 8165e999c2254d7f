#!/bin/bash
# scripts/set-version.sh VERSION "what changed"
# Sets the project's version, project(VERSION) in CMakeLists.txt, and opens
# a debian/changelog entry of that version, dated now: the two places the
# version is written, held equal by the build and the test debian_version.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ] || ! [[ $1 =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "usage: scripts/set-version.sh MAJOR.MINOR.PATCH \"what changed\"" >&2
  exit 2
fi
version=$1 change=$2
if grep -q "^pellidrift ($version)" debian/changelog; then
  echo "set-version: debian/changelog already has $version" >&2
  exit 1
fi
sed -i -E "s/^project\(Pellidrift VERSION [0-9.]+ /project(Pellidrift VERSION $version /" CMakeLists.txt
grep -q "^project(Pellidrift VERSION $version " CMakeLists.txt
maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
entry=$(printf 'pellidrift (%s) unstable; urgency=medium\n\n  * %s\n\n -- %s  %s\n' \
  "$version" "$change" "$maintainer" "$(LC_ALL=C date -u -R)")
{ printf '%s\n\n' "$entry"; cat debian/changelog; } > debian/changelog.new
mv debian/changelog.new debian/changelog
echo "set-version: $version in CMakeLists.txt and debian/changelog"
