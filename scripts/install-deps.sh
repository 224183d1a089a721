#!/usr/bin/env bash
# Installs the Debian packages of the groups named, and only those that are missing. The game's
# group always comes first: everything else builds on it.
#
#   scripts/install-deps.sh              the game: what building and running it needs
#   scripts/install-deps.sh tests        also GoogleTest, clang for fuzzing, python3 for the
#                                        asset generators, Xvfb, xdotool and ImageMagick for the
#                                        real-window check
#   scripts/install-deps.sh bench        also Google Benchmark and the libraries the benchmarks
#                                        measure the engine against (Box2D, SDL2_mixer, SDL2_ttf)
set -euo pipefail

game=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libcairo2-dev libfreetype-dev libpugixml-dev
  nlohmann-json3-dev zlib1g-dev libvorbis-dev
  fonts-atarismall
)
tests=(
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  python3
  xvfb xdotool imagemagick
)
bench=(
  libbenchmark-dev
  libbox2d-dev libsdl2-mixer-dev libsdl2-ttf-dev
)

packages=("${game[@]}")
for group in "$@"; do
  case "$group" in
    game) ;;
    tests) packages+=("${tests[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    *)
      echo "install-deps: unknown group \"$group\" (game, tests or bench)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
