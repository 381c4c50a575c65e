#!/usr/bin/env bash
# assetbench_render draws every utility view and dialog into a folder:
# each picture must be there and not empty.
# Usage: tests/desktop/render_check.sh ASSETBENCH_RENDER
set -euo pipefail
render=${1:?usage: render_check.sh ASSETBENCH_RENDER}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=offscreen timeout 120 "$render" "$out/views" > /dev/null
missing=0
for name in view_101 view_157 view_152 view_149 view_131 view_153 view_176 dialog_175_medium \
            dialog_155_serial dialog_174_sample_rate dialog_100_about dialog_134_files \
            dialog_148_same_name dialog_173_card_image dialog_mp3_info dialog_104_progress; do
  [ -s "$out/views/$name.png" ] || { echo "render check: $name.png was not drawn" >&2; missing=1; }
done
exit $missing
