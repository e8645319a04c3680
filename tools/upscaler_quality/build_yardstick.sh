#!/usr/bin/env bash
# Builds kvgext64.dll as it was at one commit (the benchmark's yardstick for
# GPU time and quality), from the repository's own history:
#   build_yardstick.sh COMPILER COMMIT OUT_DLL
set -euo pipefail
compiler="$1" commit="$2" out="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(dirname "$out")/src-$commit"
rm -rf "$work"
mkdir -p "$work"
git -C "$root" archive "$commit" driver_extension/src upscaler_runtime/include upscaler_runtime/abi | tar -x -C "$work"
"$compiler" -shared -O3 -DNDEBUG -std=c++20 -DNOMINMAX -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0A00 \
  -I"$work/driver_extension/src" -I"$work/upscaler_runtime/include" -I"$work/upscaler_runtime/abi" \
  "$work"/driver_extension/src/*.cpp -o "$out" -static -static-libgcc -static-libstdc++ -ld3d11 -ldxgi
