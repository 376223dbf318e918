#!/bin/bash
# Runs every libFuzzer target for a bounded time (seconds per target, first
# argument; default 60). Corpora live in build/fuzz/corpus/<target>; crashing
# inputs are saved in build/fuzz/findings and should become regression tests
# in tests/fuzz/regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
cmake --preset native >/dev/null
cmake --build build/native -j"$(nproc)" --target ardeno-fixture
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$(nproc)"
mkdir -p build/fuzz/findings
status=0
for target in build/fuzz/bin/fuzz_*; do
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=tests/fuzz/seeds/$name
    [ -x "tests/fuzz/seeds.sh" ] && tests/fuzz/seeds.sh "$name" "$corpus"
    echo "=== $name: ${SECONDS_PER_TARGET}s"
    if ! "$target" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
        -artifact_prefix=build/fuzz/findings/"$name"- "$corpus" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} \
        2>build/fuzz/"$name".log; then
        echo "FINDING in $name: see build/fuzz/$name.log and build/fuzz/findings"
        status=1
    fi
    grep -E 'stat::number_of_executed_units|cov:' build/fuzz/"$name".log | tail -2 || true
done
exit $status
