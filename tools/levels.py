"""The five missions, drawn in text. Edit a level here, then run tools/make_maps.py.

One character per 32 x 32 tile; every row of a level has the same length.
    .  empty air
    #  ground (drawn with a surface tile where air is above it)
    =  floating platform (its ends are drawn rounded)
    B  block      X  crate                  (all four are solid on every side)
    P  the hero's start          E  the exit portal (it stands on the tile below)
    o  a component (coin)        T  the teleporter zone (one rectangle around all T cells)
    g f r c m > ^ l   decorations on the non-colliding layer, drawn over the hero: grass,
                      flowers, rock, crystal, mushroom, arrow sign right, arrow sign up, lamp
The kill zone is the whole bottom row: leave a column open down to it to make a pit; the hero
never stands on ground in the bottom row.

Each level also names its tile theme (a row of tiles.png), whether its layers are stored
zlib-compressed, and the point the teleporter sends the hero to (fixed by the mission's code).

The texts a mission draws stay fixed on the screen while the camera follows the hero, and each
level lists them as the mission's code shows them: its name (`name`, top left), every text of
its status line (`status`, top right), its hint lines with their height on the screen and size
(`hints`, shown for the first 7 s after every start) and its win message (`win`, shown from the
win on, with the view where the hero reached the exit). Nothing the map draws may lie under a
text while it shows. So the border walls stop below the rows the name and the status line cover,
and the hero must not get into the first or last column above a border wall's top (a body there
walks off the map): map three's shaft keeps it out of the band the name covers at the map's foot,
with nothing left of the shaft to stand on in row 26 but the border, and map five's teleporter
pad lies in a pit, since a hero that jumped into it would come out still rising over the left
border. tests/assets/MissionMapsTest.cpp checks this with the game's own hero; the highest platforms and their components sit low enough that the
view over a hero on the ground shows sky above them, and off the rows the hints cover in that
view (map two's shelf below them, map four's shelf and first step above them and its second step
below, map five's tower top below them); map three's shaft narrows to a chute at its foot, left
of the hints; and map five's right wall stops below its win message.
"""

# How missions one and five are won by a script (the tests and the generator's own check use
# them): hold RIGHT from the first step, and hold SPACE while the hero's x is in one of these
# windows (pixels, left edge of the hero).
# Mission one: the first window jumps the crate (a hero stopped against it, at x 288, jumps
# again), the second clears the pit.
MAP_ONE_SCRIPT = {"space_while_x_in": [(230, 290), (530, 576)]}
# Mission five: over the crate and the first pit, up the tower step by step (SPACE held, so the
# hero jumps again on every landing) until it lands on the top, across the top through the
# component, from the top's edge onto the crates across the tower's pit, from the crates across
# the next pit, and over the last one.
MAP_FIVE_SCRIPT = {"space_while_x_in": [(230, 290), (380, 416), (560, 1040), (1180, 1250), (1430, 1500),
                                        (1720, 1790)]}
SCRIPTS = {"mapone": MAP_ONE_SCRIPT, "mapfive": MAP_FIVE_SCRIPT}

LEVELS = {
    "mapone": {
        "name": "EARTH",
        "status": ["Find   the   component", "Find  the  portal", "SUCCESS", "You   died"],
        "hints": [("FIND  THE  COMPONENTS", 64, 25), ("  SAVE  THE  UNIVERSE", 94, 25),
                  ("ARROW  KEYS", 154, 30), ("SPACE  FOR  JUMP  OR  GAMEPAD", 194, 30)],
        "win": "CONNECTING  TO  HOMEWORLD",
        "theme": 0,
        "compress": False,
        "teleport_to": None,
        "rows": [
                "........................................",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B......................................B",
                "B.P..go...X.f.o......g..o..f...o..lE...B",
                "##################..####################",
                "##################..####################",
                "##################..####################",
        ],
    },
    "maptwo": {
        "name": "Methuselah",
        "status": ["Find   the   components", "Find  the  portal", "SUCCESS", "You   died"],
        "hints": [("FIND  THE  COMPONENTS", 64, 25), ("USE  THE  TELEPORTOR", 94, 25)],
        "win": "CONNECTING  TO  HOMEWORLD",
        "theme": 1,
        "compress": True,
        "teleport_to": (440, 30),
        "rows": [
                "..................................................",
                "..................................................",
                "..................................................",
                "..................................................",
                "..................................................",
                "..................................................",
                "B................................................B",
                "B................................................B",
                "B................................................B",
                "B...........o..o..o..............................B",
                "B..........=========.............................B",
                "B................................................B",
                "B................................................B",
                "B................................................B",
                "B................................................B",
                "B...................c.o.............X............B",
                "B.P.g.o.X.f.....o.#########....g.o.XX...r.E..>.T.B",
                "############..#############...#######..###########",
                "############..#############...#######..###########",
                "############..#############...#######..###########",
        ],
    },
    "mapthree": {
        "name": "EUROPA",
        "status": ["Find   the   components", "Find  the  portal", "SUCCESS", "You   died"],
        "hints": [("FIND  THE  COMPONENTS", 114, 25),
                  ("YOU  CAN  FALL  FROM  GREAT  DISTANCES", 144, 25)],
        "win": "CONNECTING  TO  HOMEWORLD",
        "theme": 2,
        "compress": True,
        "teleport_to": (120, 30),
        "rows": [
                "..B.......B.............................",
                "..B.......B.............................",
                "..B...o...B.............................",
                "..B=====..B.............................",
                "..B.......B.............................",
                "..B.......B.............................",
                "..B....o..B.............................",
                "..B..=====B.............................",
                "..B.......B.............................",
                "..B.......B.............................",
                "..B.o.....B.............................",
                "..B=====..B.............................",
                "..B.......B.............................",
                "..B.......B.............................",
                "..B.....o.B.............................",
                "..B..=====B.............................",
                "..B.......B.............................",
                "..B.......B.............................",
                "..B.o.....B.............................",
                "..B=====..B.............................",
                "..B.......B.............................",
                "..B.......B.............................",
                "..B.....o.B.............................",
                "..B..=====B.............................",
                "..B.......B.............................",
                "........................................",
                "B.....o...B............................B",
                "B....=====B............................B",
                "B...B..................................B",
                "B...B..................................B",
                "B...B..................................B",
                "B....=====B............................B",
                "B.........B............................B",
                "B......................................B",
                "B......................................B",
                "B........................X.............B",
                "BP..c.o.....g.o.......c.XXm...E...>...TB",
                "#########..######...#######..###########",
                "#########..######...#######..###########",
                "#########..######...#######..###########",
        ],
    },
    "mapfour": {
        "name": "Eridani  B",
        "status": ["Find   the   components", "Find  the  portal", "SUCCESS", "You   died"],
        "hints": [("FIND  THE  COMPONENTS", 114, 25), ("BE  SURE  TO  GET  THEM  ALL", 144, 25)],
        "win": "CONNECTING  TO  HOMEWORLD",
        "theme": 3,
        "compress": False,
        "teleport_to": (580, 30),
        "rows": [
                "............................................................",
                "............................................................",
                "............................................................",
                "............................................................",
                "............................................................",
                "............................................................",
                "B................o...o........o............................B",
                "B..............==========...====...........................B",
                "B..........................................................B",
                "B..........................................................B",
                "B..........................................................B",
                "B..................................o.......................B",
                "B................................====......................B",
                "B..........................................................B",
                "B................................................o.........B",
                "B............X.........o.................oc.....XX.........B",
                "B.P.go.....oXX....r....B....m..........######...XX.f.o.E.T.B",
                "#######...####...###...#...####...##...######...############",
                "#######...####...###...#...####...##...######...############",
                "#######...####...###...#...####...##...######...############",
        ],
    },
    "mapfive": {
        "name": "EARTH",
        "status": ["Find   the   last component", "Find   the   last  component", "connect  it  up", "WINNER",
                   "You   died"],
        "hints": [("THIS  IS  IT", 114, 25), ("NOW  OR  NEVER", 144, 25)],
        "win": "YOU  HAVE  SAVED  EARTH  AND  THE  UNIVERSE",
        "theme": 4,
        "compress": True,
        "teleport_to": (120, 30),
        "rows": [
                "......................................................................",
                "B.....................................................................",
                "B.....................................................................",
                "B========.............................................................",
                "B.....................................................................",
                "B.....................................................................",
                "B...................................o.................................",
                "B...............................BBBBBB...............................B",
                "B............................BBBBBBBBB...............................B",
                "B.........................BBBBBBBBBBBB...............................B",
                "B......................BBBBBBBBBBBBBBB......X........................B",
                "B.P.g....X.......f..BBBBBBBBBBBBBBBBBB.....XX........r.......l.E.....B",
                "#############..#######################...#######...#####..#########TT#",
                "#############..#######################...#######...#####..############",
                "#############..#######################...#######...#####..############",
        ],
    },
}
