#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the Google Benchmark executables and runs each of them; every one
# ends with a summary of its ratios against the reference implementations measured in the same run.
# Extra arguments go to every benchmark (e.g. --benchmark_filter=RealFft/ or --benchmark_min_time=0.1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/setup.sh"
configure "$build_dir" -DSULCATO_BUILD_BENCHMARKS=ON

targets=()
for source in "$repo_root"/bench/*Bench.cpp; do
    targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

for target in "${targets[@]}"; do
    echo "=== $target"
    # The editor benchmark opens windows: without a display it runs on a virtual one.
    if [ "$target" = EditorOpenBench ] && [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$build_dir/bench/$target" "$@"
    else
        "$build_dir/bench/$target" "$@"
    fi
done
