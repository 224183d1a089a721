#!/bin/sh
# Runs every benchmark case in a process of its own, pinned to one core, so that no case inherits
# the memory (pools, heap, caches) of the cases before it. Peers measured against the engine run
# inside the same case, so each ratio comes from one process and one stretch of time.
#
#   bench/run.sh BUILD_DIR [BENCH ...]      e.g. bench/run.sh build/rel OverlapBench SpriteBench
#
# CORE picks the core (default 5), REPS the runs per case (default 3), each in a fresh process;
# every run prints its line.
set -eu
build=${1:?usage: bench/run.sh BUILD_DIR [BENCH ...]}
shift
core=${CORE:-5}
reps=${REPS:-3}
if [ $# -eq 0 ]; then
    set -- $(cd "$build/bench" && ls *Bench)
fi
for bench in "$@"; do
    binary="$build/bench/$bench"
    for case in $("$binary" --benchmark_list_tests); do
        # Names hold '/' and ':', never regular-expression characters other than those escaped here.
        pattern="^$(printf '%s' "$case" | sed 's/[][().*+?^$|\\]/\\&/g')\$"
        run=0
        while [ "$run" -lt "$reps" ]; do
            taskset -c "$core" "$binary" --benchmark_filter="$pattern" 2>/dev/null | grep -E '^BM_' || true
            run=$((run + 1))
        done
    done
done
