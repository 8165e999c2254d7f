#!/usr/bin/python3
"""The processor time the X11 program and the X server take while the saver
runs on a virtual screen: each as a share of one core, from the user and
system times in /proc/<pid>/stat over a span of seconds.

    bench/x11_cpu_cost.py build/native/linux/pellidrift [--seconds 20] [--size 1920x1080] [-- ARGS...]

ARGS go to the program (default: --root)."""

import argparse
import os
import time

from saver_on_xvfb import running, split_arguments

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds before the span starts")
    parser.add_argument("--size", default="1920x1080")
    options = split_arguments(parser)
    with running([options.program] + (options.args or ["--root"]), options.size, options.settle) as (server, program):
        start = time.monotonic()
        program_before, server_before = cpu_seconds(program.pid), cpu_seconds(server.process.pid)
        time.sleep(options.seconds)
        span = time.monotonic() - start
        program_used = cpu_seconds(program.pid) - program_before
        server_used = cpu_seconds(server.process.pid) - server_before
    print("program %.2f %% of a core, X server %.2f %% of a core (%.0f s)" %
          (100 * program_used / span, 100 * server_used / span, span))


main()
