#!/usr/bin/env python3
"""Fails when an #include crosses the layer arrows of the tree.

Arrows point down only: the programs (catalog/, transfer/, prepare/, cli/)
-> index/ -> store/ -> platform/; console/ -> platform/, and of store/ only
its text rules, record layout, file steps and printer kinds; render/ needs
only platform/host/cp437. Inside platform/: host/ (bottom) -> terminal/ ->
drives/ -> the Machine seam (platform/machine.h, platform/real_machine.*).
No program includes another; index/ never includes console/. Nothing in
console/, store/ or index/ includes a terminal or POSIX header.

Usage: layers.py [SOURCE_DIR]   (default: the tree this script is in)
"""
import os
import re
import sys

PROGRAMS = {"catalog", "transfer", "prepare", "cli"}

# What each room may include besides itself.
MAY_INCLUDE = {
    "catalog": {"index", "store", "console", "platform", "render"},
    "transfer": {"index", "store", "console", "platform"},
    "prepare": {"index", "store", "console", "platform"},
    "cli": {"index", "store", "platform", "render"},
    "index": {"store", "platform"},
    "store": {"platform"},
    "console": {"store", "platform"},
    "render": {"platform/host/cp437.h"},
    "platform/host": set(),
    "platform/terminal": {"platform/host"},
    "platform/drives": {"platform/host", "platform/terminal"},
    "platform": {"platform/host", "platform/terminal", "platform/drives"},
}

# console/ may use these of store/ and no other: its text helpers (the text
# rules, the printer's column count), the record layout, the file steps and
# the printer kinds, never its files.
CONSOLE_MAY_USE_OF_STORE = {"store/text_rules.h", "store/printer_columns.h", "store/catalogue_layout.h",
                            "store/file_steps.h", "store/printer_kind.h"}

# Rooms that reach the host only through the seams.
WITHOUT_HOST_HEADERS = {"console", "store", "index"}
HOST_HEADER = re.compile(
    r"^(unistd\.h|fcntl\.h|sys/.*|curses\.h|ncurses.*|ncursesw/.*|term\.h|termios\.h|dirent\.h|poll\.h|"
    r"pwd\.h|grp\.h|dlfcn\.h|spawn\.h|pthread\.h|sched\.h|glob\.h|fnmatch\.h|libgen\.h|signal\.h|"
    r"pty\.h|utmp\.h|sys/.*|linux/.*|asm/.*)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def room_of(path):
    """The room of a project path (a file or an included name), or None."""
    parts = path.split("/")
    if parts[0] == "platform":
        if len(parts) > 2 and parts[1] in {"host", "terminal", "drives"}:
            return "platform/" + parts[1]
        return "platform"
    if parts[0] in MAY_INCLUDE:
        return parts[0]
    return None


def allowed(room, target):
    target_room = room_of(target)
    if target_room is None or target_room == room:
        return True
    for allowed_target in MAY_INCLUDE[room]:
        if allowed_target.endswith(".h"):
            if target == allowed_target:
                return True
        elif target_room == allowed_target or target_room.startswith(allowed_target + "/"):
            if room == "console" and target_room == "store":
                return target in CONSOLE_MAY_USE_OF_STORE
            return True
    return False


def problems(root):
    found = []
    for top in sorted(set(MAY_INCLUDE) | {"platform"}):
        if "/" in top:
            continue
        base = os.path.join(root, top)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                room = room_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, target = m.groups()
                        where = f"{path}:{number}: includes {target}"
                        if kind == "<":
                            if room in WITHOUT_HOST_HEADERS and HOST_HEADER.match(target):
                                found.append(f"{where}: {room}/ reaches the host only through the platform")
                            continue
                        if not allowed(room, target):
                            why = "no program includes another" if room in PROGRAMS and room_of(target) in PROGRAMS \
                                else f"{room}/ may not include {room_of(target)}/"
                            found.append(f"{where}: {why}")
    return found


def self_test():
    """The guard itself: a small tree with one crossing of each kind, and
    the includes that are allowed, must give exactly those crossings."""
    import tempfile
    tree = {
        "index/a.cpp": '#include "store/s.h"\n#include "platform/host/h.h"\n#include "console/console.h"\n',
        "index/b.cpp": "#include <vector>\n#include <unistd.h>\n",
        "store/s.h": '#include "index/a.h"\n#include <sys/stat.h>\n',
        "console/c.cpp": '#include "store/text_rules.h"\n#include "store/catalogue_files.h"\n#include <curses.h>\n',
        "catalog/f.cpp": '#include "transfer/t.h"\n#include "index/a.h"\n#include <unistd.h>\n',
        "render/r.cpp": '#include "platform/host/cp437.h"\n#include "platform/host/dos_error.h"\n',
        "platform/host/h.cpp": '#include "platform/terminal/t.h"\n',
        "platform/terminal/t.cpp": '#include "platform/host/h.h"\n#include "platform/drives/d.h"\n',
        "platform/drives/d.cpp": '#include "platform/terminal/t.h"\n#include "platform/machine.h"\n',
        "platform/real_machine.cpp": '#include "platform/drives/d.h"\n#include "store/s.h"\n',
    }
    expected = {
        "index/a.cpp:3", "index/b.cpp:2", "store/s.h:1", "store/s.h:2", "console/c.cpp:2", "console/c.cpp:3",
        "catalog/f.cpp:1", "render/r.cpp:2", "platform/host/h.cpp:1", "platform/terminal/t.cpp:2",
        "platform/drives/d.cpp:2", "platform/real_machine.cpp:2",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        got = {":".join(p.split(":")[:2]) for p in problems(root)}
    if got != expected:
        print("the guard missed", sorted(expected - got), "and found", sorted(got - expected))
        return False
    return True


def main():
    if not self_test():
        return 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    found = problems(root)
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) cross the layer arrows")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
