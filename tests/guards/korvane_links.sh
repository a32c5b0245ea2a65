#!/usr/bin/env bash
# korvane starts without the page renderer's libraries: the commands that
# read the catalogue run in it, and the helper commands (add, print) in
# korvane-full, which alone links cairo, fontconfig and theirs. This fails
# when korvane comes to need one of them (directly, or through another
# library), and when korvane-full no longer does (then the split has no
# reason left, and this guard none either).
# Usage: korvane_links.sh KORVANE KORVANE_FULL
set -euo pipefail
korvane=$1
full=$2
renderer='lib(cairo|fontconfig|freetype|png16|pixman-1)\.so'

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
# Everything the loader brings in, when ldd can tell (a sanitizer build too).
loaded() { ldd "$1" 2>/dev/null | awk '{print $1}' || true; }

status=0
if found=$( { needed "$korvane"; loaded "$korvane"; } | grep -E "$renderer" | sort -u) && [ -n "$found" ]; then
  echo "korvane needs the page renderer's libraries:"
  echo "$found"
  status=1
fi
if ! needed "$full" | grep -qE 'libcairo\.so'; then
  echo "korvane-full no longer links cairo: the korvane/korvane-full split has no reason left"
  status=1
fi
[ $status -eq 0 ] && echo "korvane loads none of the renderer's libraries; korvane-full links cairo"
exit $status
