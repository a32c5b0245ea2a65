#!/usr/bin/env bash
# Printing through the real binary in a real terminal: a disk label (F6) and
# the numerical volume list on the printer (F8, F2) go to the file that
# KORVANE_PRINTER names, byte for byte; then a printer in a directory that
# does not exist yet shows the error trap, and a key after the directory is
# made prints the list.
set -euo pipefail

E2E_NAME=printing
. "$(dirname "$0")/lib.sh"

# Disk 1 "WORK" with comment HELLO and the files A.TXT and B.COM; disk 2
# not on file; lastDiskNumber 2.
write_work_rfile A.TXT B.COM
printf '05JAN89\r\nA\r\n2\r\nMX-80\r\nCLR\r\n 5 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n5\r\n0\r\n0\r\n' > "$work/DSKPRT.DAT"

start() {
  tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
    "env TERM=tmux-256color KORVANE_PRINTER='$1' '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
  tm set-option -s escape-time 10
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
  tm send-keys -t korv n
  wait_for "PRESS FUNCTION KEY FOR SELECTION"
}

start "$work/out.prn"
tm send-keys -t korv F6
wait_for "Press \`M' for main menu"
tm send-keys -t korv x
wait_for "INPUT THE FIRST DISK LABEL DESIRED"
tm send-keys -t korv 1 Enter
wait_for "INPUT THE LAST DISK LABEL TO PRINT"
tm send-keys -t korv 1 Enter
wait_for "Printer ready?"
tm send-keys -t korv Enter
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F8
wait_for "F2: LIST VOLUMES TO PRINTER IN NUMERICAL ORDER"
tm send-keys -t korv F2
wait_for "F5: RETURN TO MAIN MENU"
tm send-keys -t korv F5
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED-0"

today=$(LC_ALL=C date +%d%b%y | tr '[:lower:]' '[:upper:]')
b8=$(pad '' 8)
{
  # The label: set-up codes, title, comment, nine name rows, an empty line.
  printf '\x0f\x1b0'
  printf '%s\r\n' "$(pad WORK 20)$(pad '' 11)$today  Free:123456 #  1"
  printf '%s\r\n' "HELLO$(pad '' 59)"
  printf '%s\r\n' "A       .TXT B       .COM $b8 $b8 $b8"
  for _ in $(seq 8); do printf '%s\r\n' "$b8 $b8 $b8 $b8 $b8"; done
  printf '\r\n'
  # The volume list.
  printf '%s\r\n' "         KORVANE LIST OF VOLUME NAMES BY DISK NUMBER" ""
  printf '%s\r\n' "DISK #   VOLUME             FREEBYTES" "$(printf '_%.0s' $(seq 40))"
  printf '%s\r\n' "     1   $(pad WORK 20) 123456"
  printf '%s\r\n' "     2   *** NOT ON FILE *** $(pad '' 6)0"
  printf '\x0c\r\n'
} > "$work/expected.prn"
cmp "$work/expected.prn" "$work/out.prn" || {
  echo "printed bytes differ" >&2
  od -c "$work/out.prn" | head -40 >&2
  exit 1
}

# A printer in a missing directory: the trap shows the error, the directory
# is made, a key retries and the list is printed.
tm kill-server 2>/dev/null || true
sock=korv-printing-$$-2
start "$work/later/out.prn"
tm send-keys -t korv F8
wait_for "F2: LIST VOLUMES TO PRINTER IN NUMERICAL ORDER"
tm send-keys -t korv F2
wait_for "Error = "
mkdir "$work/later"
tm send-keys -t korv Space
wait_for "F5: RETURN TO MAIN MENU"
grep -qF "KORVANE LIST OF VOLUME NAMES BY DISK NUMBER" "$work/later/out.prn" || { echo "not printed after the retry" >&2; exit 1; }
tm send-keys -t korv F5
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED-0"
echo "printing: label and volume list printed byte for byte; printer error retried"
