#!/usr/bin/env bash
# korvane add in tmux: the progress line on the terminal, a real Ctrl-C in
# the middle of a batch (the disks read before it stored whole, the check
# sound, no private copy left), then --new finishing the job.
set -euo pipefail

E2E_NAME=add
. "$(dirname "$0")/lib.sh"

count=100
mkdir -p "$work/shelf" "$work/cat" "$work/slow"
export MTOOLS_SKIP_CHECK=1
mformat -C -f 720 -i "$work/shelf/base.img" :: >/dev/null
for i in $(seq -w 1 $count); do
  cp "$work/shelf/base.img" "$work/shelf/disk$i.img"
  mlabel -i "$work/shelf/disk$i.img" "::SHELF$i" >/dev/null  # each image its own bytes
done
rm "$work/shelf/base.img"
printf '01JAN89\r\nA\r\n0\r\nMX-80\r\nCLR\r\n 0 \r\n8000\r\n5.25\r\n' > "$work/cat/FIUSE.DAT"
printf '0\r\n0\r\n' > "$work/cat/DSKPRT.DAT"
head -c $((8000 * 32)) /dev/zero | tr '\0' ' ' > "$work/cat/RFILE.DAT"

# A slower floppy drive, so the batch is still running when Ctrl-C comes
# (the tool reads up to eight images at once: about 2.5 s for the 100).
real_mdir=$(command -v mdir)
printf '#!/bin/sh\nsleep 0.2\nexec %s "$@"\n' "$real_mdir" > "$work/slow/mdir"
chmod +x "$work/slow/mdir"

run="cd '$work/cat' && PATH='$work/slow':\$PATH TMPDIR='$work' '$bin/korvane' add '$work/shelf' > '$work/out.txt'; echo ADD-ENDED-\$?; sleep 60"
tm -f /dev/null new-session -d -s korv -x 100 -y 10 "$run"
wait_for "/$count  " || fail "no progress line"
wait_for "images/s" || fail "no rate on the progress line"
tm send-keys -t korv C-c
wait_for "ADD-ENDED-1" || fail "korvane add did not end with status 1 after Ctrl-C"

out=$(cat "$work/out.txt")
grep -q "stopped: interrupted; [0-9]* added, [0-9]* left" <<< "$out" || fail "no line on the interrupted run: $out"
added=$(sed -n 's/.*stopped: interrupted; \([0-9]*\) added.*/\1/p' <<< "$out")
left=$(sed -n 's/.* added, \([0-9]*\) left.*/\1/p' <<< "$out")
[ "${added:-0}" -gt 0 ] && [ "${left:-0}" -gt 0 ] || fail "Ctrl-C did not come in the middle: $out"
[ $((added + left)) -eq $count ] || fail "added $added and left $left are not the $count sources: $out"
listed=$("$bin/korvane" -C "$work/cat" list | wc -l)
[ "$listed" -eq "$added" ] || fail "$listed disks listed, $added reported added"
"$bin/korvane" -C "$work/cat" check > /dev/null || fail "the catalogue does not check sound after Ctrl-C"
leftovers=$(find "$work" -maxdepth 1 -name 'korv-*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "private copies left behind: $(ls "$work")"

# --new adds exactly the ones missing.
"$bin/korvane" -C "$work/cat" add --new --quiet "$work/shelf" > "$work/again.txt" || true
grep -q "added $left disks" "$work/again.txt" || fail "--new did not add the $left left: $(cat "$work/again.txt")"
listed=$("$bin/korvane" -C "$work/cat" list | wc -l)
[ "$listed" -eq $count ] || fail "$listed disks after --new, not $count"
"$bin/korvane" -C "$work/cat" check > /dev/null || fail "the catalogue does not check sound after --new"

echo "failures: $failures"
[ "$failures" -eq 0 ]
