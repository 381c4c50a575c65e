#!/bin/sh
# TCP throughput of the console's dial-up link, as a ratio to the same bytes
# echoed through a pty with no PPP.
#
#   bench/net/net_throughput.sh BUILD_DIR [BYTES]
#
# The console application runs on the runner's wall clock with its serial
# port on yxnetpeer's pty (line unthrottled); it sends BYTES (default 4 MiB)
# to the TCP echo service in 4 KiB blocks and reads them back. Everything
# stays on this machine: the link's addresses exist only inside the two
# processes at the ends of the pty.
set -eu
build=${1:?usage: net_throughput.sh BUILD_DIR [BYTES]}
bytes=${2:-4194304}
peer=$build/bin/yxnetpeer
app=$build/tests/net_e2e_app
raw=$build/bench/net_pty_raw_echo
for f in "$peer" "$app" "$raw"; do [ -x "$f" ] || { echo "missing $f (build it first)" >&2; exit 1; }; done

dir=$(mktemp -d "${TMPDIR:-/tmp}/yxnet-bench-XXXXXX")
"$peer" --quiet --link "$dir/line" --auth pap --user bench:bench-pass --name echo.test=192.0.2.1 \
    --sessions 1 --timeout 300 >/dev/null &
peer_pid=$!
trap 'kill $peer_pid 2>/dev/null; wait $peer_pid 2>/dev/null; rm -rf "$dir"' EXIT
i=0
while [ ! -e "$dir/line" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done

ppp=$(NET_E2E_USER=bench NET_E2E_PASS=bench-pass NET_E2E_BENCH_BYTES=$bytes \
    timeout 300 "$app" --realtime --uart "$dir/line" | awk '$1 == "bench" { print $2, $3, $4 }')
base=$("$raw" "$bytes" | awk '$1 == "raw" { print $2, $3, $4 }')
set -- $ppp
ppp_bytes=$1 ppp_ms=$2 ppp_ok=$3
set -- $base
raw_bytes=$1 raw_ms=$2 raw_ok=$3
[ "$ppp_ok" = ok ] && [ "$raw_ok" = ok ] || { echo "echo mismatch: ppp $ppp_ok raw $raw_ok" >&2; exit 1; }
awk -v b="$bytes" -v p="$ppp_ms" -v r="$raw_ms" 'BEGIN {
    if (p < 1) p = 1; if (r < 1) r = 1;
    printf "bytes echoed:      %d\n", b
    printf "TCP over PPP:      %d ms, %.2f MB/s\n", p, b / p / 1000
    printf "pty without PPP:   %d ms, %.2f MB/s\n", r, b / r / 1000
    printf "ratio PPP/raw:     %.3f\n", r / p
    printf "RESULT net_tcp_echo %.3f %.3f %.4f\n", p / 1000, r / 1000, r / p
}'
