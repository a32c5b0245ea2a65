#!/usr/bin/env bash
# ttymeter (tests/tools), the measuring tool of bench/, on keyecho: it
# starts a program on a pseudo-terminal of its own, sends keys, and prints
# each figure it was asked for. Only that the figures come out is checked
# here; their sizes are bench/'s business.
set -euo pipefail

E2E_NAME=ttymeter
. "$(dirname "$0")/lib.sh"

meter=$bin/ttymeter
[[ -x $meter ]] || { echo "ttymeter_test: $meter is missing"; exit 1; }

out=$(cd "$work" && TERM=xterm-256color LANG=C.UTF-8 "$meter" --settle 100 \
  idle:0.5 'key:x:3' 'latency:\eOP' -- "$bin/keyecho")
echo "$out"
for figure in idle_wakeups_per_second bytes_per_key writes_per_key cpu_us_per_key latency_ms; do
  grep -qE "^$figure [0-9.]+$" <<<"$out" || fail "no figure $figure"
done
bytes=$(awk '$1 == "bytes_per_key" { print $2 }' <<<"$out")
awk -v b="$bytes" 'BEGIN { exit !(b > 0) }' || fail "a keystroke sent no bytes to the terminal"

if ((failures > 0)); then
  echo "ttymeter_test: $failures failed"
  exit 1
fi
echo "ttymeter_test: all passed"
