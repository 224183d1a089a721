"""Pixel-art templates for the hero and the small pictures, one character per pixel.

Each template maps characters to palette colours through its key; "." is transparent. The
generator adds the dark outline around every shape, so templates hold the inner colours only.
"""

# Dr Ombrel, facing right: wild white hair, goggles, lab coat, red tie, dark trousers, boots.
HERO_KEY = {
    "h": "hair1", "H": "hair0", "s": "skin1", "S": "skin0", "G": "grey0", "g": "cyan1",
    "w": "cyan2", "k": "ink", "c": "coat1", "C": "coat0", "r": "red2", "p": "purple1",
    "P": "purple0", "b": "brown1", "B": "brown0", "m": "grey2",
}

HERO_TOP = [
    "....h.hh.h.h....",
    "..hhhhhhhhhhh...",
    ".hhhhhhhhhhhhh..",
    "hhHhhhhhhhhhhhh.",
    "hHHhhhhhhhhhhhh.",
    ".HHhssssssssshh.",
    ".HHsGGGGGsGGGGG.",
    "..HsGwgGGsGwgGG.",
    "..SsGggGGkGggGG.",
    "..SsGGGGGsGGGGG.",
    "..Ssssssssssssss",
    "...SsssssssSSss.",
    "...SSssssskkkss.",
    "....SSSsssssss..",
    ".....SSSSsss....",
    "....cccrrrccc...",
    "...cccccrrcccc..",
    "..ccccccrrcccCc.",
    "..cCccccrrcccCc.",
    "..cCccccrrcccCs.",
    "..cCccccccccCCS.",
    "..sCcccccccccC..",
    "..SCcccccccccC..",
]

# The legs under the coat, one set per frame: standing, stride, passing.
HERO_LEGS = [
    [
        "...CcccpppcccC..",
        "....ccpp.ppcc...",
        ".....ppp.ppp....",
        ".....ppP.ppP....",
        ".....ppP.ppP....",
        ".....ppP.ppP....",
        "....bbbb.bbbbb..",
        "....BBBB.BBBBB..",
    ],
    [
        "...CcccpppcccC..",
        "...cccpp..ppcc..",
        "...ppp.....ppp..",
        "..ppP.......ppP.",
        "..ppP.......ppP.",
        ".ppP.........ppb",
        "bbbb.........bbb",
        "BBB..........BBB",
    ],
    [
        "...CcccpppcccC..",
        "....ccppppcc....",
        "......pppp......",
        "......ppPp......",
        ".....pppPP......",
        ".....ppPbbbb....",
        ".....bbbbBBB....",
        ".....BBBB.......",
    ],
]

# The component: a golden cog around a glowing cyan core.
COIN_KEY = {"y": "gold1", "Y": "gold0", "w": "gold2", "c": "cyan1", "C": "cyan0", "W": "cyan2", "k": "ink"}
COIN = [
    "..........yyyy..........",
    "....yy....ywwy....yy....",
    "...ywwy..ywwwwy..ywwy...",
    "...ywwwyywwwwwwyywwwY...",
    "....ywwwwwwwwwwwwwwY....",
    ".....ywwwyyyyyyyywY.....",
    "....ywwyyyYYYYYyyyyY....",
    "..yywwyyYYkkkkYYyyyYyy..",
    ".ywwwyyYkkCCCCkkYyyYYYy.",
    "yywwyyYkCCccccCCkYyyYYyy",
    "ywwwyyYkCcWWWcccCkYyyYYy",
    "ywwyyYkCcWWWWcccCkYyyYYy",
    "ywwyyYkCcWWWccccCkYyyYYy",
    "ywwyyYkCcccccccCCkYyyYYy",
    "yywyyYkCCcccccCCkYyyYYyy",
    ".yyyyyYkkCCCCCkkYyyYYYy.",
    "..yyyyyYYkkkkkYYyyYYyy..",
    "....yyyyyYYYYYYyyyYY....",
    ".....yyyyyyyyyyyyYY.....",
    "....yyyyyyyyyyyyyyYY....",
    "...yyyYYyyyyyyyyYYYYY...",
    "...yyYY..yyyyyY..YYYY...",
    "....YY....yYYY....YY....",
    "..........YYYY..........",
]
