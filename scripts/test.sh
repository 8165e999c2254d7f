#!/bin/bash
# Installs what is missing, builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native native-sanitize native-tsan win32

status=0
ctest --preset native || status=1
ctest --preset native-sanitize || status=1
ctest --preset native-tsan || status=1

# Every fuzz target for a short while from its seed corpus.
bash scripts/fuzz.sh 30 || status=1

# The Windows tests run under Wine in a prefix of their own, made fresh for
# this run, on a virtual display when there is no display.
export PELLIDRIFT_WINEPREFIX="$(mktemp -d)/wineprefix"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$(dirname "$PELLIDRIFT_WINEPREFIX")"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1152x864x24" ctest --preset win32 || status=1
else
  ctest --preset win32 || status=1
fi

if [ "$status" -eq 0 ]; then echo "all test suites passed"; else echo "some test suites FAILED"; fi
exit "$status"
