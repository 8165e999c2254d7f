#!/bin/bash
# Configures and builds the given presets (default: all three), with
# $PELLIDRIFT_JOBS parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ "${#presets[@]}" -gt 0 ] || presets=(native native-sanitize win32)
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${PELLIDRIFT_JOBS:-$(nproc)}"
done
