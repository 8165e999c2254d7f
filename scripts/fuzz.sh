#!/bin/bash
# Builds the libFuzzer targets (preset "fuzz", clang-14 with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs them, all at once, in one of two
# ways:
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#       Open-ended fuzzing (default 600 s, all seven targets), each from a
#       fresh random seed, from its seed corpus in fuzz/corpus/ and what
#       earlier runs found in build/fuzz/runs/<target>/corpus (never the
#       repository). An input that fails is kept there as crash-*, leak-*,
#       timeout-* or oom-*, beside the log.
#
#   bash scripts/fuzz.sh --repeatable [TARGET...]
#       The test command's step: every target runs the same fixed number of
#       inputs from seed 1, starting from its seed corpus and its past
#       failures (fuzz/regressions/) in name order, into a corpus made empty
#       first. Each runs without address-space randomisation and in a
#       fixed environment, since comparisons of addresses feed the fuzzer's
#       choices too. The same build then makes the same choices on every
#       run, so a failure it finds is found again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(command-line setting-text settings-load spot-field dialog-fields settings-file xscreensaver-list)

mode=open
seconds=600
if [ "${1:-}" = "--repeatable" ]; then
  mode=repeatable
  shift
elif [ -n "${1:-}" ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")

# Symbolized reports where the versioned symbolizer is the one installed.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/bin/llvm-symbolizer-14 ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

max_len_of() {
  case "$1" in
    command-line) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

# Inputs of the repeatable run: about 10 s of each target on one core.
repeatable_runs_of() {
  case "$1" in
    command-line) echo 400000 ;;
    setting-text) echo 20000 ;;
    settings-load) echo 4000 ;;
    spot-field) echo 4000 ;;
    dialog-fields) echo 10000 ;;
    settings-file) echo 7500 ;;
    xscreensaver-list) echo 45000 ;;
  esac
}

# The seed inputs of a repeatable run, comma-separated in name order (a
# directory's listing order differs from one file system to another).
seed_inputs_of() {
  local folders=()
  for folder in "fuzz/corpus/$1" "fuzz/regressions/$1"; do
    [ -d "$folder" ] && folders+=("$folder")
  done
  find "${folders[@]}" -type f | LC_ALL=C sort | paste -sd, -
}

runs_root=build/fuzz/runs
launch=()
if [ "$mode" = repeatable ]; then
  runs_root=build/fuzz/repeatable
  launch=(env -i PATH=/usr/bin:/bin LC_ALL=C)
  [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] || launch+=(ASAN_SYMBOLIZER_PATH="$ASAN_SYMBOLIZER_PATH")
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    launch+=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: address-space randomisation cannot be turned off here; runs may differ in detail" >&2
  fi
fi

pids=()
for target in "${targets[@]}"; do
  run="$runs_root/$target"
  # A slow input (a huge field) is a finding after 60 s; memory is bounded
  # well below what the machine has.
  limits=(-max_len="$(max_len_of "$target")" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024
          -print_final_stats=1 -artifact_prefix="$run/")
  if [ "$mode" = open ]; then
    mkdir -p "$run/corpus"
    cp -n "fuzz/corpus/$target"/* "$run/corpus/" 2>/dev/null || true
    cp -n "fuzz/regressions/$target"/* "$run/corpus/" 2>/dev/null || true
    how=(-max_total_time="$seconds")
  else
    rm -rf "$run"
    mkdir -p "$run/corpus"
    how=(-seed=1 -reload=0 -runs="$(repeatable_runs_of "$target")" -seed_inputs="$(seed_inputs_of "$target")")
  fi
  ${launch[@]+"${launch[@]}"} "build/fuzz/fuzz/fuzz-$target" "$run/corpus" "${how[@]}" "${limits[@]}" \
      >"$run/log" 2>&1 &
  pids+=($!)
done

status=0
failures=()
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  run="$runs_root/$target"
  if wait "${pids[$i]}"; then result="clean"; else result="FAILED"; status=1; fi
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  features=$(grep -o 'ft: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  corpus=$(find "$run/corpus" -type f | wc -l)
  if [ "$mode" = open ]; then how="${seconds}s"; else how="seed 1"; fi
  printf 'fuzz-%-14s %7s  %s  executions %s, coverage %s edges / %s features, corpus %s inputs\n' \
    "$target" "$how" "$result" "$executions" "$coverage" "$features" "$corpus"
  if [ "$result" != "clean" ]; then
    tail -40 "$run/log"
    artifact=$(find "$run" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
                 -o -name 'oom-*' \) | head -1)
    failures+=("fuzz-$target: log $run/log; failing input ${artifact:-(none saved)}")
  fi
done

# What failed, last, and also in $runs_root/failures for the test command's summary.
rm -f "$runs_root/failures"
if [ "$status" -ne 0 ]; then
  {
    for failure in "${failures[@]}"; do echo "  $failure"; done
    echo "  replay an input with build/native/fuzz/replay-fuzz-<target> FILE; once mended, keep it in"
    echo "  fuzz/regressions/<target>/ under a name that says what it found"
  } >"$runs_root/failures"
  echo
  echo "fuzzing FAILED:"
  cat "$runs_root/failures"
fi
exit "$status"
