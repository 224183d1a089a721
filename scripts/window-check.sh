#!/usr/bin/env bash
# Starts the Release game in a real X window (Xvfb), plays title -> story -> world map ->
# mission one with real key presses (xdotool), takes a screenshot of the title, the world map
# and mission one, and checks colours and shapes that must be on each. Fails when the window
# does not open, when the game exits early, or when a screenshot lacks what it must show.
#
#   scripts/window-check.sh [path/to/quelvar]
#
# Without an argument it builds build/release/quelvar first. Screenshots go to
# build/window-check/ (or $KR_WINDOW_CHECK_OUTPUT) so that a person can look at them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

game="${1:-}"
if [ -z "$game" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_BUILD_TESTS=OFF >/dev/null
  cmake --build build/release --target quelvar >/dev/null
  game=build/release/quelvar
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
out="${KR_WINDOW_CHECK_OUTPUT:-$root/build/window-check}"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/game.log

fail() {
  echo "window-check: FAIL: $*" >&2
  if [ -s "$out/game.log" ]; then
    echo "--- game output ---" >&2
    tail -n 40 "$out/game.log" >&2
  fi
  exit 1
}

# A free display number.
display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || fail "no free X display"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
game_pid=""
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 1 50); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb did not start on $display"

# No sound card is needed: the game plays into SDL's dummy audio device.
SDL_AUDIODRIVER=dummy "$game" >"$out/game.log" 2>&1 &
game_pid=$!

alive() {
  kill -0 "$game_pid" 2>/dev/null || fail "the game exited early ($1)"
}

window=""
for _ in $(seq 1 100); do
  alive "while opening its window"
  window="$(xdotool search --name '^Quelvar$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the window \"Quelvar\" did not open"
xdotool windowactivate "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" >/dev/null 2>&1 || true

# Holds a key for a few frames: the game polls the keyboard once per update step, so a press
# and release within one step would look like a release only.
press() {
  xdotool keydown --window "$window" "$1"
  sleep 0.15
  xdotool keyup --window "$window" "$1"
}

shot() {
  alive "before the screenshot $1"
  import -window "$window" "$out/$1.png" || fail "no screenshot of $1"
  local size
  size="$(identify -format '%wx%h' "$out/$1.png")"
  [ "$size" = "640x480" ] || fail "$1: the window is $size, not 640x480"
}

# The number of pixels of a region (WxH+X+Y) within a colour distance (percent) of a colour.
count() {
  local name="$1" region="$2" colour="$3" fuzz="$4"
  convert "$out/$name.png" -crop "$region" +repage -fuzz "$fuzz%" -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -format '%[fx:round(mean*w*h)]' info:
}

expect_at_least() {
  local name="$1" region="$2" colour="$3" fuzz="$4" least="$5" what="$6"
  local n
  n="$(count "$name" "$region" "$colour" "$fuzz")"
  [ "$n" -ge "$least" ] || fail "$name: $what: $n pixels of $colour in $region, expected at least $least"
  echo "window-check: $name: $what ($n pixels)"
}

# The number of distinct colours of a region: a picture has many, a blank area one.
colours() {
  convert "$out/$1.png" -crop "$2" +repage -format '%k' info:
}

sleep 1.5
shot title
# The title "Quelvar": red (0xF2192A) letters with a white outline, in the top band.
expect_at_least title 640x70+0+25 '#F2192A' 12 400 "the red title letters"
expect_at_least title 640x70+0+25 '#FFFFFF' 3 150 "the title's white outline"
# The prompt "PRESS  SPACE  OR  A" in white in the middle band (shown for the first 0.9 s and
# every other 0.9 s after): the hero pictures on both sides are there whatever the phase.
[ "$(colours title 157x180+455+150)" -ge 8 ] || fail "title: no hero picture on the right"
[ "$(colours title 157x180+14+150)" -ge 8 ] || fail "title: no hero picture on the left"

press space
sleep 1.0
alive "on the story screen"
press space
sleep 1.2
shot worldmap
# The heading "MISSION  ONE" in white at the top, the green planet name on the panel.
expect_at_least worldmap 600x50+25+15 '#FFFFFF' 3 200 "the white heading"
expect_at_least worldmap 250x30+334+303 '#17ED0F' 10 40 "the green planet name"
[ "$(colours worldmap 100x100+50+50)" -ge 4 ] || fail "worldmap: nothing drawn at planet one"

press space
sleep 2.0
shot missionone
# The mission's name "EARTH" in white, top left, and the hint lines in white.
expect_at_least missionone 300x30+4+2 '#FFFFFF' 3 30 "the mission name"
expect_at_least missionone 600x70+40+64 '#FFFFFF' 3 200 "the hint lines"
[ "$(colours missionone 640x480+0+0)" -ge 16 ] || fail "missionone: the level is not drawn"

alive "at the end"
echo "window-check: OK ($out)"
