#!/usr/bin/env python3
"""Writes the asset manifest: every asset file under assets/, listed by id, path and type.

Usage: tools/make_manifest.py [repository root] [output file]
       (defaults: the repository, and <root>/manifest)

The id of an asset is its path, which is how the game names its assets. The type follows from
the file's extension (and the music folder): .png IMAGE, .wav and .ogg SOUND (MUSIC under
assets/music/), .ttf FONT, .tmx TEXT. Other files (licences, notes) are not assets and are not
listed. Run it again after adding or removing an asset file.

The manifest is one serialised list of records: "a", the records, "h". A record is "o", pairs of
field name and value, "g"; a string is "y", its length, ":", its percent-encoded text; a string
already written is referred to as "R" and its index, counting strings in the order written.
"""

import os
import sys
import urllib.parse

TYPES = {".png": "IMAGE", ".wav": "SOUND", ".ogg": "SOUND", ".ttf": "FONT", ".tmx": "TEXT"}


def asset_type(path):
    kind = TYPES.get(os.path.splitext(path)[1].lower())
    if kind == "SOUND" and path.startswith("assets/music/"):
        kind = "MUSIC"
    return kind


def assets(root):
    found = []
    for folder, dirs, files in os.walk(os.path.join(root, "assets")):
        dirs.sort()
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if asset_type(path):
                found.append(path)
    return sorted(found)


def serialise(paths):
    strings = {}
    out = ["a"]

    def string(text):
        if text in strings:
            out.append("R%d" % strings[text])
            return
        strings[text] = len(strings)
        encoded = urllib.parse.quote(text, safe="")
        out.append("y%d:%s" % (len(encoded), encoded))

    for path in paths:
        out.append("o")
        for field, value in (("id", path), ("path", path), ("type", asset_type(path))):
            string(field)
            string(value)
        out.append("g")
    out.append("h")
    return "".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "manifest")
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(serialise(assets(root)))


if __name__ == "__main__":
    main()
