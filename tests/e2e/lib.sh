# Shared helpers of the end-to-end scripts, sourced after `set -euo pipefail`
# with E2E_NAME set: the built programs' directory, a scratch directory
# removed at exit, a tmux server of the script's own, and waiting (with a
# time limit, never a fixed sleep) for a text to show in the pane. A script
# that runs tmux servers of its own names their shutdown in
# `cleanup_servers` and redefines `pane` to read its current one.

bin=${KORV_BIN_DIR:?KORV_BIN_DIR names the directory of the built programs}
work=$(mktemp -d)
sock=korv-${E2E_NAME:-e2e}-$$
tm() { tmux -L "$sock" "$@"; }
cleanup() {
  if declare -F cleanup_servers >/dev/null; then cleanup_servers; fi
  if [ -n "$sock" ]; then tm kill-server 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A session that only keeps the server up: a script that kills its one
# session and makes it again would otherwise meet the server on its way out
# ("server exited unexpectedly"). Call it before such a kill.
keep_server() {
  tm has-session -t keeper 2>/dev/null || tm new-session -d -s keeper -x 80 -y 25 "sleep 86400"
}

# Checks that do not stop the script at once are counted.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A text blank-padded or cut to a width.
pad() { printf '%-*.*s' "$2" "$2" "$1"; }

# RFILE.DAT in $work with disk 1 "WORK" (serial 123456, comment HELLO)
# holding the files named (NAME.EXT each), blank records after them.
write_work_rfile() {
  local shade17 fill59 f
  shade17=$(printf '\xb0%.0s' $(seq 17))
  fill59=$(printf '\xff%.0s' $(seq 59))
  {
    printf '%s' "  1$(pad WORK 20)123456   "
    printf '%s' "HELLO$fill59"
    for f in "$@"; do printf '%s' "  1$(pad "${f%%.*}" 8).${f#*.}$shade17"; done
    printf '%*s' $((32 * (97 - $#))) ''
  } > "$work/RFILE.DAT"
}

# The text of the pane of session "korv" (or $E2E_SESSION).
pane() { tm capture-pane -p -t "${E2E_SESSION:-korv}" 2>/dev/null || true; }

# Waits until the pane shows the text (a fixed string), or fails after
# E2E_WAIT_SECONDS (default 20) showing what the pane holds (under set -e a
# bare call ends the script; `wait_for TEXT || fail ...` goes on).
wait_for() {
  local deadline=$((SECONDS + ${E2E_WAIT_SECONDS:-20}))
  until pane | grep -qF -- "$1"; do
    if ((SECONDS >= deadline)); then
      echo "timed out waiting for: $1" >&2
      pane >&2
      return 1
    fi
    sleep 0.1
  done
}
