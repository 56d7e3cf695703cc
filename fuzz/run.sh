#!/bin/sh
# Builds the fuzz targets with clang in their own tree and runs each for a bounded time from its seed corpus.
# Usage: fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET [JOBS]
# Fails when any target finds a fault; the input that caused it is left in BUILD_DIR/findings/ (copy it into
# tests/data/fuzz-regressions/<target>/ once fixed, so the unit tests replay it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=$2
jobs=${3:-2}
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
mkdir -p "$build/findings"
status=0
for exe in "$build"/fuzz_*; do
    name=$(basename "$exe" | sed 's/^fuzz_//')
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "== fuzz $name for ${seconds}s"
    if ! "$exe" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
            -artifact_prefix="$build/findings/$name-" "$work" "$here/corpus/$name" >"$build/$name.log" 2>&1; then
        tail -n 40 "$build/$name.log"
        echo "FAIL: fuzz $name found a fault; input in $build/findings/"
        status=1
        continue
    fi
    grep -E '^#[0-9]+.*(DONE|pulse)' "$build/$name.log" | tail -n 1 || true
done
exit $status
