#!/usr/bin/env python3
"""Synthesises the program's four short sounds into resources/sounds/ (22 050 Hz, mono, 16 bit):
bells when the window opens, a shot when a card is deleted, an explosion when all cards are
cleared or finalizing fails, applause when a card is finalized. Run it again to remake them."""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 22050
OUT = Path(__file__).resolve().parent / "sounds"


def write(name, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    frames = b"".join(struct.pack("<h", int(32000 * s / peak)) for s in samples)
    with wave.open(str(OUT / name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def bells(seconds=1.6):
    # Three strikes of a small bell; inharmonic partials with their own decays.
    partials = [(1.0, 1.0, 2.2), (2.76, 0.5, 3.5), (5.40, 0.25, 5.0), (8.93, 0.12, 7.0)]
    out = [0.0] * int(RATE * seconds)
    for strike, base in ((0.0, 880.0), (0.35, 1046.5), (0.7, 1318.5)):
        start = int(strike * RATE)
        for i in range(start, len(out)):
            t = (i - start) / RATE
            out[i] += sum(a * math.exp(-d * t) * math.sin(2 * math.pi * base * f * t)
                          for f, a, d in partials)
    return out


def shot(seconds=0.45):
    rnd = random.Random(7)
    out, low = [], 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        noise = rnd.uniform(-1, 1)
        low += 0.35 * (noise - low)  # a little low-pass for body
        crack = math.exp(-60 * t) * noise
        body = math.exp(-12 * t) * low
        thump = math.exp(-25 * t) * math.sin(2 * math.pi * 90 * t)
        out.append(0.6 * crack + 0.8 * body + 0.5 * thump)
    return out


def explosion(seconds=1.8):
    rnd = random.Random(11)
    out, low, lower = [], 0.0, 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        noise = rnd.uniform(-1, 1)
        low += 0.08 * (noise - low)
        lower += 0.02 * (low - lower)
        attack = min(1.0, t / 0.015)
        env = attack * math.exp(-2.4 * t)
        rumble = math.sin(2 * math.pi * (45 - 15 * t) * t)
        out.append(env * (1.6 * low + 3.0 * lower + 0.3 * rumble))
    return out


def applause(seconds=1.9):
    rnd = random.Random(3)
    out = [0.0] * int(RATE * seconds)
    for _ in range(260):  # single claps scattered over the time, fading out at the end
        start = rnd.uniform(0, seconds - 0.05)
        loud = rnd.uniform(0.3, 1.0) * (1.0 if start < seconds - 0.6 else
                                        (seconds - start) / 0.6)
        tone = rnd.uniform(0.2, 0.6)
        s, low = int(start * RATE), 0.0
        for k in range(int(0.03 * RATE)):
            if s + k >= len(out):
                break
            noise = rnd.uniform(-1, 1)
            low += tone * (noise - low)
            out[s + k] += loud * math.exp(-k / (0.006 * RATE)) * low
    return out


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    write("Sinos.wav", bells())
    write("Tiro.wav", shot())
    write("Explosao.wav", explosion())
    write("Palmas.wav", applause())
