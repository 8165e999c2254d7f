#!/usr/bin/python3
"""The frame rate the X11 program shows full screen with --fps on a virtual
screen of 1920 x 1080, read off its overlay by x11-overlay-fps.

    bench/x11_frame_rate.py build/native/linux/pellidrift build/native/bench/x11-overlay-fps \\
        [--seconds 15] [--size 1920x1080] [-- ARGS...]

ARGS go to the program after --root --fps (e.g. --dot-num 100000)."""

import argparse
import os
import subprocess

from saver_on_xvfb import running, split_arguments


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("reader")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds before the reading starts")
    parser.add_argument("--size", default="1920x1080")
    options = split_arguments(parser)
    command = [options.program, "--root", "--fps"] + options.args
    with running(command, options.size, options.settle) as (server, _):
        env = dict(os.environ, DISPLAY=server.display)
        read = subprocess.run([options.reader, str(options.seconds)], env=env, capture_output=True, text=True)
    print(read.stdout.strip().splitlines()[-1])


main()
