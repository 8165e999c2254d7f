#!/usr/bin/python3
"""The frame rate the Wayland program shows full screen with --fps on a
headless sway of 1920 x 1080, against the X11 program's on Xvfb at the same
size (bench/x11_frame_rate.py), the two taking turns in the same minutes.
The Wayland figure is the overlay's own text, which the program writes out
with PELLIDRIFT_TEST_OVERLAY=1, read every half second; the X11 figure is
read off the screen by x11-overlay-fps. Each side's median per round, then
the medians of the rounds.

    bench/wayland_frame_rate.py build/native/linux/pellidrift build/native/bench/x11-overlay-fps \\
        [--rounds 3] [--seconds 10] [--settle 8] [--cpus 9-13] [-- ARGS...]

ARGS go to both programs (e.g. --dot-num 100000). --cpus pins the
compositor, the servers and the programs to those processors ("": all of
them); a full-screen run steps on all of them but one."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
from sway_session import SwaySession  # noqa: E402

FIGURE = re.compile(rb"overlay on [^:]*: FPS: (\d+)")


def pinned(cpus, command):
    return (["taskset", "-c", cpus] if cpus else []) + command


def wayland_fps(options, arguments, width, height):
    with SwaySession([(width, height, 1)]) as sway:
        if options.cpus:
            subprocess.run(["taskset", "-a", "-p", "-c", options.cpus, str(sway.process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
        client = sway.run(pinned(options.cpus, [os.path.abspath(options.program), "--fullscreen", "--fps"] +
                                 arguments), ["PELLIDRIFT_TEST_OVERLAY=1"])
        time.sleep(options.settle)
        readings = []
        end = time.monotonic() + options.seconds
        while time.monotonic() < end:
            if client.poll() is not None:
                sys.exit("the Wayland program ended early: exit %s" % client.returncode)
            figures = FIGURE.findall(sway.output_of(client)[0])
            if figures:
                readings.append(int(figures[-1]))
            time.sleep(0.5)
    return statistics.median(readings) if readings else 0


def x11_fps(options, arguments, size):
    command = pinned(options.cpus, [sys.executable, os.path.join(HERE, "x11_frame_rate.py"),
                                    os.path.abspath(options.program), os.path.abspath(options.reader),
                                    "--seconds", str(options.seconds), "--settle", str(options.settle),
                                    "--size", size, "--"] + arguments)
    said = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    found = re.findall(r"median[^0-9]*([0-9.]+)", said)
    return float(found[-1]) if found else said.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("reader", help="x11-overlay-fps")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=8.0, help="seconds before the reading starts")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--cpus", default="9-13")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:split])
    arguments = argv[split + 1:]
    width, height = (int(v) for v in options.size.split("x"))
    found = {"wayland": [], "x11": []}
    for round_number in range(options.rounds):
        order = ("wayland", "x11") if round_number % 2 == 0 else ("x11", "wayland")
        for side in order:
            figure = wayland_fps(options, arguments, width, height) if side == "wayland" else \
                x11_fps(options, arguments, options.size)
            found[side].append(figure)
            print("round %d %-7s: %s fps" % (round_number + 1, side, figure), flush=True)
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print("%s, %s %s, pinned to %s, load average %s" % (options.size, " ".join(arguments) or "the defaults",
                                                        "full screen", options.cpus or "nothing", load))
    for side, figures in found.items():
        numbers = [f for f in figures if isinstance(f, (int, float))]
        print("median %-7s: %s fps" % (side, statistics.median(numbers) if numbers else figures))


main()
