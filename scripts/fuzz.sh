#!/bin/bash
# Builds the libFuzzer targets (preset "fuzz", clang-14 with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each of them, all at once, for the
# given number of seconds from its seed corpus in fuzz/corpus/. New inputs go
# to build/fuzz/runs/<target>/corpus, never into the repository; an input
# that fails is kept there as crash-*, leak-*, timeout-* or oom-*, with its log.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]    (default: 30 s, all five)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(command-line setting-text settings-load spot-field dialog-fields)
fi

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

pids=()
for target in "${targets[@]}"; do
  run="build/fuzz/runs/$target"
  mkdir -p "$run/corpus"
  cp -n "fuzz/corpus/$target"/* "$run/corpus/" 2>/dev/null || true
  # A slow input (a huge field) is a finding after 60 s; memory is bounded
  # well below what the machine has.
  "build/fuzz/fuzz/fuzz-$target" "$run/corpus" \
      -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=60 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$run/" >"$run/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  run="build/fuzz/runs/$target"
  if wait "${pids[$i]}"; then result="clean"; else result="FAILED (see $run/log)"; status=1; fi
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/log" | grep -o '[0-9]*$' || echo "?")
  coverage=$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  features=$(grep -o 'ft: [0-9]*' "$run/log" | tail -1 | grep -o '[0-9]*' || echo "?")
  corpus=$(find "$run/corpus" -type f | wc -l)
  printf 'fuzz-%-14s %3ss  %s  executions %s, coverage %s edges / %s features, corpus %s inputs\n' \
    "$target" "$seconds" "$result" "$executions" "$coverage" "$features" "$corpus"
  if [ "$result" != "clean" ]; then tail -40 "$run/log"; fi
done
exit "$status"
