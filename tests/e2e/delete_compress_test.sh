#!/usr/bin/env bash
# F5 and ALT F10 in a real terminal: three disks catalogued from the demo's
# FAT images, the second deleted, the compressing exit taken; started again,
# F4 finds the files of disks 1 and 3 at their moved blocks and F3 shows
# disk 3.
set -euo pipefail

E2E_NAME=compress
. "$(dirname "$0")/lib.sh"

src=${KORV_SOURCE_DIR:?KORV_SOURCE_DIR names the source tree}

"$src/scripts/make-demo-floppies" "$work/floppies" >/dev/null

# An empty catalogue of 400 records.
printf '01JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n400\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '0\r\n0\r\n' > "$work/DSKPRT.DAT"
printf '%*s' $((32 * 400)) '' > "$work/RFILE.DAT"

pane() { tm capture-pane -p -t "$s" 2>/dev/null || true; }

record() { dd if="$work/RFILE.DAT" bs=32 skip=$(($1 - 1)) count=1 status=none; }

# Each run of the program in a session of its own.
s=run1
start() {
  s=$1
  tm -f /dev/null new-session -d -s "$s" -x 80 -y 25 -c "$work" \
    "env TERM=tmux-256color KORVANE_DRIVE_A='$work/floppies/drive-a' '$bin/KORVANE3'; echo PROGRAM-ENDED \$?; sleep 60"
  tm set-option -s escape-time 10
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
  tm send-keys -t "$s" n
  wait_for "PRESS FUNCTION KEY FOR SELECTION"
}

# Adds the disk in drive A under the offered number, volume name kept.
add_disk() {
  tm send-keys -t "$s" Space
  wait_for "Input different disk number"
  tm send-keys -t "$s" Enter
  wait_for "The volume in drive A is $1"
  tm send-keys -t "$s" Enter
  wait_for "INPUT DISK COMMENT NOW"
  tm send-keys -t "$s" -l "$2"
  tm send-keys -t "$s" Enter
  wait_for "INSERT NEW DISK IN DRIVE A"
}

start run1
tm send-keys -t "$s" F2
wait_for "INSERT NEW DISK IN DRIVE A"
add_disk UTILITIES "first disk"
ln -sfn 2-games.img "$work/floppies/drive-a"
add_disk GAMES "second disk"
ln -sfn 1-utilities.img "$work/floppies/drive-a"
add_disk UTILITIES "third disk"
tm send-keys -t "$s" m
wait_for "PRESS FUNCTION KEY FOR SELECTION"
# Disk 1: records 1-9, disk 2: 10-17, disk 3: 18-26.
[ "$(cat "$work/DSKPRT.DAT")" = $'1\r\n9\r\n10\r\n17\r\n18\r\n26\r' ] || fail "pointers after adding: $(tr '\r\n' '  ' < "$work/DSKPRT.DAT")"

# F5: disk 2 goes, and the delete is saved at once.
tm send-keys -t "$s" F5
wait_for "Input disk number to be deleted"
tm send-keys -t "$s" 2 Enter
wait_for "PRESS FUNCTION KEY FOR SELECTION"
[ "$(cat "$work/DSKPRT.DAT")" = $'1\r\n9\r\n0\r\n0\r\n18\r\n26\r' ] || fail "pointers after the delete: $(tr '\r\n' '  ' < "$work/DSKPRT.DAT")"
[ "$(record 10)" = "$(printf '%32s' '')" ] || fail "record 10 not blank after the delete"

# ALT F10 (ESC then F10 is the same key for terminals that take Alt+F10).
tm send-keys -t "$s" Escape F10
wait_for "PROGRAM-ENDED 0"
[ "$(cat "$work/DSKPRT.DAT")" = $'1\r\n9\r\n0\r\n0\r\n10\r\n18\r' ] || fail "pointers after the compress: $(tr '\r\n' '  ' < "$work/DSKPRT.DAT")"
grep -qF $'\r\n 19 \r\n' "$work/FIUSE.DAT" || fail "usedRecords not 19: $(tr '\r\n' '  ' < "$work/FIUSE.DAT")"
[ "$(record 10 | cut -c1-12)" = "  3UTILITIES" ] || fail "record 10: $(record 10)"
[ "$(record 11 | cut -c1-10)" = "third disk" ] || fail "record 11: $(record 11)"
[ "$(record 19)" = "$(printf '%32s' '')" ] || fail "record 19 not blank"

# Started again: the search finds README on disks 1 and 3 only.
start run2
tm send-keys -t "$s" F4
wait_for "PRESS FUNCTION KEY TO SELECT"
tm send-keys -t "$s" F2
wait_for "INPUT THE FILE NAME TO LOCATE"
tm send-keys -t "$s" -l "readme"
tm send-keys -t "$s" Enter
wait_for "FOUND FILES SHOWN, PRESS (M) MENU OR (+) KEY FOR ANOTHER"
[ "$(pane | grep -c 'README  .TXT')" = 2 ] || fail "search: $(pane)"
pane | grep -qF "     1  README  .TXT" || fail "search: disk 1 missing"
pane | grep -qF "     3  README  .TXT" || fail "search: disk 3 missing"
tm send-keys -t "$s" m
wait_for "PRESS FUNCTION KEY FOR SELECTION"

# F3 shows disk 3 from its new block.
tm send-keys -t "$s" F3
wait_for "INPUT BEGINNING DISK NUMBER"
tm send-keys -t "$s" 3 Enter
wait_for "DO YOU WANT ABBREVIATED LISTING?"
tm send-keys -t "$s" n
wait_for "third disk"
pane | grep -qF "UTILITIES" || fail "review: volume of disk 3 missing"
pane | grep -qF "README  .TXT" || fail "review: files of disk 3 missing"
tm send-keys -t "$s" m
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t "$s" F10
wait_for "PROGRAM-ENDED 0"

if [ "$failures" -ne 0 ]; then
  echo "delete_compress_test: $failures failed"
  exit 1
fi
echo "delete_compress_test: all passed"
