#!/usr/bin/env python3
"""Start-up to the first window mapped: the program against a bare Qt window, alternating, same run.

Each round starts one program, notes the moment its first top-level window is mapped (MapNotify on
the root window, read from `xev`), then stops it. Without a display a virtual X server is started
for the run (Debian's xvfb); `xev` is in x11-utils.

A third column, the same yardstick with a menu bar, a status bar and one label (BARE_WINDOW
--with-text), shows the floor that the font system sets for any window with words in it.

Usage: startup_vs_bare.py PROGRAM BARE_WINDOW [--rounds N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def first_map(xev, program, env, timeout=30.0):
    start = time.monotonic()
    child = subprocess.Popen(program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < timeout:
            line = xev.stdout.readline()
            if not line:
                raise RuntimeError("xev stopped")
            if line.startswith("MapNotify"):
                return (time.monotonic() - start) * 1000.0
        raise RuntimeError("no window mapped within %.0f s: %s" % (timeout, program))
    finally:
        child.terminate()
        child.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("bare")
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    for tool in ("xev", "stdbuf"):
        if not shutil.which(tool):
            sys.exit("%s is needed (x11-utils, coreutils)" % tool)

    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="runtime-"))
    server = None
    if not env.get("DISPLAY"):
        display = ":%d" % (90 + os.getpid() % 100)
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = display
        time.sleep(1.0)
    xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], env=env,
                           stdout=subprocess.PIPE, text=True)
    try:
        time.sleep(0.5)
        # One start of each, not counted: the first start reads the libraries from disk.
        commands = ([args.program], [args.bare], [args.bare, "--with-text"])
        for command in commands:
            first_map(xev, command, env)
        program, bare, text = [], [], []
        for _ in range(args.rounds):
            for command, times in zip(commands, (program, bare, text)):
                times.append(first_map(xev, command, env))
    finally:
        xev.terminate()
        if server:
            server.terminate()
    p, b, t = (statistics.median(times) for times in (program, bare, text))
    print("%-22s %9s %9s %9s %9s" % ("", "median ms", "min ms", "max ms", "/ bare"))
    for label, times in (("program", program), ("bare window", bare), ("bare window with text", text)):
        m = statistics.median(times)
        print("%-22s %9.1f %9.1f %9.1f %9.2f" % (label, m, min(times), max(times), m / b))
    ratios = [x / y for x, y in zip(program, bare)]
    print("program / bare window: ratio of medians %.2f (per round %.2f to %.2f); program / window with "
          "text %.2f; %d rounds alternating" % (p / b, min(ratios), max(ratios), p / t, args.rounds))


if __name__ == "__main__":
    main()
