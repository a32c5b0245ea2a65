"""A program run on a pseudo-terminal of its own, as a user's terminal runs
it: every byte it sends is kept in order, with the screens it meant (from
screen_probe) at the places in the stream where it waited for a key, the
resizes, and bytes another program wrote to the same terminal.

A run is a list of steps:
  ("key", BYTES)        typed; then the next screen is waited for
  ("keys", BYTES)       typed; nothing new is waited for (a refused key)
  ("resize", COLS, ROWS) the terminal resized; then the next screen
  ("inject", BYTES)     written to the terminal by another program
  ("exit",)             the program is waited for to end
Each screen waited for becomes a checkpoint.
"""

import fcntl
import json
import os
import pty
import select
import signal
import struct
import termios
import time

WAIT_SECONDS = 20


class Run:
    def __init__(self, term, cols, rows):
        self.term = term
        self.cols = cols
        self.rows = rows
        self.log = []  # ("data", bytes) | ("resize", cols, rows) | ("snapshot", id, screen, cols, rows)
        self.status = None


def _set_size(fd, cols, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def run(probe, program, term, steps, cwd, cols=80, rows=25, env=None, before=b""):
    """Runs `program` under screen_probe with TERM=`term` through `steps`.
    `before` is what the terminal showed before the program started (a
    shell's lines), kept at the start of the stream."""
    result = Run(term, cols, rows)
    if before:
        result.log.append(("data", before))
    dump = os.path.join(cwd, ".screens-%d.jsonl" % os.getpid())
    if os.path.exists(dump):
        os.remove(dump)
    child_env = dict(os.environ)
    child_env.update({"TERM": term, "LANG": "C.UTF-8", "LC_ALL": ""})
    child_env.pop("TMUX", None)
    if env:
        child_env.update(env)
    pid, master = pty.fork()
    if pid == 0:
        try:
            _set_size(0, cols, rows)
            os.chdir(cwd)
            os.execve(probe, [probe, dump, program], child_env)
        finally:
            os._exit(127)
    _set_size(master, cols, rows)
    seen = [0]  # screens read from the dump
    screens = []

    def read_available(quiet):
        """Reads the terminal until it has been quiet for `quiet` seconds."""
        while True:
            ready, _, _ = select.select([master], [], [], quiet)
            if not ready:
                return True
            try:
                data = os.read(master, 65536)
            except OSError:
                return False
            if not data:
                return False
            result.log.append(("data", data))

    def next_screen():
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if os.path.exists(dump):
                with open(dump) as f:
                    lines = [line for line in f.read().split("\n") if line.strip()]
                complete = [json.loads(line) for line in lines if line.endswith("}") and line.startswith("{\"n\"")]
                if len(complete) > seen[0]:
                    screen = complete[seen[0]]
                    seen[0] += 1
                    # The frame went out before the screen was written down.
                    read_available(0.05)
                    screens.append(screen)
                    result.log.append(("snapshot", len(screens), screen, result.cols, result.rows))
                    return screen
            read_available(0.02)
        raise RuntimeError("TERM=%s %s: no new screen within %d s" % (term, program, WAIT_SECONDS))

    try:
        next_screen()
        for step in steps:
            kind = step[0]
            if kind in ("key", "keys"):
                os.write(master, step[1])
                if kind == "key":
                    next_screen()
                else:
                    read_available(0.2)
            elif kind == "resize":
                result.cols, result.rows = step[1], step[2]
                read_available(0.05)
                result.log.append(("resize", step[1], step[2]))
                _set_size(master, step[1], step[2])
                # The buffer does not change: the screen is the last one, on
                # a terminal of the new size, once the redraw has come.
                read_available(0.3)
                screens.append(screens[-1])
                result.log.append(("snapshot", len(screens), screens[-1], result.cols, result.rows))
            elif kind == "inject":
                result.log.append(("data", step[1]))
            elif kind == "exit":
                deadline = time.monotonic() + WAIT_SECONDS
                while time.monotonic() < deadline:
                    alive = read_available(0.05)
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if not done and not alive:
                        done, status = os.waitpid(pid, 0)
                    if done:
                        result.status = os.waitstatus_to_exitcode(status)
                        read_available(0.05)
                        break
                if os.path.exists(dump):
                    with open(dump) as f:
                        ends = [json.loads(line) for line in f if '"end"' in line]
                    if ends:
                        result.final = ends[-1]
            else:
                raise ValueError(kind)
    finally:
        if result.status is None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                _, status = os.waitpid(pid, 0)
                if result.status is None:
                    result.status = os.waitstatus_to_exitcode(status)
            except ChildProcessError:
                pass
        os.close(master)
        if os.path.exists(dump):
            os.remove(dump)
    return result
