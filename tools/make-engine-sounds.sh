#!/usr/bin/env bash
# Rebuilds the engine's own sounds (assets/sounds/beep.ogg, assets/sounds/kestrel.ogg) from
# tools/soundgen/EngineSounds.cpp. Running it again writes the same bytes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -o "$work/engine-sounds" "$root/tools/soundgen/EngineSounds.cpp" \
  $(pkg-config --cflags --libs vorbisenc vorbis ogg) -lm
mkdir -p "$root/assets/sounds"
"$work/engine-sounds" "$root/assets/sounds"
