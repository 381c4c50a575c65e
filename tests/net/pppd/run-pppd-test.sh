#!/bin/sh
# The console against Linux pppd: a small Linux guest (Debian's kernel for
# its ppp_async module, busybox, pppd, the guest services) boots under
# qemu-system-x86_64 from an initrd made here; its second serial port is a
# pty that the console application's runner opens with --uart. One pppd
# session per case below: PAP and CHAP with the right and a wrong secret;
# the right ones check IPCP's address and DNS, a name lookup, a 1 MiB TCP
# echo and UDP datagrams up to 8192 bytes, and that the first connect after
# the dial does not wait for a SYN retransmission. Then pppd asking for an
# MRU of 296 (sends larger than the segment queue must not spin), and a
# line that falls silent for 45 s (the guest is stopped) in the middle of
# an echo: the console's LCP echoes end the link, and its next call dials
# the next pppd session.
#   run-pppd-test.sh NET_E2E_APP GUEST_SERVICES
# Exit status 0 passed, 1 failed, 77 skipped (no kernel, pppd or qemu).
set -u
app=$1
services=$2
here=$(cd "$(dirname "$0")" && pwd)
limit=${YX_PPPD_TEST_SECONDS:-520}

# case: auth password expected-event-words-or-kind [pppd options]
cases="pap pw up
pap wrong 9
chap pw up
chap wrong 8
pap pw mru mru 296
pap pw silent"
silent_s=45

kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1)
kver=${kernel#/boot/vmlinuz-}
mods=/lib/modules/$kver/kernel/drivers/net
for need in "$kernel" $mods/ppp/ppp_async.ko $mods/ppp/ppp_generic.ko $mods/slip/slhc.ko \
            /usr/sbin/pppd /bin/busybox "$services"; do
  if [ ! -e "$need" ]; then echo "missing $need (scripts/install-deps.sh): skipped"; exit 77; fi
done
command -v qemu-system-x86_64 > /dev/null || { echo "no qemu-system-x86_64: skipped"; exit 77; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/yxnet-pppd-XXXXXX")
qpid=""
cleanup() {
  [ -n "$qpid" ] && kill "$qpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# ---- the initrd -------------------------------------------------------------
root=$dir/root
mkdir -p "$root/bin" "$root/lib/modules" "$root/etc/ppp" "$root/usr/sbin"
cp /bin/busybox "$root/bin/busybox"
cp "$services" "$root/bin/guest_services"
cp /usr/sbin/pppd "$root/usr/sbin/pppd"
ln -s ../usr/sbin/pppd "$root/bin/pppd"
for lib in $(ldd /usr/sbin/pppd | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) (.*/\1/p'); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
for m in ppp/ppp_async ppp/ppp_generic slip/slhc; do cp "$mods/$m.ko" "$root/lib/modules/"; done
cp "$here/guest-init.sh" "$root/init"
chmod +x "$root/init"
# The guest's sessions: one per case, with its pppd options; the silent
# case has a second one, the session the console dials again into.
echo "$cases" | while read -r auth _ expect extra; do
  echo "$auth $extra"
  [ "$expect" = silent ] && echo "$auth"
done > "$root/etc/yx-sessions"
: > "$root/etc/ppp/options"
printf 'console * pw *\n' > "$root/etc/ppp/pap-secrets"
printf 'console yxpeer pw *\n' > "$root/etc/ppp/chap-secrets"
chmod 600 "$root/etc/ppp/pap-secrets" "$root/etc/ppp/chap-secrets"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$dir/initrd.gz"

# ---- the guest --------------------------------------------------------------
# Starts qemu with accelerator $1; sets qpid and line (the second port's pty).
start_guest() {
  rm -f "$dir/guest.log"
  timeout "$limit" qemu-system-x86_64 -accel "$1" -m 256 -display none -monitor none -no-reboot \
    -kernel "$kernel" -initrd "$dir/initrd.gz" -append "console=ttyS0 panic=-1 loglevel=6" \
    -serial "file:$dir/guest.log" -serial pty > "$dir/qemu.out" 2>&1 &
  qpid=$!
  line=""
  for _ in $(seq 200); do
    line=$(sed -n 's/.*redirected to \(\/dev\/pts\/[0-9]*\).*/\1/p' "$dir/qemu.out" | head -n 1)
    [ -n "$line" ] && return 0
    sleep 0.05
  done
  echo "qemu gave no pty:"; cat "$dir/qemu.out"; exit 1
}

# Waits until the guest's log has a line with this text; false after $2 s.
wait_guest() {
  end=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    grep -q "$1" "$dir/guest.log" 2>/dev/null && return 0
    kill -0 "$qpid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# KVM when it works: a guest that has not printed its kernel's banner after
# 5 s does not run there (where KVM works the banner comes within a second;
# where it does not, qemu waits without a word), and starts again on the
# emulator.
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  start_guest kvm
  if wait_guest "Linux version" 5; then echo "guest: $kernel on KVM"; else
    kill "$qpid"; wait "$qpid" 2>/dev/null
    echo "KVM does not run the guest here: emulated instead"
    start_guest tcg
  fi
else
  echo "guest: $kernel, emulated (no KVM)"
  start_guest tcg
fi

failed=0
check() { # what, expected, got
  if [ "$2" = "$3" ]; then echo "  ok   $1"; else echo "  FAIL $1: expected '$2', got '$3'"; failed=1; fi
}
value() { sed -n "s/^$1 //p" "$dir/app.out" | head -n 1; }

# Waits until the console's output has a line starting with this word.
wait_app() {
  end=$(( $(date +%s) + $2 ))
  while [ "$(date +%s)" -lt "$end" ]; do
    grep -q "^$1 " "$dir/app.out" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The silent line: once the echo runs, the guest (pppd and all) stops for
# $silent_s seconds; the console must notice on its own.
run_silent() {
  NET_E2E_PHONE=- NET_E2E_USER=console NET_E2E_PASS=$1 NET_E2E_MODE=fault NET_E2E_REDIAL=1 \
    NET_E2E_REDIAL_TRIES=4 NET_E2E_PPP_TMO=60000 \
    timeout 240 "$app" --realtime --uart "$line" > "$dir/app.out" 2>&1 &
  apid=$!
  # qpid is the time limit's process; the guest is qemu, its child.
  guest=$(ps -o pid= --ppid "$qpid" | tr -d ' ')
  if wait_app tcp_connect 120 && [ -n "$guest" ]; then
    sleep 2
    kill -STOP "$guest"
    sleep "$silent_s"
    kill -CONT "$guest"
  fi
  wait "$apid"
}

n=0
echo "$cases" | while read -r auth pass expect extra; do
  n=$((n + 1))
  if ! wait_guest "session $n $auth" 240; then
    echo "the guest did not start session $n:"; tail -n 30 "$dir/guest.log"; exit 1
  fi
  sleep 0.5 # pppd opens the line
  echo "session $n: $auth, password '$pass' $extra"
  mode=plain
  case $expect in up) mode=interop ;; mru) mode=bigsend ;; esac
  if [ "$expect" = silent ]; then
    run_silent "$pass"
  else
    NET_E2E_PHONE=- NET_E2E_USER=console NET_E2E_PASS=$pass NET_E2E_MODE=$mode NET_E2E_PPP_TMO=60000 \
      timeout 180 "$app" --realtime --uart "$line" > "$dir/app.out" 2>&1
  fi
  check "console exits" 0 $?
  if [ "$expect" = up ]; then
    check "name lookup through the peer's DNS" "0 192.0.2.1" "$(value resolve)"
    check "IPCP address" "192.0.2.2" "$(value local_addr)"
    check "1 MiB TCP echo" ok "$(value tcp_mib)"
    check "UDP datagrams 1 to 8192 bytes" ok "$(value udp_sizes)"
    ms=$(value tcp_connect_ms)
    check "first connect without a SYN retransmission wait (${ms} ms)" yes "$([ "${ms:-9999}" -lt 2500 ] && echo yes)"
  elif [ "$expect" = mru ]; then
    check "a 20000-byte send returns" yes "$([ "$(value bigsend_first | cut -d' ' -f1)" -gt 0 ] 2>/dev/null && echo yes)"
    check "its echo" ok "$(value bigsend_echo)"
    check "a blocking 6000-byte send" "6000 ok" "$(value bigsend_blocking)"
  elif [ "$expect" = silent ]; then
    check "the silent line ends the echo with ETIMEDOUT" 2 "$(value fault_echo | cut -d' ' -f2)"
    check "the link's end is reported" yes "$(case " $(value events) " in *" 5 7 "*) echo yes ;; esac)"
    check "the next call dials again and works" ok "$(value redial_echo)"
    # The redial met the same pppd (it took the new Configure-Request) or
    # the guest's next session (the old one gave up first); the last case,
    # so no session end is awaited.
    [ $failed -eq 0 ] || exit 1
    continue
  else
    case " $(value events) " in
      *" $expect "*) check "refused with event $expect" yes yes ;;
      *) check "refused with event $expect" "$expect" "$(value events)" ;;
    esac
    check "no IP" "" "$(echo " $(value events) " | grep -o ' 5 ')"
  fi
  if ! wait_guest "session $n ended" 30; then echo "pppd did not end session $n"; exit 1; fi
  [ $failed -eq 0 ] || exit 1
done || { echo "guest log:"; tail -n 40 "$dir/guest.log"; exit 1; }
echo "pppd interop passed"
