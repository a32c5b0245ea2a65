#!/usr/bin/env bash
# KORVANE3 ended by a signal, in a real terminal: SIGHUP at the main menu,
# SIGTERM in the middle of adding a disk and in comment mode. Each time the
# program saves as F10 does (settings with today's date, pointers), keeps
# the edits made so far, and leaves files that agree with each other.
# Ctrl-C is an ordinary key: it beeps at the menu and ends nothing.
set -euo pipefail

E2E_NAME=signals
. "$(dirname "$0")/lib.sh"

# One tmux server per scenario: a new server on a socket whose server is
# still shutting down may fail to start.
run=0
sock() { echo "korv-signals-$$-$run"; }
tm() { tmux -L "$(sock)" "$@"; }

shade17=$(printf '\xb0%.0s' $(seq 17))
shade64=$(printf '\xb0%.0s' $(seq 64))

# Disk 1 (records 1-5, two files) in a record file of 400 records.
catalogue() {
  local dir=$1
  mkdir -p "$dir"
  {
    printf '%s' "  1$(pad TOOLS 20)360000   "
    printf '%s' "$shade64"
    printf '%s' "  1$(pad EDIT 8).COM$shade17"
    printf '%s' "  1$(pad README 8).TXT$shade17"
    printf '%*s' $((32 * 395)) ''
  } > "$dir/RFILE.DAT"
  printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 5 \r\n400\r\n5.25\r\n' > "$dir/FIUSE.DAT"
  printf '1\r\n5\r\n' > "$dir/DSKPRT.DAT"
}

# Starts KORVANE3 in $1 and waits for the main menu.
start() {
  local dir=$1
  tm kill-server 2>/dev/null || true
  run=$((run + 1))
  # A server of its own for each run: one just killed may still be on its
  # way out when the next session asks for it.
  sock=korv-signals-$$-$run
  tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$dir" \
    "env TERM=tmux-256color KORVANE_DRIVE_A=$work/floppy '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
  tm set-option -s escape-time 10
  wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
  tm send-keys -t korv n
  wait_for "PRESS FUNCTION KEY FOR SELECTION"
}

# Sends a signal to the running KORVANE3 and waits for its end.
signal() {
  local pid
  pid=$(pgrep -n -x KORVANE3 -P "$(tm display-message -p -t korv '#{pane_pid}')")
  kill "-$1" "$pid"
  wait_for "PROGRAM-ENDED-0"
}

today() { date +%d%b%y | tr '[:lower:]' '[:upper:]'; }

# The first line of the settings file: saved today?
expect_saved() {
  local first
  first=$(head -n 1 "$1/FIUSE.DAT" | tr -d '\r')
  [[ $first == "$(today)" ]] || { echo "settings not saved in $1: '$first'" >&2; exit 1; }
}

mkdir -p "$work/floppy"
printf 'one' > "$work/floppy/GAME.EXE"
printf 'two' > "$work/floppy/NOTES.TXT"

# 1. SIGHUP at the main menu; Ctrl-C before it changes nothing.
catalogue "$work/menu"
start "$work/menu"
tm send-keys -t korv C-c
sleep 0.5
if tm capture-pane -p -t korv | grep -qF "PROGRAM-ENDED"; then echo "Ctrl-C ended the program" >&2; exit 1; fi
signal HUP
expect_saved "$work/menu"
[[ $(tr -d '\r' < "$work/menu/DSKPRT.DAT" | head -n 2 | tr '\n' ' ') == "1 5 " ]] || { echo "pointers changed" >&2; exit 1; }

# 2. SIGTERM while adding: the disk whose block is written stays, the one
#    at its volume-name question is not added.
catalogue "$work/add"
start "$work/add"
tm send-keys -t korv F2
wait_for "INSERT NEW DISK IN DRIVE A"
tm send-keys -t korv Space
wait_for "Input different disk number"
tm send-keys -t korv Enter
wait_for "Type different one or press <ENTER> for the same"
tm send-keys -t korv Enter
wait_for "INPUT DISK COMMENT NOW"
tm send-keys -t korv Enter
wait_for "INSERT NEW DISK IN DRIVE A"
tm send-keys -t korv Space
wait_for "Input different disk number"
tm send-keys -t korv Enter
wait_for "Type different one or press <ENTER> for the same"
signal TERM
expect_saved "$work/add"
settings=$(tr -d '\r' < "$work/add/FIUSE.DAT" | tr '\n' '|')
[[ $settings == *"|2|MX-80|CLR| 10 |400|"* ]] || { echo "after the add: $settings" >&2; exit 1; }
[[ $(tr -d '\r' < "$work/add/DSKPRT.DAT" | tr '\n' ' ') == "1 5 6 10 " ]] || { echo "pointers after the add" >&2; exit 1; }
head -c $((32 * 6)) "$work/add/RFILE.DAT" | tail -c 32 | grep -q '^  2' || { echo "disk 2's header missing" >&2; exit 1; }

# 3. SIGTERM in comment mode: the description typed so far is written back.
catalogue "$work/comment"
start "$work/comment"
tm send-keys -t korv F3
wait_for "INPUT BEGINNING DISK NUMBER"
tm send-keys -t korv 1 Enter
wait_for "DO YOU WANT ABBREVIATED LISTING?"
tm send-keys -t korv n
wait_for "COMPLETE INDEX--PRESS (M)MENU"
tm send-keys -t korv c
wait_for "Press <INS>,<ENTER>,<END>"
tm send-keys -t korv Enter
tm send-keys -t korv Enter
tm send-keys -t korv IC
tm send-keys -t korv "Text editor" Enter
wait_for "Text editor"
signal TERM
expect_saved "$work/comment"
head -c $((32 * 4)) "$work/comment/RFILE.DAT" | tail -c 32 | grep -qF "  1EDIT    .COMText editor" \
  || { echo "the description was not written back" >&2; exit 1; }
# 4. SIGTERM during the title's 4-second wait ends the program at once: the
#    title is the last screen, the status screen never comes.
catalogue "$work/title"
tm kill-server 2>/dev/null || true
run=$((run + 1))
sock=korv-signals-$$-$run
tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work/title" \
  "env TERM=tmux-256color '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
wait_for "THE FLOPPY DISK CATALOGUE"
signal TERM
if tm capture-pane -p -t korv | grep -qF "DO YOU WISH TO CHANGE CONFIGURATION?"; then
  echo "SIGTERM in the title wait was acted on only after the wait" >&2
  exit 1
fi
tm capture-pane -p -t korv | grep -qF "THE FLOPPY DISK CATALOGUE" || { echo "title not left on the screen" >&2; exit 1; }
echo "signals: saved at the menu, in the add flow and in comment mode; the title wait ends on SIGTERM"
