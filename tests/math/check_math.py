#!/usr/bin/env python3
"""Holds the simulation's exp, sin and cos to the exact values rounded to
nearest, computed with mpmath.

    check_math.py [--runner CMD] PROBE [--exp-sample N]

PROBE is tests/math/math_probe (native, or the Windows build with --runner
naming the program that runs it, such as scripts/wine-run.sh). The
arguments: every spawn angle (all 32768) for sin and cos; for exp a sample
of every binade of the argument, the subnormal results, both sides of the
overflow and underflow thresholds and arguments near 0; for sin and cos
also arguments over the whole double range and near multiples of pi/2; the
hardest cases to round reported for these functions; the special values.
For each it checks the function's result, the accurate evaluation's and
the fast one's where it decides. The exp sample is drawn from a fixed seed.
The last line says how many arguments passed or failed.
"""
import argparse
import os
import random
import shlex
import struct
import subprocess
import sys

import mpmath

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
import exact_math  # noqa: E402

SPAWN_STEP = 6.2831852  # the same constant as kSpawnTurn (sim/spawn_turn.h), written out on its own
PER_DRAW = 3.051850947599719e-5


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def exact(name, x):
    """name(x) rounded to the nearest double."""
    return {"exp": exact_math.exp, "sin": exact_math.sin, "cos": exact_math.cos}[name](x)


def same(a, b):
    return (a != a and b != b) or bits_of(a) == bits_of(b)


def spawn_angles():
    return [(i * SPAWN_STEP) * PER_DRAW for i in range(32768)]


HARD_CASES = [
    # (function, argument, result) as reported by worst-case searches and
    # checked here against 600-bit arithmetic.
    ("exp", "-0x1.12d31a20fb38bp+5", "0x1.5b0bf3244820ap-50"),
    ("exp", "0x1.0000000000000p-53", "0x1.0000000000001p+0"),
    ("exp", "0x1.62e42fefa39efp+9", "0x1.fffffffffff2ap+1023"),
    ("exp", "0x1.62e42fefa39f0p+9", "inf"),
    ("exp", "-0x1.62a3ffbc951dep+9", "0x0.69ac6989b1883p-1022"),
    ("exp", "-0x1.74910d52d3051p+9", "0x0.0000000000001p-1022"),
    ("exp", "-0x1.74910d52d3052p+9", "0x0p+0"),
    ("sin", "0x1.598bae9e632f6p-7", "0x1.598a0aea48996p-7"),
    ("sin", "0x1.921fb4d12d84ap+2", "-0x1.cc553391a6254p-24"),
    ("cos", "0x1.34ec2f9fc9c00p+1", "-0x1.7e2a5c30e1d6dp-1"),
    ("cos", "0x1.921fb54442d18p+0", "0x1.1a62633145c07p-54"),
]

SPECIALS = [0.0, -0.0, float("inf"), float("-inf"), float("nan"), 5e-324, -5e-324, 2.2250738585072014e-308,
            1.7976931348623157e308, -1.7976931348623157e308, 1.0, -1.0, 0.5, 2.0 ** -26, 2.0 ** -27,
            -(2.0 ** -26), 2.0 ** -26 * (1 - 2.0 ** -53), 2.0 ** -27 * (1 - 2.0 ** -53), 512.0, 512.0000000000001]


def neighbours(x, count):
    """count doubles on each side of x, and x."""
    b = bits_of(x)
    return [double_of(b + d) for d in range(-count, count + 1)]


def exp_arguments(rng, per_binade):
    args = []
    # Every binade of |x| that exp can meet (2^-1074 up to 2^9), both signs.
    for e in range(-1074, 10):
        for _ in range(per_binade):
            if e >= -1022:
                x = (1.0 + rng.random()) * 2.0 ** e
            else:  # a subnormal argument: a multiple of 2^-1074 in [2^e, 2^(e+1))
                x = rng.randrange(2 ** (e + 1074), 2 ** (e + 1075)) * 5e-324
            for s in (x, -x):
                if -745.2 < s < 709.8:
                    args.append(s)
    # Subnormal results, and the range where the result is normal and the
    # step falls in every part of the table.
    args += [rng.uniform(-745.14, -708.39) for _ in range(40 * per_binade)]
    args += [rng.uniform(-50.0, 50.0) for _ in range(40 * per_binade)]
    # Both sides of the thresholds.
    for edge in (709.782712893384, 709.7827128933840, -745.1332191019412, -745.1332191019411, -708.3964185322641,
                 -744.4400719213812, 2.0 ** -53, -(2.0 ** -54), 2.0 ** -54, -(2.0 ** -53)):
        args += neighbours(edge, 8)
    args += [709.8, -745.2, 709.79999999999995, -745.19999999999993, 1000.0, -1000.0, 1e308, -1e308]
    return args


def sin_cos_arguments(rng):
    args = []
    # The whole double range, every binade from 2^-30 up.
    for e in range(-30, 1024):
        for _ in range(3):
            args.append((1.0 + rng.random()) * 2.0 ** e)
    # Near multiples of pi/2, where the reduced argument is smallest.
    for k in list(range(1, 64)) + [326, 327, 650, 10 ** 6, 10 ** 9, 2 ** 40 + 1]:
        with mpmath.workprec(200):
            centre = float(k * mpmath.pi / 2)
        args += neighbours(centre, 3)
    args += [rng.uniform(-10.0, 10.0) for _ in range(2000)]
    args += [rng.uniform(-600.0, 600.0) for _ in range(1000)]
    # Known close calls for reduction: the doubles nearest k pi/2 for huge k.
    args += [6381956970095103 * 2.0 ** 797, 5173546172910335 * 2.0 ** 800, 1e22, 2.0 ** 1023]
    return args


def run_probe(command, queries):
    text = "".join("%s %016x\n" % (name, bits_of(x)) for name, x in queries)
    out = subprocess.run(command, input=text, capture_output=True, text=True, check=True).stdout.split("\n")
    rows = [line.split() for line in out if line.strip()]
    if len(rows) != len(queries):
        sys.exit("the probe answered %d of %d arguments" % (len(rows), len(queries)))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("probe")
    parser.add_argument("--runner", default="", help="program that runs the probe (a Windows build under Wine)")
    parser.add_argument("--exp-sample", type=int, default=3, help="exp arguments per binade (default 3)")
    parser.add_argument("--seed", type=int, default=20261222)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    queries = []
    for angle in spawn_angles():
        queries += [("sin", angle), ("cos", angle)]
    queries += [("exp", x) for x in exp_arguments(rng, args.exp_sample)]
    for x in sin_cos_arguments(rng):
        queries += [("sin", x), ("cos", x), ("sin", -x), ("cos", -x)]
    for name in ("exp", "sin", "cos"):
        queries += [(name, x) for x in SPECIALS]
    hard = {(name, float.fromhex(x)): float.fromhex(r) if r != "inf" else float("inf") for name, x, r in HARD_CASES}
    queries += list(hard)

    command = shlex.split(args.runner) + [args.probe]
    rows = run_probe(command, queries)

    failed = 0
    undecided = {"exp": 0, "sin": 0, "cos": 0}
    for (name, x), row in zip(queries, rows):
        want = exact(name, x)
        if (name, x) in hard and not same(hard[(name, x)], want):
            print("the oracle disagrees with the reported %s(%s)" % (name, x.hex()))
            failed += 1
        if row[2] == "-":
            undecided[name] += 1
        wrong = [(what, double_of(int(got, 16))) for what, got in zip(("result", "accurate", "fast"), row)
                 if got != "-" and not same(double_of(int(got, 16)), want)]
        if wrong:
            failed += 1
            if failed <= 20:
                print("%s(%s) is %s: %s" % (name, x.hex(), want.hex(),
                                            ", ".join("%s gives %s" % (what, v.hex()) for what, v in wrong)))
    counts = {name: sum(1 for n, _ in queries if n == name) for name in undecided}
    print("fast evaluation undecided or out of range: " +
          ", ".join("%s %d of %d" % (n, undecided[n], counts[n]) for n in sorted(undecided)))
    print("%d arguments, %d passed, %d failed" % (len(queries), len(queries) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
