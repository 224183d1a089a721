"""A small pixel canvas and a deterministic PNG writer (standard library only).

The same canvas always encodes to the same bytes: rows are written unfiltered, zlib runs at a
fixed level, and no time stamp or other variable chunk is written.
"""

import struct
import zlib

# The game's palette: every picture draws with these colours (and their alpha variants), so the
# screens look like one game. Ramps go from dark to light.
PAL = {
    "ink": (20, 16, 32),          # outlines
    "night0": (13, 12, 34), "night1": (24, 24, 62), "night2": (38, 44, 100), "night3": (60, 74, 150),
    "purple0": (30, 12, 48), "purple1": (62, 26, 90), "purple2": (104, 48, 140), "purple3": (160, 90, 190),
    "green0": (8, 36, 40), "green1": (18, 70, 64), "green2": (40, 120, 90), "green3": (110, 190, 140),
    "yellow0": (70, 40, 16), "yellow1": (150, 90, 30), "yellow2": (220, 160, 60), "yellow3": (250, 220, 130),
    "red0": (44, 8, 12), "red1": (100, 20, 24), "red2": (180, 44, 36), "red3": (240, 110, 60),
    "grey0": (40, 42, 54), "grey1": (80, 84, 100), "grey2": (140, 146, 160), "grey3": (210, 214, 222),
    "white": (248, 248, 240),
    "skin0": (150, 90, 70), "skin1": (230, 170, 130),
    "coat0": (150, 160, 180), "coat1": (236, 240, 246),
    "hair0": (120, 124, 136), "hair1": (220, 224, 232),
    "cyan0": (20, 90, 130), "cyan1": (50, 170, 220), "cyan2": (160, 240, 255),
    "lime": (23, 237, 15),
    "gold0": (150, 100, 20), "gold1": (240, 190, 40), "gold2": (255, 240, 150),
    "brown0": (60, 36, 24), "brown1": (110, 70, 40), "brown2": (160, 110, 60),
}


def rgba(name_or_rgb, alpha=255):
    rgb = PAL[name_or_rgb] if isinstance(name_or_rgb, str) else name_or_rgb
    return (rgb[0], rgb[1], rgb[2], alpha)


def mix(a, b, t):
    """The colour t of the way from a to b (names or tuples), as an opaque RGBA tuple."""
    a = rgba(a)
    b = rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


class Canvas:
    """Straight (non-premultiplied) RGBA pixels, row by row."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w = width
        self.h = height
        self.px = bytearray(bytes(fill) * (width * height))

    def get(self, x, y):
        i = (y * self.w + x) * 4
        return tuple(self.px[i:i + 4])

    def set(self, x, y, c):
        """Sets a pixel, blending a translucent colour over what is there; outside is ignored."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        c = rgba(c) if isinstance(c, str) else c
        if len(c) == 3:
            c = c + (255,)
        i = (y * self.w + x) * 4
        a = c[3]
        if a == 255 or self.px[i + 3] == 0:
            self.px[i:i + 4] = bytes(c)
        elif a > 0:
            da = self.px[i + 3]
            oa = a + da * (255 - a) // 255
            for k in range(3):
                self.px[i + k] = (c[k] * a + self.px[i + k] * da * (255 - a) // 255) // oa
            self.px[i + 3] = oa

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        """A filled circle of radius r around the pixel centre (cx, cy)."""
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(int(round(x0 + (x1 - x0) * i / n)), int(round(y0 + (y1 - y0) * i / n)), c)

    def outline(self, c="ink"):
        """Draws a one-pixel outline around every opaque shape, in the transparent pixels beside it."""
        c = rgba(c)
        src = bytes(self.px)
        w, h = self.w, self.h
        for y in range(h):
            for x in range(w):
                if src[(y * w + x) * 4 + 3] != 0:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < w and 0 <= ny < h and src[(ny * w + nx) * 4 + 3] >= 128:
                        self.set(x, y, c)
                        break

    def blit(self, src, dx, dy, sx=0, sy=0, w=None, h=None):
        """Draws part of another canvas over this one."""
        w = src.w if w is None else w
        h = src.h if h is None else h
        for y in range(h):
            for x in range(w):
                c = src.get(sx + x, sy + y)
                if c[3]:
                    self.set(dx + x, dy + y, c)

    def mirrored(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                i = (y * self.w + x) * 4
                j = (y * self.w + self.w - 1 - x) * 4
                out.px[j:j + 4] = self.px[i:i + 4]
        return out

    def scaled(self, k):
        """Nearest-neighbour enlargement by a whole factor: pixels stay crisp."""
        out = Canvas(self.w * k, self.h * k)
        for y in range(out.h):
            for x in range(out.w):
                i = ((y // k) * self.w + x // k) * 4
                j = (y * out.w + x) * 4
                out.px[j:j + 4] = self.px[i:i + 4]
        return out

    def png(self, opaque=False):
        return encode_png(self.w, self.h, self.px, opaque)

    def save(self, path, opaque=False):
        with open(path, "wb") as f:
            f.write(self.png(opaque))


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, rgba_bytes, opaque=False):
    """PNG bytes of 8-bit RGBA pixels; `opaque` drops the alpha channel (colour type 2)."""
    channels = 3 if opaque else 4
    rows = bytearray()
    stride = width * 4
    for y in range(height):
        rows.append(0)  # filter: none
        row = rgba_bytes[y * stride:(y + 1) * stride]
        if opaque:
            rgb = bytearray(width * 3)
            rgb[0::3] = row[0::4]
            rgb[1::3] = row[1::4]
            rgb[2::3] = row[2::4]
            rows += rgb
        else:
            rows += row
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) +
            _chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _chunk(b"IEND", b""))
