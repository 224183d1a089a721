#!/usr/bin/env bash
# Starts the Release game in a real X window (Xvfb), plays title -> story -> world map ->
# mission one with real key presses (xdotool), takes a screenshot of the title, the world map
# and mission one, and checks colours and shapes that must be on each. Fails when the window
# does not open, when the game exits early, or when a screenshot lacks what it must show.
#
# Nothing waits a fixed time: every step polls for what it waits on (the server ready, the window
# open, a screen shown, a key seen), so a slow or busy machine only makes the check take longer.
# One generous limit per wait ($KR_WINDOW_CHECK_LIMIT seconds, 300 by default) keeps a broken
# run from hanging.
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
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF >/dev/null
  cmake --build build/release --target quelvar >/dev/null
  game=build/release/quelvar
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
out="${KR_WINDOW_CHECK_OUTPUT:-$root/build/window-check}"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/game.log "$out"/display

limit="${KR_WINDOW_CHECK_LIMIT:-300}"

fail() {
  echo "window-check: FAIL: $*" >&2
  if [ -s "$out/game.log" ]; then
    echo "--- game output ---" >&2
    tail -n 40 "$out/game.log" >&2
  fi
  exit 1
}

xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# Runs a command until it succeeds; fails naming what did not happen once the limit is reached.
wait_until() {
  local what="$1" start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$limit" ] || fail "$what (waited ${limit}s)"
    sleep 0.1
  done
}

# Xvfb picks a free display itself and writes its number once it accepts connections, so two
# checks running at once never share a server. Auto-repeat is off (-r): a key held down until
# the game has seen it presses once.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -r 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
xvfb_ready() {
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb exited: $(tail -n 5 "$out/xvfb.log")"
  [ -s "$out/display" ]
}
wait_until "Xvfb did not start" xvfb_ready
export DISPLAY=":$(head -n 1 "$out/display")"

# No sound card is needed: the game plays into SDL's dummy audio device.
SDL_AUDIODRIVER=dummy "$game" >"$out/game.log" 2>&1 &
game_pid=$!

alive() {
  kill -0 "$game_pid" 2>/dev/null || fail "the game exited early ($1)"
}

window=""
find_window() {
  alive "while opening its window"
  window="$(xdotool search --name '^Quelvar$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ]
}
wait_until "the window \"Quelvar\" did not open" find_window
xdotool windowactivate "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" >/dev/null 2>&1 || true

# A screenshot of the window as $out/<name>.png; false while there is none of the right size.
grab() {
  alive "before the screenshot $1"
  import -window "$window" "$out/$1.png" 2>/dev/null || return 1
  [ "$(identify -format '%wx%h' "$out/$1.png")" = "640x480" ]
}

# The number of pixels of a region (WxH+X+Y) within a colour distance (percent) of a colour.
count() {
  local name="$1" region="$2" colour="$3" fuzz="$4"
  convert "$out/$name.png" -crop "$region" +repage -fuzz "$fuzz%" -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -format '%[fx:round(mean*w*h)]' info:
}

# The number of distinct colours of a region: a picture has many, a blank area one.
colours() {
  convert "$out/$1.png" -crop "$2" +repage -format '%k' info:
}

# The checks below answer quietly while a screen is awaited ("poll") and report, or fail with
# what is missing, once it is there ("report").
mode=poll
check() {
  local name="$1" what="$2" n="$3" least="$4" detail="$5"
  if [ "$n" -ge "$least" ]; then
    [ "$mode" = poll ] || echo "window-check: $name: $what ($n $detail)"
    return 0
  fi
  [ "$mode" = poll ] && return 1
  fail "$name: $what: $n $detail, expected at least $least"
}

expect_at_least() {
  local name="$1" region="$2" colour="$3" fuzz="$4" least="$5" what="$6"
  check "$name" "$what" "$(count "$name" "$region" "$colour" "$fuzz")" "$least" "pixels of $colour in $region"
}

expect_colours() {
  local name="$1" region="$2" least="$3" what="$4"
  check "$name" "$what" "$(colours "$name" "$region")" "$least" "colours in $region"
}

# What each screen must show, on the screenshot named.
title_checks() {
  # The title "Quelvar": red (0xF2192A) letters with a white outline, in the top band.
  expect_at_least "$1" 640x70+0+25 '#F2192A' 12 400 "the red title letters" &&
    expect_at_least "$1" 640x70+0+25 '#FFFFFF' 3 150 "the title's white outline" &&
    # The prompt "PRESS  SPACE  OR  A" blinks in the middle band; the hero pictures on both
    # sides are there whatever the phase.
    expect_colours "$1" 157x180+455+150 8 "the hero picture on the right" &&
    expect_colours "$1" 157x180+14+150 8 "the hero picture on the left"
}

worldmap_checks() {
  # The heading "MISSION  ONE" in white at the top, the green planet name on the panel.
  expect_at_least "$1" 600x50+25+15 '#FFFFFF' 3 200 "the white heading" &&
    expect_at_least "$1" 250x30+334+303 '#17ED0F' 10 40 "the green planet name" &&
    expect_colours "$1" 100x100+50+50 4 "planet one"
}

missionone_checks() {
  # The mission's name "EARTH" in white, top left, and the hint lines in white.
  expect_at_least "$1" 300x30+4+2 '#FFFFFF' 3 30 "the mission name" &&
    expect_at_least "$1" 600x70+40+64 '#FFFFFF' 3 200 "the hint lines" &&
    expect_colours "$1" 640x480+0+0 16 "the level"
}

shows() {
  grab "$1" && "$1_checks" "$1"
}

gone() {
  grab "$1-after" && ! "$1_checks" "$1-after"
}

# Waits until the screen is shown, then reports its checks on that screenshot.
see() {
  local screen="$1" start=$SECONDS
  mode=poll
  until shows "$screen"; do
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      [ -s "$out/$screen.png" ] || fail "no screenshot of $screen"
      mode=report
      "${screen}_checks" "$screen"
      fail "$screen: not shown (waited ${limit}s)"
    fi
    sleep 0.1
  done
  mode=report
  "${screen}_checks" "$screen"
  mode=poll
}

# Holds a key down until the screen it was pressed on has gone: the game reads the keyboard once
# per update step, so a key let go before a step has seen it would never count as pressed.
press_to_leave() {
  local key="$1" screen="$2"
  xdotool keydown --window "$window" "$key"
  wait_until "$screen: $key pressed but the screen stayed" gone "$screen"
  xdotool keyup --window "$window" "$key"
}

see title
press_to_leave space title
alive "on the story screen"
# The story shows no screen of its own checks; space on it leads to the world map.
xdotool keydown --window "$window" space
wait_until "story: space pressed but the world map did not come" shows worldmap
xdotool keyup --window "$window" space
see worldmap
press_to_leave space worldmap
see missionone

alive "at the end"
echo "window-check: OK ($out)"
