#!/usr/bin/env bash
# The catalogue lock between two real KORVANE3 in tmux: the second one,
# started on the same directory, is refused on a clear screen that names the
# directory and the first one's process, ends with status 4 and writes
# nothing; the first one killed outright, a new one starts as always.
set -euo pipefail

E2E_NAME=lock
. "$(dirname "$0")/lib.sh"

# A small catalogue: disk 1 "WORK" with one file.
write_work_rfile A.TXT
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 4 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n4\r\n' > "$work/DSKPRT.DAT"

# The status on a line of its own: a killed KORVANE3 leaves the tty without
# its line-end translation, and a long path would wrap the text in the pane.
program() { echo "env LANG=C.UTF-8 LC_ALL= TERM=tmux-256color '$bin/KORVANE3'; printf '\\r\\nPROGRAM-ENDED-%s\\n' \$?; sleep 60"; }
data_sums() { (cd "$work" && md5sum FIUSE.DAT DSKPRT.DAT RFILE.DAT); }

tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" "$(program)"
tm set-option -s escape-time 10
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
holder=$(tr -dc 0-9 < "$work/KORVANE.LCK")
before=$(data_sums)
listing=$(ls -a "$work")

tm new-session -d -s second -x 80 -y 25 -c "$work" "$(program)"
E2E_SESSION=second wait_for "PROGRAM-ENDED-4" || fail "the second KORVANE3 did not end with status 4"
screen=$(E2E_SESSION=second pane)
grep -qF "THE CATALOGUE IS IN USE BY ANOTHER PROGRAM" <<< "$screen" || fail "no in-use screen: $screen"
grep -qF "in $(cd "$work" && pwd -P)" <<< "$screen" || fail "the directory is not named: $screen"
grep -qF "held by process $holder" <<< "$screen" || fail "the holder $holder is not named: $screen"
grep -qF "KORVANE MENU" <<< "$screen" && fail "the second KORVANE3 went on to its menu"
[ "$(data_sums)" = "$before" ] || fail "the refused KORVANE3 changed a data file"
[ "$(ls -a "$work")" = "$listing" ] || fail "the refused KORVANE3 left a file: $(ls -a "$work")"
# The first one is still at its menu, unharmed.
pane | grep -qF "PRESS FUNCTION KEY FOR SELECTION" || fail "the first KORVANE3 left its menu"

# The holder killed outright (no chance to release anything): the kernel
# frees the lock, and the next KORVANE3 starts.
kill -KILL "$holder"
wait_for "PROGRAM-ENDED-137" || fail "the first KORVANE3 was not killed"
tm kill-session -t second
tm new-session -d -s third -x 80 -y 25 -c "$work" "$(program)"
E2E_SESSION=third wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || fail "a killed holder kept the lock"
tm send-keys -t third n
E2E_SESSION=third wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "no menu after the killed holder"
tm send-keys -t third F10
E2E_SESSION=third wait_for "PROGRAM-ENDED-0" || fail "F10 did not end the third KORVANE3"

# A lock file that cannot be taken (a directory, a dangling link) is no lock:
# two KORVANE3 on the catalogue would both write, and one disk would be lost.
# Each opens the catalogue for reading only, with a notice naming the lock
# file and the reason, refuses F2, and writes nothing.
for form in directory link; do
  rm -rf "$work/KORVANE.LCK"
  if [ "$form" = directory ]; then mkdir "$work/KORVANE.LCK"; reason="is a directory"
  else ln -s "$work/gone/KORVANE.LCK" "$work/KORVANE.LCK"; reason="is a symbolic link"; fi
  before=$(data_sums)
  for s in ro1 ro2; do
    keep_server
    tm new-session -d -s "$s" -x 80 -y 25 -c "$work" "$(program)"
    E2E_SESSION=$s wait_for "THE CATALOGUE IS OPEN FOR READING ONLY" || fail "$form: $s did not open read-only"
    screen=$(E2E_SESSION=$s pane)
    grep -qF "KORVANE.LCK" <<< "$screen" || fail "$form: the lock file is not named: $screen"
    grep -qF "$reason" <<< "$screen" || fail "$form: the reason is not said: $screen"
  done
  for s in ro1 ro2; do
    tm send-keys -t "$s" Space
    E2E_SESSION=$s wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || fail "$form: $s: no configuration question"
    tm send-keys -t "$s" n
    E2E_SESSION=$s wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "$form: $s: no menu"
    tm send-keys -t "$s" F2
    E2E_SESSION=$s wait_for "THE CATALOGUE IS OPEN FOR READING ONLY" || fail "$form: $s: F2 was not refused"
    tm send-keys -t "$s" Space
    E2E_SESSION=$s wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "$form: $s: no menu after the refusal"
    tm send-keys -t "$s" F10
    E2E_SESSION=$s wait_for "PROGRAM-ENDED-" || fail "$form: $s did not end"
  done
  [ "$(data_sums)" = "$before" ] || fail "$form: a read-only KORVANE3 changed a data file"
  if [ "$form" = directory ]; then [ -d "$work/KORVANE.LCK" ] || fail "the lock directory was touched"
  else [ -L "$work/KORVANE.LCK" ] && [ ! -e "$work/gone" ] || fail "the dangling link was followed"; fi
  # The tool's writer refuses such a catalogue too (status 3), naming the lock file.
  out=$(cd "$work" && "$bin/korvane" add "$work/gone-image.img" 2>&1) && fail "$form: korvane add went on"
  grep -qF "KORVANE.LCK" <<< "$out" || fail "$form: korvane add does not name the lock file: $out"
  tm kill-session -t ro1 || true
  tm kill-session -t ro2 || true
done

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "catalogue lock: all checks passed"
