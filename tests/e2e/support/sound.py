"""What the launcher plays, recorded from the session's PulseAudio null sink, and compared
with the PCM it should be playing."""
import subprocess
import sys
import threading
from pathlib import Path

import numpy as np

from .session import SCRIPTS

RATE = 44100
WAVE_BANK_TOOL = SCRIPTS.parent / "tools" / "wavebank" / "make_wave_bank.py"


def make_bank(path, seconds):
    """A wave bank of our own tune; returns the reference decode as (frames, 2) floats."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    decoded = path.with_suffix(".decoded.pcm")
    subprocess.run([sys.executable, WAVE_BANK_TOOL, "bank", path, "--seconds", str(seconds), "--rate", str(RATE),
                    "--decoded", decoded], check=True)
    return pcm_frames(decoded.read_bytes())


def pcm_frames(data):
    return np.frombuffer(data[:len(data) // 4 * 4], dtype="<i2").astype(np.float64).reshape(-1, 2)


def record(session, seconds):
    """`seconds` of whatever plays on the null sink, as (frames, 2) floats. The length is
    counted in frames, not on the clock: the recorder takes a while to connect on a busy
    machine (up to a second and more here), and a recording cut by the clock came out short."""
    env = dict(session.env, PULSE_SERVER=session.env["VANDRELS_PULSE_SERVER"])
    recorder = subprocess.Popen(["parec", "-d", "nullsink.monitor", f"--rate={RATE}", "--channels=2",
                                 "--format=s16le", "--raw", "--latency-msec=50"], env=env, stdout=subprocess.PIPE)
    # The sink's monitor runs on the sound server's clock, silent or not; the timer only
    # keeps a stuck server from holding the test.
    stuck = threading.Timer(seconds + 30, recorder.kill)
    stuck.start()
    wanted = int(seconds * RATE) * 4
    data = bytearray()
    try:
        while len(data) < wanted:
            chunk = recorder.stdout.read1(wanted - len(data))
            if not chunk:
                break
            data += chunk
    finally:
        stuck.cancel()
        recorder.kill()
        recorder.communicate(timeout=30)
    assert len(data) == wanted, f"the recorder stopped after {len(data) // 4} of {wanted // 4} frames"
    return pcm_frames(bytes(data))


def playback_streams(session):
    """How many streams play into the session's sound server now."""
    env = dict(session.env, PULSE_SERVER=session.env["VANDRELS_PULSE_SERVER"])
    listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True, text=True,
                            check=True, timeout=30)
    return len(listed.stdout.splitlines())


class Match:
    """The recording against the looping reference at the best lag."""

    def __init__(self, recording, reference, start=0):
        n = len(recording)
        assert n > 0, "nothing was recorded"
        self.start = start
        loop = np.tile(reference, (n // len(reference) + 2, 1))
        size = 1 << int(np.ceil(np.log2(len(loop) + n)))
        score = np.zeros(len(reference))
        for c in range(2):
            spectrum = np.fft.rfft(loop[:, c], size) * np.conj(np.fft.rfft(recording[:, c], size))
            score += np.fft.irfft(spectrum, size)[:len(reference)]
        self.lag = int(np.argmax(score))  # the tune's frame heard at the recording's start
        segment = loop[self.lag:self.lag + n]
        energy = (segment * segment).sum() * (recording * recording).sum()
        self.correlation = float((segment * recording).sum() / np.sqrt(energy)) if energy else 0.0
        self.gain = float(np.sqrt((recording * recording).sum() / (segment * segment).sum()))

    def level_db_from(self, volume):
        return 20 * np.log10(self.gain / volume) if self.gain > 0 else -np.inf

    def __repr__(self):
        return f"Match(start={self.start}, lag={self.lag}, correlation={self.correlation:.4f}, gain={self.gain:.4f})"


def best_match(recording, reference, window_seconds=0.5):
    """The best-matching stretch of the recording. A busy machine can starve Wine's audio
    threads now and then, and the sink then inserts silence; a stretch between such gaps
    shows what the launcher plays. Its lag is that of the recording's first frame, which
    a gap can only make smaller."""
    window = int(window_seconds * RATE)
    matches = [Match(recording[start:start + window], reference, start)
               for start in range(0, max(1, len(recording) - window + 1), window)]
    best = max(matches, key=lambda m: m.correlation)
    best.lag = (best.lag - best.start) % len(reference)
    return best


def peak(recording):
    return float(np.abs(recording).max()) if len(recording) else 0.0
