#!/usr/bin/env bash
# KORVANE3 in a real terminal: FIXDPREP prepares a catalogue, KORVANE3 shows
# the title, the status screen and the menu, the configuration is changed,
# F10 saves, and the three files are compared byte for byte; closing the
# terminal (SIGHUP) at the menu saves as F10 does. Then the two
# ways start-up ends the program: a record file never prepared (the notice
# stays on the terminal) and a missing title file.
set -euo pipefail

E2E_NAME=spine
. "$(dirname "$0")/lib.sh"
tm() { tmux -L "$sock" -f /dev/null "$@"; }

# Runs a command line in a fresh session of its own, in directory $1.
start() {
  keep_server
  tm kill-session -t korv 2>/dev/null || true
  tm new-session -d -s korv -x 80 -y 25 -c "$1" \
    "env TERM=tmux-256color LANG=C.UTF-8 $2; echo \"PROGRAM-ENDED \$?\"; sleep 600"
  tm set-option -s escape-time 10
}
send() { tm send-keys -t korv "$@"; }

# Waits until the pane's cursor is "visible column row" (visible 1 or 0,
# column and row from 1), for at most 5 seconds.
cursor_is() {
  local deadline=$((SECONDS + 5)) now
  until now=$(tm display -p -t korv '#{cursor_flag} #{cursor_x} #{cursor_y}') &&
    read -r flag x y <<<"$now" && [[ "$flag $((x + 1)) $((y + 1))" == "$1" ]]; do
    if ((SECONDS >= deadline)); then
      echo "cursor is '$flag $((x + 1)) $((y + 1))', not '$1'" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Same bytes as the expected text given with printf escapes?
same() {  # file printf-format [args]
  local file=$1
  shift
  # shellcheck disable=SC2059
  cmp -s "$file" <(printf "$@")
}

# --- FIXDPREP, then KORVANE3 on its files ---------------------------------
mkdir "$work/cat"
start "$work/cat" "'$bin/FIXDPREP'"
wait_for "SELECT DATA FILE SIZE-- SEE DOCUMENTATION!" || exit 1
send 1
wait_for "PRESS ANY KEY WHEN READY" || exit 1
send Space
wait_for "TYPE \`KORVANE3' <ENTER>" || exit 1
send Enter
wait_for "PROGRAM-ENDED 0" || exit 1
cp -r "$work/cat" "$work/sig"

start "$work/cat" "'$bin/KORVANE3'"
wait_for "THE FLOPPY DISK CATALOGUE" || fail "title screen not shown"
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || exit 1
for text in "KORVANE SYSTEM STATUS ON:" "LAST DATE USED WAS : 30SEP88" "Data File has  0  records." \
  " 4000 more records may be added." "DIRECTORY READ DRIVE IS DRIVE: A" "FLOPPY DRIVE SIZE IS = 5.25" \
  "EPSON / IBM DOT MATRIX PRINTER" "MONOCHROME MONITOR"; do
  pane | grep -qF -- "$text" || fail "status screen lacks '$text'"
done

send y
wait_for "PRESENT FLOPPY READ DIRECTORY DRIVE IS: A" || exit 1
send c  # not a read drive: beeps, stays
send d
wait_for "PRESENT FLOPPY DRIVE SIZE IS = 5.25" || exit 1
send 3
wait_for "Present printer selected is EPSON / IBM DOT MATRIX" || exit 1
send s
wait_for "MONOCHROME MONITOR SELECTED" || exit 1
send c
wait_for "COLOR MONITOR" || exit 1
for text in "DIRECTORY READ DRIVE IS DRIVE: D" "FLOPPY DRIVE SIZE IS = 3.5" \
  "DIABLO / STARWRITER F-10 DAISY WHEEL PRINTER"; do
  wait_for "$text" || fail "status screen after the dialogue lacks '$text'"
done
send n
wait_for "PRESS FUNCTION KEY FOR SELECTION" || exit 1
pane | grep -qF "ALT F10  =  COMPRESS AND EXIT" || fail "menu incomplete"
# The menu's block cursor shows at row 19, column 15 (in tmux, whose very
# visible cursor does not by itself show a hidden one).
cursor_is "1 15 19" || fail "the menu's cursor is not shown at row 19, column 15"
today=$(date +%d%b%y | tr '[:lower:]' '[:upper:]')
send F10
wait_for "PROGRAM-ENDED 0" || fail "F10 did not end the program with status 0"

same "$work/cat/FIUSE.DAT" '%s\r\nD\r\n0\r\nDIABLO\r\nCLR\r\n 0 \r\n4000\r\n3.5\r\n' "$today" ||
  fail "FIUSE.DAT: $(od -c "$work/cat/FIUSE.DAT" | head -5)"
same "$work/cat/DSKPRT.DAT" '0\r\n0\r\n' || fail "DSKPRT.DAT: $(od -c "$work/cat/DSKPRT.DAT" | head -3)"
same "$work/cat/RFILE.DAT" '%128000s' '' || fail "RFILE.DAT changed"

# --- The terminal closed at the menu: saved as on F10 ----------------------
start "$work/sig" "'$bin/KORVANE3'"
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?" || exit 1
send n
wait_for "PRESS FUNCTION KEY FOR SELECTION" || exit 1
shell=$(tm display -p -t korv '#{pane_pid}')
pid=$(pgrep -P "$shell" -x KORVANE3)
kill -HUP "$pid"
wait_for "PROGRAM-ENDED 0" || fail "SIGHUP did not end the program with status 0"
same "$work/sig/FIUSE.DAT" '%s\r\nA\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n4000\r\n5.25\r\n' "$today" ||
  fail "FIUSE.DAT after SIGHUP: $(od -c "$work/sig/FIUSE.DAT" | head -5)"

# --- A record file never prepared ----------------------------------------
mkdir "$work/bare"
printf '30SEP88\r\nA\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n 4000 \r\n5.25\r\n' >"$work/bare/FIUSE.DAT"
printf '0\r\n0\r\n' >"$work/bare/DSKPRT.DAT"
start "$work/bare" "'$bin/KORVANE3'"
wait_for "PROGRAM-ENDED" || exit 1
pane | grep -qF "DATA DISK NOT INITIALIZED, SEE DOCUMENTATION" || fail "notice not left on the terminal"
pane | grep -qF "PROGRAM-ENDED 0" && fail "not initialised ended with status 0"
[ -f "$work/bare/RFILE.DAT" ] && [ ! -s "$work/bare/RFILE.DAT" ] || fail "no empty RFILE.DAT left behind"

# --- No title file anywhere ------------------------------------------------
if [ -e /usr/local/share/korvane/korv3-0.ttl ] || [ -e /usr/share/korvane/korv3-0.ttl ]; then
  echo "skipping the missing-title case: a title file is installed"
else
  mkdir "$work/lone"
  cp "$bin/KORVANE3" "$work/lone/"
  start "$work/cat" "'$work/lone/KORVANE3'"
  wait_for "PROGRAM-ENDED" || exit 1
  pane | grep -qF "korv3-0.ttl" || fail "the report does not name the title file"
  pane | grep -qF "PROGRAM-ENDED 0" && fail "missing title ended with status 0"
fi

if [ "$failures" -ne 0 ]; then
  echo "catalogue_test: $failures failed"
  exit 1
fi
echo "catalogue_test: all passed"
