#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer (the
# checking build) and runs every test; then builds the game as run.sh does, with no compiler
# warning allowed, checks that this Release build draws the same frames, plays the Release game
# in a real (virtual) window and fuzzes every file reader, and game code run by the engine, for a
# short time.
#
#   KR_SKIP_FUZZ=1     skips the fuzzing
#   KR_SKIP_WINDOW=1   skips the real-window check
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh game tests

# The player's build (configure_release) and the compiler cache (launcher), shared with run.sh.
source scripts/release-build.sh
# The sanitized build compiles the platform layer and the engine in batches of files (a unity
# build): each engine header is read a few times instead of once per source, a third of the time.
# The game and the tests are compiled a source at a time. The player's build below compiles every
# source alone, so a source that leans on another's includes fails there.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON -DKR_CHECKING=ON -DKR_WERROR=ON \
  -DKR_BUILD_TESTS=ON -DKR_BUILD_BENCH=OFF -DKR_SHARED_LIBS=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "${launcher[@]}"
cmake --build build/test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# --no-tests=error: a run that finds no test (no test target configured, a filter that matches
# none) fails instead of passing.
(cd build/test && ctest --no-tests=error --output-on-failure -j "$(nproc)") |
  tee build/test/ctest-summary.log
unit_tests="$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' build/test/ctest-summary.log | tail -n 1)"

# The game as run.sh builds it, with the test targets added. A player's build prints no compiler
# warning, so any warning fails here. Not -Werror: that would make this build differ from the
# player's, and a newer compiler's warnings would stop a player's build. A source compiled before
# this run (by run.sh, say) is not compiled again and shows no warning here; a clean clone, as CI
# has, compiles them all. After a warning the game's files are cleaned, so that the next run
# compiles, and checks, every source again.
configure_release ON
game_log=build/release/game-build.log
cmake --build build/release --target quelvar 2>&1 | tee "$game_log"
if grep -q 'warning:' "$game_log"; then
  ninja -C build/release -t clean quelvar >/dev/null
  echo "test.sh: the game's Release build printed compiler warnings (see $game_log)" >&2
  exit 1
fi

# Determinism across builds: the Release build plays the scripted campaign and writes the hash of
# every frame; the sanitized Debug build must draw the very same frames.
cmake --build build/release --target CampaignDeterminismTest
hashes="$root/build/release/campaign-hashes.txt"
(cd build/release && KR_CAMPAIGN_HASHES_OUT="$hashes" \
  ctest --no-tests=error --output-on-failure -R '^CampaignDeterminismTest$')
(cd build/test && KR_CAMPAIGN_HASHES_EXPECTED="$hashes" \
  ctest --no-tests=error --output-on-failure -R '^CampaignDeterminismTest$')

# The same frames from the Release build with the engine's invariant checks on, and from the
# Release build held to the scalar kernels, the path a processor without AVX2 takes. build/checking
# compiles the platform layer and the engine each as one unit (a unity build in one batch): two
# files that keep file-local names alike fail here, whatever batches a build might make. It costs
# less than batches of sixteen, and the largest unit needs about 1.5 GB.
cmake -S . -B build/checking -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_CHECKING=ON -DKR_BUILD_TESTS=ON \
  -DKR_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 "${launcher[@]}"
cmake --build build/checking --target CampaignDeterminismTest
(cd build/checking && KR_CAMPAIGN_HASHES_EXPECTED="$hashes" \
  ctest --no-tests=error --output-on-failure -R '^CampaignDeterminismTest$')
(cd build/release && KR_CAMPAIGN_LOWEST_ISA=1 KR_CAMPAIGN_HASHES_EXPECTED="$hashes" \
  ctest --no-tests=error --output-on-failure -R '^CampaignDeterminismTest$')

if [ "${KR_SKIP_WINDOW:-0}" != 1 ]; then
  (unset SDL_VIDEODRIVER SDL_AUDIODRIVER && ./scripts/window-check.sh build/release/quelvar)
fi
if [ "${KR_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-15}" ./scripts/fuzz.sh
fi

# Every step above stops the script on a failure: reaching here, all of them passed.
echo "tests: ${unit_tests:-0} passed, 0 failed"
