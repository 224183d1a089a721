#!/usr/bin/env python3
"""Synthesises the game's sound effects and its music loop as WAV files (16-bit PCM, mono).

Usage: tools/make_sounds.py [output root]   (default: the repository)

Effects go to assets/sounds, the music to assets/music. Noise comes from generators with fixed
seeds, so every run writes the same bytes.

The music is 16 bars at 120 beats per minute (32 s). It loops without a click: each note is
added into a circular buffer the length of the loop, so a note still sounding at the end of the
last bar carries on at the start of the first, exactly as it would when the track repeats.
"""

import math
import os
import random
import struct
import sys
import wave

sys.dont_write_bytecode = True

RATE = 22050
TAU = 2 * math.pi


def write_wav(path, samples):
    """Floats in [-1, 1] as 16-bit mono PCM; louder values are clipped."""
    data = bytearray()
    for s in samples:
        v = int(round(max(-1.0, min(1.0, s)) * 32767))
        data += struct.pack("<h", v)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


def envelope(i, n, attack=0.005, release=0.05):
    """A linear fade in and out (seconds), so that no sound starts or stops with a click."""
    a = int(attack * RATE)
    r = int(release * RATE)
    if i < a:
        return i / a
    if i > n - r:
        return max(0.0, (n - i) / r)
    return 1.0


def square(phase, duty=0.5):
    return 1.0 if (phase % 1.0) < duty else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def sweep(seconds, f0, f1, wave_fn, volume=0.5, vibrato=0.0, vib_rate=0.0, attack=0.005, release=0.05):
    """A tone gliding exponentially from f0 to f1 Hz."""
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / n
        f = f0 * (f1 / f0) ** t
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * vib_rate * i / RATE)
        phase += f / RATE
        out.append(wave_fn(phase) * volume * envelope(i, n, attack, release))
    return out


def noise(seconds, seed, volume=0.3, decay=6.0, release=0.02):
    rnd = random.Random(seed)
    n = int(seconds * RATE)
    return [(rnd.random() * 2 - 1) * volume * math.exp(-decay * i / RATE) * envelope(i, n, 0.001, release)
            for i in range(n)]


def add(a, b, offset=0):
    out = list(a) + [0.0] * max(0, offset + len(b) - len(a))
    for i, s in enumerate(b):
        out[offset + i] += s
    return out


def beam():
    # The hero is beamed away: a falling zap over a fizz.
    s = sweep(0.6, 1400, 90, lambda p: square(p, 0.3), 0.35, vibrato=0.08, vib_rate=30, release=0.15)
    return add(s, noise(0.6, 1, 0.18, decay=5))


def coin():
    # A two-note chime, the second a fifth up.
    a = sweep(0.08, 988, 988, lambda p: square(p, 0.25), 0.3, release=0.02)
    b = sweep(0.22, 1480, 1480, lambda p: square(p, 0.25), 0.3, release=0.18)
    return add(a, b, len(a))


def teleport():
    # A rising warble.
    return sweep(0.7, 200, 1800, triangle, 0.5, vibrato=0.25, vib_rate=18, release=0.2)


def warp():
    # The win: a long climb with tremolo, topped by a bright ring.
    s = sweep(1.2, 110, 1760, lambda p: square(p, 0.5), 0.25, vibrato=0.1, vib_rate=12, release=0.3)
    ring = sweep(0.6, 1760, 1760, triangle, 0.3, release=0.5)
    return add(s, ring, int(0.9 * RATE))


def siren():
    # The alarm of the last mission: two tones, four times.
    out = []
    for k in range(8):
        f = 660 if k % 2 == 0 else 880
        out += sweep(0.25, f, f * 1.03, lambda p: square(p, 0.5), 0.28, attack=0.01, release=0.03)
    return out


def warp2():
    # The jump between worlds on the map: a whoosh of noise under a rising sweep.
    s = sweep(0.7, 300, 1200, triangle, 0.45, vibrato=0.05, vib_rate=25, release=0.25)
    rnd = random.Random(2)
    n = len(s)
    whoosh = []
    last = 0.0
    for i in range(n):
        # Low-passed noise whose brightness rises with the sweep.
        k = 0.05 + 0.5 * i / n
        last += k * ((rnd.random() * 2 - 1) - last)
        whoosh.append(last * 0.5 * envelope(i, n, 0.1, 0.25))
    return add(s, whoosh)


def hit():
    # The map's selection tick.
    return add(sweep(0.06, 1200, 700, lambda p: square(p, 0.5), 0.3, attack=0.001, release=0.03),
               noise(0.03, 3, 0.15, decay=80))


# --- the music ------------------------------------------------------------------------------

BPM = 120
BEAT = 60 / BPM
BAR = 4 * BEAT
BARS = 16
NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def freq(name):
    """'A4' -> 440 Hz."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE[pitch] + 12 * (octave + 1) - 69) / 12)


# One chord per bar: A minor, F, C, G.
CHORDS = [["A2", "C3", "E3"], ["F2", "A2", "C3"], ["C3", "E3", "G3"], ["G2", "B2", "D3"]]

# The tune: (note or None for a rest, length in beats), four bars per line.
MELODY_A = [
    ("E5", 1), ("A4", 0.5), ("C5", 0.5), ("E5", 1), ("D5", 1),
    ("C5", 1.5), ("A4", 0.5), ("F4", 1), ("A4", 1),
    ("G4", 1), ("C5", 0.5), ("E5", 0.5), ("G5", 1.5), ("E5", 0.5),
    ("D5", 1), ("B4", 1), ("G4", 1), (None, 1),
]
MELODY_B = [
    ("A5", 0.5), ("G5", 0.5), ("E5", 1), ("C5", 0.5), ("E5", 0.5), ("A5", 1),
    ("F5", 1), ("E5", 0.5), ("C5", 0.5), ("A4", 2),
    ("C5", 0.5), ("D5", 0.5), ("E5", 0.5), ("G5", 0.5), ("E5", 1), ("C5", 1),
    ("B4", 1), ("D5", 1), ("G5", 1.5), (None, 0.5),
]


def music():
    n = int(BARS * BAR * RATE)
    buf = [0.0] * n

    def note(start, length, f, wave_fn, volume, release=0.04, attack=0.004):
        # Added into the loop buffer, wrapping past its end to its start.
        count = int(length * RATE)
        s0 = int(start * RATE)
        phase = 0.0
        for i in range(count):
            phase += f / RATE
            buf[(s0 + i) % n] += wave_fn(phase) * volume * envelope(i, count, attack, release)

    rnd = random.Random(7)
    for bar in range(BARS):
        t0 = bar * BAR
        chord = CHORDS[bar % 4]
        # Bass: root on the beats, octave on the off-beats.
        for b in range(8):
            f = freq(chord[0]) * (2 if b % 2 else 1)
            note(t0 + b * BEAT / 2, BEAT / 2 * 0.9, f, triangle, 0.30)
        # Arpeggio through the chord an octave up, sixteenth notes.
        if bar >= 2:
            for k in range(16):
                f = freq(chord[k % 3]) * 4
                note(t0 + k * BEAT / 4, BEAT / 4 * 0.8, f, lambda p: square(p, 0.125), 0.05, release=0.02)
        # Drums: kick on 1 and 3, snare on 2 and 4, a hat on every eighth.
        for b in range(4):
            tb = t0 + b * BEAT
            if b % 2 == 0:
                count = int(0.15 * RATE)
                phase = 0.0
                for i in range(count):
                    phase += (150 * math.exp(-i / RATE * 30) + 45) / RATE
                    buf[(int(tb * RATE) + i) % n] += math.sin(TAU * phase) * 0.45 * (1 - i / count)
            elif bar >= 1:
                for i, s in enumerate(noise(0.12, rnd.randrange(1 << 30), 0.22, decay=30)):
                    buf[(int(tb * RATE) + i) % n] += s
            for h in range(2):
                for i, s in enumerate(noise(0.03, rnd.randrange(1 << 30), 0.06, decay=120, release=0.01)):
                    buf[(int((tb + h * BEAT / 2) * RATE) + i) % n] += s
    # The tune enters in bar 4: A, B, then A an octave up.
    t = 4 * BAR
    for melody, shift in ((MELODY_A, 1), (MELODY_B, 1), (MELODY_A, 2)):
        for name, beats in melody:
            if name:
                note(t, beats * BEAT * 0.92, freq(name) * shift, lambda p: square(p, 0.25), 0.16, release=0.06)
            t += beats * BEAT
    return buf


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sounds = os.path.join(root, "assets", "sounds")
    music_dir = os.path.join(root, "assets", "music")
    os.makedirs(sounds, exist_ok=True)
    os.makedirs(music_dir, exist_ok=True)
    for name, make in (("beam", beam), ("coin", coin), ("teleport", teleport), ("warp", warp),
                       ("siren", siren), ("warp2", warp2), ("hit", hit)):
        write_wav(os.path.join(sounds, name + ".wav"), make())
    write_wav(os.path.join(music_dir, "Tordle_-_RIROVODE_parte1.wav"), music())


if __name__ == "__main__":
    main()
