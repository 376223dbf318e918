#!/bin/bash
# Runs every libFuzzer target for a bounded time (seconds per target, first
# argument; default 60; 0 replays the seeds and past findings only, CI's
# smoke). Corpora live in build/fuzz/corpus/<target>, seeded from fixture
# recordings; tests/fuzz/regressions/<target>/ holds past findings.
#
# A finding is an input libFuzzer saved as failing (crash, leak, timeout,
# out of memory) into build/fuzz/findings/<target>-*; it belongs in the
# target's regressions folder once the fault is fixed. A target that stops
# without saving one (missing folder, bad flag, seeding failed) is a setup
# error. Both fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
JOBS=$(nproc)
cmake --preset native >/dev/null
cmake --build build/native -j"$JOBS" --target ardeno-fixture ardeno-pack
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$JOBS"
FINDINGS=build/fuzz/findings
mkdir -p "$FINDINGS"
if [ "$SECONDS_PER_TARGET" = 0 ]; then
    limit=(-runs=0)
else
    limit=(-max_total_time="$SECONDS_PER_TARGET")
fi

shopt -s nullglob
targets=(build/fuzz/bin/fuzz_*)
if [ ${#targets[@]} = 0 ]; then
    echo "SETUP ERROR: no fuzz targets in build/fuzz/bin"
    exit 1
fi

findings=0
errors=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    log=build/fuzz/$name.log
    regressions=tests/fuzz/regressions/$name
    mkdir -p "$corpus"
    echo "=== $name: $([ "$SECONDS_PER_TARGET" = 0 ] && echo "seeds and regressions" || echo "${SECONDS_PER_TARGET}s")"
    if ! tests/fuzz/seeds.sh "$name" "$corpus" >"$log" 2>&1; then
        echo "SETUP ERROR in $name: seeding the corpus failed, see $log"
        errors=$((errors + 1))
        continue
    fi
    if [ ! -d "$regressions" ]; then
        echo "SETUP ERROR in $name: $regressions is missing"
        errors=$((errors + 1))
        continue
    fi
    code=0
    "$target" "${limit[@]}" -print_final_stats=1 -rss_limit_mb=4096 -artifact_prefix="$FINDINGS/$name-" \
        "$corpus" "$regressions" >>"$log" 2>&1 || code=$?
    # libFuzzer names the input it saved (the same name again when a known
    # finding repeats, so new files alone would not tell).
    saved=$(grep -m1 -o 'Test unit written to .*' "$log" || true)
    if [ -n "$saved" ]; then
        echo "FINDING in $name: ${saved#Test unit written to }, see $log"
        findings=$((findings + 1))
    elif [ "$code" != 0 ]; then
        echo "SETUP ERROR in $name: exit $code without a saved input, see $log:"
        grep -m3 -E 'ERROR|error' "$log" | sed 's/^/  /' || true
        errors=$((errors + 1))
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*(DONE|INITED)' "$log" | tail -2 || true
done
echo "fuzz: ${#targets[@]} targets, $findings with findings, $errors setup errors"
[ $((findings + errors)) = 0 ]
