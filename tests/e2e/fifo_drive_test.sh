#!/usr/bin/env bash
# KORVANE3 with a drive that never answers, in a real terminal. A FIFO as
# drive A is refused at once (error 71 on the drive screen), not read for
# 20 seconds; a floppy whose reading hangs (an mdir that never ends) is
# given up when the terminal closes (SIGHUP), as every other wait is: the
# program saves, ends within a second or two and leaves no lock behind.
set -euo pipefail

E2E_NAME=fifodrive
. "$(dirname "$0")/lib.sh"

run=0
tm() { tmux -L "korv-fifodrive-$$-$run" "$@"; }
cleanup_servers() {
  for ((i = 1; i <= run; i++)); do tmux -L "korv-fifodrive-$$-$i" kill-server 2>/dev/null || true; done
}

# Disk 1 (records 1-4, one file) in a record file of 400 records.
{
  printf '%s' "  1$(pad WORK 20)123456   "
  printf '\xb0%.0s' $(seq 64)
  printf '%s' "  1$(pad A 8).TXT"; printf '\xb0%.0s' $(seq 17)
  printf '%*s' $((32 * 396)) ''
} > "$work/RFILE.DAT"
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 5 \r\n400\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n4\r\n' > "$work/DSKPRT.DAT"

# Starts KORVANE3 in $work with the environment given, up to the menu.
start() {
  run=$((run + 1))
  tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 LC_ALL= TERM=tmux-256color $* '$bin/KORVANE3'; printf '\\r\\nPROGRAM-ENDED-%s\\n' \$?; sleep 60"
  tm set-option -s escape-time 10
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
  tm send-keys -t korv n
  wait_for "PRESS FUNCTION KEY FOR SELECTION"
}

# F2 up to the reading of drive A.
read_drive_a() {
  tm send-keys -t korv F2
  wait_for "INSERT NEW DISK IN DRIVE A"
  tm send-keys -t korv Space
  wait_for "Input different disk number"
  tm send-keys -t korv Enter
}

program_pid() { pgrep -n -x KORVANE3 -P "$(tm display-message -p -t korv '#{pane_pid}')"; }

echo "a FIFO as drive A"
mkfifo "$work/fifo"
start "KORVANE_DRIVE_A=$work/fifo"
began=$SECONDS
read_drive_a
E2E_WAIT_SECONDS=5 wait_for "DISK DRIVE DOOR OPEN OR DISK MISSING" || fail "the FIFO was not refused at once"
pane | grep -qF "Error =  71" || pane | grep -qF "Error = 71" || fail "no error 71: $(pane)"
((SECONDS - began <= 5)) || fail "the FIFO drive took $((SECONDS - began)) s"
kill -HUP "$(program_pid)"
E2E_WAIT_SECONDS=5 wait_for "PROGRAM-ENDED-" || fail "SIGHUP at the drive screen did not end KORVANE3"
[ -e "$work/KORVANE.LCK" ] && fail "the lock file was left behind"
tm kill-server 2>/dev/null || true

echo "a reading of drive A that never ends, then SIGHUP"
mkdir -p "$work/fakebin"
printf '#!/bin/sh\nexec sleep 120\n' > "$work/fakebin/mdir"
chmod +x "$work/fakebin/mdir"
head -c 368640 /dev/zero > "$work/floppy.img"
start "PATH=$work/fakebin:$PATH" "KORVANE_DRIVE_A=$work/floppy.img"
read_drive_a
# The reading is under way: the hanging mdir runs.
deadline=$((SECONDS + 10))
until pgrep -f "$work/fakebin/mdir" >/dev/null || pgrep -x sleep -P "$(program_pid)" >/dev/null; do
  ((SECONDS < deadline)) || { fail "the reading of drive A did not start"; break; }
  sleep 0.1
done
began=$SECONDS
kill -HUP "$(program_pid)"
E2E_WAIT_SECONDS=5 wait_for "PROGRAM-ENDED-" || fail "SIGHUP did not end the reading of drive A"
((SECONDS - began <= 5)) || fail "KORVANE3 lived $((SECONDS - began)) s after SIGHUP"
[ -e "$work/KORVANE.LCK" ] && fail "the lock file was left behind"
[ -e "$work/KORVANE.JNL" ] && fail "the journal was left behind"
first=$(head -n 1 "$work/FIUSE.DAT" | tr -d '\r')
[ "$first" = "$(date +%d%b%y | tr '[:lower:]' '[:upper:]')" ] || fail "the end did not save as F10 does: '$first'"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "fifo drive: all checks passed"
