# Shared by the scripts: where the build trees live and how CMake is called.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SULCATO_BUILD_DIR:-$repo_root/build}"
# The sanitizer and fuzz trees sit next to the normal one.
asan_dir="$build_dir-asan"
tsan_dir="$build_dir-tsan"
fuzz_dir="$build_dir-fuzz"
release_dir="$build_dir-release"
jobs="${SULCATO_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$repo_root"

# The sanitizer runtimes of GCC 12 and clang 14 cannot map their shadow memory on kernels that randomise mmap
# with more than 28 bits; sanitized programs run without address randomisation where that is allowed.
sanitized_launcher=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    sanitized_launcher=(setarch "$(uname -m)" -R)
fi

# Warnings are errors in these trees (the developers' and CI's); later arguments may turn that off again.
configure() # <build dir> [extra cmake args...]
{
    local dir="$1"; shift
    cmake -S "$repo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSULCATO_WERROR=ON "$@" >/dev/null
}

# Names the phase that is running, so that a failure says which one failed (see fail_with_phase).
phase=""
begin_phase() # <description>
{
    phase="$1"
    echo
    echo "=== $phase ($(date +%H:%M:%S))"
}

fail_with_phase()
{
    local rc=$?
    [ -n "$phase" ] && echo "FAILED: $phase (exit code $rc)" >&2
    exit "$rc"
}
