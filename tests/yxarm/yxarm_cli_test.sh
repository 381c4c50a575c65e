#!/bin/sh
# yxarm_cli_test.sh YXARM
# Each case: the exit status and a text stderr must hold. The program is a
# stand-in file: every case is refused before the emulator would start.
set -u
yxarm=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/yxarm-cli-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
printf 'not an ELF image' > prog.elf
printf '10 LEFT\n5 RIGHT\n' > backwards.keys
printf '0 LEFT+JUMP\n' > badkey.keys
: > card.smc
failed=0
path_set=""

expect() {
  want=$1 text=$2
  shift 2
  env ${path_set:+"$path_set"} "$yxarm" "$@" > out.txt 2> err.txt
  got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" err.txt; }; then
    echo "yxarm $*: status $got (want $want), stderr:"
    cat err.txt
    echo "  (wanted: $text)"
    failed=1
  fi
}

expect 2 "no program given"
expect 2 "cannot read program 'missing.elf'" missing.elf
expect 2 "cannot read program '.'" .
expect 2 "unknown option '--fast'" prog.elf --fast
expect 2 "--ticks needs a value" prog.elf --ticks
expect 2 "--ticks wants a tick count, not '-3'" prog.elf --ticks -3
expect 2 "--timeout wants seconds from 1 to 86400, not '0'" prog.elf --timeout 0
expect 2 "--heap wants a byte count from 65536 to 67108864, not '134217728'" prog.elf --heap 134217728
expect 2 "--scale wants a factor from 1 to 8, not '9'" prog.elf --scale 9
expect 2 "--uart-baud wants bits per second from 300 to 4000000, not '100'" prog.elf --uart-baud 100
expect 2 "--speed wants 'console' or 'max', not 'fast'" prog.elf --speed fast
expect 2 "--boot and --install are for the launcher" prog.elf --card card.smc --boot 'yx:\a.fxe'
expect 2 "--boot and --install exclude each other" --card card.smc --boot 'yx:\a.fxe' --install 'yx:\a.fpk'
expect 2 "--boot needs a value" --card card.smc --boot
(path_set="YXARM_LAUNCHER=$dir/missing.elf"; expect 2 "cannot read program" --card card.smc --boot 'yx:\a.fxe')
expect 2 "--ticks and --realtime exclude each other" prog.elf --ticks 5 --realtime
expect 2 "--window runs on the wall clock; it excludes --ticks" prog.elf --window --ticks 5
expect 2 "--timeout is for headless runs; it excludes --window" prog.elf --window --timeout 5
expect 2 "key script 'backwards.keys': line 2: ticks must not go backwards" prog.elf --keys backwards.keys
expect 2 "unknown key in 'LEFT+JUMP'" prog.elf --keys badkey.keys
expect 2 "cannot read key script 'none.keys'" prog.elf --keys none.keys
expect 2 "cannot write screenshot 'nodir/s.png': its folder does not exist" prog.elf --screenshot nodir/s.png
expect 2 "cannot write sound file '.': it is a folder" prog.elf --wav .
expect 2 "cannot open card image 'nocard.smc'" prog.elf --card nocard.smc
expect 2 "cannot write frames into 'prog.elf'" prog.elf --frames prog.elf
expect 2 "cannot open serial port 'noline'" prog.elf --uart noline
# Without the emulator on PATH the run cannot start: status 1, and why.
mkdir emptybin
path_set="PATH=$dir/emptybin"
expect 1 "cannot start qemu-system-arm" prog.elf
path_set=""
expect 0 "" prog.elf --help
grep -q "usage: yxarm PROGRAM.elf" out.txt || { echo "--help prints no usage"; failed=1; }

# A card image another program holds is refused, naming the holder, as the
# host runner refuses it.
exec 9<> card.smc
flock -x 9
expect 2 "cannot open card image 'card.smc': " prog.elf --card card.smc
grep -q "in use by" err.txt || { echo "the refusal names no holder:"; cat err.txt; failed=1; }
exec 9>&-
exit $failed
