#!/usr/bin/python3
"""The processor time the Wayland program and the compositor take, against
wayland-floor (the least a client showing 50 moving spots at the frame
callbacks' rate does), on a headless sway of its own: each a share of one
core, from the user and system times in /proc/<pid>/stat over a span of
seconds. The program and the floor take turns, in one sway, the first of
each round alternating, so that both see the same load; the medians of the
rounds and their ratios are printed last.

    bench/wayland_cpu_cost.py build/native/linux/pellidrift build/native/bench/wayland-floor \\
        [--mode fullscreen|wallpaper] [--rounds 5] [--seconds 20] [--size 1920x1080] [--cpus 9-13] [-- ARGS...]

ARGS go to the program after --fullscreen or --wallpaper (default: none, the
defaults). --cpus pins sway and both clients to those processors (taskset);
"" leaves them unpinned. The host's steal and the load average over the
whole run are printed beside."""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wayland"))
from sway_session import SwaySession  # noqa: E402

def cpu_seconds(pid):
    """The processor time of the process's threads now alive, in seconds: each
    thread's time on a processor (schedstat, in nanoseconds: finer than the
    10 ms ticks of /proc/<pid>/stat, which the floor's few milliseconds a
    second would not show)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # the thread ended meanwhile
    return total / 1e9


def machine_times():
    with open("/proc/stat") as stat:
        values = [int(v) for v in stat.readline().split()[1:9]]
    return values


def pinned(cpus, command):
    return (["taskset", "-c", cpus] if cpus else []) + command


def measure(sway, command, options):
    """(client, compositor) shares of a core over the span, the client started afresh."""
    client = sway.run(pinned(options.cpus, command))
    try:
        time.sleep(options.settle)
        if client.poll() is not None:
            sys.exit("%r ended early: exit %s, %r" % (command, client.returncode, sway.output_of(client)[1]))
        start = time.monotonic()
        client_before, sway_before = cpu_seconds(client.pid), cpu_seconds(sway.process.pid)
        time.sleep(options.seconds)
        span = time.monotonic() - start
        client_used = cpu_seconds(client.pid) - client_before
        sway_used = cpu_seconds(sway.process.pid) - sway_before
    finally:
        client.terminate()
        client.wait(30)
        sway.clients.remove(client)
    time.sleep(1.0)  # sway lets the surface go
    return 100 * client_used / span, 100 * sway_used / span


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("floor")
    parser.add_argument("--mode", choices=("fullscreen", "wallpaper"), default="fullscreen")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds before each span starts")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--cpus", default="9-13")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:split])
    arguments = argv[split + 1:]
    width, height = (int(v) for v in options.size.split("x"))
    sides = {
        "program": [os.path.abspath(options.program), "--" + options.mode] + arguments,
        "floor": [os.path.abspath(options.floor), "50"] + (["--wallpaper"] if options.mode == "wallpaper" else []),
    }
    found = {name: [] for name in sides}
    before = machine_times()
    with SwaySession([(width, height, 1)]) as sway:
        if options.cpus:
            subprocess.run(["taskset", "-a", "-p", "-c", options.cpus, str(sway.process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
        for round_number in range(options.rounds):
            order = ("program", "floor") if round_number % 2 == 0 else ("floor", "program")
            for name in order:
                client, compositor = measure(sway, sides[name], options)
                found[name].append((client, compositor))
                print("round %d %-7s: client %.2f %%, sway %.2f %% of a core" % (round_number + 1, name, client,
                                                                                 compositor), flush=True)
    after = machine_times()
    spent = [a - b for a, b in zip(after, before)]
    total = sum(spent) or 1
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    medians = {name: (statistics.median(c for c, _ in runs), statistics.median(s for _, s in runs))
               for name, runs in found.items()}
    print("--%s at %s, %d rounds of %.0f s, pinned to %s; host steal %.1f %%, load average %s" %
          (options.mode, options.size, options.rounds, options.seconds, options.cpus or "nothing",
           100.0 * spent[7] / total, " ".join(load)))
    for name, (client, compositor) in medians.items():
        print("median %-7s: client %.2f %%, sway %.2f %% of a core" % (name, client, compositor))
    program, floor = medians["program"], medians["floor"]
    print("program / floor: client %.2f, sway %.2f" % (program[0] / max(floor[0], 1e-9),
                                                       program[1] / max(floor[1], 1e-9)))


main()
