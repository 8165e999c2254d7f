#!/bin/bash
# Times the one-thread step of settled fields (1920x1080, the defaults,
# settled as bench/step_bench.cpp settles them) built natively at the SSE2
# width and built to WebAssembly (run in node), and prints each build's
# milliseconds per step and their ratio.
#
#   bash scripts/bench-web.sh [ROUNDS [STEPS]]
#
# Each round runs the native program, then the WebAssembly one (the next
# round the other way round), each timing STEPS steps (default 40) of each
# field and reporting their median; the table gives the median over ROUNDS
# rounds (default 3). A benchmark, not a test: on a shared machine the
# figures move with the load. The WebAssembly program settles 100,000 spots
# on one thread, which takes about two minutes a round.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
steps="${2:-40}"
counts=(10000 100000)

for preset in native web; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${PELLIDRIFT_JOBS:-$(nproc)}" --target pellidrift-step-ms >/dev/null
done
native=(env PELLIDRIFT_VECTOR_WIDTH=sse2 build/native/bench/step_ms/pellidrift-step-ms)
web=(node --no-experimental-fetch build/wasm/bench/step_ms/pellidrift-step-ms.js)

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
# Lines "BUILD SPOTS MS", in the results and, as each run ends, on stderr.
run() {
  local build="$1" lines
  shift
  lines="$("$@" --steps "$steps" "${counts[@]}")"
  sed "s/^/round $round: $build /" <<<"$lines" >&2
  sed "s/^/$build /" <<<"$lines" >>"$results"
}
for ((round = 1; round <= rounds; ++round)); do
  if ((round % 2)); then
    run native "${native[@]}"
    run wasm "${web[@]}"
  else
    run wasm "${web[@]}"
    run native "${native[@]}"
  fi
done

python3 - "$results" <<'EOF'
import statistics
import sys

times = {}
for line in open(sys.argv[1]):
    build, spots, ms = line.split()
    times.setdefault((build, int(spots)), []).append(float(ms))
print("%8s  %18s  %12s  %11s" % ("spots", "native SSE2 ms", "wasm ms", "wasm/native"))
for spots in sorted({s for _, s in times}):
    native = statistics.median(times[("native", spots)])
    wasm = statistics.median(times[("wasm", spots)])
    print("%8d  %18.3f  %12.3f  %11.2f" % (spots, native, wasm, wasm / native))
EOF
