#!/usr/bin/env bash
# Sets the machine up, builds every tree and runs every test:
#   windows      Windows unit tests and end-to-end tests under Wine + Xvfb
#   fuzz         libFuzzer targets for a fixed number of runs (clang)
#   native-asan  pure logic and headless GUI tests (clang) under AddressSanitizer and
#                UndefinedBehaviorSanitizer
# The sanitizer tree runs every test of the plain native tree, which is for building by hand.
# The Windows tree is the longest road (its build, then Wine), so it has the machine first;
# the two native trees are built and tested beside it at idle priority, on what it leaves.
# The few end-to-end checks that rest on timing come last in the Windows tree, alone in it.
# Every suite runs even when an earlier one fails; the exit code tells whether all passed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
bash scripts/setup.sh || exit 1

mkdir -p "$ROOT/build"
JOBS="${VANDRELS_JOBS:-2}"
failures="$ROOT/build/test-failures"
: >"$failures"

# build_failed PRESET: shows the end of the tree's build output and records the failure.
build_failed() {
  tail -40 "$ROOT/build/$1.log"
  echo "$1 (build)" >>"$failures"
}

# suite PRESET [CTEST ARGS...]: builds the tree (output in build/PRESET.log) and runs its tests.
suite() {
  local preset="$1"
  shift
  echo "=== $preset: build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$JOBS"; } >"$ROOT/build/$preset.log" 2>&1; then
    build_failed "$preset"
    return
  fi
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$JOBS" "$@" || echo "$preset" >>"$failures"
}

(
  # Idle priority: these take only what the Windows tree leaves, and leave the timed tests alone.
  # The fuzzers first: their one long run keeps a single core busy, which is all the idle
  # time gives early on, while the last work to finish is then the sanitizer tree's, which
  # takes both cores once the Windows tree is done.
  chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || renice -n 19 -p "$BASHPID" >/dev/null
  suite fuzz
  suite native-asan
) >"$ROOT/build/native-suites.log" 2>&1 &
native=$!

# The Windows tree: the end-to-end tests spend most of their time waiting on windows and the
# screen, so they start as soon as what they drive is built, and the unit test programs are
# built beside them (below their priority, above the native trees'); the unit tests then run.
echo "=== windows: build (what the end-to-end tests drive)"
if { cmake --preset windows >/dev/null && cmake --build --preset windows -j "$JOBS" --target e2e_programs; } \
     >"$ROOT/build/windows.log" 2>&1; then
  nice -n 10 cmake --build --preset windows -j "$JOBS" >>"$ROOT/build/windows.log" 2>&1 &
  rest=$!
  echo "=== windows: end-to-end tests"
  ctest --preset windows -j "$JOBS" -L e2e -LE timed || echo "windows (e2e)" >>"$failures"
  if wait "$rest"; then
    echo "=== windows: unit tests"
    ctest --preset windows -j "$JOBS" -LE e2e || echo "windows" >>"$failures"
  else
    build_failed windows
  fi
else
  build_failed windows
fi
# The end-to-end checks that rest on timing, with nothing else of the Windows tree running
# (the native trees go on beside them at idle priority, on the core they leave).
if ! grep -qx "windows (build)" "$failures"; then
  echo "=== windows: timed tests"
  ctest --preset windows -L timed || echo "windows (timed)" >>"$failures"
fi
wait "$native"
cat "$ROOT/build/native-suites.log"

if [ -s "$failures" ]; then
  echo "FAILED: $(paste -sd' ' "$failures")"
  exit 1
fi
echo "All test suites passed."
