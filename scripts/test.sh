#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer (the
# checking build) and runs every test; then checks that the Release build draws the same frames,
# plays the Release game in a real (virtual) window and fuzzes every file reader for a short time.
#
#   KR_SKIP_FUZZ=1     skips the fuzzing
#   KR_SKIP_WINDOW=1   skips the real-window check
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/install-deps.sh game tests

# A compiler cache, when there is one, makes a rebuild of an unchanged tree cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Every build here compiles the platform layer and the engine in batches of files (a unity build):
# each engine header is read a few times instead of once per source, a third of the time. The
# game and the tests are compiled a source at a time here, and every build made without this
# option (run.sh's, a developer's) compiles each source alone, so a source that leans on another's
# includes still fails there.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON -DKR_CHECKING=ON -DKR_WERROR=ON \
  -DKR_BUILD_TESTS=ON -DKR_BUILD_BENCH=OFF -DKR_SHARED_LIBS=ON "${unity[@]}" "${launcher[@]}"
cmake --build build/test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
(cd build/test && ctest --output-on-failure -j "$(nproc)") | tee build/test/ctest-summary.log
unit_tests="$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' build/test/ctest-summary.log | tail -n 1)"

# Determinism across builds: the Release build plays the scripted campaign and writes the hash of
# every frame; the sanitized Debug build must draw the very same frames.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_BUILD_TESTS=ON -DKR_BUILD_BENCH=OFF \
  "${unity[@]}" "${launcher[@]}"
cmake --build build/release --target CampaignDeterminismTest quelvar
hashes="$root/build/release/campaign-hashes.txt"
(cd build/release && KR_CAMPAIGN_HASHES_OUT="$hashes" ctest --output-on-failure -R '^CampaignDeterminismTest$')
(cd build/test && KR_CAMPAIGN_HASHES_EXPECTED="$hashes" ctest --output-on-failure -R '^CampaignDeterminismTest$')

# The same frames from the Release build with the engine's invariant checks on, and from the
# Release build held to the scalar kernels, the path a processor without AVX2 takes.
cmake -S . -B build/checking -G Ninja -DCMAKE_BUILD_TYPE=Release -DKR_CHECKING=ON -DKR_BUILD_TESTS=ON \
  -DKR_BUILD_BENCH=OFF "${unity[@]}" "${launcher[@]}"
cmake --build build/checking --target CampaignDeterminismTest
(cd build/checking && KR_CAMPAIGN_HASHES_EXPECTED="$hashes" ctest --output-on-failure -R '^CampaignDeterminismTest$')
(cd build/release && KR_CAMPAIGN_LOWEST_ISA=1 KR_CAMPAIGN_HASHES_EXPECTED="$hashes" \
  ctest --output-on-failure -R '^CampaignDeterminismTest$')

if [ "${KR_SKIP_WINDOW:-0}" != 1 ]; then
  (unset SDL_VIDEODRIVER SDL_AUDIODRIVER && ./scripts/window-check.sh build/release/quelvar)
fi
if [ "${KR_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-15}" ./scripts/fuzz.sh
fi

# Every step above stops the script on a failure: reaching here, all of them passed.
echo "tests: ${unit_tests:-0} passed, 0 failed"
