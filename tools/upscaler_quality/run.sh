#!/usr/bin/env bash
# One command: builds the Windows tree's benchmark and the library as it was at
# the yardstick commit (tools/upscaler_quality/CMakeLists.txt), and runs them under Wine.
#   tools/upscaler_quality/run.sh [--frames N] [--warmup N] [--size WxH] [--spp N] [--dump FOLDER] [--only NAMES]
# --dump writes the last frame of each method and the truth there as PPM pictures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
[ -f build/windows/CMakeCache.txt ] || cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target upscaler_quality_bench upscaler_quality_yardstick >/dev/null
export VANDRELS_HARNESS_DIR="$root/build/windows/harness" VANDRELS_NO_AUDIO=1
exec scripts/wine-run.sh build/windows/tools/upscaler_quality/upscaler_quality_bench.exe "$@"
