#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the main job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/setup.sh"
# A user's build: a warning must not stop it.
configure "$build_dir" -DSULCATO_BUILD_BENCHMARKS=ON -DSULCATO_WERROR=OFF
cmake --build "$build_dir" -j "$jobs"

# Install the plug-in where Linux VST3 hosts look for it.
bundle="$(find "$build_dir/plugin" -maxdepth 4 -type d -name 'VEK Sulcato ZAN.vst3' | head -n 1)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VEK Sulcato ZAN.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/VEK Sulcato ZAN.vst3"

# Render a programme generated here through the plug-in's own processor, as a host would offline.
demo_dir="$build_dir/demo"
mkdir -p "$demo_dir"
"$build_dir/tools/sulcato-demo-programme" "$demo_dir/demo-programme.wav"
"$build_dir/tools/sulcato-render" "$demo_dir/demo-programme.wav" "$demo_dir/demo-programme-cut.wav" \
    --preset Default --set Quality=Precise --report "$demo_dir/Sulcato Report.html"
echo "Demo programme:            $demo_dir/demo-programme.wav"
echo "Cut and played back (WAV): $demo_dir/demo-programme-cut.wav"
echo "Disc report (HTML):        $demo_dir/Sulcato Report.html"
