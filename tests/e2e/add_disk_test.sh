#!/usr/bin/env bash
# F2 and F1 in a real terminal: two disks catalogued from the demo's FAT
# images (the second "inserted" by swapping the link drive A points at), the
# records and pointers checked in the data files, then F1 shows the wide
# listing of the disk in the drive.
set -euo pipefail

E2E_NAME=add
. "$(dirname "$0")/lib.sh"

src=${KORV_SOURCE_DIR:?KORV_SOURCE_DIR names the source tree}

"$src/scripts/make-demo-floppies" "$work/floppies" >/dev/null

# An empty catalogue of 400 records.
printf '01JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n400\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '0\r\n0\r\n' > "$work/DSKPRT.DAT"
printf '%*s' $((32 * 400)) '' > "$work/RFILE.DAT"

# Record n of RFILE.DAT.
record() { dd if="$work/RFILE.DAT" bs=32 skip=$(($1 - 1)) count=1 status=none; }

tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
  "env TERM=tmux-256color KORVANE_DRIVE_A='$work/floppies/drive-a' '$bin/KORVANE3'; echo PROGRAM-ENDED; sleep 60"
tm set-option -s escape-time 10

wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"

# Disk 1: the utilities disk, its label kept, a comment typed.
tm send-keys -t korv F2
wait_for "INSERT NEW DISK IN DRIVE A"
tm send-keys -t korv Space
wait_for "Input different disk number"
tm send-keys -t korv Enter
wait_for "The volume in drive A is UTILITIES"
tm send-keys -t korv Enter
wait_for "INPUT DISK COMMENT NOW"
tm send-keys -t korv -l "Tools and letters"
tm send-keys -t korv Enter
wait_for "INSERT NEW DISK IN DRIVE A"

# Disk 2: the games disk goes in; a volume name of its own.
ln -sfn 2-games.img "$work/floppies/drive-a"
tm send-keys -t korv Space
wait_for "Input different disk number"
tm send-keys -t korv Enter
wait_for "The volume in drive A is GAMES"
tm send-keys -t korv -l "Games 1989"
tm send-keys -t korv Enter
wait_for "INPUT DISK COMMENT NOW"
tm send-keys -t korv Enter
wait_for "INSERT NEW DISK IN DRIVE A"
tm send-keys -t korv m
wait_for "PRESS FUNCTION KEY FOR SELECTION"

# Both disks are saved before the next one is asked for.
# Disk 1: header, 2 comments, 6 files (LETTERS included) = records 1-9;
# disk 2: header, 2 comments, 5 files = records 10-17.
[ "$(cat "$work/DSKPRT.DAT")" = $'1\r\n9\r\n10\r\n17\r' ] || fail "pointers: $(od -c "$work/DSKPRT.DAT" | head -3)"
grep -qF $'\r\n 17 \r\n' "$work/FIUSE.DAT" || fail "usedRecords not 17"
[ "$(record 1 | cut -c1-12)" = "  1UTILITIES" ] || fail "record 1: $(record 1)"
[ "$(record 2 | cut -c1-17)" = "Tools and letters" ] || fail "record 2: $(record 2)"
[ "$(record 4 | cut -c1-15)" = "  1README  .TXT" ] || fail "record 4: $(record 4)"
[ "$(record 9 | cut -c1-15)" = "  1LETTERS .   " ] || fail "record 9: $(record 9)"
[ "$(record 10 | cut -c1-13)" = "  2Games 1989" ] || fail "record 10: $(record 10)"
[ "$(record 17 | cut -c1-15)" = "  2SAVEDG~1.TXT" ] || fail "record 17: $(record 17)"

# F1: the wide listing of the games disk, then any key back to the menu.
tm send-keys -t korv F1
wait_for "Press any key for Main Menu"
pane | grep -qF "Volume in drive A is GAMES" || fail "F1: no volume line"
pane | grep -qF "CHESS    EXE" || fail "F1: CHESS.EXE not listed"
pane | grep -qF "bytes free" || fail "F1: no free bytes"
tm send-keys -t korv F5
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED"

if [ "$failures" -ne 0 ]; then
  echo "add_disk_test: $failures failed"
  exit 1
fi
echo "add_disk_test: all passed"
