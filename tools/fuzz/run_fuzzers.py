#!/usr/bin/env python3
"""Runs every fuzzer of a fuzz build for a given time or number of runs and prints a table:
target, runs, coverage, crashes, peak memory.

    tools/fuzz/run_fuzzers.py [--build build/fuzz] (--runs N | --seconds S) [--only NAME...]

Each fuzzer is started as the test command starts it (its dictionary, input length and
starting files, read from ctest), but with its own copy of the starting files under
BUILD/fuzz-runs/TARGET, so a long run neither grows the test's corpus nor changes its short
runs. A crash stops that fuzzer; its input is kept there and its path printed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time


def fuzzer_tests(build):
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = json.loads(shown.stdout)["tests"]
    fuzzers, setups = [], []
    for test in tests:
        command = test.get("command") or []
        if not command:
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        record = {"name": test["name"], "command": command, "cwd": properties.get("WORKING_DIRECTORY", build)}
        if os.path.basename(command[0]).endswith("_fuzzer") and any(a.startswith("-runs=") for a in command):
            fuzzers.append(record)
        elif "FIXTURES_SETUP" in properties:
            setups.append(record)
    return fuzzers, setups


def run_one(test, build, limit, timeout):
    command = test["command"]
    name = os.path.basename(command[0])
    home = os.path.join(build, "fuzz-runs", name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    args, corpora = [], []
    for arg in command[1:]:
        if arg.startswith("-runs=") or arg.startswith("-seed="):
            continue
        if not arg.startswith("-") and os.path.isdir(arg):
            corpora.append(arg)
            continue
        args.append(arg)
    corpus = os.path.join(home, "corpus")
    os.makedirs(corpus)
    for source in corpora:
        for entry in os.listdir(source):
            shutil.copy(os.path.join(source, entry), corpus)
    full = [command[0], *args, *limit, "-print_final_stats=1", "-artifact_prefix=" + home + "/", corpus]
    started = time.monotonic()
    with open(os.path.join(home, "log.txt"), "w") as log:
        try:
            finished = subprocess.run(full, stdout=log, stderr=subprocess.STDOUT, timeout=timeout, cwd=home)
            code = finished.returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
    text = open(os.path.join(home, "log.txt"), errors="replace").read()

    def last(pattern, default="?"):
        found = re.findall(pattern, text)
        return found[-1] if found else default

    crashes = [f for f in os.listdir(home) if re.match(r"(crash|leak|timeout|oom|slow-unit)-", f)]
    return {
        "target": name,
        "runs": last(r"stat::number_of_executed_units:\s*(\d+)", last(r"Done (\d+) runs")),
        "coverage": last(r"\bcov: (\d+)"),
        "features": last(r"\bft: (\d+)"),
        "crashes": len(crashes) if code in (0, "timeout") or crashes else f"exit {code}",
        "peak_mb": last(r"stat::peak_rss_mb:\s*(\d+)", last(r"rss: (\d+)Mb")),
        "seconds": round(time.monotonic() - started),
        "found": [os.path.join(home, f) for f in crashes],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/fuzz")
    how = parser.add_mutually_exclusive_group(required=True)
    how.add_argument("--runs", type=int)
    how.add_argument("--seconds", type=int)
    parser.add_argument("--only", nargs="*", default=[])
    options = parser.parse_args()
    build = os.path.abspath(options.build)

    fuzzers, setups = fuzzer_tests(build)
    for setup in setups:  # the starting files some fuzzers make at test time
        subprocess.run(setup["command"], cwd=setup["cwd"], check=True, stdout=subprocess.DEVNULL)
    if options.only:
        fuzzers = [f for f in fuzzers if os.path.basename(f["command"][0]) in options.only]
    limit = [f"-runs={options.runs}"] if options.runs else [f"-max_total_time={options.seconds}"]
    timeout = options.seconds + 120 if options.seconds else None

    rows = []
    for test in fuzzers:
        row = run_one(test, build, limit, timeout)
        rows.append(row)
        print(f"{row['target']}: {row['runs']} runs, {row['seconds']} s", file=sys.stderr, flush=True)

    print("| target | runs | coverage (edges / features) | crashes | peak memory (MB) | time (s) |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print(f"| {row['target']} | {row['runs']} | {row['coverage']} / {row['features']} | {row['crashes']} "
              f"| {row['peak_mb']} | {row['seconds']} |")
    for row in rows:
        for found in row["found"]:
            print(f"{row['target']}: kept {found}")
    return 0 if all(row["crashes"] == 0 for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
