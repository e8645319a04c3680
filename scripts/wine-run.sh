#!/usr/bin/env bash
# Runs a Windows program under the test session's Wine (ctest's cross-compiling
# emulator). VANDRELS_HARNESS_DIR names the session folder; the session is brought up
# here when the program is started by hand. VANDRELS_NO_AUDIO=1 runs it without a sound server;
# VANDRELS_AUDIO_SERVER plays on that server instead of the session's null sink (the demo).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${VANDRELS_HARNESS_DIR:?VANDRELS_HARNESS_DIR must name the harness folder}"
[ -f "$dir/env" ] || "$here/harness.sh" up "$dir"
# shellcheck disable=SC1091
source "$dir/env"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Mesa's software renderer draws on Wine's command thread alone: its own drawing threads
# cost the launcher half a core more for the same 60 frames a second, and the tests share
# two cores.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# Direct3D on the calling thread: Wine's command thread spins while it waits for work, and the
# program's thread spins while it waits for that thread: about a sixth of the end-to-end
# tests' processor time.
export WINE_D3D_CONFIG="${WINE_D3D_CONFIG:-csmt=0x0}"
if [ -z "${VANDRELS_NO_AUDIO:-}" ] && [ -n "${VANDRELS_AUDIO_SERVER:-}" ]; then
  export PULSE_SERVER="$VANDRELS_AUDIO_SERVER"
elif [ -z "${VANDRELS_NO_AUDIO:-}" ] && [ -n "${VANDRELS_PULSE_SERVER:-}" ]; then
  export PULSE_SERVER="$VANDRELS_PULSE_SERVER"
else
  export PULSE_SERVER=unix:/nonexistent
fi
exec wine "$@"
