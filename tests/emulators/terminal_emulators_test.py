"""KORVANE3 (and the preparer) on a pseudo-terminal, under a table of
terminal types, its bytes replayed through two terminal emulators made by
others, pyte and xterm.js (headless): at every screen the program waited
for a key on, each emulator must show that screen (glyph, colours as the
type can show them, the border around a larger screen, the cursor's place,
visibility and, where the type can set it, shape). Besides the tour of the
screens: a colour reset written to the terminal by another program between
two frames, and the end of a program on a terminal with an alternate screen
and on one without (the last screen where it stood, the prompt below it).

Usage: terminal_emulators_test.py BIN_DIR SOURCE_DIR
Prints one line a check and "N passed, N failed"; exit status 1 on a
failure.
"""

import base64
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import terminal_run  # noqa: E402

import pyte  # noqa: E402

# What each terminal type can show, as its terminfo entry says: its colours
# (none, 8, 16 or more, direct RGB), whether it has an alternate screen and
# whether it can set the cursor's shape (Ss).
TERMINALS = {
    "xterm-256color": {"palette": "sixteen", "alternate": True, "shape": True, "hides": True},
    "tmux-256color": {"palette": "sixteen", "alternate": True, "shape": True, "hides": True},
    "screen": {"palette": "eight", "alternate": True, "shape": False, "hides": True},
    "linux": {"palette": "eight", "alternate": False, "shape": False, "hides": True},
    "vt100": {"palette": "none", "alternate": False, "shape": False, "hides": False},
    "vt220": {"palette": "none", "alternate": False, "shape": False, "hides": True},
    "ansi": {"palette": "eight", "alternate": False, "shape": False, "hides": False},
    "xterm": {"palette": "eight", "alternate": True, "shape": True, "hides": True},
    "xterm-direct": {"palette": "direct", "alternate": True, "shape": True, "hides": True},
}

# ---- the screen the program means, as a terminal of a type shows it ----

PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
PC_RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")
BLANKS = (" ", "\u00a0", "")


def glyph(byte):
    if byte < 32:
        return LOW_GLYPHS[byte]
    if byte == 127:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def ansi(pc):
    return PC_TO_ANSI[pc & 7] + (pc & 8)


def look(attr, colour_on, palette):
    """(fg, bg, bold, blink, reverse, blank): fg and bg ("ansi", n),
    ("rgb", v) or None for the terminal's own."""
    fg, bg, blink = attr & 15, (attr >> 4) & 7, bool(attr & 0x80)
    if not colour_on:
        fg = 0 if fg == 0 else 8 if fg == 8 else 7 if fg < 8 else 15
        bg = 7 if bg == 7 else 0
        if bg == 7 and fg in (7, 15):
            fg = 0
    blank = fg == bg
    if palette == "none":
        return (None, None, fg >= 8 and fg != 8, blink, bg == 7, blank)
    if palette == "sixteen":
        return (("ansi", ansi(fg)), ("ansi", ansi(bg)), False, blink, False, blank)
    if palette == "eight":
        return (("ansi", ansi(fg & 7)), ("ansi", ansi(bg)), fg >= 8, blink, False, blank)
    return (("rgb", PC_RGB[fg]), ("rgb", PC_RGB[bg]), False, blink, False, blank)


def border_colour(border, colour_on, palette):
    if palette == "none":
        return None
    if not colour_on:
        border = 0
    if palette == "direct":
        return ("rgb", PC_RGB[border])
    n = ansi(border)
    return ("ansi", n if palette == "sixteen" else n & 7)


def expected_screen(screen, cols, rows, palette):
    """Every terminal cell: (glyph or None for a blank, look), and the cursor."""
    top, left = (rows - 25) // 2, (cols - 80) // 2
    chars, attrs = bytes.fromhex(screen["chars"]), bytes.fromhex(screen["attrs"])
    colour_on = bool(screen["colourOn"])
    edge = border_colour(screen["border"], colour_on, palette)
    cells = []
    for y in range(rows):
        row = []
        for x in range(cols):
            r, c = y - top, x - left
            if 0 <= r < 25 and 0 <= c < 80:
                i = r * 80 + c
                lk = look(attrs[i], colour_on, palette)
                g = glyph(chars[i])
                row.append((None if lk[5] or g in BLANKS else g, lk))
            else:
                row.append((None, (None, edge, False, False, False, True)))
        cells.append(row)
    crow, ccol, visible, start, stop = screen["cursor"]
    shape = "block" if start <= 3 or start > stop else "underline"
    return cells, (left + ccol - 1, top + crow - 1), bool(visible), shape


def expected_notice(cols, rows, palette):
    """The notice of a terminal too small: its lines centred, every other
    cell blank on the plain look (the bottom right one too), no cursor."""
    lines = ["The terminal is too small:", "%d x %d." % (cols, rows), "It needs 80 x 25.", "Please enlarge it."]
    plain = look(0x07, True, palette)
    cells = [[(None, plain) for _ in range(cols)] for _ in range(rows)]
    top = max(0, (rows - len(lines)) // 2)
    for i, line in enumerate(lines):
        left = max(0, (cols - len(line)) // 2)
        for k, ch in enumerate(line):
            cells[top + i][left + k] = (None if ch == " " else ch, plain)
    return cells, (0, 0), False, "block"


# ---- the emulators ----

PYTE_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


class RepeatingScreen(pyte.Screen):
    """pyte's screen with the one sequence of the entries it lacks: REP
    (CSI n b), the last character written again n times."""

    last = " "

    def draw(self, data):
        if data:
            self.last = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, *args, **kwargs):
        super().draw(self.last * max(count, 1))


class RepeatingStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


def pyte_screens(run):
    screen = RepeatingScreen(run.cols_at_start, run.rows_at_start)
    stream = RepeatingStream(screen)
    shown = {}
    for entry in run.log:
        if entry[0] == "data":
            stream.feed(entry[1])
        elif entry[0] == "resize":
            screen.resize(entry[2], entry[1])
        else:
            n = entry[1]
            rows = []
            for y in range(screen.lines):
                line = screen.buffer[y]
                rows.append([line[x] for x in range(screen.columns)])
            shown[n] = {"cells": rows, "cursor": (screen.cursor.x, screen.cursor.y),
                        "hidden": screen.cursor.hidden, "display": screen.display}
    return shown


def xterm_screens(run):
    steps = []
    for entry in run.log:
        if entry[0] == "data":
            steps.append({"data": base64.b64encode(entry[1]).decode()})
        elif entry[0] == "resize":
            steps.append({"resize": [entry[1], entry[2]]})
        else:
            steps.append({"snapshot": entry[1]})
    plan = {"cols": run.cols_at_start, "rows": run.rows_at_start, "steps": steps}
    out = subprocess.run(["node", os.path.join(HERE, "xterm_replay.js")], input=json.dumps(plan).encode(),
                         capture_output=True, check=True, cwd=HERE, timeout=120)
    shown = {}
    for line in out.stdout.decode().splitlines():
        if line.strip():
            s = json.loads(line)
            shown[s["id"]] = s
    return shown


def pyte_colour(c, fg):
    """pyte's colour as ("ansi", n) with the bright bit apart, or None."""
    if c == "default":
        return None
    if c in PYTE_NAMES:
        return ("ansi", PYTE_NAMES.index(c))
    return ("rgb", int(c, 16))


def compare_pyte(exp, got, palette, hides):
    cells, cursor, visible, _ = exp
    problems = []
    for y, row in enumerate(cells):
        for x, (g, lk) in enumerate(row):
            ch = got["cells"][y][x]
            fg, bg, bold, _, reverse, _ = lk
            where = "(%d,%d)" % (x + 1, y + 1)
            shown = ch.data if ch.data not in BLANKS else None
            if shown != g:
                problems.append("%s glyph %r, not %r" % (where, ch.data, g))
                continue
            if pyte_colour(ch.bg, False) != bg:
                problems.append("%s background %s, not %s" % (where, ch.bg, bg))
            if palette == "none" and ch.reverse != reverse:
                problems.append("%s reverse %s" % (where, ch.reverse))
            if g is None:
                continue
            # pyte keeps a bright foreground as its colour and bold.
            want_fg, want_bold = fg, bold
            if fg is not None and fg[0] == "ansi" and fg[1] >= 8:
                want_fg, want_bold = ("ansi", fg[1] - 8), True
            if pyte_colour(ch.fg, True) != want_fg or ch.bold != want_bold:
                problems.append("%s foreground %s%s, not %s%s" % (where, ch.fg, " bold" if ch.bold else "", want_fg,
                                                                 " bold" if want_bold else ""))
    if got["hidden"] == visible and (visible or hides):
        problems.append("cursor %s" % ("hidden" if got["hidden"] else "shown"))
    elif visible and tuple(got["cursor"]) != cursor:
        problems.append("cursor at %s, not %s" % (got["cursor"], cursor))
    return problems


def xterm_colour(c):
    if c == "default":
        return None
    if c.startswith("#"):
        return ("rgb", int(c[1:], 16))
    return ("ansi", int(c[1:]))


def compare_xterm(exp, got, palette, shape_known, hides):
    cells, cursor, visible, shape = exp
    problems = []
    for y, row in enumerate(cells):
        for x, (g, lk) in enumerate(row):
            text, cfg, cbg, cbold, cblink, cinverse = got["cells"][y][x]
            fg, bg, bold, blink, reverse, _ = lk
            where = "(%d,%d)" % (x + 1, y + 1)
            shown = text if text not in BLANKS else None
            if shown != g:
                problems.append("%s glyph %r, not %r" % (where, text, g))
                continue
            got_bg = xterm_colour(cbg)
            if palette == "direct" and got_bg == ("ansi", 0):
                got_bg = ("rgb", 0)  # the entry sends black as colour 0
            if got_bg != bg:
                problems.append("%s background %s, not %s" % (where, cbg, bg))
            if palette == "none" and cinverse != reverse:
                problems.append("%s reverse %s" % (where, cinverse))
            if g is None:
                continue
            got_fg = xterm_colour(cfg)
            if palette == "direct" and got_fg == ("ansi", 0):
                got_fg = ("rgb", 0)
            if got_fg != fg or cbold != bold or cblink != blink:
                problems.append("%s look %s %s%s, not %s%s%s" % (where, cfg, " bold" if cbold else "",
                                                             " blink" if cblink else "", fg, " bold" if bold else "",
                                                             " blink" if blink else ""))
    if got["cursorHidden"] == visible and (visible or hides):
        problems.append("cursor %s" % ("hidden" if got["cursorHidden"] else "shown"))
    elif visible:
        if tuple(got["cursor"]) != cursor:
            problems.append("cursor at %s, not %s" % (got["cursor"], cursor))
        if shape_known and got["cursorStyle"] != shape:
            problems.append("cursor shape %s, not %s" % (got["cursorStyle"], shape))
    return problems


# ---- the runs ----

F = {n: b"\x1b[%d~" % c for n, c in zip(range(5, 13), (15, 17, 18, 19, 20, 21, 23, 24))}
F.update({1: b"\x1bOP", 2: b"\x1bOQ", 3: b"\x1bOR", 4: b"\x1bOS"})
INS, END, LEFT, RIGHT, DOWN = b"\x1b[2~", b"\x1b[4~", b"\x1b[D", b"\x1b[C", b"\x1b[B"


def keys(text):
    return [("key", c.encode()) for c in text]


# The tour: status, menu, the whole configuration, the floppy missing, its
# retry and giving up, review, comment mode with cursor keys and both
# cursor shapes, a colour reset written between two frames, a search and
# its results, the small-terminal notice, a larger terminal and back.
TOUR = ([("key", b"n"),
         # the whole configuration (c is no drive: refused), back at the menu
         ("key", F[9]), ("key", b"y"), ("keys", b"c"), ("key", b"d"), ("key", b"3"), ("key", b"s"), ("key", b"c"),
         ("key", b"n"),
         # no floppy in drive A: the error screen, a retry, given up
         ("key", F[1]), ("key", b" "), ("key", b"a"),
         ("key", F[3])] + keys("1\r") + [("key", b"n"), ("key", b"c"), ("key", b"\r"), ("key", b"\r"),
        ("key", b"W"), ("key", INS), ("key", b"x"), ("key", LEFT), ("key", INS), ("key", b"\r"), ("key", DOWN),
        ("key", END), ("key", b"m"),
        ("inject", b"\x1b[0m"),
        ("key", F[4]), ("key", b"\x1bOQ")] + keys("*\r") + [
        ("resize", 70, 20), ("resize", 100, 30), ("key", b"\x1b"), ("resize", 80, 25)])


def catalogue(work, source):
    os.makedirs(work)
    for name in ("FIUSE.DAT", "DSKPRT.DAT", "RFILE.DAT"):
        shutil.copy(os.path.join(source, "demo", "catalogue", name), work)


class Check:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def report(self, name, problems):
        if problems:
            self.failed += 1
            print("FAIL %s: %d problems, first: %s" % (name, len(problems), "; ".join(problems[:4])))
        else:
            self.passed += 1
            print("ok   %s" % name)


def tour(probe, source, work, term):
    catalogue(work, source)
    run = terminal_run.run(probe, "KORVANE3", term, TOUR, work,
                           env={"KORVANE_DRIVE_A": os.path.join(work, "no-floppy.img"),
                                "KORVANE_PRINTER": os.path.join(work, "printer.out")})
    run.cols_at_start, run.rows_at_start = 80, 25
    return run


def check_run(check, name, run, term):
    info = TERMINALS[term]
    snaps = [e for e in run.log if e[0] == "snapshot"]
    emulators = [("xterm.js", xterm_screens(run))]
    if info["palette"] != "direct":  # pyte reads no colours as RGB in the ITU form the entry sends
        emulators.append(("pyte", pyte_screens(run)))
    for emulator, shown in emulators:
        problems = []
        for _, n, screen, cols, rows in snaps:
            if cols < 80 or rows < 25:
                exp = expected_notice(cols, rows, info["palette"])
            else:
                exp = expected_screen(screen, cols, rows, info["palette"])
            got = shown[n]
            found = (compare_xterm(exp, got, info["palette"], info["shape"], info["hides"]) if emulator == "xterm.js"
                     else compare_pyte(exp, got, info["palette"], info["hides"]))
            problems += ["screen %d: %s" % (n, p) for p in found]
        check.report("%s %s %s (%d screens)" % (name, term, emulator, len(snaps)), problems)


# The end of a program: FIXDPREP refuses a directory that holds a
# catalogue, and its last screen (rows 12 and 13) must stay where it stood
# on a terminal without an alternate screen, and follow the shell's line on
# one with it, the prompt right below in both.
EXIT_TERMINALS = ("xterm-256color", "tmux-256color", "linux", "vt100")
SHELL_LINE = b"$ FIXDPREP"


def exit_run(probe, source, work, term):
    catalogue(work, source)
    run = terminal_run.run(probe, "FIXDPREP", term, [("key", b"1"), ("keys", b" "), ("exit",)], work,
                           before=SHELL_LINE + b"\r\n")
    run.cols_at_start, run.rows_at_start = 80, 25
    run.log.append(("data", b"$ "))
    run.log.append(("snapshot", "exit", None, 80, 25))
    return run


def expected_after_exit(run, alternate):
    chars = bytes.fromhex(run.final["chars"])
    rows = ["".join(glyph(b) for b in chars[r * 80:(r + 1) * 80]).rstrip(" \u00a0") for r in range(25)]
    while rows and not rows[-1]:
        rows.pop()
    lines = ([SHELL_LINE.decode()] if alternate else []) + rows + ["$"]
    return lines, (2, len(lines) - 1)


def check_exit(check, term, run):
    info = TERMINALS[term]
    lines, cursor = expected_after_exit(run, info["alternate"])
    shown = {"xterm.js": xterm_screens(run)["exit"]}
    if not info["alternate"]:  # pyte has no alternate screen
        shown["pyte"] = pyte_screens(run)["exit"]
    for emulator, got in shown.items():
        if emulator == "xterm.js":
            text = ["".join(c[0] for c in row).rstrip(" \u00a0") for row in got["cells"]]
            problems = [] if got["buffer"] == "normal" else ["still on the alternate screen"]
        else:
            text = [line.rstrip(" \u00a0") for line in got["display"]]
            problems = []
        want = lines + [""] * (25 - len(lines))
        for y, (a, b) in enumerate(zip(text, want)):
            if a != b:
                problems.append("row %d is %r, not %r" % (y + 1, a, b))
        if tuple(got["cursor"]) != cursor:
            problems.append("the prompt's cursor at %s, not %s" % (tuple(got["cursor"]), cursor))
        if run.status != 2:
            problems.append("exit status %s, not 2" % run.status)
        check.report("exit %s %s" % (term, emulator), problems)


def main():
    bin_dir, source = sys.argv[1], sys.argv[2]
    probe = os.path.join(bin_dir, "screen_probe")
    check = Check()
    work = tempfile.mkdtemp(prefix="korv-emulators-")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(9, os.cpu_count() or 2)) as pool:
            runs = {term: pool.submit(tour, probe, source, os.path.join(work, term), term) for term in TERMINALS}
            exits = {term: pool.submit(exit_run, probe, source, os.path.join(work, "exit-" + term), term)
                     for term in EXIT_TERMINALS}
            for term, future in runs.items():
                try:
                    check_run(check, "tour", future.result(), term)
                except Exception as e:  # a run that did not get through is a failure of its own
                    check.report("tour %s" % term, ["the run stopped: %s" % e])
            for term, future in exits.items():
                try:
                    check_exit(check, term, future.result())
                except Exception as e:
                    check.report("exit %s" % term, ["the run stopped: %s" % e])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (check.passed, check.failed))
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
