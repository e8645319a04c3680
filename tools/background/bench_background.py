#!/usr/bin/env python3
"""The recorded background's decoding, in one run under the same Wine session:

- one 1280 x 720 picture's decode time through the launcher's decoder (WIC, under Wine),
- the same file decoded by libjpeg-turbo's djpeg (its process start-up, measured on a tiny
  picture, taken off), and the ratio of the two (goal: at most 1.5),
- pictures per second the real frame_loader hands over while it plays, and the share of a
  processor core the process spends meanwhile (goal: 30 per second with a core to spare).

usage: PYTHONPATH=tests/e2e bench_background.py BUILD_DIR [seconds]   (a windows build folder)
Not a test: it prints figures.
"""
import os
import resource
import shutil
import subprocess
import sys
import time
from pathlib import Path

build = Path(sys.argv[1]).resolve()
play_seconds = sys.argv[2] if len(sys.argv) > 2 else "10"
scripts = Path(__file__).resolve().parents[2] / "scripts"
os.environ.update(VANDRELS_BUILD_DIR=str(build), VANDRELS_SCRIPTS_DIR=str(scripts))
os.environ.setdefault("VANDRELS_HARNESS_DIR", str(build / "harness"))
from support import WORK, Session  # noqa: E402

DJPEG = shutil.which("djpeg")
if not DJPEG:
    sys.exit("djpeg is missing (Debian package libjpeg-turbo-progs)")

folder = WORK / "bench-background"
folder.mkdir(parents=True, exist_ok=True)
shutil.copy2(build / "tools" / "background" / "background_bench.exe", folder)
session = Session.shared()
out = subprocess.run([scripts / "wine-run.sh", folder / "background_bench.exe", play_seconds], env=session.env,
                     cwd=folder, capture_output=True, text=True, timeout=900).stdout
figures = dict(line.split(" ", 1) for line in out.splitlines() if " " in line)
picture = folder / "launcher" / "title" / "frames" / "00000.jpg"


def djpeg_seconds(path, runs):
    """Processor time (and wall time) of one djpeg run on the file."""
    before, start = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter()
    for _ in range(runs):
        subprocess.run([DJPEG, "-outfile", os.devnull, path], check=True)
    after, wall = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter() - start
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return cpu / runs, wall / runs


tiny = WORK / "bench-background" / "tiny.ppm"
tiny.write_bytes(b"P6\n8 8\n255\n" + bytes(8 * 8 * 3))
tiny_jpeg = tiny.with_suffix(".jpg")
subprocess.run(["cjpeg", "-outfile", tiny_jpeg, tiny], check=True)
startup_cpu, startup_wall = djpeg_seconds(tiny_jpeg, 100)
djpeg_cpu, djpeg_wall = djpeg_seconds(picture, 100)
djpeg_cpu_ms, djpeg_wall_ms = (djpeg_cpu - startup_cpu) * 1000, (djpeg_wall - startup_wall) * 1000
ours_cpu_ms, ours_wall_ms = float(figures["decode_cpu_ms"]), float(figures["decode_ms"])

print(f"picture                            {picture} ({figures.get('decoded', '?')})")
print(f"load average                       {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
print(f"launcher decode, CPU (WIC, Wine)   {ours_cpu_ms:.2f} ms   (wall {ours_wall_ms:.2f} ms)")
print(f"djpeg decode, CPU (start-up off)   {djpeg_cpu_ms:.2f} ms   (wall {djpeg_wall_ms:.2f} ms)")
print(f"ratio launcher / djpeg, CPU        {ours_cpu_ms / djpeg_cpu_ms:.2f}  (goal <= 1.5)")
print(f"decode rate on one core            {1000 / ours_cpu_ms:.1f} pictures/s")
print(f"frame_loader hand-overs            {float(figures['loader_fps']):.1f} pictures/s  (goal 30)")
print(f"process CPU while playing          {float(figures['loader_cores']):.2f} cores")
