#!/bin/sh
# Builds SRC with `cc SRC $(pkg-config --cflags --libs yxhost)` into OUTDIR
# and runs it under the deterministic clock.
set -eu
src=$1
out=$2/hello_c
cc -std=c11 -Wall -Werror "$src" -o "$out" $(pkg-config --cflags --libs yxhost)
result=$("$out" --ticks 100)
echo "$result"
[ "$result" = "hello from YxMain after 10 ms" ]
# A bad option and an unreadable key script both exit with status 2.
set +e
"$out" --bogus 2>/dev/null; bad_option=$?
"$out" --keys /nonexistent/file --ticks 1 2>/dev/null; bad_script=$?
set -e
[ $bad_option -eq 2 ] && [ $bad_script -eq 2 ]
