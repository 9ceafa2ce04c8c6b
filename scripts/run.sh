#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the main job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/setup.sh"
configure "$build_dir" -DSULCATO_BUILD_BENCHMARKS=ON
cmake --build "$build_dir" -j "$jobs"

"$build_dir/tools/sulcato-params-demo"
