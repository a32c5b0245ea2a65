#!/usr/bin/env bash
# The terminal backend in tmux: keyecho (tests/tools) shows each key reading
# it gets. Sends F1, ALT F10 (as M-F10 and as ESC then F10), the cursor and
# editing keys and typed characters under several terminal types, checks the
# CP437 glyphs on the pane, the notice in a small terminal, the request to end
# on SIGTERM, Ctrl+C and a closed terminal, the tty restored after a fatal
# signal, and that the last screen stays on the normal screen.
set -euo pipefail

E2E_NAME=terminal
E2E_WAIT_SECONDS=10
. "$(dirname "$0")/lib.sh"
KEYECHO="$bin/keyecho"
[ -x "$KEYECHO" ] || { echo "terminal_test: $KEYECHO is missing"; exit 1; }

# One tmux server for each run of keyecho, on sockets of this test's own;
# `pane` (and with it `wait_for`) reads the current one.
runs=0
T=()
cleanup_servers() {
  local dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
  for ((i = 1; i <= runs; i++)); do
    tmux -L "korv-term-$$-$i" kill-server 2>/dev/null || true
    rm -f "$dir/korv-term-$$-$i"
  done
}

pane() { "${T[@]}" capture-pane -p -t k 2>/dev/null || true; }

start_keyecho() {  # TERM, columns, lines[, text to wait for]
  if [ ${#T[@]} -gt 0 ]; then "${T[@]}" kill-server 2>/dev/null || true; fi
  runs=$((runs + 1))
  T=(tmux -L "korv-term-$$-$runs" -f /dev/null)
  "${T[@]}" new-session -d -s k -x "$2" -y "$3" \
    "env LANG=C.UTF-8 LC_ALL= TERM=$1 '$KEYECHO' 2>'$work/stderr'; echo \"exit status \$?\"; sleep 600"
  wait_for "${4:-keyecho: press keys}" || { fail "keyecho did not start under TERM=$1"; return 1; }
}

send() { "${T[@]}" send-keys -t k "$@"; }

for term in tmux-256color screen xterm linux; do
  echo "TERM=$term"
  start_keyecho "$term" 100 30 || continue
  send F1
  send M-F10
  send Escape F10          # ESC and F10 in one burst
  send Escape              # ESC typed by hand, then F10
  send F10
  send Up End Home IC DC PageDown Enter BSpace
  send -l 'aé'
  expected=(
    "key 1: ext 59" "key 2: ext 113" "key 3: ext 113" "key 4: ext 113"
    "key 5: ext 72" "key 6: ext 79" "key 7: ext 71" "key 8: ext 82" "key 9: ext 83"
    "key 10: ext 81" "key 11: chr 13" "key 12: chr 8" "key 13: chr 97" "key 14: chr 130"
  )
  wait_for "key 14:" || fail "TERM=$term: not every key arrived"
  for line in "${expected[@]}"; do
    pane | grep -qF -- "$line" || fail "TERM=$term: no '$line'"
  done
  # CP437 176 205 255 196 240 25 as U+2591 U+2550 U+00A0 U+2500 U+2261 U+2193.
  glyphs=$'glyphs: [\xe2\x96\x91\xe2\x95\x90\xc2\xa0\xe2\x94\x80\xe2\x89\xa1\xe2\x86\x93]'
  pane | grep -qF "$glyphs" || fail "TERM=$term: CP437 glyphs not shown"

  send q
  wait_for "exit status 0" || fail "TERM=$term: keyecho did not end"
  # The last screen stays on the normal screen after the terminal is restored.
  pane | grep -qF "keyecho ended" || fail "TERM=$term: last screen not left on the normal screen"
  pane | grep -qF "key 14: chr 130" || fail "TERM=$term: last screen incomplete"
done

echo "small terminal"
start_keyecho tmux-256color 60 20 "The terminal is too small:" && {
  "${T[@]}" resize-window -t k -x 90 -y 28
  wait_for "glyphs: [" || fail "screen not redrawn after the terminal grew"
  pane | grep -qF "too small" && fail "notice left after the terminal grew"
  send F2
  wait_for "key 1: ext 60" || fail "keys not read after a resize"
}

echo "SIGTERM"
start_keyecho tmux-256color 100 30 && {
  shell=$("${T[@]}" display -p -t k '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x keyecho)
  kill -TERM "$pid"
  wait_for "exit status 0" || fail "keyecho did not end on SIGTERM"
  pane | grep -qF "end requested by signal 15" || fail "SIGTERM was not a request to end"
  tty=$("${T[@]}" display -p -t k '#{pane_tty}')
  stty -a -F "$tty" | grep -qw icanon || fail "tty left without canonical mode after SIGTERM"
  stty -a -F "$tty" | grep -qw echo || fail "tty left without echo after SIGTERM"
}

echo "Ctrl+C, then SIGINT"
start_keyecho tmux-256color 100 30 && {
  send C-c
  wait_for "key 1: chr 3" || fail "Ctrl+C was not read as the key 3"
  pane | grep -qF "end requested" && fail "Ctrl+C ended keyecho"
  shell=$("${T[@]}" display -p -t k '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x keyecho)
  kill -INT "$pid"
  wait_for "exit status 0" || fail "keyecho did not end on SIGINT"
  pane | grep -qF "end requested by signal 2" || fail "SIGINT was not a request to end"
}

echo "terminal closed"
start_keyecho tmux-256color 100 30 && {
  shell=$("${T[@]}" display -p -t k '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x keyecho)
  "${T[@]}" kill-server
  deadline=$((SECONDS + 10))
  while kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
    if [ $SECONDS -ge $deadline ]; then fail "keyecho still running after its terminal closed"; break; fi
    sleep 0.05
  done
}

echo "unknown terminal type"
start_keyecho nosuchterm 100 40 "exit status" && {
  grep -qF "the terminal type TERM=nosuchterm is not known" "$work/stderr" || fail "no report of the unknown terminal type"
  pane | grep -qF "keyecho ended" || fail "no last screen after an unknown terminal type"
}

echo "terminal without cursor addressing"
start_keyecho dumb 100 40 "exit status" && {
  grep -qF "the terminal type TERM=dumb cannot address its cursor" "$work/stderr" ||
    fail "no report of a terminal that cannot address its cursor"
}

echo "fatal signal"
start_keyecho tmux-256color 100 30 && {
  shell=$("${T[@]}" display -p -t k '#{pane_pid}')
  pid=$(pgrep -P "$shell" -x keyecho)
  kill -SEGV "$pid"
  wait_for "exit status" || fail "keyecho did not die on SIGSEGV"
  tty=$("${T[@]}" display -p -t k '#{pane_tty}')
  stty -a -F "$tty" | grep -qw icanon || fail "tty left without canonical mode after SIGSEGV"
  stty -a -F "$tty" | grep -qw echo || fail "tty left without echo after SIGSEGV"
}

if [ "$failures" -ne 0 ]; then
  echo "terminal_test: $failures failed"
  exit 1
fi
echo "terminal_test: all passed"
