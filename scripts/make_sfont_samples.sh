#!/bin/sh
# Makes the twelve sine-wave samples the sound-font build reads:
# sine_4_0.wav .. sine_4_11.wav, 16-bit mono 22050 Hz, each a quarter of a
# second at the equal-tempered pitch of its root key (60 + i, key 69 = 440 Hz).
# Usage: make_sfont_samples.sh [DIR]   (default data/sfont_res)
set -eu
dir=${1:-data/sfont_res}
mkdir -p "$dir"
i=0
while [ $i -le 11 ]; do
    key=$((60 + i))
    freq=$(awk -v k=$key 'BEGIN { printf "%.4f", 440 * exp((k - 69) / 12 * log(2)) }')
    # -D: no dither, so the files are the same on every run.
    sox -D -n -r 22050 -b 16 -c 1 -e signed-integer "$dir/sine_4_$i.wav" synth 0.25 sine "$freq"
    i=$((i + 1))
done
