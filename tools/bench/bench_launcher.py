#!/usr/bin/env python3
"""Compares VandrelsLauncher.exe with a minimal Dear ImGui Win32 + Direct3D 11 program
built by the same toolchain (minimal_imgui.exe), in one run under one Wine + Xvfb session:

- start to first frame: from the process's first loaded module to its first Present,
  both on Wine's own clock (+timestamp), the median of several alternating starts;
- CPU time per presented frame over 10 s on HOME (the drawn wheel), on VIDEO (a static
  page) and, with --background FOLDER (a recorded launcher\\title folder to copy in),
  on HOME with the recording playing;
- resident memory after those 10 s on HOME (and with the recording);
- frame times on VIDEO during 5 s of option changes (the sidebar's music switch, clicked
  every 150 ms) while the stand-in game runs, so that the live save writes settings.toml
  every 200 ms or so: the longest frame against the median; and the same for clicks on an
  inert spot, as a control for what the machine's load alone does to frame times.

With --before EXE it measures instead, in one run and alternating, this build's launcher
against an earlier one (EXE) and the minimal program: start to first frame and CPU time per
frame on HOME, without a controller.

usage: PYTHONPATH=tests/e2e bench_launcher.py BUILD_DIR [--background FOLDER] [--starts N] [--start-only] [--launcher EXE]
                                              [--before EXE]
(BUILD_DIR: a windows build folder; EXE: another launcher build to measure in its place, or
to compare with)
Not a test: it prints figures and ratios; absolute times on a shared machine are noise.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("--background", help="a recorded launcher\\title folder for the HOME-with-recording case")
parser.add_argument("--starts", type=int, default=3, help="starts of each program for the first-frame median")
parser.add_argument("--start-only", action="store_true", help="measure only the start to the first frame")
parser.add_argument("--launcher", help="another VandrelsLauncher.exe to measure (an earlier build, for before and after)")
parser.add_argument("--before", help="an earlier VandrelsLauncher.exe to compare with, start and HOME only")
args = parser.parse_args()

build = Path(args.build).resolve()
scripts = Path(__file__).resolve().parents[2] / "scripts"
os.environ.update(VANDRELS_BUILD_DIR=str(build), VANDRELS_SCRIPTS_DIR=str(scripts))
from support import (INERT, MUSIC_TOGGLE, PLAY, VIDEO, WORK, Session, end_process, make_game_folder,  # noqa: E402
                     nav_point)

MEASURE_S = 10.0
SETTLE_S = 2.0
NAV_VIDEO = nav_point(VIDEO)
MINIMAL = build / "tools" / "bench" / "minimal_imgui.exe"
TRACE = "-all,+timestamp,+dxgi,+loaddll"
STAMP = re.compile(r"^(\d+\.\d+):")


def stamps(lines, what):
    return [float(STAMP.match(line).group(1)) for line in lines if what in line and STAMP.match(line)]


def presents(lines):
    return stamps(lines, "d3d11_swapchain_Present")


def pid_of(exe):
    """The Wine process running this very file (other launchers may run on the machine)."""
    for proc in Path("/proc").iterdir():
        try:
            argv = (proc / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if proc.name.isdigit() and argv and argv[0].decode(errors="replace") == str(exe):
            return int(proc.name)
    raise RuntimeError(f"no process runs {exe}")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    return int(re.search(r"VmRSS:\s+(\d+)", Path(f"/proc/{pid}/status").read_text()).group(1)) / 1024


class Run:
    """One program under the session with Wine's present trace going to a log."""

    def __init__(self, session, exe, window_class, folder, label):
        self.session, self.exe, self.window_class, self.label = session, exe, window_class, label
        self.log_path = WORK / f"bench-{label}.log"
        WORK.mkdir(parents=True, exist_ok=True)
        self.log = open(self.log_path, "w")
        env = dict(session.env, WINEDEBUG=TRACE)
        self.process = subprocess.Popen([scripts / "wine-run.sh", exe], env=env, cwd=folder, stderr=self.log)

    def lines(self):
        self.log.flush()
        return self.log_path.read_text(errors="replace").splitlines()

    def wait_first_frame(self, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.lines()
            if presents(lines):
                start = stamps(lines, ":loaddll:")
                return presents(lines)[0] - start[0]
            time.sleep(0.05)
        raise TimeoutError(f"{self.label}: no frame")

    def window(self):
        return self.session.windows(self.window_class)[0]

    def click(self, point, settle=0.3):
        w = self.window()
        self.session.move_pointer(*w.to_screen(*point))
        time.sleep(0.15)
        self.session.xdotool("click", 1)
        time.sleep(settle)

    def measure(self):
        """CPU per presented frame and resident memory over MEASURE_S seconds."""
        pid = pid_of(self.exe)
        before = len(self.lines())
        cpu_before = cpu_seconds(pid)
        time.sleep(MEASURE_S)
        cpu_after = cpu_seconds(pid)
        frames = len(presents(self.lines()[before:]))
        return (cpu_after - cpu_before) * 1000 / max(frames, 1), frames / MEASURE_S, rss_mib(pid)

    def close(self):
        self.session.wintool("close", self.window_class)
        end_process(self.process, 30)
        self.log.close()


def first_frames(session, folder):
    """Alternating starts of both programs; medians of start to first frame."""
    minimal, launcher = [], []
    for i in range(args.starts):
        for exe, cls, out in ((MINIMAL, "MinimalImGui", minimal),
                              (folder / "VandrelsLauncher.exe", "VandrelsLauncher", launcher)):
            run = Run(session, exe, cls, folder, f"start-{cls}-{i}")
            out.append(run.wait_first_frame())
            time.sleep(0.5)
            run.close()
    print("starts, minimal: " + " ".join(f"{v:.2f}" for v in minimal) + " s; launcher: " +
          " ".join(f"{v:.2f}" for v in launcher) + " s")
    return statistics.median(minimal), statistics.median(launcher)


def steady(session, exe, cls, folder, label, click=None):
    run = Run(session, exe, cls, folder, label)
    run.wait_first_frame()
    time.sleep(0.5)
    if click:
        run.click(click)
    run.click(INERT, settle=SETTLE_S)
    figures = run.measure()
    run.close()
    print(f"{label:22s} {figures[1]:6.1f} frames/s, CPU {figures[0]:7.2f} ms/frame, RSS {figures[2]:6.1f} MiB")
    return figures


def live_save_frames(session):
    """Frame times while the game runs, on VIDEO, during 5 s of clicks every ~150 ms: on
    the music switch (each change makes a live save) and, as the control, on an inert
    spot (the same clicks and frames without a save). Gives (longest, median, frames)
    for both and the number of writes the game saw."""
    folder = game_folder("bench_live_save", disc_image=True)
    run = Run(session, folder / "VandrelsLauncher.exe", "VandrelsLauncher", folder, "live-save")

    def clicking(point):
        w = run.window()
        session.move_pointer(*w.to_screen(*point))
        time.sleep(0.5)
        before = len(run.lines())
        end = time.monotonic() + 5.0
        while time.monotonic() < end:
            session.xdotool("click", 1)
            time.sleep(0.15)
        frames = presents(run.lines()[before:])
        gaps = [b - a for a, b in zip(frames, frames[1:])]
        return max(gaps), statistics.median(gaps), len(gaps)

    try:
        run.wait_first_frame()
        time.sleep(0.5)
        run.click(PLAY, settle=0)
        deadline = time.monotonic() + 60
        while not session.windows("VandrelsStandInGame") and time.monotonic() < deadline:
            time.sleep(0.3)
        while not run.window().iconic and time.monotonic() < deadline:
            time.sleep(0.2)
        session.wintool("restore", "VandrelsLauncher")
        time.sleep(1.0)
        run.click(NAV_VIDEO, settle=1.0)  # a page of cheap frames, where a stall stands out
        control = clicking(INERT)
        saving = clicking(MUSIC_TOGGLE)
        time.sleep(0.5)
        saves = sum(1 for line in (folder / "Vandrels.stand-in.log").read_text(errors="replace").splitlines()
                    if line.startswith("settings changed"))
    finally:
        session.wintool("close", "VandrelsStandInGame")
        run.close()
    return saving, control, saves


def game_folder(name, **kwargs):
    folder = make_game_folder(name, **kwargs)
    if args.launcher:
        shutil.copy2(args.launcher, folder / "VandrelsLauncher.exe")
    return folder


def before_and_after(session):
    """Start to first frame and CPU per frame on HOME of the earlier build, this one and the
    minimal program, alternating so that the machine's load falls on all three alike."""
    before = make_game_folder("bench_before")
    shutil.copy2(args.before, before / "VandrelsLauncher.exe")
    after = game_folder("bench_after")
    programs = (("minimal", MINIMAL, "MinimalImGui", after), ("before", before / "VandrelsLauncher.exe",
                "VandrelsLauncher", before), ("after", after / "VandrelsLauncher.exe", "VandrelsLauncher", after))
    starts = {name: [] for name, *_ in programs}
    homes = {name: [] for name, *_ in programs}
    for i in range(args.starts):
        for name, exe, cls, folder in programs:
            run = Run(session, exe, cls, folder, f"start-{name}-{i}")
            starts[name].append(run.wait_first_frame())
            time.sleep(0.5)
            run.close()
    for i in range(2):
        for name, exe, cls, folder in programs:
            homes[name].append(steady(session, exe, cls, folder, f"{name} HOME {i}")[0])
    start = {name: statistics.median(v) for name, v in starts.items()}
    home = {name: statistics.median(v) for name, v in homes.items()}
    print(f"\n{'':24s} {'start to first frame':>22s} {'CPU per frame, HOME':>20s}")
    for name in ("minimal", "before", "after"):
        print(f"{name:24s} {start[name]:20.3f} s {home[name]:17.2f} ms")
    print(f"{'ratio after / before':24s} {start['after'] / start['before']:22.2f} {home['after'] / home['before']:20.2f}")
    for name in ("before", "after"):
        print(f"{'ratio ' + name + ' / minimal':24s} {start[name] / start['minimal']:22.2f} "
              f"{home[name] / home['minimal']:20.2f}")


session = Session.private("bench")
try:
    if args.before:
        session.windows("none")  # wineserver up before the first timed start
        before_and_after(session)
        sys.exit(0)
    folder = game_folder("bench")
    session.windows("none")  # wineserver up before the first timed start
    first_minimal, first_launcher = first_frames(session, folder)
    print(f"start to first frame (median of {args.starts}): minimal {first_minimal:.3f} s, "
          f"launcher {first_launcher:.3f} s")
    if args.start_only:
        print(f"ratio launcher / minimal, start to first frame: {first_launcher / first_minimal:.2f}  (goal <= 1.15)")
        sys.exit(0)

    minimal = steady(session, MINIMAL, "MinimalImGui", folder, "minimal")
    home = steady(session, folder / "VandrelsLauncher.exe", "VandrelsLauncher", folder, "launcher HOME")
    video = steady(session, folder / "VandrelsLauncher.exe", "VandrelsLauncher", folder, "launcher VIDEO",
                   click=NAV_VIDEO)
    recorded = None
    if args.background:
        shutil.copytree(args.background, folder / "launcher" / "title", dirs_exist_ok=True)
        recorded = steady(session, folder / "VandrelsLauncher.exe", "VandrelsLauncher", folder,
                          "launcher HOME recorded")
    saving, control, saves = live_save_frames(session)
    for name, (longest, median, count) in (("with live saves", saving), ("control, no saves", control)):
        print(f"game running, VIDEO, {name}: {count} frames, median {median * 1000:.1f} ms, "
              f"longest {longest * 1000:.1f} ms")
    print(f"settings writes seen by the game: {saves}")

    print("\npages measured: HOME (drawn wheel), VIDEO" + (", HOME with recording" if recorded else ""))
    print(f"ratio launcher / minimal, start to first frame:          {first_launcher / first_minimal:.2f}  (goal <= 1.15)")
    print(f"ratio launcher / minimal, CPU per frame, HOME:            {home[0] / minimal[0]:.2f}  (goal <= 1.5)")
    print(f"ratio launcher / minimal, CPU per frame, VIDEO:           {video[0] / minimal[0]:.2f}  (goal <= 1.2)")
    if recorded:
        print(f"ratio launcher / minimal, CPU per frame, HOME recorded:   {recorded[0] / minimal[0]:.2f}  (goal <= 1.5)")
    else:
        print("CPU per frame, HOME with a recording: not measured (no --background folder given)")
    print(f"resident memory over minimal, HOME:                      {home[2] - minimal[2]:+.1f} MiB  (goal <= +20)")
    if recorded:
        print(f"resident memory over minimal, HOME recorded:             {recorded[2] - minimal[2]:+.1f} MiB  (goal <= +40)")
    print(f"live save, longest frame / median frame:                 {saving[0] / saving[1]:.2f}  (goal < 2; "
          f"the same clicks without saves: {control[0] / control[1]:.2f})")
finally:
    session.down()
