# Sourced by the peer-comparison scripts: best_time CMD... prints the best
# wall time in nanoseconds of five runs of CMD (its output discarded).
best_time() {
    b=""
    for i in 1 2 3 4 5; do
        t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
        d=$((t1 - t0)); if [ -z "$b" ] || [ "$d" -lt "$b" ]; then b=$d; fi
    done
    echo "$b"
}
