#!/bin/bash
# Installs what is missing, builds, and renders an animation frame of the
# saver to a PNG image with the native command-line tool.
#   bash scripts/run.sh [OUTPUT.png] [extra pellidrift-sim run options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh native
out="${1:-$PWD/build/pellidrift-frame.png}"
[ "$#" -gt 0 ] && shift
build/native/tools/sim_cli/pellidrift-sim run --size 1152x864 --steps 300 --png "$out" "$@"
echo "frame written to $out"
