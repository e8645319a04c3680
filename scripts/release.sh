#!/usr/bin/env bash
# Builds the shipped programs and makes the release folder (default build/release):
#   game/       VandrelsLauncher.exe and libvorx_dx11.dll, for the game's folder
#   vorx_sdk/   headers, import library, README, the sample, and our kvgext64.dll apart
# The same as `cmake --install build/windows --prefix DIR` after a full windows build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEST="$(realpath -m "${1:-$ROOT/build/release}")"
cd "$ROOT"
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "${VANDRELS_JOBS:-2}" \
  --target VandrelsLauncher libvorx_dx11 vorx_upscale_image kvgext64 vorx_import_library
rm -rf "$DEST/game" "$DEST/vorx_sdk"   # what an earlier release left; nothing else of DEST
cmake --install build/windows --prefix "$DEST" >/dev/null
echo "release $(cat build/windows/launcher_version.txt): $DEST"
