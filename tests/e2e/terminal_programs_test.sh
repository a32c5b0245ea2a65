#!/usr/bin/env bash
# The programs on the terminal, in tmux. KORVANE3 in a terminal that becomes
# too small: keys typed while the notice is up are dropped with a beep, so
# F5, 2, Enter at the hidden main menu delete nothing. The line editor of
# the typed entries: Esc clears what was typed, the cursor keys, Home, End,
# Del and Ins edit the entry in place. Under an unknown terminal type every
# program's report starts with its name.
set -euo pipefail

E2E_NAME=termprog
. "$(dirname "$0")/lib.sh"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
send() { tm send-keys -t korv "$@"; }

shade17=$(printf '\xb0%.0s' $(seq 17))
shade64=$(printf '\xb0%.0s' $(seq 64))

# Disks 1 (records 1-4) and 2 (records 5-8) in a record file of 400 records.
catalogue() {
  local dir=$1
  mkdir -p "$dir"
  {
    printf '%s' "  1$(pad TOOLS 20)360000   " "$shade64" "  1$(pad EDIT 8).COM$shade17"
    printf '%s' "  2$(pad GAMES 20)100000   " "$shade64" "  2$(pad PACMAN 8).COM$shade17"
    printf '%*s' $((32 * 392)) ''
  } > "$dir/RFILE.DAT"
  printf '05JAN89\r\nA\r\n2\r\nMX-80\r\nCLR\r\n 8 \r\n400\r\n5.25\r\n' > "$dir/FIUSE.DAT"
  printf '1\r\n4\r\n5\r\n8\r\n' > "$dir/DSKPRT.DAT"
}

# Starts KORVANE3 in $1 and waits for the main menu.
start() {
  keep_server
  tm kill-session -t korv 2>/dev/null || true
  tm new-session -d -s korv -x 80 -y 25 -c "$1" \
    "env TERM=tmux-256color LANG=C.UTF-8 '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 600"
  tm set-option -s escape-time 10
  # Every bell of the pane is counted in $work/bells.
  tm set-option -g monitor-bell on
  tm set-option -g bell-action any
  tm set-hook -g alert-bell "run-shell 'echo bell >> $work/bells'"
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || exit 1
  send n
  wait_for "PRESS FUNCTION KEY FOR SELECTION" || exit 1
}

bells() { if [[ -f $work/bells ]]; then wc -l < "$work/bells"; else echo 0; fi; }

# --- keys while the notice is up ---------------------------------------------
catalogue "$work/small"
start "$work/small"
tm resize-window -t korv -x 60 -y 20
wait_for "The terminal is too small" || exit 1
before=$(bells)
send F5
send 2
send Enter
# (tmux may report bells that come close together as one alert)
deadline=$((SECONDS + 10))
until (($(bells) > before)) || ((SECONDS >= deadline)); do sleep 0.1; done
(($(bells) > before)) || fail "the keys typed under the notice were not refused with a beep"
tm resize-window -t korv -x 80 -y 25
wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "the main menu did not come back"
pane | grep -qF "DELETE DISK FROM INVENTORY" && fail "a key typed under the notice reached the hidden screen"
send F10
wait_for "PROGRAM-ENDED-0" || exit 1
[[ $(tr -d '\r' < "$work/small/DSKPRT.DAT" | head -n 4 | tr '\n' ' ') == "1 4 5 8 " ]] ||
  fail "disk 2's pointers changed: $(tr -d '\r' < "$work/small/DSKPRT.DAT" | head -n 4 | tr '\n' ' ')"

# --- the line editor: Esc, cursor keys, Home, End, Del, Ins -----------------
# F5's disk-number entry: "19", Esc, then "2" Left Ins "1" (inserted:
# "12"), Home Del ("2"), End "5" ("25"), Home Ins "3" (overtyped: "35");
# Enter asks for disk 35, which is not in the index.
catalogue "$work/edit"
start "$work/edit"
send F5
wait_for "Input disk number to be deleted" || exit 1
send 1 9
wait_for "? 19" || fail "typed digits not echoed"
send Escape
deadline=$((SECONDS + 5))
while pane | grep -qF "? 19" && ((SECONDS < deadline)); do sleep 0.05; done
pane | grep -qF "? 19" && fail "Esc did not clear the entry"
send 2 Left IC 1
wait_for "? 12" || fail "Left and an inserted digit"
send Home DC
send End 5
wait_for "? 25" || fail "Home, Del, End"
send Home IC 3
wait_for "? 35" || fail "Ins and an overtyped digit"
send Enter
wait_for "Disk not found!" || fail "the edited entry was not 35"
# Keys typed during the notice's wait are kept: 0 leaves the delete screen.
send 0 Enter
wait_for "PRESS FUNCTION KEY FOR SELECTION" || fail "0 did not leave the delete screen"
send F10
wait_for "PROGRAM-ENDED-0" || fail "F10 did not end the program"

# --- an unknown terminal type ---------------------------------------------
for program in KORVANE3 XFERDISK DISKPREP FIXDPREP; do
  mkdir -p "$work/unknown-$program"
  keep_server
  tm kill-session -t korv 2>/dev/null || true
  tm new-session -d -s korv -x 80 -y 25 -c "$work/unknown-$program" \
    "env TERM=nosuchterm '$bin/$program' 2>'$work/unknown-$program.err'; echo PROGRAM-ENDED-\$?; sleep 600"
  wait_for "PROGRAM-ENDED-3" || fail "$program: not ended with status 3 under TERM=nosuchterm"
  report=$(cat "$work/unknown-$program.err")
  [[ $report == "$program: the terminal type TERM=nosuchterm is not known" ]] ||
    fail "$program: the report is '$report'"
  [[ -z $(ls -A "$work/unknown-$program") ]] || fail "$program touched a file without a terminal"
done

if ((failures > 0)); then
  echo "terminal_programs_test: $failures failed"
  exit 1
fi
echo "terminal_programs_test: all passed"
