#!/bin/busybox sh
# /init of the Linux guest of the pppd interop test: the PPP modules,
# the guest's services, then one pppd session after another on the second
# serial port (the console's line), with the authentication each session
# asks for; "session N AUTH" on the first port announces each.
/bin/busybox mkdir -p /proc /sys /dev /tmp /run /var/run /var/log /var/lock
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in slhc ppp_generic ppp_async; do insmod /lib/modules/$m.ko || echo "insmod $m failed"; done
ip link set lo up
/bin/guest_services echo.test=192.0.2.1 &
stty -F /dev/ttyS1 115200 raw -echo
# Each line of /etc/yx-sessions: the authentication, then pppd options of
# that session only (e.g. "mru 296"). The console's program ends without
# hanging up, so pppd learns of the end from its LCP echoes; one
# Terminate-Request and a restart timer of 1 s (instead of two of 3 s)
# then end the session, and the next one starts a few seconds sooner.
n=0
while read -r auth extra; do
  n=$((n + 1))
  echo "session $n $auth"
  # shellcheck disable=SC2086  # the extra options are separate words
  pppd /dev/ttyS1 115200 local nodetach passive noccp novj nobsdcomp nodeflate \
    require-$auth name yxpeer 192.0.2.1:192.0.2.2 ms-dns 192.0.2.1 \
    lcp-echo-interval 1 lcp-echo-failure 3 lcp-restart 1 lcp-max-terminate 1 nodefaultroute nolog logfd 1 debug $extra < /dev/null
  echo "session $n ended $?"
done < /etc/yx-sessions
echo "sessions done"
poweroff -f
