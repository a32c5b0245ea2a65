#!/usr/bin/env bash
# The pages the printing verbs make, as a user gets them from the tool and
# a PDF reader reads them: a file list over many forms (on every page the
# lines at 1/6-inch steps, at most one empty line apart, from the same top
# margin, above the bottom margin) and sheets of labels (every box of one
# size, in rows and columns, every sheet but the last full).
set -euo pipefail

E2E_NAME=printed_pages
. "$(dirname "$0")/lib.sh"

mkdir "$work/cat"
"$bin/make_full_catalogue" "$work/cat" 60 2000
cd "$work/cat"
"$bin/korvane" filelist 1-60 --printer mx80 -o "$work/files.pdf"
"$bin/korvane" labels 1-20 --labels --printer mx80 --drive-size 3.5 -o "$work/labels.pdf"
# A run of labels of two shapes, as a print job: 50 condensed characters on
# 12 lines of 1/8 inch, 40 on 24, one after the other.
for k in 1 2 3 4 5 6 7; do
  printf '\x0f\x1b0'
  if ((k % 2)); then printf 'WIDE %02d%s\r\n' "$k" "$(printf 'X%.0s' $(seq 43))"; n=11; else printf 'TALL %02d\r\n' "$k"; n=23; fi
  for _ in $(seq $n); do printf 'Y\r\n'; done
done > "$work/shapes.prn"
"$bin/korvane" print "$work/shapes.prn" --labels --printer mx80 -o "$work/shapes.pdf"

# The file list: the tops of each page's lines (pdftotext -bbox).
pdftotext -bbox "$work/files.pdf" "$work/files.html"
python3 - "$work/files.html" <<'EOF' || fail "the file list's pages are not evenly spaced"
import re, sys
html = open(sys.argv[1], encoding="utf-8").read()
pages = html.split("<page ")[1:]
assert len(pages) >= 10, f"{len(pages)} pages"
bad = 0
for n, page in enumerate(pages, 1):
    tops = sorted({round(float(y), 1) for y in re.findall(r'<word xMin="[0-9.]+" yMin="([0-9.]+)"', page)})
    steps = [(b - a) / 12 for a, b in zip(tops, tops[1:])]
    first, last = tops[0] / 12 + 1, tops[-1] / 12 + 1
    ok = 3.9 < first < 5.1 and last < 62.1 and all(abs(s - round(s)) < 0.01 and s < 2.01 for s in steps)
    if not ok:
        bad += 1
        print(f"page {n}: first line {first:.1f}, last {last:.1f}, steps {sorted(set(round(s, 2) for s in steps))}")
sys.exit(1 if bad else 0)
EOF

# The label sheets: the outlines a PDF reader draws (pdftocairo -svg).
boxes() {
  local pdf=$1 pages page
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  for page in $(seq 1 "$pages"); do
    pdftocairo -svg -f "$page" -l "$page" "$pdf" - | grep 'fill:none' | sed "s/^/$page /"
  done
}
for sheet in labels shapes; do
  boxes "$work/$sheet.pdf" > "$work/$sheet.boxes"
  python3 - "$work/$sheet.boxes" "$sheet" <<'EOF' || fail "the boxes of $sheet.pdf are not one size in order"
import re, sys
boxes = []
for line in open(sys.argv[1]):
    page = int(line.split()[0])
    x0, y0, x1, _, _, y2 = map(float, re.search(r'd="M ([0-9.]+) ([0-9.]+) L ([0-9.]+) ([0-9.]+) L [0-9.]+ ([0-9.]+) L [0-9.]+ ([0-9.]+)', line).groups())
    boxes.append((page, x0, y0, x1 - x0, y2 - y0))
want = {"labels": 20, "shapes": 7}[sys.argv[2]]
assert len(boxes) == want, f"{len(boxes)} boxes"
sizes = {(round(w, 2), round(h, 2)) for _, _, _, w, h in boxes}
assert len(sizes) == 1, f"box sizes {sizes}"
first = [b for b in boxes if b[0] == 1]
xs = sorted({round(b[1], 2) for b in first})
ys = sorted({round(b[2], 2) for b in first})
per = len(xs) * len(ys)
for k, (page, x, y, _, _) in enumerate(boxes):
    place = k % per
    assert page == k // per + 1, f"label {k + 1} on sheet {page}"
    assert round(x, 2) == xs[place % len(xs)] and round(y, 2) == ys[place // len(xs)], f"label {k + 1} at {x}, {y}"
print(f"{sys.argv[2]}: {len(boxes)} boxes of {sizes.pop()} pt, {len(xs)} across, {len(ys)} down")
EOF
done

if ((failures > 0)); then exit 1; fi
echo "printed pages: the file list evenly spaced on every page; label boxes of one size, in order"
