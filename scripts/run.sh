#!/usr/bin/env bash
# Installs what the game needs and is missing, builds the game alone in Release mode (no tests,
# no benchmarks) and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh game
source scripts/release-build.sh
configure_release OFF
cmake --build build/release --target quelvar
# The game reads "manifest" and "assets/" from the folder that holds them.
exec ./build/release/quelvar "$@"
