#!/usr/bin/env bash
# The whole road of a catalogue, on the real programs in tmux: DISKPREP
# prepares drive B (a directory), KORVANE3 catalogues two floppies there, the
# three data files go onto a FAT floppy image (an old data floppy), FIXDPREP
# prepares another directory, XFERDISK moves the catalogue from the image in
# drive A into it (drive C, the current directory), and KORVANE3 there lists
# the same disks.
set -euo pipefail
export LC_ALL=C MTOOLS_SKIP_CHECK=1

E2E_NAME=chain
E2E_SESSION=k
. "$(dirname "$0")/lib.sh"
src=${KORV_SOURCE_DIR:?KORV_SOURCE_DIR names the source tree}
# One tmux server for each program run, on sockets of this test's own.
runs=0
tm() { tmux -L "korv-chain-$$-$runs" "$@"; }
cleanup_servers() {
  for ((i = 1; i <= runs; i++)); do tmux -L "korv-chain-$$-$i" kill-server 2>/dev/null || true; done
}

# Runs program $1 in directory $2 with the variables that follow.
start() {
  local program=$1 dir=$2
  shift 2
  ((runs > 0)) && tm kill-server 2>/dev/null
  runs=$((runs + 1))
  tm -f /dev/null new-session -d -s k -x 80 -y 25 -c "$dir" \
    "env TERM=tmux-256color $* '$bin/$program'; echo \"PROGRAM-ENDED \$?\"; sleep 60"
  tm set-option -s escape-time 10
}
send() { tm send-keys -t k "$@"; }

"$src/scripts/make-demo-floppies" "$work/floppies" >/dev/null
mkdir -p "$work/b" "$work/c"

# DISKPREP: 4000 records on drive B.
start DISKPREP "$work" "KORVANE_DRIVE_B=$work/b"
wait_for "PRESS DESIRED NUMBER KEY"
send 1
wait_for "PRESS \`A' TO ABORT INITIALIZATION NOW"
send Enter
wait_for "PROGRAM-ENDED 0"

# KORVANE3 on drive B's files; DISKPREP's settings read floppies from drive B.
start KORVANE3 "$work/b" "KORVANE_DRIVE_B=$work/floppies/drive-a"
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
send n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
send F2
wait_for "INSERT NEW DISK IN DRIVE B"
send Space
wait_for "Input different disk number"
send Enter
wait_for "The volume in drive B is UTILITIES"
send Enter
wait_for "INPUT DISK COMMENT NOW"
send -l "Tools and letters"
send Enter
wait_for "INSERT NEW DISK IN DRIVE B"
ln -sfn 2-games.img "$work/floppies/drive-a"
send Space
wait_for "Input different disk number"
send Enter
wait_for "The volume in drive B is GAMES"
send -l "Games 1989"
send Enter
wait_for "INPUT DISK COMMENT NOW"
send Enter
wait_for "INSERT NEW DISK IN DRIVE B"
send m
wait_for "PRESS FUNCTION KEY FOR SELECTION"
send F10
wait_for "PROGRAM-ENDED 0"
[ "$(cat "$work/b/DSKPRT.DAT")" = $'1\r\n9\r\n10\r\n17\r' ] || fail "drive B pointers: $(od -c "$work/b/DSKPRT.DAT" | head -3)"

# The old data floppy: the three files on a 720K image.
mformat -C -f 720 -i "$work/old.img" ::
mcopy -o -i "$work/old.img" "$work/b/FIUSE.DAT" "$work/b/DSKPRT.DAT" "$work/b/RFILE.DAT" ::
cp "$work/old.img" "$work/old-before.img"

# FIXDPREP in the new directory, then XFERDISK from the image into it.
start FIXDPREP "$work/c"
wait_for "PRESS DESIRED NUMBER KEY"
send 2
wait_for "PRESS \`A' TO ABORT INITIALIZATION"
send Enter
wait_for "TYPE \`KORVANE3' <ENTER>"
send Enter
wait_for "PROGRAM-ENDED 0"

start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/old.img"
wait_for "when you initialized the distination file?"
send -l 7000
send Enter
wait_for "DRIVE B THRU E"
send c
wait_for "PROGRAM-ENDED 0"
pane | grep -qF "Transfer complete" || fail "XFERDISK: no 'Transfer complete'"
cmp -s "$work/old.img" "$work/old-before.img" || fail "XFERDISK changed the image in drive A"
# Disk 1 at 1-9, one blank record, disk 2 at 11-18, two blank records.
[ "$(cat "$work/c/DSKPRT.DAT")" = $'1\r\n9\r\n11\r\n18\r' ] || fail "drive C pointers: $(od -c "$work/c/DSKPRT.DAT" | head -3)"
[ "$(cat "$work/c/FIUSE.DAT")" = $'27SEP88\r\nA\r\n2\r\nMX-80\r\nBW\r\n 20 \r\n7000\r\n5.25\r' ] ||
  fail "drive C settings: $(od -c "$work/c/FIUSE.DAT" | head -3)"
[ "$(stat -c %s "$work/c/RFILE.DAT")" = $((7000 * 32)) ] || fail "drive C record file not 7000 records"
cmp -s <(dd if="$work/b/RFILE.DAT" bs=32 count=9 status=none) \
  <(dd if="$work/c/RFILE.DAT" bs=32 count=9 status=none) || fail "disk 1's block differs"
cmp -s <(dd if="$work/b/RFILE.DAT" bs=32 skip=9 count=8 status=none) \
  <(dd if="$work/c/RFILE.DAT" bs=32 skip=10 count=8 status=none) || fail "disk 2's block differs"

# KORVANE3 on the new files lists both disks by volume name.
start KORVANE3 "$work/c"
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
send n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
send F8
wait_for "F1: LIST VOLUMES TO SCREEN IN NUMERICAL ORDER"
send F1
wait_for "Press any key to continue."
pane | grep -qE '^ +1 +UTILITIES' || fail "volume list: no disk 1"
pane | grep -qE '^ +2 +Games 1989' || fail "volume list: no disk 2"
send Enter
wait_for "F1: LIST VOLUMES TO SCREEN IN NUMERICAL ORDER"
send F5
wait_for "PRESS FUNCTION KEY FOR SELECTION"
send F10
wait_for "PROGRAM-ENDED 0"

if [ "$failures" -ne 0 ]; then
  echo "transfer_chain_test: $failures failed"
  exit 1
fi
echo "transfer_chain_test: all passed"
