#!/bin/bash
# Runs every libFuzzer target for a bounded time (seconds per target, first
# argument; default 60). Corpora live in build/fuzz/corpus/<target>, seeded
# from fixture recordings; a failing input is saved in build/fuzz/findings
# and belongs in tests/fuzz/regressions/<target>/ once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
JOBS=$(nproc)
cmake --preset native >/dev/null
cmake --build build/native -j"$JOBS" --target ardeno-fixture
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$JOBS"
mkdir -p build/fuzz/findings
status=0
for target in build/fuzz/bin/fuzz_*; do
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    tests/fuzz/seeds.sh "$name" "$corpus"
    echo "=== $name: ${SECONDS_PER_TARGET}s"
    if ! "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -rss_limit_mb=4096 \
        -artifact_prefix=build/fuzz/findings/"$name"- "$corpus" tests/fuzz/regressions/"$name" \
        >build/fuzz/"$name".log 2>&1; then
        echo "FINDING in $name: see build/fuzz/$name.log and build/fuzz/findings/"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' build/fuzz/"$name".log | tail -2 || true
done
exit $status
