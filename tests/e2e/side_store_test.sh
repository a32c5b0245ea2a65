#!/usr/bin/env bash
# F2 in KORVANE3 and `korvane add` both write the side store KORVANE.DB: after
# each, the sqlite3 shell (a reader of its own) shows the disk's row with the
# image's checksums and a row for every file on the floppy, hidden ones and
# those in folders too, with the checksums of the bytes mtools copies out of
# the image (sha1sum, md5sum and python's zlib, not the program's own code).
# Then a reader in the shell holds a read transaction open while F2 and the
# add store a disk each: their records are stored all the same; the facts
# are not (the store keeps SQLite's rollback journal, in which a reader's
# open transaction holds off a writer's commit) and each says so in one
# line; once the reader is gone `korvane add --refresh` reads the add's
# facts again.
set -euo pipefail

E2E_NAME=side-store
. "$(dirname "$0")/lib.sh"

src=${KORV_SOURCE_DIR:?KORV_SOURCE_DIR names the source tree}
export MTOOLS_SKIP_CHECK=1 LC_ALL=C

"$src/scripts/make-demo-floppies" "$work/floppies" >/dev/null
cat="$work/cat"
mkdir "$cat"
"$bin/korvane" init "$cat" >/dev/null

# An image for the add: a folder, a hidden file, a file of every byte.
shelf="$work/shelf.img"
mformat -C -f 720 -v SHELF -i "$shelf" ::
printf 'shelf readme\r\n' > "$work/README.TXT"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 40)' > "$work/BYTES.BIN"
printf 'secret' > "$work/HIDE.SYS"
printf 'inner' > "$work/INNER.C"
mcopy -i "$shelf" "$work/README.TXT" "$work/BYTES.BIN" "$work/HIDE.SYS" ::
mmd -i "$shelf" ::SRC
mcopy -i "$shelf" "$work/INNER.C" ::SRC/INNER.C
mattrib -i "$shelf" +h ::HIDE.SYS

crc32() { python3 -c 'import sys, zlib; print("%08x" % zlib.crc32(sys.stdin.buffer.read()))'; }

# Every file on image $1 as the store should hold it, one line each:
# folder|name|ext|size|crc32|md5|sha1, the 8.3 names of the directory
# entries, sorted.
expected_files() {
  local img=$1 p short dir base name ext
  mdir -/ -a -b -i "$img" :: | while IFS= read -r p; do
    [[ $p == */ ]] && continue
    short=${p#::/}
    dir=${short%/*}
    [ "$dir" = "$short" ] && dir=
    base=${short##*/}
    # A long name: the 8.3 name of its directory entry.
    if ! [[ $base =~ ^[A-Z0-9_~-]{1,8}(\.[A-Z0-9_~-]{1,3})?$ ]]; then
      base=$(mshortname -i "$img" "$p")
      base=${base##*/}
    fi
    name=${base%%.*}
    ext=
    [[ $base == *.* ]] && ext=${base#*.}
    echo "$dir|$name|$ext|$(mcopy -i "$img" "$p" - | wc -c)|$(mcopy -i "$img" "$p" - | crc32)|$(mcopy -i "$img" "$p" - | md5sum | cut -c1-32)|$(mcopy -i "$img" "$p" - | sha1sum | cut -c1-40)"
  done | sort
}
stored_files() {
  sqlite3 -readonly "$cat/KORVANE.DB" \
    "SELECT path, name, ext, size, crc32, md5, sha1 FROM file WHERE disk = $1 AND is_dir = 0;" | sort
}
# number|image size|crc32|md5|sha1|files, of the disk's row and of image $2.
stored_disk() {
  sqlite3 -readonly "$cat/KORVANE.DB" \
    "SELECT number, image_size, image_crc32, image_md5, image_sha1, files_total FROM disk WHERE number = $1;"
}
expected_disk() {
  echo "$1|$(wc -c < "$2")|$(crc32 < "$2")|$(md5sum < "$2" | cut -c1-32)|$(sha1sum < "$2" | cut -c1-40)|$(expected_files "$2" | wc -l)"
}
check_facts() {  # disk image what
  local want got
  want=$(expected_disk "$1" "$2")
  got=$(stored_disk "$1")
  [ "$got" = "$want" ] || fail "$3: disk row $got, wanted $want"
  want=$(expected_files "$2")
  got=$(stored_files "$1")
  [ "$got" = "$want" ] || fail "$3: file rows
$got
wanted
$want"
}

tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$cat" \
  "env TERM=tmux-256color KORVANE_DRIVE_A='$work/floppies/drive-a' '$bin/KORVANE3'; echo PROGRAM-ENDED; sleep 60"
tm set-option -s escape-time 10
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"

# F2 of the utilities floppy: disk 1.
f2_one_disk() {  # volume typed (empty: the label)
  tm send-keys -t korv Space
  wait_for "Input different disk number"
  tm send-keys -t korv Enter
  wait_for "The volume in drive A is"
  [ -n "$1" ] && tm send-keys -t korv -l "$1"
  tm send-keys -t korv Enter
  wait_for "INPUT DISK COMMENT NOW"
  tm send-keys -t korv Enter
  wait_for "INSERT NEW DISK IN DRIVE A"
}
tm send-keys -t korv F2
wait_for "INSERT NEW DISK IN DRIVE A"
f2_one_disk ""
# The program still runs: the store is written with the disk, not at the end.
check_facts 1 "$work/floppies/1-utilities.img" "F2"
records=$(sqlite3 -readonly "$cat/KORVANE.DB" "SELECT group_concat(name || '.' || ext, ' ') FROM (SELECT name, ext FROM file WHERE disk = 1 AND record IS NOT NULL ORDER BY record);")
[ "$records" = "README.TXT CALC.EXE EDIT.COM NOTES. AUTOEXEC.BAT LETTERS." ] || fail "F2: the records' files: $records"

# A reader holds a read transaction open in the shell, in a window of its own
# (the blank after the last ";" keeps tmux from taking it as the end of its
# command).
tm new-window -d -t korv -n reader "sqlite3 '$cat/KORVANE.DB'"
reader() { tm capture-pane -p -t korv:reader; }
deadline=$((SECONDS + 20))
until reader | grep -qF "sqlite>"; do
  ((SECONDS < deadline)) || { fail "the shell did not start: $(reader)"; break; }
  sleep 0.1
done
tm send-keys -t korv:reader -l "BEGIN; SELECT 'rows', count(*) FROM disk; "
tm send-keys -t korv:reader Enter
deadline=$((SECONDS + 20))
until reader | grep -qF "rows|1"; do
  ((SECONDS < deadline)) || { fail "the reader did not answer: $(reader)"; break; }
  sleep 0.1
done

# F2 of the games floppy meanwhile: disk 2's records are stored, its facts not.
pointers_before=$(cat "$cat/DSKPRT.DAT")
ln -sfn 2-games.img "$work/floppies/drive-a"
f2_one_disk "GAMES"
[ "$(cat "$cat/DSKPRT.DAT")" != "$pointers_before" ] || fail "F2 under a reader: the pointers did not change"
[ "$(sqlite3 -readonly "$cat/KORVANE.DB" "SELECT count(*) FROM disk WHERE number = 2;")" = 0 ] ||
  fail "F2 under a reader: facts of disk 2 stored"
"$bin/korvane" -C "$cat" show 2 | grep -qF "CHESS.EXE" || fail "F2 under a reader: disk 2 not readable"

tm send-keys -t korv m
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED"
pane | grep -qF "KORVANE3: facts not stored: KORVANE.DB is locked by another program" ||
  fail "KORVANE3 did not say the facts were not stored: $(pane)"
# The add (once KORVANE3, which holds the catalogue for its run, has ended),
# the reader still there: disk 3 stored, its facts not, one line says why.
out=$("$bin/korvane" -C "$cat" add -q "$shelf" 2>&1) || fail "add under a reader: status $?: $out"
grep -qF "added 1 disk as 3" <<< "$out" || fail "add under a reader: $out"
grep -qF "facts not stored: KORVANE.DB is locked by another program" <<< "$out" || fail "add under a reader said: $out"
[ "$(sqlite3 -readonly "$cat/KORVANE.DB" "SELECT count(*) FROM disk WHERE number = 3;")" = 0 ] ||
  fail "add under a reader: facts of disk 3 stored"

# The reader ends; the add of the same image again with --replace stores
# the facts with the records (the same records, byte for byte).
tm send-keys -t korv:reader -l "COMMIT; "
tm send-keys -t korv:reader Enter
tm send-keys -t korv:reader -l ".quit"
tm send-keys -t korv:reader Enter
out=$("$bin/korvane" -C "$cat" add -q --replace --first 3 "$shelf" 2>&1) || fail "add after the reader: $out"
check_facts 3 "$shelf" "korvane add"

# Stale facts of the add's disk are read again by --refresh, the data
# files untouched.
sqlite3 "$cat/KORVANE.DB" "UPDATE disk SET names_hash = 'x' WHERE number = 3;"
"$bin/korvane" -C "$cat" check | grep -qF "disk 3: note: its facts in KORVANE.DB are of other files (stale; korvane add --refresh" ||
  fail "check does not name the stale facts"
data_before=$(cat "$cat/FIUSE.DAT" "$cat/DSKPRT.DAT" "$cat/RFILE.DAT" | md5sum)
out=$("$bin/korvane" -C "$cat" add --refresh 2>&1) || fail "refresh: $out"
grep -qF "disk 3: facts read again from $shelf" <<< "$out" || fail "refresh said: $out"
[ "$(cat "$cat/FIUSE.DAT" "$cat/DSKPRT.DAT" "$cat/RFILE.DAT" | md5sum)" = "$data_before" ] || fail "refresh wrote the data files"
check_facts 3 "$shelf" "refresh"
"$bin/korvane" -C "$cat" check | grep -qF "disk 3: note" && fail "check still names disk 3 after the refresh"

if [ "$failures" -ne 0 ]; then
  echo "side_store_test: $failures failed"
  exit 1
fi
echo "side_store_test: all passed"
