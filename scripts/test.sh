#!/bin/bash
# Installs what is missing, builds every preset and runs every test. The
# verdict is the same on every run of the same commit: nothing in it is
# chosen at random or depends on how fast the machine is. The last lines say
# which steps failed, which tests or targets, and how to run them again.
set -uo pipefail
cd "$(dirname "$0")/.."

results=()
failed=0
started=$SECONDS

# step NAME COMMAND...: runs the command and notes its verdict and time.
step() {
  local name="$1"
  shift
  local begun=$SECONDS
  echo "=== $name"
  if "$@"; then
    results+=("passed  $(printf '%4ds' $((SECONDS - begun)))  $name")
  else
    results+=("FAILED  $(printf '%4ds' $((SECONDS - begun)))  $name")
    failed=1
    return 1
  fi
}

# The failed tests of a ctest preset, one line each, with the command that
# runs just that test again.
failed_tests() {
  local preset="$1" folder="$1" display=""
  [ "$preset" != web ] || folder=wasm
  local list="build/$folder/Testing/Temporary/LastTestsFailed.log"
  [ -f "$list" ] || return 0
  [ "$preset" != win32 ] || display='xvfb-run -a -s "-screen 0 1152x864x24" '
  cut -d: -f2 "$list" | while read -r test; do
    echo "    $test: $display""ctest --preset $preset -R '^$test\$'"
  done
}

summary() {
  echo
  echo "=== summary ($((SECONDS - started)) s)"
  printf '  %s\n' "${results[@]}"
  for preset in native native-sanitize native-tsan web win32; do
    if printf '%s\n' "${results[@]}" | grep -q "^FAILED .* ctest $preset\$"; then
      echo "  failed in ctest $preset:"
      failed_tests "$preset"
    fi
  done
  if [ -f build/fuzz/repeatable/failures ]; then
    echo "  failed in fuzz:"
    cat build/fuzz/repeatable/failures
  fi
  if [ "$failed" -eq 0 ]; then echo "all test suites passed"; else echo "some test suites FAILED"; fi
}

finish() {
  summary
  exit "$failed"
}

step "setup (scripts/setup.sh)" bash scripts/setup.sh || finish
for preset in native native-sanitize native-tsan win32 web; do
  step "build $preset" bash scripts/build.sh "$preset" || finish
done

rm -f build/*/Testing/Temporary/LastTestsFailed.log build/fuzz/repeatable/failures
step "ctest native" ctest --preset native
# The Debian packages built from a copy of the tree, installed, run by the
# XScreenSaver daemon and by mate-screensaver, and purged (as root; skipped,
# 77, otherwise).
debian_package() {
  python3 tests/debian/check_package.py
  local code=$?
  [ "$code" -eq 77 ] || return "$code"
}
step "debian package (tests/debian/check_package.py)" debian_package
step "ctest native-sanitize" ctest --preset native-sanitize
step "ctest native-tsan" ctest --preset native-tsan
# The page in Node.js and in headless Chromium, held to the native pellidrift-sim.
step "ctest web" ctest --preset web

# Every fuzz target, a fixed number of inputs from a fixed seed, after its
# corpus and past failures (bash scripts/fuzz.sh --repeatable).
step "fuzz (scripts/fuzz.sh --repeatable)" bash scripts/fuzz.sh --repeatable

# The Windows tests run under Wine in a prefix of their own, made fresh for
# this run, on a virtual display when there is no display.
export PELLIDRIFT_WINEPREFIX="$(mktemp -d)/wineprefix"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$(dirname "$PELLIDRIFT_WINEPREFIX")"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  step "ctest win32" xvfb-run -a -s "-screen 0 1152x864x24" ctest --preset win32
else
  step "ctest win32" ctest --preset win32
fi

finish
