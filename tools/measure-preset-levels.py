#!/usr/bin/env python3
"""Measures how much each factory preset changes the level of pink noise.

Developer tool, not part of CI. It generates stereo pink noise (20 Hz to 20 kHz,
independent left and right channels, -18 dBFS RMS, 48 kHz, 10 s by default),
renders it through velmor-chorus-render once per preset with every parameter of
the preset passed by --set, and prints the change of the RMS level in dB
(output against input over the same samples, both channels together, the first
0.5 s ignored), the output peak, and the left/right balance of the output.

    cmake --build build -j2 --target velmor-chorus-render
    python3 tools/measure-preset-levels.py [--renderer build/tools/velmor-chorus-render]
                                           [--presets src/resources/presets/Factory]
                                           [--only NAME ...] [--limit 3]

Only the Python standard library is used. The audio files live in a temporary
folder that is removed afterwards (keep it with --keep DIR).
"""

import argparse
import array
import math
import os
import plistlib
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

PARAMETERS = {
    # id: (minimum, maximum)
    "DryWet": (0.0, 100.0),
    "InputGain": (-30.0, 12.0),
    "InputFilterResonance": (-24.0, 24.0),
    "InputFilterFrequency": (20.0, 20000.0),
    "InputFilterType": (0.0, 1.0),
    "DelayTime": (1.0, 30.0),
    "DelayLineCount": (1.0, 4.0),
    "DelayLinesOffset": (0.0, 1.0),
    "StereoWidth": (0.0, 1.0),
    "Feedback": (0.0, 0.98),
    "ModulationRate": (0.025, 10.0),
    "EqualDepths": (0.0, 1.0),
    "ModulationDepthLeft": (0.0, 100.0),
    "ModulationDepthRight": (0.0, 100.0),
}


# ---------------------------------------------------------------------------
# WAV files (32-bit float, written and read without third-party modules)

def write_float_wav(path, channels, sample_rate):
    frames = len(channels[0])
    interleaved = array.array("f", [0.0]) * (frames * len(channels))
    for c, data in enumerate(channels):
        interleaved[c::len(channels)] = array.array("f", data)
    if sys.byteorder != "little":
        interleaved.byteswap()
    payload = interleaved.tobytes()
    count = len(channels)
    fmt = struct.pack("<HHIIHH", 3, count, sample_rate, sample_rate * 4 * count, 4 * count, 32)
    fact = struct.pack("<I", frames)
    with open(path, "wb") as f:
        f.write(b"RIFF")
        f.write(struct.pack("<I", 4 + (8 + len(fmt)) + (8 + len(fact)) + (8 + len(payload))))
        f.write(b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"fact" + struct.pack("<I", len(fact)) + fact)
        f.write(b"data" + struct.pack("<I", len(payload)) + payload)


def read_wav(path):
    """Returns (sample rate, list of per-channel arrays of floats)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    position, fmt, payload = 12, None, None
    while position + 8 <= len(data):
        chunk_id = data[position:position + 4]
        size = struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk_id == b"fmt ":
            fmt = body
        elif chunk_id == b"data":
            payload = body
        position += 8 + size + (size & 1)
    if fmt is None or payload is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, count, sample_rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]  # first two bytes of the sub-format GUID
    if tag == 3 and bits == 32:
        samples = array.array("f")
        samples.frombytes(payload[:len(payload) // 4 * 4])
        if sys.byteorder != "little":
            samples.byteswap()
    elif tag == 1 and bits in (16, 24, 32):
        width = bits // 8
        scale = 1.0 / (1 << (bits - 1))
        samples = array.array("f", (
            int.from_bytes(payload[i:i + width], "little", signed=True) * scale
            for i in range(0, len(payload) - width + 1, width)))
    else:
        raise ValueError(f"{path}: unsupported sample format (tag {tag}, {bits} bits)")
    return sample_rate, [samples[c::count] for c in range(count)]


# ---------------------------------------------------------------------------
# Test signal

def pink_noise(frames, sample_rate, seed):
    """Pink noise from Gaussian white noise (Paul Kellet's refined filter), then
    a second-order 20 Hz high-pass so that nothing below the audio band counts."""
    rng = random.Random(seed)
    gauss = rng.gauss
    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0
    out = [0.0] * frames
    for i in range(frames):
        white = gauss(0.0, 1.0)
        b0 = 0.99886 * b0 + white * 0.0555179
        b1 = 0.99332 * b1 + white * 0.0750759
        b2 = 0.96900 * b2 + white * 0.1538520
        b3 = 0.86650 * b3 + white * 0.3104856
        b4 = 0.55000 * b4 + white * 0.5329522
        b5 = -0.7616 * b5 - white * 0.0168980
        out[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362
        b6 = white * 0.115926

    # Butterworth high-pass at 20 Hz (bilinear transform).
    k = math.tan(math.pi * 20.0 / sample_rate)
    norm = 1.0 / (1.0 + math.sqrt(2.0) * k + k * k)
    a0, a1, a2 = norm, -2.0 * norm, norm
    c1, c2 = 2.0 * (k * k - 1.0) * norm, (1.0 - math.sqrt(2.0) * k + k * k) * norm
    x1 = x2 = y1 = y2 = 0.0
    for i in range(frames):
        x = out[i]
        y = a0 * x + a1 * x1 + a2 * x2 - c1 * y1 - c2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out[i] = y
    return out


def make_test_signal(path, seconds, sample_rate, level_db):
    frames = int(round(seconds * sample_rate))
    channels = [pink_noise(frames, sample_rate, seed) for seed in (1801, 2207)]
    target = 10.0 ** (level_db / 20.0)
    skip = sample_rate // 10  # let the high-pass settle before measuring the level
    for c, data in enumerate(channels):
        rms = math.sqrt(sum(v * v for v in data[skip:]) / (frames - skip))
        channels[c] = [v * target / rms for v in data]
    write_float_wav(path, channels, sample_rate)


# ---------------------------------------------------------------------------
# Measurement

def rms_db(channels, start):
    total = sum(math.fsum(v * v for v in data[start:]) for data in channels)
    count = sum(max(0, len(data) - start) for data in channels)
    return 10.0 * math.log10(max(total / max(count, 1), 1e-30))


def peak_db(channels, start):
    peak = max(max((abs(v) for v in data[start:]), default=0.0) for data in channels)
    return 20.0 * math.log10(max(peak, 1e-15))


def load_preset(path):
    with open(path, "rb") as f:
        values = plistlib.load(f)
    missing = [key for key in PARAMETERS if key not in values]
    if missing:
        raise ValueError(f"{os.path.basename(path)}: missing {', '.join(missing)}")
    problems = []
    for key, (low, high) in PARAMETERS.items():
        value = values[key]
        if not isinstance(value, float) or not low <= value <= high:
            problems.append(f"{key}={value!r} outside {low}…{high}")
    if problems:
        raise ValueError(f"{os.path.basename(path)}: " + "; ".join(problems))
    return {key: values[key] for key in PARAMETERS}


def render(renderer, source, target, values):
    command = [renderer, source, target, "--bits", "32f"]
    for key, value in values.items():
        command += ["--set", f"{key}={value!r}"]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or result.stderr.strip():
        raise RuntimeError(f"renderer failed ({result.returncode}): {result.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--renderer", default=os.path.join(ROOT, "build", "tools", "velmor-chorus-render"))
    parser.add_argument("--presets", default=os.path.join(ROOT, "src", "resources", "presets", "Factory"))
    parser.add_argument("--only", nargs="*", help="preset names to measure (default: all)")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--level", type=float, default=-18.0, help="input level, dBFS RMS")
    parser.add_argument("--skip", type=float, default=0.5, help="seconds ignored at the start")
    parser.add_argument("--limit", type=float, default=3.0, help="flag changes beyond +/- this many dB")
    parser.add_argument("--keep", help="keep the audio files in this folder")
    args = parser.parse_args()

    if not os.access(args.renderer, os.X_OK):
        sys.exit(f"cannot run {args.renderer}; build it with "
                 "'cmake --build build -j2 --target velmor-chorus-render'")

    names = sorted(f[:-len(".chprs")] for f in os.listdir(args.presets) if f.endswith(".chprs"))
    if args.only:
        unknown = sorted(set(args.only) - set(names))
        if unknown:
            sys.exit("no such preset: " + ", ".join(unknown))
        names = [n for n in names if n in args.only]

    folder = args.keep or tempfile.mkdtemp(prefix="velmor-levels-")
    os.makedirs(folder, exist_ok=True)
    try:
        source = os.path.join(folder, "pink-noise.wav")
        make_test_signal(source, args.seconds, args.rate, args.level)
        rate, dry = read_wav(source)
        start = int(args.skip * rate)
        input_db = rms_db(dry, start)
        print(f"input: stereo pink noise, {args.seconds:g} s at {rate} Hz, {input_db:.2f} dBFS RMS "
              f"(first {args.skip:g} s ignored)\n")

        width = max(len(n) for n in names + ["preset"])
        print(f"{'preset':<{width}}  {'change dB':>9}  {'peak dBFS':>9}  {'L-R dB':>6}")
        print(f"{'-' * width}  {'-' * 9}  {'-' * 9}  {'-' * 6}")
        outside = []
        for name in names:
            values = load_preset(os.path.join(args.presets, name + ".chprs"))
            target = os.path.join(folder, name + ".wav")
            render(args.renderer, source, target, values)
            _, wet = read_wav(target)
            change = rms_db(wet, start) - input_db
            balance = rms_db(wet[:1], start) - rms_db(wet[1:], start) if len(wet) == 2 else 0.0
            flag = "  <-- outside" if abs(change) > args.limit else ""
            if flag:
                outside.append(name)
            print(f"{name:<{width}}  {change:>+9.2f}  {peak_db(wet, start):>9.2f}  {balance:>+6.2f}{flag}",
                  flush=True)
            if not args.keep:
                os.remove(target)
        print(f"\n{len(names)} presets, {len(outside)} outside +/-{args.limit:g} dB"
              + (": " + ", ".join(outside) if outside else ""))
    finally:
        if not args.keep:
            for f in os.listdir(folder):
                os.remove(os.path.join(folder, f))
            os.rmdir(folder)


if __name__ == "__main__":
    main()
