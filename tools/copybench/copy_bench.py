#!/usr/bin/env python3
"""The launcher's disc image copy against cp on the same file, as a throughput ratio.

    tools/copybench/copy_bench.py [--size-mib 1024] [--rounds 6] [--source-dir /dev/shm]

Builds nothing itself: run after `cmake --build --preset windows --target copy_bench`.
The source is written once (incompressible bytes, not sparse) on --source-dir, by default
tmpfs, as an image on another drive would be; each round copies it into the build folder
with cp and with copy_bench.exe under the test harness's Wine session (which goes first
alternates), and the best round of each counts: on a busy machine the other rounds mostly
measure the wait for a processor. The goal is a ratio of at least 0.90.
"""
import argparse
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build" / "windows"
SCRIPTS = ROOT / "scripts"


def session_env():
    harness = BUILD / "harness"
    subprocess.run([SCRIPTS / "harness.sh", "up", harness], check=True)
    env = dict(os.environ, VANDRELS_HARNESS_DIR=str(harness), WINEDEBUG="-all")
    for line in (harness / "env").read_text().splitlines():
        key, _, value = line.removeprefix("export ").partition("=")
        env[key] = value
    return env


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def write_source(path, size_mib):
    block = os.urandom(64 << 20)
    with open(path, "wb") as out:
        for written in range(0, size_mib << 20, len(block)):
            out.write(block[:min(len(block), (size_mib << 20) - written)])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--source-dir", default="/dev/shm")
    args = parser.parse_args()

    bench = BUILD / "tools" / "copybench" / "copy_bench.exe"
    if not bench.exists():
        sys.exit(f"{bench} is missing: cmake --build --preset windows --target copy_bench")
    env = session_env()
    source = Path(args.source_dir) / f"vandrels-copy-bench-{os.getpid()}.iso"
    target_dir = BUILD / "copy-bench"
    target_dir.mkdir(exist_ok=True)
    cp_target, our_target = target_dir / "cp.iso", target_dir / "launcher.iso"
    size = args.size_mib << 20
    cp_best = ours_best = float("inf")
    cp_cpu, our_cpu = [], []
    try:
        write_source(source, args.size_mib)
        windows = lambda p: subprocess.run(["winepath", "-w", p], env=env, capture_output=True, text=True,
                                           check=True).stdout.strip()
        def run_cp():
            subprocess.run(["sync"])
            cpu = children_cpu()
            start = time.perf_counter()
            subprocess.run(["cp", source, cp_target], check=True)
            cp_cpu.append(children_cpu() - cpu)
            return time.perf_counter() - start

        def run_ours(copy_from=source):
            subprocess.run(["sync"])
            cpu = children_cpu()
            result = subprocess.run([SCRIPTS / "wine-run.sh", bench, windows(copy_from), windows(our_target)],
                                    env=env, capture_output=True, text=True, check=True)
            our_cpu.append(children_cpu() - cpu)
            return float(result.stdout.split()[0])

        # The processor time of starting a program under Wine, taken off the launcher's figures.
        empty = Path(args.source_dir) / f"vandrels-copy-bench-{os.getpid()}.empty"
        empty.write_bytes(b"")
        try:
            for _ in range(2):
                run_ours(empty)
        finally:
            empty.unlink()
        wine_start = min(our_cpu)
        our_cpu.clear()
        for round_number in range(args.rounds):
            for target in (cp_target, our_target):
                target.unlink(missing_ok=True)
            # Alternating which goes first, so neither always meets the other's write-back.
            if round_number % 2:
                our_seconds, cp_seconds = run_ours(), run_cp()
            else:
                cp_seconds, our_seconds = run_cp(), run_ours()
            assert our_target.stat().st_size == size
            cp_best, ours_best = min(cp_best, cp_seconds), min(ours_best, our_seconds)
            print(f"round {round_number + 1}: cp {size / cp_seconds / 1e6:8.1f} MB/s   "
                  f"launcher {size / our_seconds / 1e6:8.1f} MB/s")
    finally:
        source.unlink(missing_ok=True)
        for target in (cp_target, our_target):
            target.unlink(missing_ok=True)
    ratio = cp_best / ours_best
    print(f"best: cp {size / cp_best / 1e6:.1f} MB/s, launcher {size / ours_best / 1e6:.1f} MB/s, "
          f"ratio {ratio:.2f} (goal >= 0.90)")
    # Processor time per copy (Wine's start taken off): what the copy costs, whatever the
    # machine's load does to the clock.
    cpu_ratio = min(cp_cpu) / max(min(our_cpu) - wine_start, 1e-3)
    print(f"processor time per copy: cp {min(cp_cpu):.2f} s, launcher {min(our_cpu) - wine_start:.2f} s "
          f"(Wine's start of {wine_start:.2f} s taken off), ratio {cpu_ratio:.2f}")
    return 0 if ratio >= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main())
