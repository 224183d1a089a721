#!/usr/bin/env python3
"""Draws every picture of the game into assets/images and assets/tiled (PNG).

Usage: tools/make_images.py [output root]   (default: the repository)

All pictures share the palette of pngwrite.PAL and a dark outline, in a pixel-art style.
Randomness (stars, craters, rocks) comes from generators seeded with fixed numbers, so every run
writes the same bytes. The mission backgrounds are as large as their maps (from levels.py) and
at least 640 x 480.
"""

import math
import os
import random
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levels import LEVELS  # noqa: E402
from pngwrite import PAL, Canvas, mix, rgba  # noqa: E402
import sprites  # noqa: E402

TILE = 32
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def from_template(rows, key):
    c = Canvas(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                c.set(x, y, rgba(key[ch]))
    return c


def span(canvas, x0, x1, y, colour):
    """An opaque run of pixels, written at once (the big backgrounds need the speed)."""
    x0, x1 = max(0, x0), min(canvas.w - 1, x1)
    if x0 > x1 or not 0 <= y < canvas.h:
        return
    i = (y * canvas.w + x0) * 4
    canvas.px[i:i + (x1 - x0 + 1) * 4] = bytes(rgba(colour) if isinstance(colour, str) else colour) * (x1 - x0 + 1)


def sky(canvas, stops, y0=0, y1=None):
    """A vertical gradient in flat bands through the colour stops, with a dithered seam between
    neighbouring bands, the way a small palette paints a sky."""
    y1 = canvas.h if y1 is None else y1
    bands = []
    for i in range(len(stops) - 1):
        for k in range(3):
            bands.append(mix(stops[i], stops[i + 1], k / 3))
    bands.append(rgba(stops[-1]))
    n = len(bands)
    height = y1 - y0
    for y in range(y0, y1):
        f = (y - y0) / height * (n - 1)
        b = int(f)
        frac = f - b
        lo = bands[b]
        hi = bands[min(b + 1, n - 1)]
        if frac < 0.75:
            span(canvas, 0, canvas.w - 1, y, lo)
        else:
            # The last quarter of a band: checker-dither into the next band.
            row = bytearray(bytes(lo) * canvas.w)
            for x in range(canvas.w):
                if BAYER[y % 4][x % 4] < (frac - 0.75) * 64:
                    row[x * 4:x * 4 + 4] = bytes(hi)
            i = y * canvas.w * 4
            canvas.px[i:i + canvas.w * 4] = row


def stars(canvas, rnd, count, y1=None, colours=("white", "grey3", "cyan2", "yellow3")):
    y1 = canvas.h if y1 is None else y1
    for _ in range(count):
        x, y = rnd.randrange(canvas.w), rnd.randrange(y1)
        c = rnd.choice(colours)
        roll = rnd.random()
        if roll < 0.06:
            # A bright star with a small cross of light.
            canvas.set(x, y, rgba("white"))
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                canvas.set(x + dx, y + dy, rgba(c, 160))
            for dx, dy in ((2, 0), (-2, 0), (0, 2), (0, -2)):
                canvas.set(x + dx, y + dy, rgba(c, 70))
        elif roll < 0.35:
            canvas.set(x, y, rgba(c))
        else:
            canvas.set(x, y, rgba(c, 120))


def planet(canvas, cx, cy, r, light, mid, dark, rnd=None, rings=None, craters=0):
    """A shaded ball lit from the upper left, with optional craters and a ring."""
    if rings:
        ring_half(canvas, cx, cy, r, rings, back=True)
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            dx, dy = x - cx, y - cy
            d2 = dx * dx + dy * dy
            if d2 > r * r:
                continue
            # Lambert-like shade from a light at the upper left, quantised to three tones.
            z = math.sqrt(max(0.0, r * r - d2)) / r
            lum = (-dx * 0.55 - dy * 0.55 + z * 0.65 * r) / r
            t = lum + (BAYER[y % 4][x % 4] - 7.5) / 40
            colour = light if t > 0.55 else mid if t > 0.05 else dark
            canvas.set(x, y, rgba(colour))
    if rnd:
        for _ in range(craters):
            a = rnd.random() * 6.283
            d = rnd.random() * r * 0.6
            cr = max(1.5, r * (0.08 + rnd.random() * 0.12))
            canvas.disc(cx + math.cos(a) * d, cy + math.sin(a) * d, cr, rgba(dark, 170))
            canvas.disc(cx + math.cos(a) * d - 1, cy + math.sin(a) * d - 1, cr * 0.6, rgba(mid, 140))
    if rings:
        ring_half(canvas, cx, cy, r, rings, back=False)


def ring_half(canvas, cx, cy, r, colour, back):
    """One half of a planet's flat ring: the far half is drawn before the ball, the near half
    after it, so the ball hides the one and the other passes in front of the ball."""
    ys = range(int(cy - r), int(cy) + 1) if back else range(int(cy) + 1, int(cy + r) + 2)
    for y in ys:
        for x in range(int(cx - r * 1.8), int(cx + r * 1.8) + 2):
            d = (x - cx) ** 2 + ((y - cy) * 3.2) ** 2
            if (r * 1.5) ** 2 <= d <= (r * 1.75) ** 2:
                canvas.set(x, y, rgba(colour, 170 if back else 255))


def hills(canvas, rnd, base, amp, colour, wave, top_colour=None):
    """A silhouette of rolling hills across the width, its top at base - amp * (some wave)."""
    ph = rnd.random() * 6.283
    for x in range(canvas.w):
        h = base - amp * (0.6 * math.sin(x / wave + ph) + 0.4 * math.sin(x / (wave * 0.37) + ph * 2))
        top = int(h)
        for y in range(max(0, top), canvas.h):
            span(canvas, x, x, y, colour)
        if top_colour and 0 <= top < canvas.h:
            canvas.set(x, top, rgba(top_colour))


# --- the hero -------------------------------------------------------------------------------

def hero_frame(legs):
    figure = from_template(sprites.HERO_TOP + sprites.HERO_LEGS[legs], sprites.HERO_KEY)
    frame = Canvas(32, 32)
    frame.blit(figure, 8, 32 - figure.h)
    frame.outline("ink")
    return frame


def player_sheet():
    right = [hero_frame(0), hero_frame(1), hero_frame(2)]
    sheet = Canvas(6 * 32, 32)
    # Frames 0-2 walk left (played 2, 1, 0), 3-5 walk right (played 5, 4, 3); 3 is the idle pose.
    for i, f in enumerate(right):
        sheet.blit(f.mirrored(), i * 32, 0)
        sheet.blit(f, (3 + i) * 32, 0)
    return sheet


def coin():
    c = Canvas(32, 32)
    cog = from_template(sprites.COIN, sprites.COIN_KEY)
    c.blit(cog, 4, 4)
    c.outline("ink")
    return c


# --- tiles ----------------------------------------------------------------------------------

# Per mission theme: fill dark, fill mid, fill light, surface dark, surface light.
THEMES = [
    ("brown0", "brown1", "brown2", "green2", "green3"),      # Earth at night: turf over soil
    ("purple0", "purple1", "purple2", "purple3", "cyan2"),   # Methuselah: violet rock, pale crust
    ("green1", "green2", "green3", "cyan2", "white"),         # Europa: green ice under frost
    ("yellow0", "yellow1", "yellow2", "yellow2", "yellow3"), # Eridani B: sandstone and sand
    ("red1", "red2", "red3", "red3", "yellow2"),             # Earth in flames: scorched rock
]


def tile_fill(c, ox, oy, theme, rnd):
    dark, mid, light = theme[0], theme[1], theme[2]
    c.rect(ox, oy, 32, 32, rgba(mid))
    for _ in range(14):
        x, y = rnd.randrange(30), rnd.randrange(30)
        c.rect(ox + x, oy + y, 2, 2, rgba(dark))
        c.set(ox + x, oy + y, rgba(light))
    for _ in range(6):
        c.set(ox + rnd.randrange(32), oy + rnd.randrange(32), rgba(light))


def tile_surface(c, ox, oy, theme, rnd):
    tile_fill(c, ox, oy, theme, rnd)
    top_d, top_l = theme[3], theme[4]
    for x in range(32):
        depth = 7 + (1 if (x * 7 + 3) % 5 == 0 else 0) + (2 if (x * 3) % 11 == 0 else 0)
        for y in range(depth):
            c.set(ox + x, oy + y, rgba(top_l if y < 2 else top_d))
        c.set(ox + x, oy + depth, rgba("ink", 120))


def tile_block(c, ox, oy, theme, rnd):
    dark, mid, light = theme[0], theme[1], theme[2]
    c.rect(ox, oy, 32, 32, rgba(dark))
    for row in range(4):
        shift = 8 if row % 2 else 0
        for col in range(-1, 3):
            bx, by = col * 16 + shift, row * 8
            for y in range(by + 1, by + 8):
                for x in range(max(bx + 1, 0), min(bx + 16, 32)):
                    edge = y == by + 1 or x == bx + 1
                    c.set(ox + x, oy + y, rgba(light if edge else mid))


def tile_platform(c, ox, oy, theme, rnd, left, right):
    dark, mid, light, top_d, top_l = theme
    x0 = 3 if left else 0
    x1 = 28 if right else 31
    for x in range(x0, x1 + 1):
        for y in range(2, 22):
            c.set(ox + x, oy + y, rgba(mid if y > 6 else top_d if y > 3 else top_l))
        c.set(ox + x, oy + 21, rgba(dark))
        c.set(ox + x, oy + 22, rgba("ink"))
    for x in range(x0, x1 - 4, 8):
        c.rect(ox + x + 2, oy + 10, 3, 3, rgba(dark))
        c.set(ox + x + 2, oy + 10, rgba(light))
    for y in range(2, 23):
        if left:
            c.set(ox + x0, oy + y, rgba("ink"))
        if right:
            c.set(ox + x1, oy + y, rgba("ink"))
    c.hline(ox + x0, ox + x1, oy + 1, rgba("ink"))


def tile_crate(c, ox, oy, theme, rnd):
    dark, mid, light = theme[0], theme[1], theme[2]
    c.rect(ox, oy, 32, 32, rgba("grey1"))
    c.rect(ox + 3, oy + 3, 26, 26, rgba(mid))
    c.line(ox + 4, oy + 4, ox + 27, oy + 27, rgba(dark))
    c.line(ox + 4, oy + 5, ox + 26, oy + 27, rgba(dark))
    c.line(ox + 27, oy + 4, ox + 4, oy + 27, rgba(light))
    for x, y in ((1, 1), (29, 1), (1, 29), (29, 29)):
        c.rect(ox + x, oy + y, 2, 2, rgba("grey3"))
    c.hline(ox, ox + 31, oy, rgba("grey2"))
    c.vline(ox, oy, oy + 31, rgba("grey2"))
    c.hline(ox, ox + 31, oy + 31, rgba("ink"))
    c.vline(ox + 31, oy, oy + 31, rgba("ink"))


def decorations(c, oy, rnd):
    d = Canvas(8 * 32, 32)
    # g: a grass tuft
    for i, (x, h) in enumerate(((9, 7), (12, 10), (15, 8), (18, 11), (21, 6))):
        d.line(x, 31, x + (i % 3) - 1, 31 - h, rgba("green3" if i % 2 else "green2"))
    # f: flowers
    for x, col in ((40, "red3"), (47, "yellow3"), (53, "purple3")):
        d.vline(x, 24, 31, rgba("green2"))
        d.disc(x, 22, 2.2, rgba(col))
        d.set(x, 22, rgba("yellow2"))
    # r: a rock
    d.disc(80, 28, 6, rgba("grey1"))
    d.disc(78, 26, 3.5, rgba("grey2"))
    d.rect(72, 29, 17, 3, rgba("grey1"))
    # c: a crystal cluster
    for x, h, col in ((106, 14, "cyan1"), (111, 20, "cyan2"), (116, 11, "cyan1")):
        for y in range(h):
            w = max(1, min(3, (h - y) // 2))
            d.hline(x - w, x + w, 31 - y, rgba(col))
        d.vline(x, 32 - h, 31, rgba("white", 200))
    # m: a mushroom
    d.rect(142, 22, 4, 10, rgba("coat1"))
    d.disc(144, 21, 7, rgba("red2"))
    d.rect(136, 22, 17, 6, (0, 0, 0, 0))
    d.rect(137, 21, 15, 2, rgba("red1"))
    for x, y in ((141, 17), (147, 18), (144, 15)):
        d.set(x, y, rgba("white"))
    # > and ^: sign posts
    for ox, up in ((160, False), (192, True)):
        d.rect(ox + 14, 16, 3, 16, rgba("brown1"))
        d.rect(ox + 5, 6, 22, 12, rgba("brown2"))
        d.hline(ox + 5, ox + 26, 17, rgba("brown0"))
        if up:
            for i in range(5):
                d.hline(ox + 16 - i, ox + 16 + i, 8 + i, rgba("white"))
            d.rect(ox + 15, 12, 3, 5, rgba("white"))
        else:
            for i in range(5):
                d.vline(ox + 22 - i, 12 - i, 12 + i, rgba("white"))
            d.rect(ox + 10, 11, 8, 3, rgba("white"))
    # l: a lamp post
    d.rect(238, 8, 3, 24, rgba("grey1"))
    d.rect(235, 29, 9, 3, rgba("grey0"))
    d.disc(239, 6, 4, rgba("yellow3"))
    d.disc(239, 6, 7, rgba("yellow3", 50))
    d.outline("ink")
    c.blit(d, 0, oy)


def teleporter_pad(c, ox, oy):
    p = Canvas(32, 32)
    for y in range(4, 28):
        a = 40 + (y - 4) * 6
        p.hline(6, 25, y, rgba("cyan2", min(a, 150)))
        if y % 4 == 0:
            p.hline(8, 23, y, rgba("white", 120))
    p.rect(2, 27, 28, 5, rgba("grey1"))
    p.hline(2, 29, 27, rgba("cyan1"))
    p.rect(4, 29, 3, 2, rgba("cyan2"))
    p.rect(25, 29, 3, 2, rgba("cyan2"))
    c.blit(p, ox, oy)


def tile_sheet():
    rnd = random.Random(1001)
    c = Canvas(8 * 32, 7 * 32)
    for row, theme in enumerate(THEMES):
        oy = row * 32
        tile_surface(c, 0, oy, theme, rnd)
        tile_fill(c, 32, oy, theme, rnd)
        tile_block(c, 64, oy, theme, rnd)
        tile_platform(c, 96, oy, theme, rnd, True, False)
        tile_platform(c, 128, oy, theme, rnd, False, False)
        tile_platform(c, 160, oy, theme, rnd, False, True)
        tile_crate(c, 192, oy, theme, rnd)
        tile_platform(c, 224, oy, theme, rnd, True, True)
    decorations(c, 5 * 32, rnd)
    teleporter_pad(c, 0, 6 * 32)
    return c


# --- exits ----------------------------------------------------------------------------------

def exit_portal():
    """The portal: a swirling ring of light on a metal base, 48 x 64."""
    c = Canvas(48, 64)
    cx, cy = 23.5, 28
    for y in range(64):
        for x in range(48):
            dx, dy = (x - cx) / 20, (y - cy) / 26
            d = math.sqrt(dx * dx + dy * dy)
            if d > 1:
                continue
            a = math.atan2(dy, dx)
            swirl = math.sin(a * 3 + d * 9)
            if d > 0.82:
                col = rgba("cyan2") if d < 0.9 else rgba("cyan1")
            elif swirl > 0.3:
                col = rgba("purple3")
            elif swirl > -0.4:
                col = rgba("purple2")
            else:
                col = rgba("night2")
            if d < 0.25:
                col = rgba("white")
            c.set(x, y, col)
    c.rect(6, 54, 36, 6, rgba("grey1"))
    c.rect(2, 58, 44, 6, rgba("grey0"))
    c.hline(6, 41, 54, rgba("grey3"))
    for x in (10, 23, 36):
        c.rect(x, 60, 3, 2, rgba("lime"))
    c.outline("ink")
    return c


def power_connector():
    """The last component's socket: a machine with a glowing coil, 48 x 64."""
    c = Canvas(48, 64)
    c.rect(4, 28, 40, 36, rgba("grey1"))
    c.rect(6, 30, 36, 32, rgba("grey2"))
    c.rect(10, 36, 28, 12, rgba("ink"))
    for x in range(12, 36, 4):
        c.rect(x, 38, 2, 8, rgba("lime"))
    c.rect(4, 58, 40, 6, rgba("grey0"))
    for y in range(4, 28, 3):
        c.hline(16, 31, y, rgba("gold1"))
        c.hline(17, 30, y + 1, rgba("gold0"))
    c.rect(22, 2, 4, 26, rgba("grey0"))
    c.disc(23.5, 4, 5, rgba("cyan2", 180))
    c.disc(23.5, 4, 2.5, rgba("white"))
    c.rect(8, 52, 6, 3, rgba("red3"))
    c.rect(34, 52, 6, 3, rgba("lime"))
    c.outline("ink")
    return c


# --- mission backgrounds --------------------------------------------------------------------

def level_size(name):
    rows = LEVELS[name]["rows"]
    return max(640, len(rows[0]) * TILE), max(480, len(rows) * TILE)


def bg_night():
    w, h = level_size("mapone")
    c = Canvas(w, h)
    rnd = random.Random(11)
    sky(c, ["night0", "night1", "night2", "night3"])
    stars(c, rnd, w * h // 900, y1=h * 3 // 4)
    planet(c, w - 260, 90, 34, "grey3", "grey2", "grey1", rnd, craters=6)   # the moon
    hills(c, rnd, h - 130, 40, rgba("night1"), 90)
    hills(c, rnd, h - 70, 26, rgba("night0"), 55)
    # City lights on the far hills.
    for _ in range(w // 12):
        x = rnd.randrange(w)
        y = h - 60 + rnd.randrange(50)
        c.set(x, y, rgba(rnd.choice(["yellow3", "yellow2", "cyan2"])))
    return c


def bg_purple():
    w, h = level_size("maptwo")
    c = Canvas(w, h)
    rnd = random.Random(22)
    sky(c, ["night0", "purple0", "purple1", "purple2"])
    stars(c, rnd, w * h // 1000, y1=h * 2 // 3)
    planet(c, 220, 140, 70, "purple3", "purple2", "purple1", rnd, rings="cyan2", craters=4)
    planet(c, w - 300, 80, 18, "red3", "red2", "red1")
    planet(c, w // 2 + 100, 200, 10, "cyan2", "cyan1", "cyan0")
    hills(c, rnd, h - 150, 60, rgba("purple1"), 120, top_colour="purple2")
    hills(c, rnd, h - 80, 30, rgba("purple0"), 60)
    return c


def bg_green():
    w, h = level_size("mapthree")
    c = Canvas(w, h)
    rnd = random.Random(33)
    sky(c, ["night0", "green0", "green1", "green2"])
    stars(c, rnd, w * h // 1200, y1=h // 2)
    # Jupiter fills the upper sky: banded, with its red spot.
    cx, cy, r = w * 0.7, 260, 210
    bands = ["yellow3", "yellow2", "brown2", "yellow2", "red3", "yellow3", "brown2", "yellow2", "yellow1"]
    for y in range(int(cy - r), int(cy + r) + 1):
        for x in range(int(cx - r), int(cx + r) + 1):
            dx, dy = x - cx, y - cy
            if dx * dx + dy * dy > r * r:
                continue
            b = bands[int((dy + r) / (2 * r) * len(bands) + math.sin(dx / 40) * 0.3) % len(bands)]
            shade = (dx + dy) / r
            col = mix(b, "ink", 0.45) if shade > 0.9 else mix(b, "ink", 0.2) if shade > 0.4 else rgba(b)
            c.set(x, y, col)
    c.disc(cx - 60, cy + 70, 22, rgba("red2", 220))
    c.disc(cx - 63, cy + 67, 12, rgba("red3", 200))
    # Ice ridges and cracks further down.
    hills(c, rnd, h - 300, 80, mix("green0", "green1", 0.5), 140)
    hills(c, rnd, h - 120, 40, mix("green0", "night0", 0.5), 70)
    for _ in range(40):
        x, y = rnd.randrange(w), h - 110 + rnd.randrange(100)
        c.line(x, y, x + rnd.randrange(-20, 20), y + rnd.randrange(2, 12), rgba("cyan1", 160))
    return c


def bg_yellow():
    w, h = level_size("mapfour")
    c = Canvas(w, h)
    rnd = random.Random(44)
    sky(c, ["yellow0", "red2", "yellow1", "yellow2", "yellow3"])
    stars(c, rnd, w * h // 3000, y1=h // 4, colours=("white", "yellow3"))
    # The twin suns of Eridani.
    for sx, sy, sr in ((w * 0.3, 120, 46), (w * 0.3 + 90, 90, 24)):
        for k, a in ((2.2, 40), (1.6, 70), (1.25, 110)):
            c.disc(sx, sy, sr * k, rgba("yellow3", a))
        c.disc(sx, sy, sr, rgba("white"))
    planet(c, w - 340, 150, 40, "yellow2", "brown2", "brown1", rnd, craters=5)
    # Mesas.
    x = 0
    while x < w:
        mw = rnd.randrange(80, 220)
        mh = rnd.randrange(60, 160)
        c.rect(x, h - 120 - mh, mw, mh + 120, mix("yellow1", "red1", 0.4))
        c.rect(x, h - 120 - mh, mw, 4, rgba("yellow2"))
        x += mw + rnd.randrange(40, 200)
    hills(c, rnd, h - 70, 20, rgba("yellow0"), 80, top_colour="yellow1")
    return c


def bg_red():
    w, h = level_size("mapfive")
    c = Canvas(w, h)
    rnd = random.Random(55)
    sky(c, ["red0", "red1", "red2", "red3"])
    stars(c, rnd, w * h // 2500, y1=h // 3, colours=("yellow3", "white"))
    planet(c, w - 380, 120, 60, "red3", "red2", "red1", rnd, craters=8)
    # A burning city skyline.
    x = 0
    while x < w:
        bw = rnd.randrange(30, 90)
        bh = rnd.randrange(80, 260)
        c.rect(x, h - bh, bw, bh, mix("red0", "ink", 0.5))
        for wy in range(h - bh + 8, h - 10, 14):
            for wx in range(x + 5, x + bw - 6, 12):
                if rnd.random() < 0.35:
                    c.rect(wx, wy, 4, 6, rgba(rnd.choice(["yellow2", "red3", "yellow3"])))
        x += bw + rnd.randrange(4, 30)
    # Embers in the air.
    for _ in range(w // 6):
        c.set(rnd.randrange(w), rnd.randrange(h), rgba(rnd.choice(["yellow3", "red3"]), 200))
    return c


# --- the world map --------------------------------------------------------------------------

# The planet icons' places on the world map (their top-left corners) and each planet's colours.
PLANETS = [
    ((70, 70), ("green3", "cyan1", "night2")),        # Earth
    ((110, 275), ("purple3", "purple2", "purple0")),  # Methuselah
    ((240, 100), ("white", "green3", "green1")),      # Europa
    ((400, 210), ("yellow3", "yellow2", "yellow0")),  # Eridani B
    ((540, 140), ("red3", "red2", "red0")),           # the last level: Earth in flames
]
ICON = 40


def umapbg():
    c = Canvas(640, 480)
    rnd = random.Random(66)
    sky(c, ["night0", "night1", "purple0", "night1"])
    # A faint nebula band across the screen.
    for _ in range(900):
        x = rnd.randrange(640)
        y = int(240 + 120 * math.sin(x / 130) + rnd.gauss(0, 40))
        c.disc(x, y, rnd.randrange(2, 6), rgba(rnd.choice(["purple2", "night3", "cyan0"]), 18))
    stars(c, rnd, 420)
    # The travel route between the planets.
    centres = [(x + ICON // 2, y + ICON // 2) for (x, y), _ in PLANETS]
    for (x0, y0), (x1, y1) in zip(centres, centres[1:]):
        n = int(math.hypot(x1 - x0, y1 - y0) / 6)
        for i in range(1, n):
            if i % 2:
                c.rect(int(x0 + (x1 - x0) * i / n), int(y0 + (y1 - y0) * i / n), 2, 2, rgba("grey2", 150))
    for k, ((x, y), (light, mid, dark)) in enumerate(PLANETS):
        planet(c, x + ICON / 2 - 0.5, y + ICON / 2 - 0.5, 24 if k != 2 else 20, light, mid, dark,
               random.Random(70 + k), rings="grey2" if k == 3 else None, craters=3)
    # The title of the chart, low on the left where no text is drawn.
    return c


def reticle(state):
    """A planet marker: ON for the selected planet, OFF for an open one, NA for a locked one."""
    c = Canvas(ICON, ICON)
    colour = {"ON": "lime", "OFF": "cyan2", "NA": "grey1"}[state]
    c.ring(19.5, 19.5, 16, 18.5, rgba(colour))
    gap = 6
    for i in range(4):
        # The four tick marks of the crosshair.
        if i == 0:
            c.rect(18, 0, 4, 8, rgba(colour))
        elif i == 1:
            c.rect(18, 32, 4, 8, rgba(colour))
        elif i == 2:
            c.rect(0, 18, 8, 4, rgba(colour))
        else:
            c.rect(32, 18, 8, 4, rgba(colour))
    if state == "ON":
        c.ring(19.5, 19.5, 9, 10.5, rgba("lime", 200))
        c.rect(18, 18, 4, 4, rgba("white"))
    elif state == "NA":
        # A lock: the planet cannot be chosen yet.
        for i in range(-gap, gap + 1):
            c.rect(19 + i, 19 + i, 2, 2, rgba("red2"))
            c.rect(19 + i, 19 - i, 2, 2, rgba("red2"))
    else:
        c.rect(18, 18, 4, 4, rgba("cyan2"))
    c.outline("ink")
    return c


def label():
    """The selected planet's name plate, 60 x 30. The world map puts it at the icon's x - 18 and
    its number at the icon's x + 6, so the plate is centred on the number; the notch on its top
    edge points at the planet's centre (the icon's x + 20)."""
    c = Canvas(60, 30)
    c.rect(2, 3, 56, 25, rgba("night2", 230))
    c.rect(4, 5, 52, 21, rgba("night1", 230))
    c.hline(2, 57, 3, rgba("lime"))
    c.hline(2, 57, 27, rgba("lime"))
    for x in (2, 57):
        c.vline(x, 3, 27, rgba("lime"))
    for i in range(3):
        c.hline(38 - i, 38 + i, i, rgba("lime"))
    c.outline("ink")
    return c


def glass():
    """The information panel: dark translucent glass with a bright rim."""
    c = Canvas(300, 112)
    c.rect(0, 0, 300, 112, rgba("night0", 190))
    for y in range(112):
        c.hline(0, 299, y, rgba("night2", 40 if (y // 2) % 2 else 0))
    c.hline(0, 299, 0, rgba("cyan1"))
    c.hline(0, 299, 111, rgba("cyan0"))
    c.vline(0, 0, 111, rgba("cyan1"))
    c.vline(299, 0, 111, rgba("cyan0"))
    c.hline(1, 298, 1, rgba("cyan2", 120))
    for x, y in ((2, 2), (292, 2), (2, 104), (292, 104)):
        c.rect(x, y, 6, 6, rgba("cyan1"))
    c.line(230, 6, 292, 6, rgba("white", 60))
    c.line(260, 10, 292, 10, rgba("white", 40))
    return c


# --- the title and the story ----------------------------------------------------------------

def bg_mainmenu():
    c = Canvas(640, 480)
    rnd = random.Random(77)
    sky(c, ["night0", "night1", "purple1", "red2"])
    stars(c, rnd, 500, y1=330)
    planet(c, 320, 560, 260, "night3", "night2", "night1", rnd, craters=0)   # the world below
    c.ring(320, 560, 258, 262, rgba("cyan1", 160))
    planet(c, 110, 70, 22, "red3", "red2", "red1", rnd, craters=3)
    planet(c, 560, 90, 14, "cyan2", "cyan1", "cyan0")
    # Dark bands behind the title and the prompt keep the white and red letters readable.
    for y0, y1 in ((24, 92), (244, 282)):
        for y in range(y0, y1):
            c.hline(0, 639, y, rgba("ink", 110))
    return c


def gamepad(on):
    c = Canvas(45, 45)
    body = "grey2" if on else "grey1"
    c.disc(11, 24, 10, rgba(body))
    c.disc(33, 24, 10, rgba(body))
    c.rect(11, 15, 22, 17, rgba(body))
    c.rect(6, 21, 10, 3, rgba("ink"))
    c.rect(9, 18, 3, 10, rgba("ink"))
    for (x, y), col in (((31, 19), "lime"), ((35, 23), "red2"), ((27, 23), "cyan1"), ((31, 27), "yellow2")):
        c.disc(x, y, 1.8, rgba(col if on else "grey0"))
    if not on:
        c.line(4, 40, 40, 6, rgba("red2"))
        c.line(5, 40, 41, 6, rgba("red2"))
    else:
        c.disc(22, 10, 2, rgba("lime"))
    c.outline("ink")
    return c


def big_hero():
    """The hero's idle pose enlarged five times, in the 157 x 180 box the title draws it in."""
    figure = from_template(sprites.HERO_TOP + sprites.HERO_LEGS[0], sprites.HERO_KEY)
    framed = Canvas(figure.w + 2, figure.h + 2)
    framed.blit(figure, 1, 1)
    framed.outline("ink")
    big = framed.scaled(5)
    c = Canvas(157, 180)
    c.blit(big, (157 - big.w) // 2, 180 - big.h)
    return c


def tarnwell():
    """The maker's mark: a pixel wave under a moon, on a round badge."""
    c = Canvas(45, 45)
    c.disc(22, 22, 21, rgba("night1"))
    c.disc(29, 14, 6, rgba("yellow3"))
    c.disc(31, 12, 5, rgba("night1"))
    for x in range(6, 40):
        y = int(27 + 4 * math.sin(x / 4))
        c.vline(x, y, 34, rgba("cyan1"))
        c.set(x, y, rgba("white"))
    c.rect(8, 35, 30, 3, rgba("cyan0"))
    c.ring(22, 22, 19, 21.5, rgba("grey3"))
    c.outline("ink")
    return c


def clock():
    c = Canvas(48, 48)
    c.disc(23.5, 25.5, 20, rgba("gold1"))
    c.disc(23.5, 25.5, 17, rgba("white"))
    for i in range(12):
        a = i * math.pi / 6
        c.set(int(23.5 + 14 * math.cos(a)), int(25.5 + 14 * math.sin(a)), rgba("ink"))
    c.line(24, 26, 24, 14, rgba("ink"))
    c.line(24, 26, 32, 30, rgba("red2"))
    c.rect(21, 2, 6, 4, rgba("gold0"))
    c.disc(8, 8, 4, rgba("gold1"))
    c.disc(39, 8, 4, rgba("gold1"))
    c.outline("ink")
    return c


def coil():
    c = Canvas(40, 40)
    c.rect(4, 33, 32, 5, rgba("grey1"))
    c.rect(17, 4, 6, 30, rgba("grey0"))
    for y in range(8, 32, 3):
        c.hline(10, 29, y, rgba("gold1"))
        c.hline(11, 28, y + 1, rgba("gold0"))
    c.disc(19.5, 5, 4, rgba("cyan2"))
    for x0, y0, x1, y1 in ((14, 4, 6, 0), (25, 4, 34, 1), (24, 7, 36, 9)):
        c.line(x0, y0, x1, y1, rgba("cyan2", 220))
    c.outline("ink")
    return c


def bg_intro():
    c = Canvas(640, 480)
    rnd = random.Random(88)
    sky(c, ["night0", "night1", "night0"])
    stars(c, rnd, 300)
    planet(c, 560, 420, 90, "red2", "red1", "red0", rnd, craters=5)   # the dying Earth
    # A dim console frame around the story's text field.
    for y in range(36, 400):
        c.hline(20, 619, y, rgba("ink", 120))
    c.hline(20, 619, 36, rgba("cyan0"))
    c.hline(20, 619, 399, rgba("cyan0"))
    c.vline(20, 36, 399, rgba("cyan0"))
    c.vline(619, 36, 399, rgba("cyan0"))
    return c


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    images = os.path.join(root, "assets", "images")
    tiled = os.path.join(root, "assets", "tiled")
    os.makedirs(images, exist_ok=True)
    os.makedirs(tiled, exist_ok=True)
    out = [
        (tiled, "tiles.png", tile_sheet, False),
        (tiled, "coin.png", coin, False),
        (images, "player.png", player_sheet, False),
        (images, "exit.png", exit_portal, False),
        (images, "pcon.png", power_connector, False),
        (images, "bg-night.png", bg_night, True),
        (images, "bg-purple.png", bg_purple, True),
        (images, "bg-green.png", bg_green, True),
        (images, "bg-yellow.png", bg_yellow, True),
        (images, "bg-red.png", bg_red, True),
        (images, "umapbg.png", umapbg, True),
        (images, "glass.png", glass, False),
        (images, "crossON.png", lambda: reticle("ON"), False),
        (images, "crossOFF.png", lambda: reticle("OFF"), False),
        (images, "crossNA.png", lambda: reticle("NA"), False),
        (images, "label.png", label, False),
        (images, "bg-mainmenu.png", bg_mainmenu, True),
        (images, "gamepadON.png", lambda: gamepad(True), False),
        (images, "gamepadOFF.png", lambda: gamepad(False), False),
        (images, "big-DrOmbrel.png", big_hero, False),
        (images, "tarnwellPixel.png", tarnwell, False),
        (images, "clock.png", clock, False),
        (images, "coil.png", coil, False),
        (images, "bg-intro.png", bg_intro, True),
    ]
    for folder, name, draw, opaque in out:
        draw().save(os.path.join(folder, name), opaque=opaque)


if __name__ == "__main__":
    main()
