#!/usr/bin/python3
"""The frame rate the X11 program shows full screen with --fps on a virtual
screen of 1920 x 1080, read off its overlay by x11-overlay-fps.

    bench/x11_frame_rate.py build/native/x11/pellidrift build/native/bench/x11-overlay-fps \\
        [--seconds 15] [--size 1920x1080] [-- ARGS...]

ARGS go to the program after --root --fps (e.g. --dot-num 100000)."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))
from xvfb import Xvfb  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("reader")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds before the reading starts")
    parser.add_argument("--size", default="1920x1080")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:split])
    options.args = argv[split + 1:]
    with Xvfb(options.size + "x24") as server:
        env = dict(os.environ, DISPLAY=server.display)
        program = subprocess.Popen([options.program, "--root", "--fps"] + options.args, env=env)
        try:
            time.sleep(options.settle)
            if program.poll() is not None:
                sys.exit("the program ended early: exit code %s" % program.returncode)
            read = subprocess.run([options.reader, str(options.seconds)], env=env, capture_output=True, text=True)
        finally:
            program.terminate()
            program.wait(30)
    print(read.stdout.strip().splitlines()[-1])


main()
