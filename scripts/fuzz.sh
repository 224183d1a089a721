#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and UBSan on) and runs each
# for a fixed time, starting from its committed seed corpus in fuzz/corpus/<target>/. New inputs
# go to a scratch folder, so the committed corpus is never changed. Any crash fails the script.
#
#   scripts/fuzz.sh              20 seconds per target
#   FUZZ_SECONDS=300 scripts/fuzz.sh
#   FUZZ_PARALLEL=1 scripts/fuzz.sh   one target at a time (default: one per core, at most four)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${FUZZ_SECONDS:-20}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"

# The engine is compiled in batches of files (a unity build), as in test.sh's builds: a third of
# the compile time. With the engine's invariant checks: a group or camera list that game code
# leaves inconsistent stops the run, where a build without them would go on quietly.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKR_SANITIZE=ON -DKR_CHECKING=ON -DKR_BUILD_FUZZ=ON -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "${launcher[@]}" >/dev/null

targets=()
for source in fuzz/*Fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" -j"${FUZZ_JOBS:-4}" --target "${targets[@]}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Runs one target; its output goes to a log and its outcome to a status file, so that targets can
# run side by side and still report one after another. The save reader warns once for every
# broken slot it is given; those lines would bury the fuzzer's own. Everything else, a
# sanitizer's report above all, is kept. The per-input time limit only catches hangs: a slow
# input on a busy machine is not a failure.
fuzz_one() {
  local target="$1"
  mkdir -p "$scratch/$target"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$target-" "$scratch/$target" "$root/fuzz/corpus/$target" 2>&1 |
      sed -u '/^Warning: save file .* is unreadable (.*); starting with empty data$/d' \
      >"$scratch/$target.log"; then
    echo passed >"$scratch/$target.status"
  else
    echo failed >"$scratch/$target.status"
  fi
}

# One target per core, at most four at once (each may take up to 2 GB).
parallel="${FUZZ_PARALLEL:-$(nproc)}"
[ "$parallel" -gt 4 ] && parallel=4
running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

passed=0
failed=0
for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  cat "$scratch/$target.log"
  if [ "$(cat "$scratch/$target.status" 2>/dev/null)" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "$target failed; the input that broke it:" >&2
    ls "$scratch"/"$target"-* >&2 || true
    mkdir -p "$build/artifacts" && cp "$scratch"/"$target"-* "$build/artifacts/" 2>/dev/null || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
