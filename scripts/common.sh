# Shared by the scripts: where the build tree lives and how CMake is called.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SULCATO_BUILD_DIR:-$repo_root/build}"
jobs="${SULCATO_JOBS:-$(nproc)}"
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$repo_root"

configure() # <build dir> [extra cmake args...]
{
    local dir="$1"; shift
    cmake -S "$repo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
