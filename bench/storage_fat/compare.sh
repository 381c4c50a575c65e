#!/bin/bash
# The card command line against mtools, as whole processes in the same run,
# both sides doing the same work on a 64 MB volume:
#   - "card put" then "card get" of an 8 MiB file, against "mcopy" in and
#     out of an image made by "mkfs.fat -C";
#   - 200 files of 1 KiB in one "card put", against one "mcopy" of the same
#     files under the same 8.3 names (no long names on either side);
#   - 3000 files into one folder, against three times 1000: 1.0 is linear.
# Prints "RESULT name ours_seconds peer_seconds ratio" (ratio = peer/ours,
# higher is better) and exits non-zero when an output check fails.
#   bench/storage_fat/compare.sh [BUILD_DIR]
set -eu
build=${1:-build}
ab="$build/bin/assetbench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

now() { date +%s%N; }
secs() { awk -v n="$1" 'BEGIN { printf "%.4f", n / 1e9 }'; }
result() { awk -v n="$1" -v o="$2" -v p="$3" 'BEGIN { printf "RESULT %s %.4f %.4f %.2f\n", n, o / 1e9, p / 1e9, p / o }'; }
check() { if ! "$@"; then echo "output check failed: $*" >&2; exit 1; fi; }

# Pristine images, copied before every timed run (the copy is not timed).
"$ab" card create --maker samsung --model DI_64M "$work/card0.smc" >/dev/null
"$ab" card format --image "$work/card0.smc" >/dev/null
mkfs.fat -C "$work/peer0.img" 65536 >/dev/null

# ---- 8 MiB in and out --------------------------------------------------
head -c 8388608 /dev/urandom > "$work/BIG.BIN"
best_ours=""; best_peer=""
for i in 1 2 3 4 5; do
    cp "$work/card0.smc" "$work/card.smc"; rm -f "$work/out1.bin"
    t0=$(now)
    "$ab" card put --image "$work/card.smc" 'yx:\' "$work/BIG.BIN" >/dev/null
    "$ab" card get --image "$work/card.smc" 'yx:\BIG.BIN' "$work/out1.bin"
    t1=$(now)
    cp "$work/peer0.img" "$work/peer.img"; rm -f "$work/out2.bin"
    t2=$(now)
    mcopy -i "$work/peer.img" "$work/BIG.BIN" ::BIG.BIN
    mcopy -i "$work/peer.img" ::BIG.BIN "$work/out2.bin"
    t3=$(now)
    check cmp -s "$work/BIG.BIN" "$work/out1.bin"
    check cmp -s "$work/BIG.BIN" "$work/out2.bin"
    d=$((t1 - t0)); [ -z "$best_ours" ] || [ "$d" -lt "$best_ours" ] && best_ours=$d
    d=$((t3 - t2)); [ -z "$best_peer" ] || [ "$d" -lt "$best_peer" ] && best_peer=$d
done
result put_get_8mib "$best_ours" "$best_peer"

# ---- many small files ---------------------------------------------------
# put_files N: best time of putting N files of 1 KiB into one folder, ours
# and the peer's, in $ours and $peer; both listings are checked.
put_files() {
    local n=$1 dir="$work/files$1"
    mkdir -p "$dir"
    for k in $(seq -w 1 "$n"); do head -c 1024 /dev/urandom > "$dir/F$k.BIN"; done
    local best_o="" best_p=""
    for i in 1 2 3; do
        cp "$work/card0.smc" "$work/card.smc"
        "$ab" card mkdir --image "$work/card.smc" 'yx:\d' >/dev/null
        local t0=$(now)
        "$ab" card put --image "$work/card.smc" 'yx:\d' "$dir"/*.BIN >/dev/null
        local t1=$(now)
        cp "$work/peer0.img" "$work/peer.img"
        mmd -i "$work/peer.img" ::D
        local t2=$(now)
        mcopy -i "$work/peer.img" "$dir"/*.BIN ::D/
        local t3=$(now)
        local d=$((t1 - t0)); [ -z "$best_o" ] || [ "$d" -lt "$best_o" ] && best_o=$d
        d=$((t3 - t2)); [ -z "$best_p" ] || [ "$d" -lt "$best_p" ] && best_p=$d
    done
    check test "$("$ab" card ls --image "$work/card.smc" 'yx:\d' | grep -c ' 1024 ')" -eq "$n"
    check test "$(mdir -b -i "$work/peer.img" ::D | grep -c 'BIN$')" -eq "$n"
    local sample; sample=$(ls "$dir" | head -1)
    "$ab" card get --image "$work/card.smc" "yx:\\d\\$sample" "$work/s.bin"
    check cmp -s "$dir/$sample" "$work/s.bin"
    ours=$best_o; peer=$best_p
}
put_files 200
result put_200_files "$ours" "$peer"

put_files 1000
t1000=$ours
put_files 3000
result put_3000_linear "$ours" "$((3 * t1000))"
