#!/usr/bin/env bash
# The screen writer against terminal emulators made by others: KORVANE3 and
# FIXDPREP run on a pseudo-terminal under xterm-256color, tmux-256color,
# screen, linux, vt100, vt220, ansi, xterm and xterm-direct, their bytes
# replayed through pyte and xterm.js (headless), every screen compared with
# the one the program meant (tests/emulators/terminal_emulators_test.py).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${KORV_BIN_DIR:?KORV_BIN_DIR is not set}
source=${KORV_SOURCE_DIR:-$(dirname "$here")}
[ -x "$bin/screen_probe" ] || { echo "terminal_emulators_test: $bin/screen_probe is missing"; exit 1; }
[ -d "$here/emulators/node_modules/@xterm/headless" ] ||
  { echo "terminal_emulators_test: xterm.js is missing (scripts/install-deps installs it)"; exit 1; }
# pyte is Debian's (python3-pyte), for Debian's python.
exec /usr/bin/python3 "$here/emulators/terminal_emulators_test.py" "$bin" "$source"
