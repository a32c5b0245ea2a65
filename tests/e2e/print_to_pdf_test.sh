#!/usr/bin/env bash
# A label printed by KORVANE3 through `korvane print`: with
# KORVANE_PRINTER='|korvane print --out-dir DIR' the print job of F6 becomes
# one PDF in DIR, named by the date and time, showing the label's text.
set -euo pipefail

E2E_NAME=print_to_pdf
. "$(dirname "$0")/lib.sh"

# Disk 1 "WORK" with comment HELLO and the files A.TXT and B.COM.
write_work_rfile A.TXT B.COM
printf '05JAN89\r\nA\r\n1\r\nMX-80\r\nCLR\r\n 5 \r\n100\r\n5.25\r\n' > "$work/FIUSE.DAT"
printf '1\r\n5\r\n' > "$work/DSKPRT.DAT"
mkdir "$work/printouts"

tm -f /dev/null new-session -d -s korv -x 80 -y 25 -c "$work" \
  "env TERM=tmux-256color KORVANE_PRINTER='|$bin/korvane print --out-dir $work/printouts' '$bin/KORVANE3'; echo PROGRAM-ENDED-\$?; sleep 60"
tm set-option -s escape-time 10
wait_for "DO YOU WISH TO CHANGE CONFIGURATION?"
tm send-keys -t korv n
wait_for "PRESS FUNCTION KEY FOR SELECTION"
tm send-keys -t korv F6
wait_for "Press \`M' for main menu"
tm send-keys -t korv x
wait_for "INPUT THE FIRST DISK LABEL DESIRED"
tm send-keys -t korv 1 Enter
wait_for "INPUT THE LAST DISK LABEL TO PRINT"
tm send-keys -t korv 1 Enter
wait_for "Printer ready?"
tm send-keys -t korv Enter
# The job ends when the feature is back at the menu: the PDF appears then.
wait_for "PRESS FUNCTION KEY FOR SELECTION"
deadline=$((SECONDS + 20))
until compgen -G "$work/printouts/*.pdf" >/dev/null; do
  ((SECONDS < deadline)) || { fail "no PDF in the output directory"; break; }
  sleep 0.1
done
tm send-keys -t korv F10
wait_for "PROGRAM-ENDED-0" || fail "KORVANE3 did not end with status 0"

pdfs=("$work"/printouts/*.pdf)
[ "${#pdfs[@]}" -eq 1 ] || fail "expected one PDF, found ${#pdfs[@]}: ${pdfs[*]}"
name=$(basename "${pdfs[0]}")
[[ $name =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.pdf$ ]] || fail "name not a date and time: $name"
# One column a condensed character (132 on the 8-inch line), column 1 at
# the start of the print line, 1/4 inch in.
text=$(pdftotext -fixed 4.3636 -x 18 -y 0 -W 576 -H 792 "${pdfs[0]}" - 2>&1)
for expected in "WORK                           " "  Free:123456 #  1" "HELLO" "A       .TXT B       .COM"; do
  grep -qF -- "$expected" <<<"$text" || fail "the PDF does not show: $expected"
done
[ "$(pdfinfo "${pdfs[0]}" | sed -n 's/^Pages: *//p')" = 1 ] || fail "the label is not one page"

if ((failures > 0)); then
  echo "$text" >&2
  exit 1
fi
echo "print to PDF: ok"
