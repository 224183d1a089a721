#!/usr/bin/env python3
"""Writes the five mission maps assets/tiled/map{one..five}.tmx from the text levels in levels.py.

Usage: tools/make_maps.py [output root]   (default: the repository; files go to <root>/assets/tiled)

Every map is checked before it is written: the objects the game needs are there, a simulated
hero with the game's physics (a little weaker, for margin) can collect every component and reach
the exit from wherever it can get to, nothing the map draws lies under a text of the mission
wherever the camera follows that hero while the text shows, and maps one and five are won by
their scripts. A level that breaks a rule stops the generator with a message.
"""

import base64
import math
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levels import LEVELS, SCRIPTS  # noqa: E402

TILE = 32
SHEET = "tiles.png"        # the tile sheet of every tile layer (make_images.py draws it)
SHEET_COLUMNS = 8
SHEET_ROWS = 7
COIN_GID = SHEET_COLUMNS * SHEET_ROWS + 1   # the component set comes right after the tile set
EXIT_SIZE = (48, 64)       # assets/images/exit.png and pcon.png
DECOR_ROW = 5              # decorations in tiles.png; row 6 holds the teleporter pad
DECOR = "gfrcm>^l"
PAD_TILE = 6 * SHEET_COLUMNS

# The hero as the game builds it (pixels, seconds), and the weaker hero the checks use, so that
# no jump a level needs is at the very edge of what the real hero can do.
GAME_PHYSICS = {"speed": 160.0, "accel": 640.0, "drag": 640.0, "gravity": 400.0, "fall": 400.0, "jump": 200.0}
CHECK_PHYSICS = dict(GAME_PHYSICS, speed=150.0, jump=190.0)
STEP = 0.016  # seconds of game time per update step at 60 steps per second

# The view and the camera: 640 x 480, locked on the hero with its top-left corner 304 px right of
# and 216 px below the view's (the engine's lock-on dead zone for a 32 x 32 target), held inside
# the map.
VIEW = (640, 480)
LOCK_ON = (304, 216)
# The texts the missions draw, every one fixed on the screen while the camera moves the map
# under it, in the game's font. The font is a pixel font on a grid of 24 font pixels per em, one
# advance of 8 font pixels per character, 15 above the baseline and 4 below; it is never drawn
# under one screen pixel per font pixel, so a text of size 24 or less is drawn at 24 and a larger
# one is scaled by size / 24. A text field keeps a 2-pixel gutter round its text.
FONT_UNITS_PER_EM = 2400
FONT_GRID_PER_EM = 24
FONT_ADVANCE, FONT_ASCENT, FONT_DESCENT = 800, 1500, 400   # font units
TEXT_GUTTER = 2
# The mission's fields: (x, y, field width, size, alignment). The hints' y and size are each
# mission's; the status line shows one text at a time, every one right-aligned in its field.
NAME_FIELD = (4, 2, 300, 20, "left")
STATUS_FIELD = (VIEW[0] - 322, 4, 320, 16, "right")
HINT_FIELD = (40, 600, "center")
WIN_FIELD = (28, 170, 600, 40, "center")
# The hints go 7 s after the mission starts, and a death starts it again.
HINT_SECONDS = 7.0


class LevelError(Exception):
    pass


class Level:
    def __init__(self, name, layout):
        self.name = name
        self.rows = layout["rows"]
        self.theme = layout["theme"]
        self.compress = layout["compress"]
        self.teleport_to = layout["teleport_to"]
        self.name_text = layout["name"]
        self.status_texts = layout["status"]
        self.hints = layout["hints"]
        self.win_message = layout["win"]
        self.h = len(self.rows)
        self.w = len(self.rows[0])
        for i, row in enumerate(self.rows):
            if len(row) != self.w:
                raise LevelError(f"{name}: row {i} has {len(row)} tiles, row 0 has {self.w}")
        self.solid = [[ch in "#=BX" for ch in row] for row in self.rows]

    def cells(self, ch):
        return [(c, r) for r, row in enumerate(self.rows) for c, x in enumerate(row) if x == ch]

    def is_solid(self, c, r):
        # The simulated hero treats the map's sides as walls, so it never walks off the map.
        if c < 0 or c >= self.w:
            return True
        return 0 <= r < self.h and self.solid[r][c]

    # --- the two tile layers -------------------------------------------------------------
    def ground_layer(self):
        base = self.theme * SHEET_COLUMNS
        out = []
        for r, row in enumerate(self.rows):
            for c, ch in enumerate(row):
                if ch == "#":
                    t = 0 if not self.is_solid(c, r - 1) else 1
                elif ch == "=":
                    left = self.rows[r][c - 1] == "=" if c > 0 else False
                    right = self.rows[r][c + 1] == "=" if c + 1 < self.w else False
                    t = 4 if left and right else 3 if right else 5 if left else 7
                elif ch == "B":
                    t = 2
                elif ch == "X":
                    t = 6
                else:
                    out.append(0)
                    continue
                out.append(base + t + 1)
        return out

    def decor_layer(self):
        out = []
        for row in self.rows:
            for ch in row:
                if ch in DECOR:
                    out.append(DECOR_ROW * SHEET_COLUMNS + DECOR.index(ch) + 1)
                elif ch == "T":
                    out.append(PAD_TILE + 1)
                else:
                    out.append(0)
        return out

    # --- objects ---------------------------------------------------------------------------
    def objects(self):
        """(type, x, y, width, height, gid) in the order they are written."""
        objs = []
        (pc, pr), = self.cells("P")
        objs.append(("player_start", pc * TILE, pr * TILE, TILE, TILE, None))
        for c, r in self.cells("o"):
            # Tile objects are placed by their bottom-left corner.
            objs.append(("coin", c * TILE, (r + 1) * TILE, TILE, TILE, COIN_GID))
        (ec, er), = self.cells("E")
        objs.append(("exit", ec * TILE, (er + 1) * TILE - EXIT_SIZE[1], EXIT_SIZE[0], EXIT_SIZE[1], None))
        objs.append(("floor", 0, (self.h - 1) * TILE, self.w * TILE, TILE, None))
        pads = self.cells("T")
        if pads:
            c0 = min(c for c, _ in pads)
            c1 = max(c for c, _ in pads)
            r0 = min(r for _, r in pads)
            r1 = max(r for _, r in pads)
            objs.append(("teleport", c0 * TILE, r0 * TILE, (c1 - c0 + 1) * TILE, (r1 - r0 + 1) * TILE, None))
        return objs

    def rect_of(self, kind):
        return [(x, y, w, h) for t, x, y, w, h, _ in self.objects() if t == kind]


# --- the hero, simulated -------------------------------------------------------------------

def _velocity(v, a, drag, vmax):
    # The engine's velocity step: acceleration wins over drag, then the limit.
    if a != 0:
        v += a * STEP
    elif drag != 0:
        s = drag * STEP
        v = v - s if v - s > 0 else v + s if v + s < 0 else 0.0
    return max(-vmax, min(vmax, v))


def _overlaps(ax, ay, aw, ah, b):
    bx, by, bw, bh = b
    return ax < bx + bw and ax + aw > bx and ay < by + bh and ay + ah > by


class Hero:
    """A 32 x 32 box moved like the game's hero and pushed out of solid tiles one axis at a time."""

    def __init__(self, level, phys, x, y, vx=0.0, vy=0.0):
        self.l, self.p = level, phys
        self.x, self.y, self.vx, self.vy = float(x), float(y), vx, vy
        self.on_floor = False

    def _hits(self):
        c0, c1 = int(self.x // TILE), int((self.x + TILE - 1e-6) // TILE)
        r0, r1 = int(self.y // TILE), int((self.y + TILE - 1e-6) // TILE)
        return [(c, r) for r in range(r0, r1 + 1) for c in range(c0, c1 + 1) if self.l.is_solid(c, r)]

    def step(self, direction, jump):
        p = self.p
        if jump and self.on_floor:
            self.vy = -p["jump"]
        ax = direction * p["accel"]
        nvx = _velocity(self.vx, ax, 0 if ax else p["drag"], p["speed"])
        d = 0.5 * (nvx - self.vx)
        moving_right = self.vx + d > 0
        self.x += (self.vx + d) * STEP
        self.vx = nvx
        for c, r in self._hits():
            self.x = c * TILE - TILE if moving_right else (c + 1) * TILE
            self.vx = 0.0
        nvy = _velocity(self.vy, p["gravity"], 0, p["fall"])
        d = 0.5 * (nvy - self.vy)
        moving_down = self.vy + d > 0
        self.y += (self.vy + d) * STEP
        self.vy = nvy
        self.on_floor = False
        for c, r in self._hits():
            if moving_down:
                self.y = r * TILE - TILE
                self.on_floor = True
            else:
                self.y = (r + 1) * TILE
            self.vy = 0.0


def standing_cells(level):
    return {(c, r) for r in range(level.h - 1) for c in range(level.w)
            if not level.is_solid(c, r) and level.is_solid(c, r + 1) and r + 1 < level.h - 1}


def check_reachable(level):
    """Every component and the exit can be reached from the start and from every place the hero
    can get to (no trap), using the weaker hero. Raises LevelError naming what cannot."""
    stand = standing_cells(level)
    # Places to stand, joined into walkable runs: a run is one node of the graph.
    run_of = {}
    runs = []
    for r in range(level.h):
        c = 0
        while c < level.w:
            if (c, r) in stand:
                start = c
                while (c, r) in stand:
                    run_of[(c, r)] = len(runs)
                    c += 1
                runs.append((start, c - 1, r))
            c += 1
    coins = level.rect_of("coin")
    coins = [(x, y - TILE, w, h) for x, y, w, h in coins]
    exit_rect = level.rect_of("exit")[0]
    kill = level.rect_of("floor")[0]
    tele = level.rect_of("teleport")
    targets = coins + [exit_rect]

    def run_touches(n):
        c0, c1, r = runs[n]
        return {i for i, t in enumerate(targets) if _overlaps(c0 * TILE, r * TILE, (c1 - c0 + 1) * TILE, TILE, t)}

    edges = [set() for _ in runs] + [set()]   # the last node: arriving from the teleporter
    touch = [run_touches(n) for n in range(len(runs))] + [set()]
    # The camera's scroll positions on the way: all of them, those the hero may pass while the
    # hints show, and those where it touches the exit (the view stays there after a win).
    # The hints' positions are kept apart by the way the hero came: walking from the start, or
    # through the teleporter; a place only the teleporter leads to is never reached sooner than
    # the teleporter itself.
    views = [set() for _ in edges]
    hint_views = [set() for _ in edges]
    hint_views_teleported = [set() for _ in edges]
    win_views = [set() for _ in edges]
    in_border = [False for _ in edges]        # the hero got into the first or last column
    ARRIVE = len(runs)
    (pc, pr), = level.cells("P")
    from_start, from_teleporter = earliest_arrival(level, pc * TILE, pr * TILE)

    def fly(node, hero, direction, jump, hold):
        airborne = False
        for i in range(600):
            d = direction if i < hold else 0
            hero.step(d, jump and i == 0)
            view = camera_scroll(level, hero.x, hero.y)
            views[node].add(view)
            if from_start(hero.x, hero.y) < HINT_SECONDS:
                hint_views[node].add(view)
            if from_teleporter(hero.x, hero.y) < HINT_SECONDS:
                hint_views_teleported[node].add(view)
            if _overlaps(hero.x, hero.y, TILE, TILE, exit_rect):
                win_views[node].add(view)
            if hero.x < TILE - 0.5 or hero.x + TILE > (level.w - 1) * TILE + 0.5:
                in_border[node] = True
            for k, t in enumerate(targets):
                if _overlaps(hero.x, hero.y, TILE, TILE, t):
                    touch[node].add(k)
            if _overlaps(hero.x, hero.y, TILE, TILE, kill):
                return
            if tele and level.teleport_to and _overlaps(hero.x, hero.y, TILE, TILE, tele[0]):
                edges[node].add(ARRIVE)
                return
            if not hero.on_floor:
                airborne = True
            elif i > 0:
                r = int(round(hero.y)) // TILE
                for c in (int(hero.x // TILE), int((hero.x + TILE - 1) // TILE)):
                    if (c, r) in run_of:
                        edges[node].add(run_of[(c, r)])
                # Walking along the ground adds nothing new: every place on it starts its own flights.
                if airborne or i >= hold or i >= 120:
                    return
        raise LevelError(f"{level.name}: the simulated hero never lands")

    phys = CHECK_PHYSICS
    for n, (c0, c1, r) in enumerate(runs):
        for c in range(c0, c1 + 1):
            for off in (0, 16):
                x = c * TILE + off
                if off and c == c1 and level.is_solid(c + 1, r):
                    continue
                for direction in (-1, 1):
                    for jump in (False, True):
                        for hold in (8, 20, 600):
                            for vx in (0.0, direction * phys["speed"]):
                                hero = Hero(level, phys, x, r * TILE, vx)
                                hero.on_floor = True
                                fly(n, hero, direction, jump, hold)
    if level.teleport_to:
        tx, ty = level.teleport_to
        for direction in (-1, 0, 1):
            for hold in (8, 20, 600):
                fly(ARRIVE, Hero(level, phys, tx, ty), direction, False, hold)

    def reach(start, teleporter=True):
        seen, todo = {start}, [start]
        while todo:
            n = todo.pop()
            for m in edges[n]:
                if m not in seen and (teleporter or m != ARRIVE):
                    seen.add(m)
                    todo.append(m)
        got = set()
        for n in seen:
            got |= touch[n]
        return seen, got

    start = run_of.get((pc, pr))
    if start is None:
        raise LevelError(f"{level.name}: the hero does not start on the ground")
    seen, got = reach(start)
    missing = set(range(len(targets))) - got
    if missing:
        raise LevelError(f"{level.name}: cannot reach " + ", ".join(
            "the exit" if k == len(coins) else "the component at tile (%d, %d)" %
            (targets[k][0] // TILE, targets[k][1] // TILE) for k in sorted(missing)))
    for n in seen:
        if reach(n)[1] != got:
            where = "the teleporter's arrival" if n == ARRIVE else "tile (%d, %d)" % (runs[n][0], runs[n][2])
            raise LevelError(f"{level.name}: a hero at {where} can no longer reach everything")
    if any(in_border[n] for n in seen):
        raise LevelError(f"{level.name}: the hero gets into the first or last column, over a border wall")
    start_view = camera_scroll(level, pc * TILE, pr * TILE)
    shown = {"always": {start_view}, "hints": {start_view}, "win": set()}
    walked = reach(start, teleporter=False)[0]
    for n in seen:
        shown["always"] |= views[n]
        shown["hints"] |= hint_views_teleported[n]
        if n in walked:
            shown["hints"] |= hint_views[n]
        shown["win"] |= win_views[n]
    check_texts(level, shown)


def earliest_arrival(level, x0, y0):
    """Two functions giving, for the hero's top-left corner at (x, y), the fewest seconds after
    the start that the real hero can be there: walking from its start at (x0, y0), and through
    the teleporter (infinite without one). The hero never moves faster than its top speeds,
    across and down (up it is slower still), and the teleporter sends it on only once it has got
    to the zone. Lower bounds, so a text shown for the first seconds is checked wherever the
    hero might be while it shows."""
    vx, vy = GAME_PHYSICS["speed"], GAME_PHYSICS["fall"]

    def from_start(x, y):
        return max(abs(x - x0) / vx, abs(y - y0) / vy)

    zone = level.rect_of("teleport")
    if not zone or not level.teleport_to:
        return from_start, lambda x, y: math.inf
    zx, zy, zw, zh = zone[0]
    # The nearest place to the start where the hero touches the zone.
    via = from_start(min(max(x0, zx - TILE), zx + zw), min(max(y0, zy - TILE), zy + zh))
    tx, ty = level.teleport_to
    return from_start, lambda x, y: via + max(abs(x - tx) / vx, abs(y - ty) / vy)


def camera_scroll(level, x, y):
    """The view's top-left corner in the map, in whole pixels, with the hero's top-left at (x, y)."""
    sx = min(max(int(x) - LOCK_ON[0], 0), level.w * TILE - VIEW[0])
    sy = min(max(int(y) - LOCK_ON[1], 0), level.h * TILE - VIEW[1])
    return sx, sy


def text_box(text, field):
    """The box a text covers on the screen in its field (x, y, field width, size, alignment):
    (x0, y0, x1, y1) round its one line, gutter included, with the engine's own arithmetic."""
    x, y, width, size, align = field
    size64 = max(64, math.floor(size * 64 + 0.5))
    scale = max(1.0, size64 / 64.0 / FONT_GRID_PER_EM) * FONT_GRID_PER_EM / FONT_UNITS_PER_EM
    advance64 = math.floor(FONT_ADVANCE * scale * 64 + 0.5)
    height = math.ceil(FONT_ASCENT * scale) + math.ceil(FONT_DESCENT * scale)
    # Blanks at the end of a line hang past its measured end.
    line64 = advance64 * len(text.rstrip(" "))
    room64 = int((width - 2 * TEXT_GUTTER) * 64) - line64
    if room64 < 0:
        raise LevelError(f'"{text}" does not fit its field on one line')
    line = (line64 + 63) >> 6
    if align == "left":
        left = x + TEXT_GUTTER
    elif align == "right":
        left = x + TEXT_GUTTER + (room64 >> 6)
    else:
        # A single centred line moves to the middle of the field by whole pixels.
        left = x + math.floor((width - line) * 0.5) + TEXT_GUTTER
    return (left - TEXT_GUTTER, y, left + line + TEXT_GUTTER, y + height + 2 * TEXT_GUTTER)


# What each kind of text is called in the generator's messages, and when it shows.
TEXT_KINDS = {"name": ("the mission's name", "always"), "status": ("the status line", "always"),
              "hint": ("the hint", "hints"), "win": ("the win message", "win")}


def text_boxes(level):
    """Every text the mission shows, as (kind, text, box on the screen): its name and every
    status text the whole time, the hints while they show, the win message from the win on."""
    boxes = [("name", level.name_text, text_box(level.name_text, NAME_FIELD))]
    boxes += [("status", text, text_box(text, STATUS_FIELD)) for text in level.status_texts]
    hx, hwidth, halign = HINT_FIELD
    boxes += [("hint", text, text_box(text, (hx, y, hwidth, size, halign))) for text, y, size in level.hints]
    boxes.append(("win", level.win_message, text_box(level.win_message, WIN_FIELD)))
    return boxes


def drawn_cells(level):
    """What the map draws in each cell, by name, for the cells that draw anything: tiles of
    both layers, the components and the exit (which stands a tile and a half wide, two high)."""
    drawn = {}
    for r, row in enumerate(level.rows):
        for c, ch in enumerate(row):
            if ch in "#=BX" or ch in DECOR or ch == "T":
                drawn[(c, r)] = f"tile ({c}, {r})"
            elif ch == "o":
                drawn[(c, r)] = f"the component at tile ({c}, {r})"
    x, y, w, h = level.rect_of("exit")[0]
    for r in range(y // TILE, (y + h - 1) // TILE + 1):
        for c in range(x // TILE, (x + w - 1) // TILE + 1):
            drawn[(c, r)] = "the exit"
    return drawn


def check_texts(level, shown):
    """Nothing of the map lies under a text at any of the camera's scroll positions while that
    text shows (`shown`: the positions by when, as text_boxes names them)."""
    drawn = drawn_cells(level)
    for kind, text, (x0, y0, x1, y1) in text_boxes(level):
        what, when = TEXT_KINDS[kind]
        if kind != "name":
            what += f' "{text}"'
        for sx, sy in sorted(shown[when]):
            for r in range((sy + y0) // TILE, (sy + y1 - 1) // TILE + 1):
                for c in range((sx + x0) // TILE, (sx + x1 - 1) // TILE + 1):
                    if (c, r) in drawn:
                        raise LevelError(f"{level.name}: {drawn[(c, r)]} lies under {what} with the view at ({sx}, {sy})")


def check_rules(level):
    objs = level.objects()
    kinds = [o[0] for o in objs]
    for kind in ("player_start", "exit", "floor"):
        if kinds.count(kind) != 1:
            raise LevelError(f"{level.name}: needs exactly one {kind}, has {kinds.count(kind)}")
    if kinds.count("coin") < 1:
        raise LevelError(f"{level.name}: needs at least one component")
    if level.teleport_to is None:
        if "teleport" in kinds:
            raise LevelError(f"{level.name}: has a teleporter but no place it sends the hero")
    else:
        if kinds.count("teleport") != 1:
            raise LevelError(f"{level.name}: needs one teleporter zone")
        tx, ty = level.teleport_to
        if tx + TILE > level.w * TILE or ty < 0:
            raise LevelError(f"{level.name}: the teleporter sends the hero outside the map")
        hero = Hero(level, GAME_PHYSICS, tx, ty)
        if hero._hits():
            raise LevelError(f"{level.name}: the teleporter sends the hero into solid tiles")
        if _overlaps(tx, ty, TILE, TILE, level.rect_of("teleport")[0]):
            raise LevelError(f"{level.name}: the teleporter sends the hero back into itself")
    for t, x, y, w, h, gid in objs:
        if t in ("player_start",) and Hero(level, GAME_PHYSICS, x, y)._hits():
            raise LevelError(f"{level.name}: the hero starts inside solid tiles")
    for c, r in standing_cells(level):
        if r + 1 == level.h - 1:
            raise LevelError(f"{level.name}: ground at tile ({c}, {r + 1}) lies in the kill zone")


def check_script(level, script):
    """A scripted win with the game's own physics: hold RIGHT, and SPACE while the hero's x is in
    one of the script's windows. Returns the step of the win."""
    (pc, pr), = level.cells("P")
    hero = Hero(level, GAME_PHYSICS, pc * TILE, pr * TILE)
    coins = [(x, y - TILE, w, h) for x, y, w, h in level.rect_of("coin")]
    left = set(range(len(coins)))
    exit_rect = level.rect_of("exit")[0]
    kill = level.rect_of("floor")[0]
    for i in range(60 * 60):
        jump = any(a <= hero.x < b for a, b in script["space_while_x_in"])
        hero.step(1, jump)
        left -= {k for k in left if _overlaps(hero.x, hero.y, TILE, TILE, coins[k])}
        if not left and _overlaps(hero.x, hero.y, TILE, TILE, exit_rect):
            return i + 1
        if _overlaps(hero.x, hero.y, TILE, TILE, kill):
            raise LevelError(f"{level.name}: the scripted run falls into the kill zone at x {hero.x:.0f}")
    raise LevelError(f"{level.name}: the scripted run does not win (stuck at x {hero.x:.0f})")


# --- TMX -----------------------------------------------------------------------------------

def layer_data(cells, compress):
    raw = struct.pack("<%dI" % len(cells), *cells)
    if compress:
        raw = zlib.compress(raw, 9)
    return base64.b64encode(raw).decode("ascii")


def tmx(level):
    objs = level.objects()
    enc = ' encoding="base64" compression="zlib"' if level.compress else ' encoding="base64"'
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<map version="1.10" tiledversion="1.10.2" orientation="orthogonal" renderorder="right-down" '
           f'width="{level.w}" height="{level.h}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0" '
           f'nextlayerid="4" nextobjectid="{len(objs) + 1}">',
           f' <tileset firstgid="1" name="tiles" tilewidth="{TILE}" tileheight="{TILE}" '
           f'tilecount="{SHEET_COLUMNS * SHEET_ROWS}" columns="{SHEET_COLUMNS}">',
           f'  <image source="{SHEET}" width="{SHEET_COLUMNS * TILE}" height="{SHEET_ROWS * TILE}"/>',
           ' </tileset>',
           f' <tileset firstgid="{COIN_GID}" name="coin" tilewidth="{TILE}" tileheight="{TILE}" tilecount="1" columns="1">',
           f'  <image source="coin.png" width="{TILE}" height="{TILE}"/>',
           ' </tileset>']
    layers = [(1, "ground", level.ground_layer(), False), (2, "decor", level.decor_layer(), True)]
    for lid, name, cells, decorative in layers:
        out.append(f' <layer id="{lid}" name="{name}" width="{level.w}" height="{level.h}">')
        out.append('  <properties>')
        if decorative:
            out.append('   <property name="nocollide" type="bool" value="true"/>')
        out.append('   <property name="tileset" value="tiles"/>')
        out.append('  </properties>')
        out.append(f'  <data{enc}>')
        out.append('   ' + layer_data(cells, level.compress))
        out.append('  </data>')
        out.append(' </layer>')
    out.append(' <objectgroup id="3" name="objects">')
    for oid, (t, x, y, w, h, gid) in enumerate(objs, 1):
        g = f' gid="{gid}"' if gid else ''
        out.append(f'  <object id="{oid}" name="{t}" type="{t}"{g} x="{x}" y="{y}" width="{w}" height="{h}"/>')
    out.append(' </objectgroup>')
    out.append('</map>')
    return "\n".join(out) + "\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = os.path.join(root, "assets", "tiled")
    os.makedirs(folder, exist_ok=True)
    try:
        for name, layout in LEVELS.items():
            level = Level(name, layout)
            check_rules(level)
            check_reachable(level)
            if name in SCRIPTS:
                check_script(level, SCRIPTS[name])
            with open(os.path.join(folder, name + ".tmx"), "w", encoding="utf-8", newline="\n") as f:
                f.write(tmx(level))
    except LevelError as e:
        sys.exit(f"make_maps: {e}")


if __name__ == "__main__":
    main()
