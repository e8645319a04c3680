#!/usr/bin/env python3
"""Wave banks for the title music, made from PCM we generate ourselves.

    make_wave_bank.py tune OUT.pcm [--seconds S] [--rate R] [--peak P]
        a short stereo melody as raw 16-bit little-endian PCM (left, right interleaved)
    make_wave_bank.py encode IN.pcm OUT.xwb [--rate R] [--channels N] [--format-tag T]
        IMA ADPCM encode into a one-entry wave bank (72-byte blocks of 65 stereo frames)
    make_wave_bank.py decode IN.xwb OUT.pcm
        the reference decode of the bank's first entry, written from the decoding rules
        and independent of the launcher's decoder; fails on a bank the launcher rejects
    make_wave_bank.py wav IN.xwb OUT.wav [--repeat N]
        the same ADPCM blocks in a WAV file (IMA ADPCM, block align 72), for other decoders
    make_wave_bank.py bank OUT.xwb [--seconds S] [--rate R] [--peak P] [--source OUT.pcm] [--decoded OUT.pcm]
        tune, encode and reference decode in one go

Everything is deterministic: the same arguments give the same bytes.
"""
import argparse
import array
import math
import random
import struct
import sys

STEP_TABLE = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
    5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
    27086, 29794, 32767,
]
INDEX_STEPS = [-1, -1, -1, -1, 2, 4, 6, 8]
BLOCK_BYTES = 72
BLOCK_FRAMES = 65
WAVE_DATA_ALIGN = 2048
ADPCM_TAG = 1


def clamp(value, low, high):
    return low if value < low else high if value > high else value


# --- the melody -----------------------------------------------------------------------

def tune(seconds, rate, peak):
    """Notes of a quarter second from a pentatonic scale in a seeded order, the right
    channel a fifth above the left, so any stretch of the tune has one place it fits."""
    rng = random.Random(367)
    scale = [220.0 * 2 ** (s / 12) for s in (0, 2, 4, 7, 9, 12, 14, 16, 19, 21)]
    note_frames = rate // 4
    total = int(seconds * rate)
    samples = array.array("h", bytes(4 * total))
    amplitude = peak * 32767 / 1.25  # the two partials together stay under the peak
    frame = 0
    while frame < total:
        f = rng.choice(scale)
        for n in range(min(note_frames, total - frame)):
            t = n / rate
            envelope = min(1.0, n / 200) * min(1.0, (note_frames - n) / 400)
            left = math.sin(2 * math.pi * f * t) + 0.25 * math.sin(2 * math.pi * 2 * f * t)
            right = math.sin(2 * math.pi * 1.5 * f * t + 0.7) + 0.25 * math.sin(2 * math.pi * 3 * f * t)
            samples[2 * (frame + n)] = int(round(amplitude * envelope * left))
            samples[2 * (frame + n) + 1] = int(round(amplitude * envelope * right))
        frame += note_frames
    return samples


# --- ADPCM ----------------------------------------------------------------------------

def step_decode(sample, index, code):
    """One code by the rules: step/8 plus the fractions the code selects, by shifts."""
    step = STEP_TABLE[index]
    diff = step >> 3
    if code & 4:
        diff += step
    if code & 2:
        diff += step >> 1
    if code & 1:
        diff += step >> 2
    sample = clamp(sample - diff if code & 8 else sample + diff, -32768, 32767)
    return sample, clamp(index + INDEX_STEPS[code & 7], 0, 88)


def encode_channel(targets, index):
    """64 codes for one channel of a block, tracking the decoder's own state."""
    sample = targets[0]
    codes = []
    for target in targets[1:]:
        step = STEP_TABLE[index]
        diff = target - sample
        code = 0
        if diff < 0:
            code, diff = 8, -diff
        if diff >= step:
            code |= 4
            diff -= step
        if diff >= step >> 1:
            code |= 2
            diff -= step >> 1
        if diff >= step >> 2:
            code |= 1
        codes.append(code)
        sample, index = step_decode(sample, index, code)
    return codes, index


def encode_blocks(pcm):
    """Stereo PCM (interleaved array of int16) to 72-byte blocks; a last partial block is padded."""
    frames = len(pcm) // 2
    blocks = bytearray()
    indexes = [0, 0]
    for start in range(0, frames, BLOCK_FRAMES):
        block = bytearray(BLOCK_BYTES)
        channel_codes = []
        for c in range(2):
            targets = [pcm[2 * min(start + n, frames - 1) + c] for n in range(BLOCK_FRAMES)]
            struct.pack_into("<hBB", block, 4 * c, targets[0], indexes[c], 0)
            codes, indexes[c] = encode_channel(targets, indexes[c])
            channel_codes.append(codes)
        for group in range(8):
            for c in range(2):
                for i in range(4):
                    lo, hi = channel_codes[c][8 * group + 2 * i], channel_codes[c][8 * group + 2 * i + 1]
                    block[8 + 8 * group + 4 * c + i] = lo | hi << 4
        blocks += block
    return bytes(blocks)


def decode_blocks(data):
    """Reference decode: 65 stereo frames per whole 72-byte block, trailing bytes ignored."""
    out = array.array("h")
    for start in range(0, len(data) - BLOCK_BYTES + 1, BLOCK_BYTES):
        block = data[start:start + BLOCK_BYTES]
        channels = []
        for c in range(2):
            sample, index = struct.unpack_from("<hB", block, 4 * c)
            index = min(index, 88)
            decoded = [sample]
            for group in range(8):
                for byte in block[8 + 8 * group + 4 * c: 8 + 8 * group + 4 * c + 4]:
                    for code in (byte & 0x0F, byte >> 4):
                        sample, index = step_decode(sample, index, code)
                        decoded.append(sample)
            channels.append(decoded)
        for left, right in zip(*channels):
            out.append(left)
            out.append(right)
    return out


# --- the bank -------------------------------------------------------------------------

def make_bank(blocks, rate, channels=2, format_tag=ADPCM_TAG):
    """A one-entry wave bank: header with four regions (bank data, entry table, names,
    wave data), the entry's format bit field and play region, the data sector-aligned."""
    header_size = 4 + 4 + 4 * 8
    bank_data = struct.pack("<II64sIIII", 0, 1, b"xbox367", 24, 64, WAVE_DATA_ALIGN, 0)
    bank_data_at = header_size
    entries_at = bank_data_at + len(bank_data)
    fmt = (format_tag & 3) | (channels & 7) << 2 | (rate & 0x03FFFFFF) << 5
    frames = len(blocks) // BLOCK_BYTES * BLOCK_FRAMES
    entry = struct.pack("<IIIIII", frames << 4, fmt, 0, len(blocks), 0, frames)
    names_at = entries_at + len(entry)
    wave_at = -(-names_at // WAVE_DATA_ALIGN) * WAVE_DATA_ALIGN
    header = b"WBND" + struct.pack("<I", 3) + struct.pack(
        "<8I", bank_data_at, len(bank_data), entries_at, len(entry), names_at, 0, wave_at, len(blocks))
    bank = bytearray(header + bank_data + entry)
    bank += bytes(wave_at - len(bank))
    return bytes(bank + blocks)


def first_entry(bank):
    """The first entry's rate and sound data, after the launcher's checks; None if rejected."""
    if len(bank) < 104 or bank[:4] != b"WBND":
        return None
    table, = struct.unpack_from("<I", bank, 16)
    wave, = struct.unpack_from("<I", bank, 32)
    if table + 16 > len(bank):
        return None
    fmt, offset, length = struct.unpack_from("<III", bank, table + 4)
    rate = fmt >> 5 & 0x03FFFFFF
    if fmt & 0x1F != 9 or rate == 0 or wave + offset + length > len(bank):
        return None
    return rate, bank[wave + offset: wave + offset + length]


def wav_of_blocks(blocks, rate, repeat=1):
    """IMA ADPCM WAV (format 0x11) over the same 72-byte blocks."""
    data = blocks * repeat
    fmt = struct.pack("<HHIIHHHH", 0x11, 2, rate, rate * BLOCK_BYTES // BLOCK_FRAMES, BLOCK_BYTES, 4, 2, BLOCK_FRAMES)
    fact = struct.pack("<I", len(data) // BLOCK_BYTES * BLOCK_FRAMES)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def read_pcm(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def write_pcm(path, samples):
    if sys.byteorder != "little":
        samples = array.array("h", samples)
        samples.byteswap()
    with open(path, "wb") as f:
        f.write(samples.tobytes())


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("tune")
    p.add_argument("out")
    p = sub.add_parser("encode")
    p.add_argument("pcm")
    p.add_argument("out")
    p.add_argument("--channels", type=int, default=2)
    p.add_argument("--format-tag", type=int, default=ADPCM_TAG)
    p = sub.add_parser("decode")
    p.add_argument("bank")
    p.add_argument("out")
    p = sub.add_parser("wav")
    p.add_argument("bank")
    p.add_argument("out")
    p.add_argument("--repeat", type=int, default=1)
    p = sub.add_parser("bank")
    p.add_argument("out")
    p.add_argument("--source")
    p.add_argument("--decoded")
    for name in ("tune", "encode", "bank"):
        sub.choices[name].add_argument("--rate", type=int, default=44100)
    for name in ("tune", "bank"):
        sub.choices[name].add_argument("--seconds", type=float, default=4.0)
        sub.choices[name].add_argument("--peak", type=float, default=0.5, help="of full scale")
    args = parser.parse_args(argv)

    if args.command == "tune":
        write_pcm(args.out, tune(args.seconds, args.rate, args.peak))
    elif args.command == "encode":
        blocks = encode_blocks(read_pcm(args.pcm))
        with open(args.out, "wb") as f:
            f.write(make_bank(blocks, args.rate, args.channels, args.format_tag))
    elif args.command in ("decode", "wav"):
        with open(args.bank, "rb") as f:
            entry = first_entry(f.read())
        if entry is None:
            sys.exit(f"{args.bank}: not a usable wave bank")
        rate, blocks = entry
        if args.command == "decode":
            write_pcm(args.out, decode_blocks(blocks))
        else:
            whole = blocks[:len(blocks) // BLOCK_BYTES * BLOCK_BYTES]
            with open(args.out, "wb") as f:
                f.write(wav_of_blocks(whole, rate, args.repeat))
    elif args.command == "bank":
        pcm = tune(args.seconds, args.rate, args.peak)
        blocks = encode_blocks(pcm)
        with open(args.out, "wb") as f:
            f.write(make_bank(blocks, args.rate))
        if args.source:
            write_pcm(args.source, pcm)
        if args.decoded:
            write_pcm(args.decoded, decode_blocks(blocks))


if __name__ == "__main__":
    main()
