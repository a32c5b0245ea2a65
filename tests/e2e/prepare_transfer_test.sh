#!/usr/bin/env bash
# The preparer and the transfer utility as real programs in tmux: DISKPREP
# prepares drive B (a directory), XFERDISK moves a catalogue from drive A (a
# directory holding an old data floppy's files) into it; the files are
# compared byte for byte. Then XFERDISK is refused a destination that is
# drive A itself, and FIXDPREP refuses a record file that holds data.
set -euo pipefail
export LC_ALL=C

E2E_NAME=prepare
. "$(dirname "$0")/lib.sh"
for p in DISKPREP FIXDPREP XFERDISK; do
  [ -x "$bin/$p" ] || { echo "prepare_transfer_test: $bin/$p is missing"; exit 1; }
done

# Each program runs in a tmux server of its own (see start); `pane` (and
# with it `wait_for`) reads the current one.
runs=0
T=()
cleanup_servers() {
  for ((i = 1; i <= runs; i++)); do tmux -L "korv-prep-$$-$i" kill-server 2>/dev/null || true; done
}

pane() { "${T[@]}" capture-pane -p -t k 2>/dev/null || true; }

# Starts program $1 in directory $2 with the drive variables that follow.
start() {
  local program=$1 dir=$2
  shift 2
  [ ${#T[@]} -gt 0 ] && "${T[@]}" kill-server 2>/dev/null
  runs=$((runs + 1))
  T=(tmux -L "korv-prep-$$-$runs" -f /dev/null)
  "${T[@]}" new-session -d -s k -x 100 -y 30 -c "$dir" \
    "env LANG=C.UTF-8 LC_ALL= TERM=tmux-256color $* '$bin/$program'; echo \"exit status \$?\"; sleep 600"
}

send() { "${T[@]}" send-keys -t k "$@"; }

# A record: the text blank-padded to 32 bytes.
rec() { printf '%-32s' "$1"; }
shade() { printf '\xb0%.0s' $(seq "$1"); }
blanks() { printf '%*s' "$1" ''; }
zeros() { for ((i = 0; i < 1998; i++)); do printf '0\r\n'; done; }

mkdir -p "$work/a" "$work/b" "$work/c"

echo "DISKPREP on drive B"
start DISKPREP "$work/c" "KORVANE_DRIVE_B=$work/b"
wait_for "PRESS DESIRED NUMBER KEY" || fail "DISKPREP: no size menu"
send 1
wait_for "PRESS \`A' TO ABORT INITIALIZATION NOW" || fail "DISKPREP: no warning screen"
send Enter
wait_for "exit status 0" || fail "DISKPREP did not end well"
pane | grep -qF "in the active drive until program exit." || fail "DISKPREP: closing screen not left visible"
printf '26SEP88\r\nB\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n 4000 \r\n5.25\r\n' >"$work/want-settings"
zeros >"$work/want-pointers"
blanks 128000 >"$work/want-records"
cmp -s "$work/b/FIUSE.DAT" "$work/want-settings" || fail "DISKPREP: FIUSE.DAT differs"
cmp -s "$work/b/DSKPRT.DAT" "$work/want-pointers" || fail "DISKPREP: DSKPRT.DAT differs"
cmp -s "$work/b/RFILE.DAT" "$work/want-records" || fail "DISKPREP: RFILE.DAT differs"
[ -e "$work/c/RFILE.DAT" ] && fail "DISKPREP wrote into the current directory"
ls "$work/b" | grep -qv -e '^FIUSE.DAT$' -e '^DSKPRT.DAT$' -e '^RFILE.DAT$' && fail "DISKPREP left other files on B"

echo "XFERDISK from drive A to drive B"
# The old floppy: disk 1 with one file, disk 2 deleted, disk 3 with one file.
{
  rec "  1MYDISK              360000"; shade 64; rec "  1README  .TXT$(shade 17)"
  blanks 128
  rec "  3OTHER               12345"; shade 64; rec "  3GAME    .EXE$(shade 17)"
  blanks $((32 * 3988))
} >"$work/a/RFILE.DAT"
printf '1\r\n4\r\n0\r\n0\r\n9\r\n12\r\n' >"$work/a/DSKPRT.DAT"
cp "$work/a/RFILE.DAT" "$work/source-records"
start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/a" "KORVANE_DRIVE_B=$work/b"
wait_for "when you initialized the distination file?" || fail "XFERDISK: no capacity question"
send -l 4000
send Enter
wait_for "PRESS THE APPROPRIATE KEY FOR THE DESTINATION DRIVE B THRU E" || fail "XFERDISK: no drive question"
send b
wait_for "exit status 0" || fail "XFERDISK did not end well"
pane | grep -qF "Transfer complete" || fail "XFERDISK: no 'Transfer complete'"
printf '27SEP88\r\nA\r\n3\r\nMX-80\r\nBW\r\n 11 \r\n4000\r\n5.25\r\n' >"$work/want-settings"
printf '1\r\n4\r\n0\r\n0\r\n6\r\n9\r\n' >"$work/want-pointers"
{
  rec "  1MYDISK              360000"; shade 64; rec "  1README  .TXT$(shade 17)"
  blanks 32
  rec "  3OTHER               12345"; shade 64; rec "  3GAME    .EXE$(shade 17)"
  blanks $((32 * 3991))
} >"$work/want-records"
cmp -s "$work/b/FIUSE.DAT" "$work/want-settings" || fail "XFERDISK: FIUSE.DAT differs"
cmp -s "$work/b/DSKPRT.DAT" "$work/want-pointers" || fail "XFERDISK: DSKPRT.DAT differs"
cmp -s "$work/b/RFILE.DAT" "$work/want-records" || fail "XFERDISK: RFILE.DAT differs"
cmp -s "$work/a/RFILE.DAT" "$work/source-records" || fail "XFERDISK changed drive A"
[ -e "$work/b/KORVANE.JNL" ] && fail "XFERDISK left its journal behind"

echo "XFERDISK to the same place as drive A"
start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/a" "KORVANE_DRIVE_D=$work/a/."
wait_for "when you initialized the distination file?" || fail "XFERDISK: no capacity question"
send -l 4000
send Enter
wait_for "DRIVE B THRU E" || fail "XFERDISK: no drive question"
send d
wait_for "exit status 2" || fail "XFERDISK did not refuse drive A as destination"
pane | grep -qF "Nothing was written" || fail "XFERDISK: no report of the refusal"
cmp -s "$work/a/RFILE.DAT" "$work/source-records" || fail "XFERDISK changed drive A"

echo "XFERDISK to a record file hard-linked to drive A's (a backup made with cp -al)"
mkdir -p "$work/backup"
cp -al "$work/a/." "$work/backup/"
start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/a" "KORVANE_DRIVE_E=$work/backup"
wait_for "when you initialized the distination file?" || fail "XFERDISK: no capacity question"
send -l 4000
send Enter
wait_for "DRIVE B THRU E" || fail "XFERDISK: no drive question"
send e
wait_for "exit status 2" || fail "XFERDISK did not refuse a hard link of drive A's files"
pane | grep -qF "DRIVE E HOLDS THE SAME FILES AS DRIVE A" || fail "XFERDISK: no same-files screen for a hard link"
cmp -s "$work/a/RFILE.DAT" "$work/source-records" || fail "XFERDISK wrote into drive A's record file through a hard link"

echo "XFERDISK onto a catalogue that holds disks: asked, N keeps it"
rm -f "$work/backup/"*.DAT && cp "$work/b/"*.DAT "$work/backup/"
before=$(md5sum "$work/backup/"*.DAT)
start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/a" "KORVANE_DRIVE_E=$work/backup"
wait_for "when you initialized the distination file?" || fail "XFERDISK: no capacity question"
send -l 4000
send Enter
wait_for "DRIVE B THRU E" || fail "XFERDISK: no drive question"
send e
wait_for "OVERWRITE THEM? (Y/N)" || fail "XFERDISK did not ask before overwriting disks"
pane | grep -qF "THE CATALOGUE ON DRIVE E HOLDS 2 DISKS" || fail "XFERDISK: the question does not say how many disks"
send n
wait_for "exit status 2" || fail "XFERDISK went on after N"
[ "$(md5sum "$work/backup/"*.DAT)" = "$before" ] || fail "XFERDISK changed a catalogue it was told to keep"

echo "XFERDISK with a capacity typed below the records it copies: warned, the file's own stored"
mkdir -p "$work/small"
printf '26SEP88\r\nB\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n 60 \r\n5.25\r\n' >"$work/small/FIUSE.DAT"
zeros >"$work/small/DSKPRT.DAT"
blanks $((32 * 60)) >"$work/small/RFILE.DAT"
start XFERDISK "$work/c" "KORVANE_DRIVE_A=$work/a" "KORVANE_DRIVE_D=$work/small"
wait_for "when you initialized the distination file?" || fail "XFERDISK: no capacity question"
send -l 5
send Enter
wait_for "DRIVE B THRU E" || fail "XFERDISK: no drive question"
send d
wait_for "PRESS ANY KEY TO GO ON" || fail "XFERDISK did not warn of a capacity below the records copied"
pane | grep -qF "THE CAPACITY TYPED, 5, IS BELOW THE 11 RECORDS TRANSFERRED" || fail "XFERDISK: the warning does not name the figures"
pane | grep -qF "RFILE.DAT ON DRIVE D HOLDS 60 RECORDS: THAT CAPACITY IS STORED" || fail "XFERDISK: the warning does not name the file's records"
cmp -s "$work/small/RFILE.DAT" <(blanks $((32 * 60))) || fail "XFERDISK wrote before the key"
send x
wait_for "exit status 0" || fail "XFERDISK did not end well after the warning"
printf '27SEP88\r\nA\r\n3\r\nMX-80\r\nBW\r\n 11 \r\n60\r\n5.25\r\n' >"$work/want-small"
cmp -s "$work/small/FIUSE.DAT" "$work/want-small" || fail "XFERDISK: the stored capacity is not the file's 60 records"

echo "FIXDPREP on a record file that holds data"
cp "$work/b/"*.DAT "$work/c/"
start FIXDPREP "$work/c"
wait_for "PRESS DESIRED NUMBER KEY" || fail "FIXDPREP: no size menu"
send 4
wait_for "PRESS \`A' TO ABORT INITIALIZATION" || fail "FIXDPREP: no warning screen"
send x
wait_for "exit status 2" || fail "FIXDPREP did not refuse"
pane | grep -qF "FILE ALREADY EXITS OR YOU CHOSE TO EXIT" || fail "FIXDPREP: no abort screen"
cmp -s "$work/c/RFILE.DAT" "$work/want-records" || fail "FIXDPREP changed the record file"

if [ "$failures" -ne 0 ]; then
  echo "prepare_transfer_test: $failures failed"
  exit 1
fi
echo "prepare_transfer_test: all passed"
