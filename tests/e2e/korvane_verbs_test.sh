#!/usr/bin/env bash
# The collector's verbs as a shell user meets them: while KORVANE3 runs on a
# catalogue (in tmux), every writer of korvane (comment, describe, rename,
# delete, compress, init) is refused with status 4 and writes nothing, and
# readers go on; once it has ended they write. Bash completion offers the
# catalogue's disk numbers and a disk's files.
set -euo pipefail

E2E_NAME=verbs
. "$(dirname "$0")/lib.sh"

korvane=$bin/korvane
write_work_rfile A.TXT B.COM
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 5 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n5\r\n' > "$work/DSKPRT.DAT"
data_sums() { (cd "$work" && md5sum FIUSE.DAT DSKPRT.DAT RFILE.DAT); }

program() { echo "env LANG=C.UTF-8 LC_ALL= TERM=tmux-256color '$bin/KORVANE3'; printf '\\r\\nPROGRAM-ENDED-%s\\n' \$?; sleep 60"; }
tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" "$(program)"
tm set-option -s escape-time 10
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
before=$(data_sums)

refused() {
  local status=0 err
  err=$("$korvane" -C "$work" "$@" 2>&1 >/dev/null) || status=$?
  [ "$status" = 4 ] || fail "korvane $* while KORVANE3 runs: status $status ($err)"
  grep -qF "in use" <<< "$err" || fail "korvane $*: the refusal does not say the catalogue is in use: $err"
  [ "$(wc -l <<< "$err")" = 1 ] || fail "korvane $*: more than one line: $err"
}
refused comment 1 "a new comment"
refused describe 1 A.TXT "a file"
refused rename 1 OTHER
refused delete --yes 1
refused compress
[ "$(data_sums)" = "$before" ] || fail "a refused writer changed a data file"
"$korvane" -C "$work" list | grep -qF "WORK" || fail "list does not read while KORVANE3 runs"
"$korvane" -C "$work" labels 1 --raw | grep -qF "WORK" || fail "labels do not print while KORVANE3 runs"

tm send-keys -t korv F10
wait_for "PROGRAM-ENDED-0" || fail "F10 did not end KORVANE3"
"$korvane" -C "$work" comment 1 "written after" || fail "comment after KORVANE3 ended"
[ "$("$korvane" -C "$work" comment 1)" = "written after" ] || fail "the comment does not read back"

# Bash completion: disk numbers after show, comment, describe, delete and
# the print verbs; a disk's files after describe N.
completion=$(dirname "$0")/../../cli/korvane.bash-completion
complete_words() {
  PATH="$bin:$PATH" bash -c '
    . "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _korvane
    printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@"
}
for verb in show comment describe delete labels filelist; do
  [ "$(complete_words korvane -C "$work" "$verb" "")" = 1 ] || fail "no disk number after $verb: $(complete_words korvane -C "$work" "$verb" "")"
done
# add takes sources, add --refresh disk numbers.
[ "$(complete_words korvane -C "$work" add --refresh "")" = 1 ] || fail "no disk number after add --refresh"
grep -qx -- "--all" <<< "$(complete_words korvane -C "$work" add --refresh --)" || fail "add --refresh does not offer --all"
grep -qx -- "--refresh" <<< "$(complete_words korvane -C "$work" add --)" || fail "add does not offer --refresh"
files=$(complete_words korvane -C "$work" describe 1 "")
grep -qx "A.TXT" <<< "$files" && grep -qx "B.COM" <<< "$files" || fail "describe 1 does not offer the disk's files: $files"
mkdir "$work/sub"
dirs=$(cd "$work" && complete_words korvane -C "")
grep -qx "sub" <<< "$dirs" || fail "-C does not complete directories: $dirs"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "korvane verbs: all checks passed"
