#!/usr/bin/env bash
# korvane as `make install` puts it: the program, its man page and its bash
# completion under a prefix of the test's own; the installed program runs,
# the man page renders without warnings, and the completion completes the
# commands, their options and the values of --format and --sort.
set -euo pipefail

E2E_NAME=install
. "$(dirname "$0")/lib.sh"
build=$(dirname "$bin")
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/korvane" ] || fail "no $prefix/bin/korvane"
"$prefix/bin/korvane" --version | grep -q '^korvane ' || fail "installed korvane --version"
# add and print are run by korvane-full, found in the installed libexec/korvane/.
for command in add print; do
  "$prefix/bin/korvane" $command --help | grep -q "^Usage: korvane $command" || fail "installed korvane $command --help"
done
man1=$(find "$prefix" -path '*man1/korvane.1' | head -1)
[ -n "$man1" ] || fail "no man page installed"
if [ -n "$man1" ]; then
  warnings=$(groff -man -Tutf8 -ww -z "$man1" 2>&1 || true)
  [ -z "$warnings" ] || fail "man page warnings: $warnings"
  groff -man -Tascii -P-cbou "$man1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man page has no EXIT STATUS"
  # Every command has its entry under COMMANDS, once (find three times: its
  # keyword searches, --glob and the facts; dupes three: by name,
  # --content and --disks; add two: sources, and --refresh).
  entries=$(groff -man -Tascii -P-cbou "$man1" 2>/dev/null | sed -n '/^COMMANDS/,/^EXIT STATUS/p' |
    grep -E '^       [a-z]+( |$)' | awk '{print $1}' | LC_ALL=C sort | uniq -c | awk '{print $2 ":" $1}' | tr '\n' ' ')
  [ "$entries" = "add:2 check:1 comment:1 compress:1 delete:1 describe:1 diff:1 dupes:3 export:1 filelist:1 find:3 identify:1 init:1 labels:1 list:1 print:1 rename:1 show:1 verify:1 volumes:1 " ] ||
    fail "man page entries under COMMANDS: $entries"
fi
completion="$prefix/share/bash-completion/completions/korvane"
[ -f "$completion" ] || fail "no bash completion installed"

# COMPREPLY for a command line whose last word is being typed.
complete_line() {
  bash -c '
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _korvane
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' _ "$completion" "$@"
}
check() {
  local want=$1; shift
  local got; got=$(complete_line "$@")
  [ "$got" = "$want" ] || fail "completion of '$*': '$got', wanted '$want'"
}
check "export " korvane ex
check "add check comment compress delete describe diff dupes export filelist find identify init labels list print rename show verify volumes " korvane -C /tmp ""  # after -C DIR, the command
check "--descriptions " korvane add --desc
check "--format " korvane export --f
check "csv html json " korvane export --format ""
check "number volume " korvane list --sort ""
check "pdf png " korvane print --format ""
check "--date --description " korvane find --d
check "--descriptions --dry-run " korvane add --d
check "--catalogue --help --version -C " korvane -

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "korvane install: ok"
