#!/usr/bin/env bash
# One command: builds the Windows tree's benchmark and runs it under Wine.
#   tools/upscaler_quality/run.sh [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER]
# --dump writes the last frame of each method and the truth there as PPM pictures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
[ -f build/windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target upscaler_quality_bench >/dev/null
export VANDRELS_HARNESS_DIR="$root/build/windows/harness" VANDRELS_NO_AUDIO=1
exec scripts/wine-run.sh build/windows/tools/upscaler_quality/upscaler_quality_bench.exe "$@"
