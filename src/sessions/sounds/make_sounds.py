#!/usr/bin/env python3
"""Synthesizes the six built-in session sounds (16-bit mono PCM WAV, 22050 Hz).

Run from this folder: python3 make_sounds.py. The output is committed; the
script needs nothing but the Python standard library and always writes the
same bytes.
"""
import math
import random
import struct
import wave

RATE = 22050


def tone(freq, seconds, volume=0.5, shape="sine", attack=0.005, release=0.05):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq(t) if callable(freq) else freq
        phase = 2 * math.pi * f * t
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "soft-square":
            v = math.tanh(3 * math.sin(phase))
        else:
            v = math.sin(phase) + 0.3 * math.sin(2 * phase)
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= min(1.0, (seconds - t) / release) if release > 0 else 1.0
        out.append(volume * v * env)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def click():
    rnd = random.Random(7)
    n = int(RATE * 0.03)
    return [0.6 * (rnd.random() * 2 - 1) * math.exp(-i / (RATE * 0.004)) +
            0.3 * math.sin(2 * math.pi * 2200 * i / RATE) * math.exp(-i / (RATE * 0.006))
            for i in range(n)]


def question():
    return tone(660, 0.12, 0.45) + silence(0.02) + tone(880, 0.16, 0.45, release=0.08)


def answer():
    return tone(523.25, 0.25, 0.45, shape="rich", release=0.12)


def correct():
    return (tone(523.25, 0.1, 0.4) + tone(659.25, 0.1, 0.4) + tone(783.99, 0.1, 0.4) +
            tone(1046.5, 0.25, 0.4, release=0.15))


def medium():
    return tone(587.33, 0.12, 0.4) + silence(0.05) + tone(587.33, 0.18, 0.4, release=0.1)


def wrong():
    return tone(lambda t: 220 - 90 * t, 0.45, 0.35, shape="soft-square", release=0.1)


def write(name, samples):
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767))
                               for s in samples))


if __name__ == "__main__":
    for name, make in (("click", click), ("question", question), ("answer", answer),
                       ("correct", correct), ("medium", medium), ("wrong", wrong)):
        write(name + ".wav", make())
