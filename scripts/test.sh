#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the test suite and runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/setup.sh"
configure "$build_dir" -DSULCATO_BUILD_BENCHMARKS=OFF   # benchmarks: scripts/bench.sh
cmake --build "$build_dir" -j "$jobs"

# One Xvfb for the whole run: GUI tests need a display, the rest ignore it.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest -j "$jobs" --output-on-failure --timeout 600
