#!/bin/sh
# WAV export of a 60-second 16-bit stereo file against
# `sox IN.wav -t raw OUT.raw` on the same file in the same run.
# Prints the best of five runs of each and their ratio (export / sox).
# Usage: wav_vs_sox.sh BUILD_DIR
set -eu
build=${1:?usage: wav_vs_sox.sh BUILD_DIR}
run=$build/bench/sef_export_run
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -D -n -r 44100 -b 16 -c 2 "$tmp/in.wav" synth 60 sine 200-4000 pinknoise
. "$(dirname "$0")/../lib/best_time.sh"
export_ns=$(best_time "$run" "$tmp/in.wav" "$tmp/out.sef")
sox_ns=$(best_time sox "$tmp/in.wav" -t raw "$tmp/out.raw")
echo "input: $(stat -c %s "$tmp/in.wav") bytes, 60 s 16-bit stereo 44.1 kHz"
echo "sef export: $((export_ns / 1000)) us   sox -t raw: $((sox_ns / 1000)) us"
awk -v a="$export_ns" -v b="$sox_ns" 'BEGIN { printf "ratio export/sox: %.2f\n", a / b }'
