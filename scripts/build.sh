#!/bin/bash
# Configures and builds the given presets (default: all three), with
# $PELLIDRIFT_JOBS parallel jobs (default: one per processor). "web" is the
# browser page in build/web/: its one-thread and threaded modules.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ "${#presets[@]}" -gt 0 ] || presets=(native native-sanitize win32)
expanded=()
for preset in "${presets[@]}"; do
  if [ "$preset" = web ]; then expanded+=(web web-threads); else expanded+=("$preset"); fi
done
for preset in "${expanded[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${PELLIDRIFT_JOBS:-$(nproc)}"
done
