#!/bin/sh
# Export of a 2048 x 2048 8-bit BMP to ".yxg" (assetbench image export: read,
# remap to the standard palette, column words) against ImageMagick turning
# the same BMP into raw 8-bit bytes (`convert IN.bmp -depth 8 gray:OUT`),
# in the same run. Prints the best of five runs of each and their ratio
# (export / convert); below 1 means the exporter is faster.
# Usage: export_vs_convert.sh BUILD_DIR
set -eu
build=${1:?usage: export_vs_convert.sh BUILD_DIR}
bench=$build/bin/assetbench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
convert -size 2048x2048 plasma:fractal -seed 7 -colors 256 -type palette -compress none \
  BMP3:"$tmp/in.bmp" 2>/dev/null || convert -size 2048x2048 gradient:red-blue -swirl 400 \
  -colors 256 -type palette -compress none BMP3:"$tmp/in.bmp"
# A standard palette: the first 768 bytes of a gray ramp with colour.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 256; i++) printf "%c%c%c", i, (i * 7) % 256, 255 - i }' \
  > "$tmp/std.act"
. "$(dirname "$0")/../lib/best_time.sh"
[ "$(stat -c %s "$tmp/std.act")" = 768 ] || { echo "palette is not 768 bytes"; exit 1; }
"$bench" image export --palette "$tmp/std.act" "$tmp/in.bmp" -o "$tmp/out.yxg"
export_ns=$(best_time "$bench" image export --palette "$tmp/std.act" "$tmp/in.bmp" -o "$tmp/out.yxg")
convert_ns=$(best_time convert "$tmp/in.bmp" -depth 8 gray:"$tmp/out.gray")
echo "input: $(stat -c %s "$tmp/in.bmp") bytes, 2048 x 2048 8-bit BMP; output $(stat -c %s "$tmp/out.yxg") bytes"
echo "yxg export: $((export_ns / 1000)) us   convert gray: $((convert_ns / 1000)) us"
awk -v a="$export_ns" -v b="$convert_ns" 'BEGIN { printf "ratio export/convert: %.2f\n", a / b }'
