#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer (the
# checking build) and runs every test; then fuzzes every file reader for a short fixed time and
# plays the Release game in a real (virtual) window.
#
#   KR_SKIP_FUZZ=1     skips the fuzzing
#   KR_SKIP_WINDOW=1   skips the real-window check
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh

# A compiler cache, when there is one, makes a rebuild of an unchanged tree cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON -DKR_WERROR=ON \
  -DKR_BUILD_TESTS=ON -DKR_BUILD_BENCH=OFF -DKR_SHARED_LIBS=ON "${launcher[@]}"
cmake --build build/test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
(cd build/test && ctest --output-on-failure -j "$(nproc)")

if [ "${KR_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-15}" ./scripts/fuzz.sh
fi
if [ "${KR_SKIP_WINDOW:-0}" != 1 ]; then
  unset SDL_VIDEODRIVER SDL_AUDIODRIVER
  ./scripts/window-check.sh
fi
