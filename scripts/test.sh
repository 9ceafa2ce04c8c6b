#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the test suite and runs it: first the normal build, then a plain
# Release build of the plug-in and tools as a user makes it, then the AddressSanitizer +
# UndefinedBehaviorSanitizer build of every test, the ThreadSanitizer build of the tests labelled `threads`,
# and finally every fuzz target for a bounded time. Any failure fails the script.
#
# Knobs for quick local runs (CI sets none of them):
#   SULCATO_SKIP_SANITIZERS=1   skip the ASan/UBSan and TSan trees
#   SULCATO_SKIP_FUZZ=1         skip the fuzz tree
#   SULCATO_FUZZ_SECONDS=N      seconds per fuzz target (default 30)
#   SULCATO_FUZZ_SEED=N         the fuzzers' random seed (default: 1 where CI is set, a new one otherwise)
#   SULCATO_JOBS=N              parallel compile and test jobs (default: all cores)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
trap fail_with_phase ERR

begin_phase "setup"
"$repo_root/scripts/setup.sh"

# One Xvfb per test run: GUI tests need a display, the rest ignore it. -noreset: by default the server resets
# when its last client leaves and refuses connections meanwhile, which parallel GUI tests run into.
launcher=()
run_ctest() # <build dir> [ctest args...]
{
    local dir="$1"; shift
    (cd "$dir" && "${launcher[@]}" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest -j "$jobs" --output-on-failure "$@")
}

begin_phase "normal build and tests"
configure "$build_dir" -DSULCATO_BUILD_BENCHMARKS=OFF   # benchmarks: scripts/bench.sh
cmake --build "$build_dir" -j "$jobs"
run_ctest "$build_dir" --timeout 600

# A user's build: plain CMake in Release with the project's defaults, where warnings are no errors (GCC's -O3
# reports false ones that must not stop it). Only the test suite is left out: it has run above.
begin_phase "Release build as a user makes it"
cmake -S "$repo_root" -B "$release_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSULCATO_BUILD_TESTS=OFF >/dev/null
cmake --build "$release_dir" -j "$jobs"

if [ "${SULCATO_SKIP_SANITIZERS:-0}" != 1 ]; then
    # Only the test executables and what they run (the VST3 for the host test, the render tool for its
    # tests). Warnings are enforced by the normal tree; instrumentation makes GCC report false ones, so they
    # do not stop these trees.
    launcher=("${sanitized_launcher[@]}")
    sanitizer_tree=(-DSULCATO_BUILD_PLUGIN=ON -DSULCATO_BUILD_TOOLS=ON -DSULCATO_BUILD_BENCHMARKS=OFF
                    -DSULCATO_WERROR=OFF)

    begin_phase "AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
    configure "$asan_dir" "${sanitizer_tree[@]}" "-DSULCATO_SANITIZE=address;undefined"
    cmake --build "$asan_dir" -j "$jobs" --target all_tests
    run_ctest "$asan_dir" --timeout 1200

    begin_phase "ThreadSanitizer build and the tests labelled threads"
    configure "$tsan_dir" "${sanitizer_tree[@]}" -DSULCATO_SANITIZE=thread
    cmake --build "$tsan_dir" -j "$jobs" --target threads_tests
    run_ctest "$tsan_dir" -L threads --timeout 1200
fi

if [ "${SULCATO_SKIP_FUZZ:-0}" != 1 ]; then
    begin_phase "fuzz targets, ${SULCATO_FUZZ_SECONDS:-30} s each"
    # CI's verdict must not depend on luck: there the fuzzers replay the same inputs a local run with the
    # same seed saw. Fuzzing for discovery is a longer local run with fresh seeds (scripts/fuzz.sh).
    if [ -n "${CI:-}" ] && [ -z "${SULCATO_FUZZ_SEED:-}" ]; then
        export SULCATO_FUZZ_SEED=1
    fi
    "$repo_root/scripts/fuzz.sh" "${SULCATO_FUZZ_SECONDS:-30}"
fi

phase=""
echo
echo "All phases passed."
