#!/usr/bin/env python3
"""Installs the game's font, assets/fonts/arcade.ttf, with its licence beside it, and proves the
story screen's text fits.

Usage: tools/make_font.py [output root]          (default: the repository)
       tools/make_font.py --measure FONT.ttf ...  (prints the story's layout for each font)

The font is a TrueType rendering of a PC ROM font from Debian's fonts-pc package ("The Ultimate
Oldschool PC Font Pack" by VileR, CC BY-SA 4.0), copied unchanged; the licence text comes from
the package's copyright file. Only this script needs the package; the game uses the copy.

The measurement reads the font's own tables (head, hhea, hmtx, cmap), lays the story out the way
the story screen shows it (every blank doubled, words wrapped at a 560-pixel field, size 25) and
checks that every word fits the width and the whole story ends above the prompt at y 410.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True

SOURCE = "/usr/share/fonts/pc/Px_VGA_SquarePx.ttf"
COPYRIGHT = "/usr/share/doc/fonts-pc/copyright"

STORY = ("My name is Dr Ombrel and my world is dying  you may have heard of it  its called earth  "
         "maybe not  anyway as I soon found out Earths problem was affecting the entire universe  "
         "So I made this device which I call the Zovudave  I know  its silly  but hey Im not good "
         "with names  Im a scientist  The short version is I made a device to travel across the "
         "universe to find alien technology more advanced than our own that would be able to save "
         "earth and the universe   Sounds simple enough   Lets get connected")
FIELD_X, FIELD_Y, FIELD_WIDTH, SIZE, PROMPT_Y = 30, 50, 560, 25, 410


class Font:
    def __init__(self, data):
        self.data = data
        count = struct.unpack(">H", data[4:6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units = struct.unpack(">H", data[head + 18:head + 20])[0]
        hhea = self.tables["hhea"][0]
        self.ascent, self.descent, self.gap = struct.unpack(">hhh", data[hhea + 4:hhea + 10])
        self.metrics = struct.unpack(">H", data[hhea + 34:hhea + 36])[0]
        self.cmap = self._cmap()

    def _cmap(self):
        base = self.tables["cmap"][0]
        d = self.data
        count = struct.unpack(">H", d[base + 2:base + 4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", d[base + 4 + 8 * i:base + 12 + 8 * i])
            sub = base + offset
            if struct.unpack(">H", d[sub:sub + 2])[0] == 4 and platform in (0, 3):
                return self._format4(sub)
        raise ValueError("no Unicode character map")

    def _format4(self, sub):
        d = self.data
        segs = struct.unpack(">H", d[sub + 6:sub + 8])[0] // 2
        ends = struct.unpack(">%dH" % segs, d[sub + 14:sub + 14 + 2 * segs])
        p = sub + 16 + 2 * segs
        starts = struct.unpack(">%dH" % segs, d[p:p + 2 * segs])
        deltas = struct.unpack(">%dh" % segs, d[p + 2 * segs:p + 4 * segs])
        range_base = p + 4 * segs
        ranges = struct.unpack(">%dH" % segs, d[range_base:range_base + 2 * segs])
        out = {}
        for s in range(segs):
            for ch in range(starts[s], ends[s] + 1):
                if ch == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    g = (ch + deltas[s]) & 0xFFFF
                else:
                    at = range_base + 2 * s + ranges[s] + 2 * (ch - starts[s])
                    g = struct.unpack(">H", d[at:at + 2])[0]
                    g = (g + deltas[s]) & 0xFFFF if g else 0
                out[ch] = g
        return out

    def advance(self, ch):
        """The advance width of a character in pixels at SIZE."""
        g = self.cmap.get(ord(ch), 0)
        hmtx = self.tables["hmtx"][0]
        i = min(g, self.metrics - 1)
        units = struct.unpack(">H", self.data[hmtx + 4 * i:hmtx + 4 * i + 2])[0]
        return units * SIZE / self.units

    def line_height(self):
        return (self.ascent - self.descent + self.gap) * SIZE / self.units


def story_layout(font):
    """The lines of the story as the story screen types it, wrapped at the field's width."""
    shown = STORY.replace(" ", "  ")
    words = shown.split(" ")
    lines, line = [], ""
    for word in words:
        candidate = line + " " + word if line else word
        if line and sum(font.advance(c) for c in candidate.rstrip(" ")) > FIELD_WIDTH:
            lines.append(line)
            line = word
        else:
            line = candidate
    lines.append(line)
    widest_word = max(sum(font.advance(c) for c in w) for w in words)
    return lines, widest_word


def measure(path):
    with open(path, "rb") as f:
        font = Font(f.read())
    lines, widest = story_layout(font)
    bottom = FIELD_Y + len(lines) * font.line_height()
    return font, lines, widest, bottom


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--measure":
        for path in sys.argv[2:]:
            font, lines, widest, bottom = measure(path)
            print("%s: advance of 'M' %.2f px, line %.2f px, %d lines, widest word %.1f px, bottom y %.1f"
                  % (os.path.basename(path), font.advance("M"), font.line_height(), len(lines), widest, bottom))
        return
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    font, lines, widest, bottom = measure(SOURCE)
    if widest > FIELD_WIDTH or bottom > PROMPT_Y:
        sys.exit("make_font: the story does not fit its field with %s" % SOURCE)
    folder = os.path.join(root, "assets", "fonts")
    os.makedirs(folder, exist_ok=True)
    with open(SOURCE, "rb") as f:
        data = f.read()
    with open(os.path.join(folder, "arcade.ttf"), "wb") as f:
        f.write(data)
    with open(COPYRIGHT, encoding="utf-8") as f:
        licence = f.read()
    with open(os.path.join(folder, "arcade-LICENSE.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("assets/fonts/arcade.ttf is %s from Debian's fonts-pc package,\n"
                "copied unchanged. Its copyright and licence, as the package states them:\n\n"
                % os.path.basename(SOURCE))
        f.write(licence)


if __name__ == "__main__":
    main()
