#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, tree build-fuzz next to build/) and runs each for a
# bounded time, up to SULCATO_JOBS at once. Fails on a crash, a sanitizer report, a leak, a timeout of one
# input (a hang) or running out of memory; the input that did it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds per target] [target...]      (default: 30 s, every target)
#
# SULCATO_FUZZ_SEED=N fixes libFuzzer's random seed (the same inputs in the same order on every run, as far
# as the time allows); unset, each run picks a new one.
#
# New inputs that reach new code collect in build-fuzz/corpus/<target>/ and are reused by the next run;
# the committed seeds in fuzz/corpus/<target>/ are only read.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-30}"
shift || true

configure "$fuzz_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSULCATO_BUILD_FUZZERS=ON \
    -DSULCATO_BUILD_TESTS=OFF -DSULCATO_BUILD_PLUGIN=OFF -DSULCATO_BUILD_TOOLS=OFF \
    -DSULCATO_BUILD_BENCHMARKS=OFF -DSULCATO_WERROR=OFF
cmake --build "$fuzz_dir" -j "$jobs" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$repo_root"/fuzz/*Fuzzer.cpp; do
        [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "No fuzz targets."
    exit 0
fi

mkdir -p "$fuzz_dir/artifacts" "$fuzz_dir/logs"

run_target() # <target>
{
    local target="$1"
    local seeds="$repo_root/fuzz/corpus/$target"
    local work="$fuzz_dir/corpus/$target"
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="$fuzz_dir/artifacts/$target-")
    [ -f "$repo_root/fuzz/$target.dict" ] && options+=(-dict="$repo_root/fuzz/$target.dict")
    # Options of one target, one per line (such as a -max_len that holds its deeply nested seeds).
    if [ -f "$repo_root/fuzz/$target.options" ]; then
        local option
        while IFS= read -r option; do
            [ -n "$option" ] && options+=("$option")
        done <"$repo_root/fuzz/$target.options"
    fi
    [ -n "${SULCATO_FUZZ_SEED:-}" ] && options+=(-seed="$SULCATO_FUZZ_SEED")
    mkdir -p "$work"
    [ -d "$seeds" ] || seeds=""
    "${sanitized_launcher[@]}" "$fuzz_dir/fuzz/$target" "${options[@]}" "$work" $seeds >"$fuzz_dir/logs/$target.log" 2>&1
}

# Run up to $jobs targets at once; report every target, fail if any failed.
declare -A pids=()
failed=()
wait_for() # <target>
{
    if wait "${pids[$1]}"; then
        echo "  $1: passed ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$fuzz_dir/logs/$1.log" | grep -o '[0-9]*$' || echo '?') runs)"
    else
        failed+=("$1")
        echo "  $1: FAILED; last lines of $fuzz_dir/logs/$1.log:"
        tail -n 60 "$fuzz_dir/logs/$1.log" | sed 's/^/    /'
    fi
    unset "pids[$1]"
}

for target in "${targets[@]}"; do
    if [ ! -x "$fuzz_dir/fuzz/$target" ]; then
        echo "No fuzz target $target" >&2
        exit 2
    fi
    while [ ${#pids[@]} -ge "$jobs" ]; do
        wait -n || true
        for running in "${!pids[@]}"; do
            kill -0 "${pids[$running]}" 2>/dev/null || wait_for "$running"
        done
    done
    echo "  $target: running for $seconds s"
    run_target "$target" &
    pids[$target]=$!
done
for running in "${!pids[@]}"; do
    wait_for "$running"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed: ${failed[*]}. Reproduce with: $fuzz_dir/fuzz/<target> <artifact file>" >&2
    exit 1
fi
