#!/bin/sh
# The console against Linux pppd: a small Linux guest (Debian's kernel for
# its ppp_async module, busybox, pppd, the guest services) boots under
# qemu-system-x86_64 from an initrd made here; its second serial port is a
# pty that the console application's runner opens with --uart. One pppd
# session per case below: PAP and CHAP with the right and a wrong secret;
# the right ones check IPCP's address and DNS, a name lookup, a 1 MiB TCP
# echo and UDP datagrams up to 8192 bytes.
#   run-pppd-test.sh NET_E2E_APP GUEST_SERVICES
# Exit status 0 passed, 1 failed, 77 skipped (no kernel, pppd or qemu).
set -u
app=$1
services=$2
here=$(cd "$(dirname "$0")" && pwd)
limit=${YX_PPPD_TEST_SECONDS:-400}

# case: auth password expected-event-words
cases="pap pw up
pap wrong 9
chap pw up
chap wrong 8"

kernel=$(ls /boot/vmlinuz-*-amd64 2>/dev/null | sort -V | tail -n 1)
kver=${kernel#/boot/vmlinuz-}
mods=/lib/modules/$kver/kernel/drivers/net
for need in "$kernel" $mods/ppp/ppp_async.ko $mods/ppp/ppp_generic.ko $mods/slip/slhc.ko \
            /usr/sbin/pppd /bin/busybox "$services"; do
  if [ ! -e "$need" ]; then echo "missing $need (scripts/install-deps.sh): skipped"; exit 77; fi
done
command -v qemu-system-x86_64 > /dev/null || { echo "no qemu-system-x86_64: skipped"; exit 77; }

dir=$(mktemp -d /tmp/yxnet-pppd-XXXXXX)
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
echo "$cases" | cut -d' ' -f1 > "$root/etc/yx-sessions"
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
# 15 s does not run there, and starts again on the emulator.
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  start_guest kvm
  if wait_guest "Linux version" 15; then echo "guest: $kernel on KVM"; else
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

n=0
echo "$cases" | while read -r auth pass expect; do
  n=$((n + 1))
  if ! wait_guest "session $n $auth" 240; then
    echo "the guest did not start session $n:"; tail -n 30 "$dir/guest.log"; exit 1
  fi
  sleep 0.5 # pppd opens the line
  echo "session $n: $auth, password '$pass'"
  mode=interop
  [ "$expect" = up ] || mode=plain
  NET_E2E_PHONE=- NET_E2E_USER=console NET_E2E_PASS=$pass NET_E2E_MODE=$mode NET_E2E_PPP_TMO=60000 \
    timeout 180 "$app" --realtime --uart "$line" > "$dir/app.out" 2>&1
  check "console exits" 0 $?
  if [ "$expect" = up ]; then
    check "name lookup through the peer's DNS" "0 192.0.2.1" "$(value resolve)"
    check "IPCP address" "192.0.2.2" "$(value local_addr)"
    check "1 MiB TCP echo" ok "$(value tcp_mib)"
    check "UDP datagrams 1 to 8192 bytes" ok "$(value udp_sizes)"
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
