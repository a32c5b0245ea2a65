#!/usr/bin/env bash
# KORVANE3 as a new user meets it, in tmux: faults found by using the
# programs the way a person with a box of floppies does.
#  - the cursor is shown where the screens ask for it (the block cursor of
#    the menus under screen and tmux, whose very visible cursor alone leaves
#    a hidden cursor hidden);
#  - without a terminal the programs end at once and touch no file.
set -euo pipefail

E2E_NAME=first
. "$(dirname "$0")/lib.sh"
# One tmux server per run, on sockets of this test's own.
runs=0
sock=
cleanup_servers() {
  local dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
  for ((i = 1; i <= runs; i++)); do
    tmux -L "korv-first-$$-$i" kill-server 2>/dev/null || true
    rm -f "$dir/korv-first-$$-$i"
  done
  # A program ended by the closed terminal saves its files first.
  local deadline=$((SECONDS + 10))
  until rm -rf "$work" 2>/dev/null || ((SECONDS >= deadline)); do sleep 0.1; done
}

# Waits until the tmux format $1 gives $2, for at most 10 seconds.
wait_format() {
  local deadline=$((SECONDS + 10))
  until [ "$(tm display -p -t korv "$1")" = "$2" ]; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for $1 = $2 (is $(tm display -p -t korv "$1"))" >&2
      return 1
    fi
    sleep 0.05
  done
}

# A small catalogue: disk 1 "WORK" with one file.
write_work_rfile A.TXT
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n4\r\n' > "$work/DSKPRT.DAT"

start() {  # TERM, printer setting
  if [ -n "$sock" ]; then tm kill-server 2>/dev/null || true; fi
  runs=$((runs + 1))
  sock=korv-first-$$-$runs
  tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 LC_ALL= TERM=$1 KORVANE_PRINTER='$2' '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
  tm set-option -s escape-time 10
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || return 1
  tm send-keys -t korv n
  wait_for "PRESS FUNCTION KEY FOR SELECTION"
}

for term in tmux-256color screen xterm-256color; do
  echo "cursor under TERM=$term"
  start "$term" "$work/out.prn" || { fail "TERM=$term: no main menu"; continue; }
  # The menu puts a visible block cursor at row 19, column 15.
  wait_format '#{cursor_flag} #{cursor_y},#{cursor_x}' '1 18,14' || fail "TERM=$term: no cursor at the main menu"
  tm send-keys -t korv F3
  wait_for "INPUT BEGINNING DISK NUMBER?" || fail "TERM=$term: no review"
  wait_format '#{cursor_flag}' 1 || fail "TERM=$term: no cursor at the beginning disk number"
  tm send-keys -t korv 1 Enter
  wait_for "Press (Y)es or (N)o" || fail "TERM=$term: no listing question"
  tm send-keys -t korv n
  wait_for "COMPLETE INDEX--PRESS" || fail "TERM=$term: no listing"
  tm send-keys -t korv m
  wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "TERM=$term: no way back to the menu"
  tm send-keys -t korv F10
  wait_for "PROGRAM-ENDED-0" || fail "TERM=$term: F10 did not end the program"
done

# Started without a terminal (a job without a controlling terminal, ssh
# without -t, an unknown TERM), a program reports it and ends with status 3
# before it shows or touches anything: the catalogue keeps its files byte
# for byte and a preparer creates none.
echo "no terminal"
# An old date: a save at the end would put today's there.
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
cp "$work/FIUSE.DAT" "$work/FIUSE.before"
cp "$work/DSKPRT.DAT" "$work/DSKPRT.before"
status=0
(cd "$work" && setsid -w "$bin/KORVANE3" </dev/null >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 3 ] || fail "KORVANE3 without a terminal ended with status $status"
grep -qF "no terminal" "$work/err" || fail "KORVANE3 without a terminal did not say so: $(cat "$work/err")"
[ -s "$work/out" ] && fail "KORVANE3 without a terminal printed screens: $(head -c 200 "$work/out")"
cmp -s "$work/FIUSE.DAT" "$work/FIUSE.before" || fail "KORVANE3 without a terminal rewrote FIUSE.DAT"
cmp -s "$work/DSKPRT.DAT" "$work/DSKPRT.before" || fail "KORVANE3 without a terminal rewrote DSKPRT.DAT"
runs=$((runs + 1))
sock=korv-first-$$-$runs
tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
  "env TERM=nosuchterm '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
wait_for "PROGRAM-ENDED-3" || fail "KORVANE3 with an unknown TERM did not end with status 3"
pane | grep -qF "TERM=nosuchterm is not known" || fail "KORVANE3 with an unknown TERM did not say so"
cmp -s "$work/FIUSE.DAT" "$work/FIUSE.before" || fail "KORVANE3 with an unknown TERM rewrote FIUSE.DAT"
mkdir "$work/empty"
for program in FIXDPREP DISKPREP XFERDISK; do
  status=0
  (cd "$work/empty" && KORVANE_DRIVE_A="$work/empty" KORVANE_DRIVE_B="$work/empty" \
     setsid -w "$bin/$program" </dev/null >"$work/out" 2>"$work/err") || status=$?
  [ "$status" -eq 3 ] || fail "$program without a terminal ended with status $status"
  grep -qF "no terminal" "$work/err" || fail "$program without a terminal did not say so"
  [ -z "$(ls -A "$work/empty")" ] || fail "$program without a terminal wrote $(ls "$work/empty")"
done

if [ "$failures" -ne 0 ]; then
  echo "first_use_test: $failures failed"
  exit 1
fi
echo "first_use_test: all passed"
