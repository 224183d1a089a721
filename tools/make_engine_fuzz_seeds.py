#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz target EngineCallbackFuzz.

Usage: tools/make_engine_fuzz_seeds.py [output folder]
       (default: fuzz/corpus/EngineCallbackFuzz in the repository)

The target reads its input from the front: sixteen bytes of mouse script (two bits a frame:
nothing, move over the button, press, release), one byte for the number of frames, then the
scene's bytes, then one byte for each callback as it fires, an odd byte naming the change the
callback makes and an even one making none. There is one seed for each change, whose callbacks
mostly make that change, a few mixed ones over the first changes, and a few that pair the
game's own calls, once-handlers, chained tweens and raised errors with the changes they meet in
a game. Every generator has a fixed seed, so every run writes the same files.
"""

import os
import random
import sys

sys.dont_write_bytecode = True

# The number of changes the target knows (its enum Change, without Count).
CHANGES = 35
# The changes the mixed seeds draw from: those the target knew when they were first written, so
# that they stay the inputs they were.
FIRST_CHANGES = 27
# The changes added since, by name.
START_TIMER, START_TWEEN, PLAY_SOUND, DISPATCH = 19, 20, 21, 22
DIRECT_CALL, REPLACE_FIELD, ONCE_SIGNAL, CHAIN_TWEENS = 27, 28, 29, 30
RETARGET_TWEEN, FAST_ANIMATION, SHRINK_GROUP, RAISE_ERROR = 31, 32, 33, 34
# Over the button, press, release, nothing: four frames a byte.
CLICKS = 0b00_11_10_01
FRAMES = 50  # 10 + 50 % 51: the longest run


def seed(generator, changes, length=320):
    data = bytearray([CLICKS] * 16)
    data.append(FRAMES)
    # The scene: counts and frames drawn high, so that most of it is there.
    for _ in range(48):
        data.append(generator.choice([generator.randrange(256), 0xFF, 0x7F, 0x3F]))
    while len(data) < length:
        data.append(generator.choice(changes) * 2 + 1 if generator.random() < 0.4 else generator.randrange(128) * 2)
    return bytes(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "fuzz", "corpus", "EngineCallbackFuzz")
    os.makedirs(folder, exist_ok=True)
    files = {}
    for change in range(1, CHANGES):
        files[f"change-{change:02d}"] = seed(random.Random(change), [change])
    for n in range(6):
        generator = random.Random(1000 + n)
        files[f"mixed-{n}"] = seed(generator, list(range(1, FIRST_CHANGES)), 160 + 80 * n)
    # The game's own calls on objects held in fields, with callbacks that replace the fields.
    files["pair-direct-fields"] = seed(random.Random(2000), [DIRECT_CALL, REPLACE_FIELD, 1, 2])
    files["pair-shrink-direct"] = seed(random.Random(2001), [SHRINK_GROUP, DIRECT_CALL, REPLACE_FIELD])
    # Tweens: chains, re-targets and sounds, with the changes that end their targets.
    files["pair-tweens"] = seed(random.Random(2002), [CHAIN_TWEENS, RETARGET_TWEEN, PLAY_SOUND, START_TWEEN, 1])
    files["pair-animation"] = seed(random.Random(2003), [FAST_ANIMATION, 1, 2, 16, 17])
    files["pair-once"] = seed(random.Random(2004), [ONCE_SIGNAL, DISPATCH, 14, REPLACE_FIELD])
    # Errors raised from every kind of callback, with more timers and tweens to run after them.
    for n in range(3):
        generator = random.Random(2010 + n)
        files[f"errors-{n}"] = seed(generator, [RAISE_ERROR, START_TIMER, START_TWEEN, DIRECT_CALL, CHAIN_TWEENS,
                                                FAST_ANIMATION, SHRINK_GROUP, 11, 13], 200 + 100 * n)
    for n in range(3):
        generator = random.Random(3000 + n)
        files[f"mixed-all-{n}"] = seed(generator, list(range(1, CHANGES)), 200 + 100 * n)
    # The quiet scene: no change at all, every callback lets the game run on.
    files["quiet"] = seed(random.Random(7), [0])[:17 + 48]
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
