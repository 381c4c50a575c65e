#!/usr/bin/env bash
# Renders every Assetbench view and dialog to PNG through Qt's offscreen
# platform, for review: scripts/render-views.sh [OUTDIR] [BUILD_DIR]
# A sample picture made with ImageMagick is added to the image utility so
# its preview shows. Settings go to a scratch folder, not the user's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/views}
build=${2:-$here/build}
if [ ! -x "$build/bin/assetbench_render" ]; then
  cmake -S "$here" -B "$build" -G Ninja > /dev/null
  ninja -C "$build" assetbench_render
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
convert -size 160x120 gradient:'#203080-#f0c040' -swirl 120 -colors 200 -type palette \
  -compress none BMP3:"$scratch/sample.bmp"
cd "$scratch"
XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=offscreen \
  "$build/bin/assetbench_render" "$out" "$scratch/sample.bmp"
echo "views written to $out"
