#!/usr/bin/env python3
"""Holds the WebAssembly build's dumps, byte for byte, to native pellidrift-sim's.

    web_dumps_test.py --node NODE PELLIDRIFT_SIM_DUMP_JS NATIVE_PELLIDRIFT_SIM

Each case runs `run ... --dump` through both programs and compares what they
print. The cases: the reference checker's fixed runs and the first of its
random runs (sizes, seeds, time steps and settings), the command-line tests'
large fields (the grid, its plain loop, the threaded split, 100,000 spots),
and fields that reach exp, sin and cos over many arguments: the spawn takes
sin and cos of random angles, so 100,000 spots take nearly all 32768 of
them, and each step whose speeds stray from the spawn's total takes one exp,
so long runs take thousands. A C library's exp, sin or cos in place of the
simulation's rounds some of these the other way.

The last line says how many cases passed and failed.
"""

import argparse
import concurrent.futures
import os
import random
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reference"))
import check_against_reference as reference  # noqa: E402

RANDOM_RUNS = 120
RANDOM_SEED = 20240601  # the reference checker's default: its first random runs


def sets_args(sets):
    # Texts as a store holds them, read leniently as the reference checker's are.
    args = []
    for name, text in sets:
        args += ["--set-text", "%s=%s" % (name, text)]
    return args


def field(seed, size, steps, *sets, dt="1.0"):
    return ["--seed", str(seed), "--size", size, "--steps", str(steps), "--dt", dt] + sets_args(sets)


def spots(count):
    return ("dot_num", str(count))


LARGE_FIELDS = [
    ("grid, 2000 spots", field(11, "1152x864", 150, spots(2000))),
    ("plain loop, 2000 spots", field(11, "1152x864", 150, spots(2000)) + ["--plain-pairs"]),
    ("5000 spots, threaded split natively", field(12, "1920x1080", 40, spots(5000))),
    ("8000 spots", field(3, "1920x1080", 30, spots(8000))),
    ("5000 spots, long reach", field(41, "800x600", 30, spots(5000), ("radius1", "90"), ("spri", "1200"))),
    ("6000 spots, wide area", field(977, "3000x400", 30, spots(6000), ("radius2", "40"), ("dot_size", "4"))),
    ("crowded field", field(12, "640x480", 60, spots(1500), ("radius1", "120"), ("spri", "2000"))),
    ("the spot ceiling, spawn only", field(1, "64x64", 0, spots(2000000000))),
    ("non-finite settings", field(1, "1152x864", 3, ("sott", "1e308"), ("spri", "-1e308"), ("dot_size", "100000"))),
]

# Spawns of many spots take sin and cos of nearly every spawn angle. Long
# runs take one exp a step, of an argument that differs every step: a C
# library's exp rounds about one argument in a thousand the other way
# (glibc's does for 1 to 3 of the 2000 to 3000 of each of these runs), and
# with Emscripten's C library's exp in place of the simulation's each of
# these dumps differs from the native one.
MATH_FIELDS = [
    ("sin and cos: 100,000 spots spawned", field(29, "1920x1080", 1, spots(100000))),
    ("sin and cos: 100,000 spots, other seed", field(4000000000, "3840x2160", 1, spots(100000))),
    ("exp: 2000 steps of 500 spots", field(1, "1152x864", 2000, spots(500))),
    ("exp: 2000 steps of 1000 spots", field(5, "1152x864", 2000, spots(1000))),
    ("exp: 3000 steps, dt 3, strong pushes", field(2, "1920x1080", 3000, spots(300), ("sott", "8000"), dt="3")),
    ("exp: 3000 steps, dt 0.37", field(4, "800x600", 3000, spots(150), ("sott", "9000"), ("radius2", "60"),
                                       dt="0.37")),
]


def cases():
    for label, w, h, seed, steps, dt, sets in reference.FIXED_RUNS:
        yield "fixed: " + label, field(seed, "%dx%d" % (w, h), steps, *sets, dt=dt)
    rng = random.Random(RANDOM_SEED)
    for i in range(RANDOM_RUNS):
        w, h, seed, steps, dt, sets = reference.random_case(rng)
        yield "random %d" % (i + 1), field(seed, "%dx%d" % (w, h), steps, *sets, dt=dt)
    yield from LARGE_FIELDS
    yield from MATH_FIELDS


def run(command):
    try:
        done = subprocess.run(command, capture_output=True, timeout=600)
    except subprocess.TimeoutExpired:
        return None, "no answer in 600 s"
    if done.returncode != 0:
        return None, "exit status %d: %s" % (done.returncode, done.stderr.decode(errors="replace").strip()[:400])
    return done.stdout, None


def first_difference(native, web):
    a, b = native.splitlines(), web.splitlines()
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else b"<no line>"
        y = b[i] if i < len(b) else b"<no line>"
        if x != y:
            return "line %d of %d: native %s, WebAssembly %s" % (i + 1, len(a), x.decode(), y.decode())
    return "the same lines, other bytes"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--node", required=True)
    parser.add_argument("dump_js", help="pellidrift-sim-dump.js")
    parser.add_argument("native_sim", help="native pellidrift-sim")
    args = parser.parse_args()

    if not (os.path.isfile(args.native_sim) and os.access(args.native_sim, os.X_OK)):
        print("FAIL: no native pellidrift-sim at %s: build the native preset first (bash scripts/build.sh native)"
              % args.native_sim)
        print("web_dumps_match_native: 0 passed, 1 failed")
        return 1

    web = [args.node, "--no-experimental-fetch", args.dump_js]

    def compare(options):
        run_args = ["run"] + options + ["--dump"]
        native, error = run([args.native_sim] + run_args)
        if error is not None:
            return "native: " + error
        web_dump, error = run(web + run_args)
        if error is not None:
            return "WebAssembly: " + error
        return None if web_dump == native else first_difference(native, web_dump)

    table = list(cases())
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        errors = list(pool.map(lambda case: compare(case[1]), table))
    passed, failed = 0, []
    for (label, options), error in zip(table, errors):
        if error is None:
            passed += 1
            continue
        failed.append(label)
        print("FAIL [%s] pellidrift-sim %s\n    %s" % (label, shlex.join(["run"] + options + ["--dump"]), error))
    if failed:
        print("web_dumps_match_native failed: %s" % "; ".join(failed))
    print("%d passed, %d failed" % (passed, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
