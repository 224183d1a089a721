#!/usr/bin/env bash
# Installs what is missing, builds the game in Release mode and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=ON
cmake --build build/release --target quelvar
# The game reads "manifest" and "assets/" from the folder that holds them.
exec ./build/release/quelvar "$@"
