#!/usr/bin/env bash
# korvane as a process on catalogues the old programs can leave behind: a
# blank-named record inside a block, a block of its header alone, a pointer
# pair with one zero, a block longer than the buffer, usedRecords above the
# capacity, comments whose blanks the review stored as 255. Each reader shows
# every file and says when the catalogue is damaged; the check judges each
# case as the catalogue program does; the searches find typed words.
set -euo pipefail

E2E_NAME=truth
. "$(dirname "$0")/lib.sh"

korvane() { "$bin/korvane" -C "$1" "${@:2}"; }

# A catalogue directory from a description: disks as (number, volume,
# comment, [names or None for a blank-named record], header alone), the
# pointers as stored, and the settings' used records and capacity.
make_catalogue() {
  python3 - "$@" <<'EOF'
import sys, json
target, layout = sys.argv[1], json.loads(sys.argv[2])
records, pointers = [], {}
def rec(text): records.append(text.encode('latin-1').ljust(32)[:32])
for d in layout["disks"]:
    first = len(records) + 1
    rec("%3d%-20s%-6s" % (d["n"], d["volume"], "1024"))
    if not d.get("alone"):
        comment = d.get("comment", "").replace(" ", "\xff") if d.get("edited") else d.get("comment", "")
        comment = comment.ljust(64, "\xff") if comment else "\xb0" * 64
        rec(comment[:32]); rec(comment[32:])
        for name in d.get("files", []):
            rec("%3d%s" % (d["n"], " " * 29) if name is None else "%3d%-8s.%-3s%s" % (d["n"], name.split(".")[0], name.split(".")[1], "\xb0" * 17))
    pointers[d["n"]] = (first, len(records))
for n, pair in layout.get("pointers", {}).items(): pointers[int(n)] = tuple(pair)
last = max(pointers)
used = layout.get("used", len(records))
capacity = layout.get("capacity", max(4000, len(records)))
with open(target + "/FIUSE.DAT", "wb") as f:
    f.write(("01JAN89\r\nA\r\n%d\r\nMX-80\r\nCLR\r\n %d \r\n%d\r\n5.25\r\n" % (last, used, capacity)).encode())
with open(target + "/DSKPRT.DAT", "wb") as f:
    for n in range(1, last + 1):
        a, b = pointers.get(n, (0, 0))
        f.write(b"%d\r\n%d\r\n" % (a, b))
with open(target + "/RFILE.DAT", "wb") as f:
    f.write(b"".join(records) + b" " * 32 * max(0, capacity - len(records)))
EOF
}

# 1. A blank-named record inside a block is passed over by every reader
# that lists files; the F4 searches still stop there.
mkdir "$work/blank"
make_catalogue "$work/blank" '{"disks": [{"n": 1, "volume": "GAMES", "files": ["A.COM", null, "B.COM"]},
                                        {"n": 2, "volume": "TOOLS", "files": ["B.COM"]}]}'
korvane "$work/blank" list | grep -q '^  1  GAMES .*  2$' || fail "list does not count 2 files: $(korvane "$work/blank" list)"
korvane "$work/blank" show 1 | grep -q '^  B.COM' || fail "show leaves out B.COM"
korvane "$work/blank" export --format csv | grep -q '^1,GAMES,.*,B,COM,' || fail "the CSV export leaves out B.COM"
[ "$(korvane "$work/blank" export --format json | python3 -c 'import json,sys; print(json.load(sys.stdin)["disks"][0]["fileCount"])')" = 2 ] ||
  fail "the JSON export does not count 2 files"
korvane "$work/blank" export --format html | grep -q '<tr><td>B.COM' || fail "the page leaves out B.COM"
[ "$(korvane "$work/blank" find --glob 'B.*' | wc -l)" = 2 ] || fail "find --glob does not find B.COM on both disks"
korvane "$work/blank" dupes | grep -q '^B.COM .* 1 2$' || fail "dupes does not see B.COM on disks 1 and 2"
[ "$(korvane "$work/blank" find --name B | wc -l)" = 1 ] || fail "the F4 name search no longer stops at the blank name"
korvane "$work/blank" check > /dev/null || fail "a blank-named record makes the check fail"

# 2-5. The check on the shapes of normal use and the faults.
mkdir "$work/alone" "$work/onezero" "$work/long" "$work/full"
make_catalogue "$work/alone" '{"disks": [{"n": 1, "volume": "ALONE", "alone": true}, {"n": 2, "volume": "NEXT", "files": ["X.TXT"]}]}'
out=$(korvane "$work/alone" check) || fail "a header alone is judged unsound: $out"
make_catalogue "$work/onezero" '{"disks": [{"n": 1, "volume": "ONE", "files": ["X.TXT"]}, {"n": 2, "volume": "TWO"}],
                                 "pointers": {"2": [5, 0]}}'
if out=$(korvane "$work/onezero" check); then fail "a pointer pair with one zero is judged sound"; fi
grep -q 'pointer pair 5,0 has one zero' <<< "$out" || fail "the check does not name the pair: $out"
names=$(python3 -c 'import json; print(json.dumps(["F%d.TXT" % k for k in range(1, 131)]))')
make_catalogue "$work/long" "{\"disks\": [{\"n\": 1, \"volume\": \"LONG\", \"files\": $names}]}"
if out=$(korvane "$work/long" check); then fail "a block of 133 records is judged sound"; fi
grep -q 'longer than 120 records' <<< "$out" || fail "the check does not name the long block: $out"
show=$(korvane "$work/long" show 1 2> "$work/err.txt")
grep -q '^Files: 117 (the block is longer than 120 records' <<< "$show" || fail "show cuts the block without a word: $show"
grep -q 'the catalogue has 1 problem; `korvane check` lists them' "$work/err.txt" ||
  fail "show does not say the catalogue has a problem: $(cat "$work/err.txt")"
make_catalogue "$work/full" '{"disks": [{"n": 1, "volume": "FULL", "files": ["X.TXT"]}], "used": 40, "capacity": 30}'
out=$(korvane "$work/full" check) || fail "usedRecords above the capacity makes the check fail: $out"
grep -q 'note: usedRecords 40 is above the capacity 30' <<< "$out" || fail "no note on usedRecords: $out"
grep -q '^sound:' <<< "$out" || fail "the catalogue is not called sound: $out"

# 6. Readers of a damaged catalogue show what they can and say so.
mkdir "$work/damaged"
make_catalogue "$work/damaged" '{"disks": [{"n": 1, "volume": "ONE", "files": ["A.TXT", "B.TXT"]}, {"n": 2, "volume": "TWO", "files": ["C.TXT"]}],
                                 "pointers": {"1": [1, 7]}}'
set -f  # the readers' words are split, not expanded
for reader in "list" "show 1" "find --glob *" "dupes" "export --format csv"; do
  # shellcheck disable=SC2086
  korvane "$work/damaged" $reader > "$work/out.txt" 2> "$work/err.txt" || true
  grep -qx 'korvane: the catalogue has 1 problem; `korvane check` lists them' "$work/err.txt" ||
    fail "$reader does not say the catalogue is damaged: $(cat "$work/err.txt")"
  [ -s "$work/out.txt" ] || [ "$reader" = dupes ] || fail "$reader shows nothing"
done
set +f
[ "$(korvane "$work/damaged" export --format json 2> /dev/null | python3 -c 'import json,sys; print(json.load(sys.stdin)["problems"])')" = 1 ] ||
  fail "the JSON export does not count the problem"
korvane "$work/blank" list 2> "$work/err.txt" > /dev/null
[ ! -s "$work/err.txt" ] || fail "a sound catalogue gets a line on stderr: $(cat "$work/err.txt")"

# 7. A comment edited in the review (its blanks stored as 255) is found by
# the words typed and shown with plain blanks; its bytes stay as stored.
mkdir "$work/edited"
make_catalogue "$work/edited" '{"disks": [{"n": 1, "volume": "BBS", "comment": "Shareware from Night Owl BBS", "edited": true, "files": ["DOOR.EXE"]}]}'
before=$(md5sum < "$work/edited/RFILE.DAT")
korvane "$work/edited" find --volume "night owl" > /dev/null || fail "find --volume does not find the typed words"
korvane "$work/edited" list | grep -q 'Shareware from Night Owl BBS$' || fail "list does not show plain blanks"
korvane "$work/edited" export --format csv | grep -q ',Shareware from Night Owl BBS,' || fail "the CSV does not hold plain blanks"
korvane "$work/edited" export --format json | grep -q '"comment": "Shareware from Night Owl BBS"' || fail "the JSON does not hold plain blanks"
korvane "$work/edited" export --format html | grep -q '<p class="c">Shareware from Night Owl BBS</p>' || fail "the page does not show plain blanks"
[ "$(md5sum < "$work/edited/RFILE.DAT")" = "$before" ] || fail "a reader changed the record file"

# 13. The documents say what find does: a trailing * on an extension finds
# nothing, a name stored in lower case is found only with a trailing *.
mkdir "$work/cases"
make_catalogue "$work/cases" '{"disks": [{"n": 1, "volume": "MIXED", "files": ["readme.txt", "GAME.COM"]}]}'
if korvane "$work/cases" find --ext 'CO*' > /dev/null; then fail "an extension ending in * found something"; fi
korvane "$work/cases" find --ext com > /dev/null || fail "--ext com does not find GAME.COM"
if korvane "$work/cases" find --name readme > /dev/null; then fail "a lower-case name was found without *"; fi
korvane "$work/cases" find --name 'README*' > /dev/null || fail "README* does not find readme"
"$bin/korvane" find --help | grep -q 'a trailing \* finds nothing' || fail "--help does not say what an extension's * does"
tr '\n' ' ' < "$KORV_SOURCE_DIR/cli/korvane.1" | grep -q 'stored in capitals, and one ending in .B \* finds nothing' ||
  fail "the man page does not say what an extension's * does"
grep -q 'one ending in `\*` finds nothing' "$KORV_SOURCE_DIR/docs/korvane.md" || fail "docs/korvane.md does not say what an extension's * does"

echo "failures: $failures"
[ "$failures" -eq 0 ]
