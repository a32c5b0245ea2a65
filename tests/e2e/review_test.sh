#!/usr/bin/env bash
# F3 in a real terminal on a two-disk catalogue: a description typed with Ins
# in comment mode is written back to RFILE.DAT and shows in the full listing
# of the next review.
set -euo pipefail

E2E_NAME=review
. "$(dirname "$0")/lib.sh"

# Blank-padded to a width.
shade17=$(printf '\xb0%.0s' $(seq 17))
shade64=$(printf '\xb0%.0s' $(seq 64))

# Disk 1: records 1-5 (two files), disk 2: records 6-8 (no files).
{
  printf '%s' "  1$(pad TOOLS 20)360000   "
  printf '%s' "$shade64"
  printf '%s' "  1$(pad EDIT 8).COM$shade17"
  printf '%s' "  1$(pad README 8).TXT$shade17"
  printf '%s' "  2$(pad GAMES 20)123456   "
  printf '%s' "$shade64"
  printf '%*s' $((32 * 92)) ''
} > "$work/RFILE.DAT"
printf '05JAN89\r\nA\r\n2\r\nMX-80\r\nCLR\r\n 8 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n5\r\n6\r\n8\r\n' > "$work/DSKPRT.DAT"

tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
  "env TERM=tmux-256color KORVANE_PRINTER=$work/printer.out '$bin/KORVANE3'; echo PROGRAM-ENDED; sleep 60"
tm set-option -s escape-time 10

wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F3
wait_for "INPUT BEGINNING DISK NUMBER"
tm send-keys -t korv 1 Enter
wait_for "DO YOU WANT ABBREVIATED LISTING?"
tm send-keys -t korv n
wait_for "COMPLETE INDEX--PRESS (M)MENU"
tm send-keys -t korv c
wait_for "Press <INS>,<ENTER>,<END>"
# Volume and comment kept; the first description typed; End.
tm send-keys -t korv Enter
tm send-keys -t korv Enter
tm send-keys -t korv IC
tm send-keys -t korv "Text editor" Enter
tm send-keys -t korv End
wait_for "THATS ALL ON THIS DISK!"
tm send-keys -t korv m
wait_for "PRESS FUNCTION KEY FOR SELECTION"

# The next review shows the description in the full listing.
tm send-keys -t korv F3
wait_for "INPUT BEGINNING DISK NUMBER"
tm send-keys -t korv 1 Enter
wait_for "DO YOU WANT ABBREVIATED LISTING?"
tm send-keys -t korv n
wait_for "EDIT    .COM  Text editor"
tm send-keys -t korv m
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED"

record4=$(dd if="$work/RFILE.DAT" bs=32 skip=3 count=1 status=none)
expected="  1$(pad EDIT 8).COM$(pad 'Text editor' 17)"
if [[ "$record4" != "$expected" ]]; then
  echo "record 4 is '$record4', expected '$expected'" >&2
  exit 1
fi
