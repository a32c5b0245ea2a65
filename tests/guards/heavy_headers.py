#!/usr/bin/env python3
"""Fails when a source of the programs includes a header-only library that
has its one home: CLI11 (<CLI/...>) outside cli/command_line.cpp, and
nlohmann/json (any of its headers but json_fwd.hpp) outside
cli/json_value.cpp. Both libraries take seconds to compile in each source
that includes them; the commands use cli/command_line.h and
cli/json_value.h instead (docs/architecture.md). The tests and benchmarks,
which are not part of `make build`, may include them.

Usage: heavy_headers.py [SOURCE_DIR]   (default: the tree this script is in)
"""
import os
import re
import sys

ROOMS = ("catalog", "cli", "console", "index", "platform", "prepare", "render", "store", "transfer")
# The library, how its headers are named, and the one source that may include them.
HOMES = (
    ("CLI11", re.compile(r"^CLI/"), "cli/command_line.cpp"),
    ("nlohmann/json", re.compile(r"^nlohmann/(?!json_fwd\.hpp$)"), "cli/json_value.cpp"),
)
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def problems(root):
    found = []
    for room in ROOMS:
        for folder, _, files in os.walk(os.path.join(root, room)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        for library, header, home in HOMES:
                            if header.match(match.group(1)) and path != home:
                                found.append(f"{path}:{number}: includes {library} ({match.group(1)}); "
                                             f"only {home} does (use {home[:-4]}.h)")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = problems(root)
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
