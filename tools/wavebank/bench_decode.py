#!/usr/bin/env python3
"""Decode throughput of the launcher's wave-bank decoder against ffmpeg's adpcm_ima_wav
decoder on the same 72-byte blocks (wrapped in a WAV with block align 72), in one run.

usage: bench_decode.py [WORK_DIR]     needs g++ and ffmpeg (Debian: apt-get install ffmpeg)
Not a test: it prints the figures and the ratio (above 1: the launcher decodes faster).

The bank holds 4 minutes at 44.1 kHz: a 10-second tune of our own encoded once, its blocks
repeated. Each side runs several passes and keeps its best, in CPU time (user + system) so
that other work on the machine does not count; ffmpeg's time is its own -benchmark figure
(decoding plus its demuxing and sample interleaving, without start-up). ffmpeg's IMA decoder
rounds each step by multiplication where the console's rule shifts, so the two outputs
differ by a few units; the largest difference is printed as a check that both decoded the
same blocks.
"""
import array
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
import make_wave_bank as wb  # noqa: E402

PASSES = 5
MINUTES = 4
RATE = 44100


def main():
    work = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(tempfile.mkdtemp(prefix="bench_decode_"))
    work.mkdir(parents=True, exist_ok=True)
    if not shutil.which("ffmpeg"):
        sys.exit("bench_decode: ffmpeg is missing (apt-get install ffmpeg)")

    blocks = wb.encode_blocks(wb.tune(10, RATE, 0.5))
    repeat = -(-MINUTES * 60 * RATE // (len(blocks) // wb.BLOCK_BYTES * wb.BLOCK_FRAMES))
    bank = work / "four_minutes.xwb"
    bank.write_bytes(wb.make_bank(blocks * repeat, RATE))
    wav = work / "four_minutes.wav"
    wav.write_bytes(wb.wav_of_blocks(blocks * repeat, RATE))
    frames = len(blocks) * repeat // wb.BLOCK_BYTES * wb.BLOCK_FRAMES

    # The launcher's decoder as the Windows build compiles it (optimised), here for the host.
    bench = work / "decode_bench"
    launcher = ROOT / "launcher"
    subprocess.run(["g++", "-std=c++20", "-O2", "-I", launcher, HERE / "decode_bench.cpp",
                    launcher / "background" / "wave_bank.cpp", launcher / "background" / "adpcm.cpp", "-o", bench],
                   check=True)
    ours_pcm = work / "ours.pcm"
    ours = float(subprocess.run([bench, bank, str(PASSES), ours_pcm], capture_output=True, text=True,
                                check=True).stdout.split()[0])

    theirs = []
    for _ in range(PASSES):
        err = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-i", wav, "-f", "null", "-"],
                             capture_output=True, text=True, check=True).stderr
        times = re.search(r"bench: utime=([0-9.]+)s stime=([0-9.]+)s", err)
        theirs.append(float(times.group(1)) + float(times.group(2)))
    ffmpeg_pcm = work / "ffmpeg.pcm"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-f", "s16le", ffmpeg_pcm], check=True)
    a, b = array.array("h", ours_pcm.read_bytes()), array.array("h", ffmpeg_pcm.read_bytes())
    largest = max(abs(x - y) for x, y in zip(a, b)) if len(a) == len(b) else None

    seconds = frames / RATE
    print(f"bank: {bank.stat().st_size / 1e6:.1f} MB, {seconds / 60:.2f} min of stereo at {RATE} Hz, best of {PASSES}")
    print(f"launcher decoder : {ours * 1000:8.2f} ms  ({seconds / ours:8.0f}x real time)")
    print(f"ffmpeg adpcm_ima_wav: {min(theirs) * 1000:8.2f} ms  ({seconds / min(theirs):8.0f}x real time)")
    print(f"ratio (ffmpeg time / launcher time): {min(theirs) / ours:.2f}")
    print(f"largest sample difference to ffmpeg: {largest if largest is not None else 'lengths differ'}")


if __name__ == "__main__":
    main()
