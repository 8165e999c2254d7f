#!/usr/bin/env python3
"""Check pellidrift-sim bit for bit against the independent Python reference.

Usage:
    python3 check_against_reference.py PATH_TO_pellidrift-sim [--cases N] [--seed S]
                                       [--verbose] [--keep-going]

Runs
  * self-checks of the reference against the documented worked values,
  * fixed cases built from the documented worked values and edge cases,
  * N random cases (sizes, seeds, steps, dt and --set values),
comparing `defaults` and `run ... --dump` output line for line.  On a mismatch
it prints the command and the first differing line.  The last line of output
is "N passed, M failed"; the exit status is 0 only if all passed.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exact_math  # noqa: E402
import spot_reference as ref  # noqa: E402

PAIR_BUDGET = 3000000     # spot pairs x steps per random case
SPOT_STEP_BUDGET = 300000 # spots x steps per random case
DEFAULT_CASES = 800


class Result:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def ok(self):
        self.passed += 1

    def fail(self, label, msg):
        self.failed += 1
        print("FAIL [%s] %s" % (label, msg))


# --------------------------------------------------------------------------
# running the program
# --------------------------------------------------------------------------

def run_program(prog, args, timeout=120):
    try:
        cp = subprocess.run([prog] + args, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "timeout after %ss" % timeout
    except OSError as e:
        return None, "cannot run: %s" % e
    if cp.returncode != 0:
        return None, "exit status %d, stderr: %s" % (cp.returncode, cp.stderr.strip()[:500])
    return cp.stdout.splitlines(), None


def run_args(w, h, seed, steps, dt_text, sets):
    args = ["run", "--size", "%dx%d" % (w, h), "--seed", str(seed),
            "--steps", str(steps), "--dt", dt_text]
    for name, text in sets:
        args += ["--set-text", "%s=%s" % (name, text)]
    args.append("--dump")
    return args


def shell_quote(a):
    if a and all(c.isalnum() or c in "-_=./+:," for c in a):
        return a
    return "'" + a.replace("'", "'\\''") + "'"


def compare_lines(label, res, cmd, expected, got, ignore_minmax=False):
    n = max(len(expected), len(got))
    for i in range(n):
        e = expected[i] if i < len(expected) else "<no line>"
        g = got[i] if i < len(got) else "<no line>"
        if ignore_minmax and i == len(expected) - 1 and i < len(got):
            # min_speed and max_speed are unspecified before the first step:
            # only spawn_speed_sum is compared
            ef = e.split(" ")
            gf = g.split(" ")
            if len(gf) == 3 and ef[2] == gf[2]:
                continue
        if e != g:
            res.fail(label, "%s\n    first difference at line %d of %d (expected %d lines, got %d)\n"
                            "    expected: %s\n    program:  %s"
                     % (cmd, i + 1, n, len(expected), len(got), e, g))
            return False
    res.ok()
    return True


def check_defaults(prog, res, w, h, label):
    args = ["defaults", "%dx%d" % (w, h)]
    cmd = " ".join([prog] + args)
    got, err = run_program(prog, args)
    if err:
        res.fail(label, "%s: %s" % (cmd, err))
        return False
    return compare_lines(label, res, cmd, ref.defaults_lines(w, h), got)


def check_run(prog, res, w, h, seed, steps, dt_text, sets, label, expected=None):
    if expected is None:
        expected = ref.run_dump(w, h, seed, steps, ref.parse_double(dt_text), sets)
    args = run_args(w, h, seed, steps, dt_text, sets)
    cmd = " ".join(shell_quote(a) for a in [prog] + args)
    got, err = run_program(prog, args)
    if err:
        res.fail(label, "%s: %s" % (cmd, err))
        return False
    return compare_lines(label, res, cmd, expected, got, ignore_minmax=(steps == 0))


# --------------------------------------------------------------------------
# self-checks of the reference against the documented worked values
# --------------------------------------------------------------------------

def self_checks(res):
    def expect(label, cond, msg=""):
        if cond:
            res.ok()
        else:
            res.fail("self:" + label, "reference disagrees with a documented worked value " + msg)

    table = {
        (1152, 864): (10, 50.0, 25.0, 3000.0, 300.0, 0.1, 3.0),
        (1024, 768): (8, 44.44444444444444, 22.22222222222222, 2370.3703703703704,
                      237.03703703703707, 0.0888888888888889, 2.666666666666667),
        (800, 600): (6, 34.72222222222222, 17.36111111111111, 1446.7592592592594,
                     144.67592592592592, 0.06944444444444446, 2.0833333333333335),
        (152, 112): (1, 6.539095783252563, 3.2695478916262815, 51.311728395061735,
                     5.131172839506173, 0.013078191566505127, 0.39234574699515373),
    }
    for (w, h), vals in table.items():
        f = ref.SpotField()
        f.apply_area_defaults(0, 0, w, h)
        got = (f.dot_size, f.radius1, f.radius2, f.sott, f.spri, f.minstartspd, f.maxstartspd)
        expect("defaults %dx%d" % (w, h), got == vals and f.dot_num == 50
               and f.color1 == 0x00647D7D and f.color2 == 0x001EFFFF, repr(got))
    expect("visit 1152x864", ref.defaults_lines(1152, 864) == [
        "targetfps=60", "showfps=0", "showcpu=0", "dot_num=50", "dot_size=10",
        "color1=6585725", "color2=2031615", "radius1=50.000000", "radius2=25.000000",
        "sott=3000.000000", "spri=300.000000", "minstartspd=0.100000", "maxstartspd=3.000000"])
    for w, h in ((1, 1), (2, 2)):
        f = ref.SpotField()
        f.apply_area_defaults(0, 0, w, h)
        expect("dot_size min %dx%d" % (w, h), f.dot_size == 1)
    f = ref.SpotField()
    f.apply_area_defaults(0, 0, 0, 500)
    expect("empty area", f.dot_size == 1 and f.dot_num == 50 and f.radius1 == 0.0
           and f.radius2 == 0.0 and f.sott == 0.0 and f.spri == 0.0
           and f.minstartspd == 0.0 and f.maxstartspd == 0.0)
    # set by name
    f = ref.SpotField()
    f.apply_area_defaults(0, 0, 1152, 864)
    f.set_setting("Dot_num", "7")
    expect("Dot_num ignored", f.dot_num == 50)
    f.set_setting("dot_num", "12abc")
    expect("dot_num 12abc", f.dot_num == 12)
    f.set_setting("radius1", "abc")
    expect("radius1 abc", f.radius1 == 0.0)
    f.set_setting("dot_num", "4294967295")
    expect("dot_num 4294967295", f.dot_num == -1 and dict(f.visit_settings())["dot_num"] == "4294967295")
    f.set_setting("sott", "1e3")
    expect("sott 1e3", f.sott == 1000.0 and dict(f.visit_settings())["sott"] == "1000.000000")
    f.set_setting("radius2", "44.44444444444444")
    expect("radius2 six decimals", dict(f.visit_settings())["radius2"] == "44.444444")
    f.set_setting("dot_size", "4294967291")
    expect("-5 round trip", f.dot_size == -5)
    # engine settings
    e = ref.Engine()
    e.set_setting("targetfps", "30")
    e.set_setting("TargetFPS", "40")
    e.set_setting("showfps", "abc")
    e.set_setting("showcpu", " 7x")
    expect("engine settings", (e.targetfps, e.showfps, e.showcpu) == (30, 0, 7))
    # random generator: bits 16..30 of the new state
    r = ref.Random15(0)
    expect("random15", r.random15() == ((2531011 >> 16) & 0x7FFF))
    # colour ramp
    f = ref.SpotField()
    f.apply_area_defaults(0, 0, 1152, 864)
    pens = f.build_ramp()
    expect("ramp default", pens[0] == (125, 125, 100) and pens[5] == (137, 137, 92)
           and pens[49] == (252, 252, 31), repr((pens[0], pens[5], pens[49])))
    f.color1, f.color2 = 0xFFFFFF, 0
    pens = f.build_ramp()
    expect("ramp white-black", pens[1] == (249,) * 3 and pens[25] == (127,) * 3 and pens[49] == (5,) * 3)
    f.color1, f.color2 = 0, 0xFFFFFF
    pens = f.build_ramp()
    expect("ramp black-white", pens[49] == (249,) * 3)
    f.color1 = f.color2 = 0x123456
    pens = f.build_ramp()
    expect("ramp equal", all(p == (0x56, 0x34, 0x12) for p in pens))
    # spawn: 32767 gives exactly 1151.0 in a field 1152 wide
    expect("spawn x end", 32767.0 * abs(1152 - 0 - 2) * ref.INV_32767 + (0 + 1) == 1151.0)
    expect("spawn speed end", 32767.0 * abs(3.0 - 0.1) * ref.INV_32767 + 0.1 == 3.0)
    expect("spawn reversed", 32767.0 * abs(1.0 - 3.0) * ref.INV_32767 + 3.0 == 5.0)
    f = ref.SpotField(ref.Random15(5))
    f.apply_area_defaults(0, 0, 1152, 864)
    f.prepare(0, 0, 1152, 864)
    ssum = 0.0
    for s in f.spots:
        ssum += s.speed
    expect("spawn sum", len(f.spots) == 50 and ssum == f.spawn_speed_sum)
    f.dot_num = 20
    first = f.spots[:20]
    f.spawn()
    expect("respawn keeps nodes", len(f.spots) == 20 and all(a is b for a, b in zip(first, f.spots)))
    # phase 1 worked values
    for bx, kexp in ((110.0, -27.0), (130.0, 300.0 / 900), (150.0, 0.0)):
        f = ref.SpotField()
        f.apply_area_defaults(0, 0, 1152, 864)
        f.bounds = (0, 0, 1152, 864)
        a = ref.Spot()
        b = ref.Spot()
        a.pos_x, a.pos_y, b.pos_x, b.pos_y = 100.0, 100.0, bx, 100.0
        f.spots = [a, b]
        f.spawn_speed_sum = 0.0
        f.step(0.0)
        expect("pair %g" % bx, a.vx == kexp and b.vx == -kexp and a.vy == 0.0, repr((a.vx, b.vx)))
    # reflection worked values
    f = ref.SpotField()
    f.apply_area_defaults(0, 0, 1152, 864)
    f.bounds = (0, 0, 1152, 864)
    a = ref.Spot()
    b = ref.Spot()
    a.pos_x, a.pos_y, a.vx = 100.0, 100.0, -97.0
    b.pos_x, b.pos_y, b.vx = 600.0, 600.0, 550.0
    f.spots = [a, b]
    f.radius1 = f.radius2 = 0.0
    f.spawn_speed_sum = 0.0
    f.step(1.0)
    expect("reflect left", a.pos_x == 7.0 and a.vx == 97.0)
    expect("reflect right", b.pos_x == 1144.0 and b.vx == -550.0)
    # phase 3 worked values
    expect("phase3 f", exact_math.exp(((77.5 - 100.0) * 1.0) * 0.001) == 0.9777512371933363)
    expect("phase3 cap", (100.0 + 100.0) / 50.0 == 4.0)
    # pen index
    expect("pen 48", ref.pen_index(5.396634867049339, 0.0, 5.396634867049339) == 48)
    expect("pen equal", ref.pen_index(2.0, 2.0, 2.0) == 0)
    expect("pen slowest", ref.pen_index(1.0, 1.0, 3.0) == 0)
    expect("pen fastest", ref.pen_index(3.0, 1.0, 3.0) == 49)
    # text forms
    expect("parse_double", ref.parse_double(" -1.5e2x") == -150.0 and ref.parse_double(".5") == 0.5
           and ref.parse_double("5.") == 5.0 and ref.parse_double("1e") == 1.0
           and ref.parse_double("e5") == 0.0 and ref.parse_double("") == 0.0
           and ref.parse_double("+.") == 0.0)
    expect("parse_int32", ref.parse_int32("  -12x") == -12 and ref.parse_int32("4294967346") == 50
           and ref.parse_int32("+") == 0 and ref.parse_int32("-4294967295") == 1)


# --------------------------------------------------------------------------
# fixed cases against the program
# --------------------------------------------------------------------------

# The fixed runs: the documented worked values and the edge cases (also
# held to the WebAssembly build's dumps, tests/web/wasm).
FIXED_RUNS = [
    # (label, w, h, seed, steps, dt, sets)
    ("defaults 1152x864", 1152, 864, 1, 60, "1.0", []),
    ("defaults 1024x768 dt 0.5", 1024, 768, 12345, 40, "0.5", []),
    ("defaults 800x600 dt 2", 800, 600, 777, 40, "2.0", []),
    ("defaults 152x112 dt 1/3", 152, 112, 42, 80, repr(1.0 / 3.0), []),
    ("steps 0", 1152, 864, 99, 0, "1.0", []),
    ("radii 0: no interaction", 1152, 864, 3, 200, "1.0", [("radius1", "0"), ("radius2", "0")]),
    ("dt 0", 640, 480, 4, 50, "0.0", []),
    ("dt 0, strong pull", 300, 200, 5, 30, "0", [("spri", "30000"), ("radius1", "400")]),
    ("no spots", 800, 600, 6, 10, "1.0", [("dot_num", "0")]),
    ("negative dot_num", 800, 600, 6, 10, "1.0", [("dot_num", "-5")]),
    ("dot_num 4294967295", 800, 600, 6, 10, "1.0", [("dot_num", "4294967295")]),
    ("dot_num 12abc", 800, 600, 7, 20, "1.0", [("dot_num", "12abc")]),
    ("dot_num wraps 2^32+30", 800, 600, 7, 20, "1.0", [("dot_num", "4294967326")]),
    ("radius1 abc", 800, 600, 8, 20, "1.0", [("radius1", "abc")]),
    ("Dot_num ignored", 800, 600, 9, 5, "1.0", [("Dot_num", "3")]),
    ("engine names", 800, 600, 9, 5, "1.0", [("targetfps", "3"), ("showfps", "1"), ("showcpu", "1")]),
    ("unknown name", 800, 600, 9, 5, "1.0", [("foo", "1"), ("dot_num ", "2")]),
    ("sott 1e3", 800, 600, 10, 30, "1.0", [("sott", "1e3")]),
    ("reversed start speeds", 1152, 864, 11, 30, "1.0", [("minstartspd", "3.0"), ("maxstartspd", "1.0")]),
    ("negative strengths", 600, 400, 12, 60, "1.0", [("sott", "-500"), ("spri", "-50")]),
    ("negative radii", 600, 400, 13, 60, "1.0", [("radius1", "-80"), ("radius2", "-30")]),
    ("2 pixel wide area", 2, 100, 14, 20, "1.0", [("dot_size", "1")]),
    ("3x3 area", 3, 3, 15, 50, "1.0", [("dot_num", "5"), ("dot_size", "1"),
                                      ("radius1", "0"), ("radius2", "0")]),
    ("3x3 area dot 2", 3, 3, 15, 50, "0.5", [("dot_num", "4"), ("dot_size", "2"),
                                            ("radius1", "0"), ("radius2", "0"),
                                            ("maxstartspd", "7")]),
    ("fast spots bounce many walls", 50, 40, 16, 40, "1.0", [("dot_num", "10"), ("radius1", "0"),
                                                            ("radius2", "0"), ("minstartspd", "90"),
                                                            ("maxstartspd", "200")]),
    ("all faster than 1000", 1152, 864, 17, 3, "1.0", [("dot_num", "6"), ("radius1", "0"),
                                                       ("radius2", "0"), ("minstartspd", "1500"),
                                                       ("maxstartspd", "2500")]),
    ("equal speeds, pen 0", 1152, 864, 18, 3, "1.0", [("dot_num", "5"), ("radius1", "0"),
                                                      ("radius2", "0"), ("minstartspd", "2"),
                                                      ("maxstartspd", "2")]),
    ("correction and cap", 400, 300, 19, 100, "1.0", [("dot_num", "40"), ("spri", "1000"),
                                                      ("radius1", "200"), ("radius2", "20"),
                                                      ("sott", "3000")]),
    ("correction speeds up", 400, 300, 19, 100, "1.0", [("dot_num", "40"), ("minstartspd", "0"),
                                                        ("maxstartspd", "0.5"), ("spri", "200"),
                                                        ("radius1", "150")]),
    ("dot_size 0", 500, 400, 20, 60, "1.0", [("dot_size", "0")]),
    ("dot_size negative", 500, 400, 21, 60, "1.0", [("dot_size", "4294967293")]),
    ("large area", 4096, 4096, 22, 20, "1.0", []),
    ("seed 0", 1152, 864, 0, 10, "1.0", []),
    ("seed 2^32-1", 1152, 864, 4294967295, 10, "1.0", []),
    ("spot cap 100000, steps 0", 1920, 1080, 23, 0, "1.0", [("dot_num", "150000")]),
    ("duplicate set, last wins", 800, 600, 24, 10, "1.0", [("dot_num", "3"), ("dot_num", "9")]),
    ("lenient texts", 800, 600, 25, 30, "1.0", [("radius1", " 120.5xyz"), ("radius2", "+.5e2"),
                                                ("spri", "5."), ("sott", "-0"), ("dot_size", " +7q"),
                                                ("minstartspd", "1e"), ("maxstartspd", "")]),
]


def fixed_cases(prog, res):
    for w, h in ((1152, 864), (1024, 768), (800, 600), (152, 112), (1, 1), (2, 2),
                 (0, 0), (0, 500), (500, 0), (3, 3), (1920, 1080), (4096, 4096),
                 (1366, 768), (4096, 2160), (640, 480)):
        check_defaults(prog, res, w, h, "defaults %dx%d" % (w, h))

    for label, w, h, seed, steps, dt, sets in FIXED_RUNS:
        try:
            expected = ref.run_dump(w, h, seed, steps, ref.parse_double(dt), sets)
        except ref.ReflectionOutOfRange as e:
            print("note: fixed case '%s' skipped (%s)" % (label, e))
            res.skipped += 1
            continue
        check_run(prog, res, w, h, seed, steps, dt, sets, "fixed: " + label, expected)


# --------------------------------------------------------------------------
# random cases
# --------------------------------------------------------------------------

def fmt_double_text(rng, x):
    k = rng.random()
    if k < 0.45:
        return repr(x)
    if k < 0.65:
        return "%.3f" % x
    if k < 0.75:
        return "%e" % x
    if k < 0.85:
        return "%g" % x
    if k < 0.9:
        return " %r" % x
    if k < 0.95:
        return "%.2fjunk" % x
    return "%.6f" % x


def fmt_int_text(rng, v):
    k = rng.random()
    if k < 0.75:
        return "%d" % v
    if k < 0.85:
        return "%d" % ref.u32(v)  # the "%u" form of a negative value reads back the same
    if k < 0.92:
        return "  %+d" % v
    return "%dabc" % v


def random_size(rng):
    k = rng.random()
    if k < 0.15:
        return rng.randint(3, 12), rng.randint(3, 12)
    if k < 0.35:
        return rng.randint(10, 200), rng.randint(10, 200)
    if k < 0.85:
        return rng.randint(150, 1920), rng.randint(100, 1080)
    return rng.randint(1000, 4096), rng.randint(500, 4096)


def random_case(rng):
    w, h = random_size(rng)
    d = ref.SpotField()
    d.apply_area_defaults(0, 0, w, h)
    sets = []
    # dot_num
    k = rng.random()
    if k < 0.08:
        n = rng.randint(-20, 0)
    elif k < 0.5:
        n = rng.randint(1, 20)
    elif k < 0.85:
        n = rng.randint(20, 80)
    else:
        n = rng.randint(80, 200)
    if rng.random() < 0.9:
        sets.append(("dot_num", fmt_int_text(rng, n)))
    else:
        n = 50
    # dot_size: must stay below the smaller side (otherwise the reflection
    # cannot end)
    if rng.random() < 0.7:
        lim = min(30, min(w, h) - 1)
        ds = rng.randint(1, lim) if rng.random() < 0.92 else rng.randint(-4, 0)
        sets.append(("dot_size", fmt_int_text(rng, ds)))
    for c in ("color1", "color2"):
        if rng.random() < 0.3:
            sets.append((c, fmt_int_text(rng, rng.randint(-2**31, 2**32 - 1))))
    big = max(w, h)
    for name, dflt in (("radius1", d.radius1), ("radius2", d.radius2)):
        if rng.random() < 0.6:
            k = rng.random()
            if k < 0.1:
                x = 0.0
            elif k < 0.2:
                x = -rng.uniform(0, 2 * dflt + 10)
            elif k < 0.35:
                x = rng.uniform(0, 1.5 * big)
            else:
                x = rng.uniform(0, 3 * dflt + 5)
            sets.append((name, fmt_double_text(rng, x)))
    for name, dflt in (("sott", d.sott), ("spri", d.spri)):
        if rng.random() < 0.6:
            k = rng.random()
            if k < 0.1:
                x = 0.0
            elif k < 0.3:
                x = -rng.uniform(0, 2 * dflt + 1)
            elif k < 0.4:
                x = math.copysign(10 ** rng.uniform(-2, 4), rng.random() - 0.3)
            else:
                x = rng.uniform(0, 3 * dflt + 1)
            sets.append((name, fmt_double_text(rng, x)))
    if rng.random() < 0.6:
        a = rng.uniform(-1, 6)
        b = rng.uniform(-1, 6)
        if rng.random() < 0.3:
            a, b = max(a, b), min(a, b)  # reversed
        sets.append(("minstartspd", fmt_double_text(rng, a)))
        sets.append(("maxstartspd", fmt_double_text(rng, b)))
    if rng.random() < 0.1:
        sets.append((rng.choice(["targetfps", "showfps", "showcpu", "Dot_num", "bogus", "sott2"]),
                     str(rng.randint(0, 100))))
    rng.shuffle(sets)
    seed = rng.randint(0, 2**32 - 1) if rng.random() < 0.3 else rng.randint(0, 100000)
    dt = rng.choice([1.0, 1.0, 1.0, 0.5, 2.0, 1.0 / 3.0, 0.0, 0.75, 1.5,
                     rng.uniform(0.1, 3.0)])
    dt_text = repr(dt)
    # steps within the budget
    e = ref.Engine()
    e.apply_area_defaults(0, 0, w, h)
    for nm, tx in sets:
        e.set_setting(nm, tx)
    cnt = min(max(e.field.dot_num, 0), ref.MAX_SPOTS)
    steps = rng.choice([0, 1, 2, rng.randint(0, 300), rng.randint(0, 300), rng.randint(0, 60)])
    pairs = cnt * (cnt - 1) // 2
    if pairs:
        steps = min(steps, PAIR_BUDGET // pairs)
    if cnt:
        steps = min(steps, SPOT_STEP_BUDGET // cnt)
    return w, h, seed, steps, dt_text, sets


def random_cases(prog, res, ncases, seed, verbose):
    rng = random.Random(seed)
    done = 0
    tries = 0
    while done < ncases and tries < ncases * 20:
        tries += 1
        w, h, s, steps, dt_text, sets = random_case(rng)
        try:
            expected = ref.run_dump(w, h, s, steps, ref.parse_double(dt_text), sets)
        except ref.ReflectionOutOfRange:
            res.skipped += 1
            continue
        done += 1
        label = "random %d" % done
        if verbose:
            print("%s: %dx%d seed %d steps %d dt %s sets %r" % (label, w, h, s, steps, dt_text, sets))
        check_run(prog, res, w, h, s, steps, dt_text, sets, label, expected)
        if done % 4 == 0:
            check_defaults(prog, res, w, h, "defaults %dx%d" % (w, h))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program", help="path to pellidrift-sim")
    ap.add_argument("--cases", type=int, default=DEFAULT_CASES, help="number of random cases")
    ap.add_argument("--seed", type=int, default=20240601, help="seed of the case generator")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--no-fixed", action="store_true", help="skip the fixed cases")
    args = ap.parse_args()

    t0 = time.time()
    res = Result()
    self_checks(res)
    if not args.no_fixed:
        fixed_cases(args.program, res)
    random_cases(args.program, res, args.cases, args.seed, args.verbose)
    if res.skipped:
        print("(%d generated inputs outside the modelled range were skipped)" % res.skipped)
    print("reference coverage: %s" % ", ".join("%s %d" % kv for kv in sorted(ref.STATS.items())))
    print("time %.1f s" % (time.time() - t0))
    print("%d passed, %d failed" % (res.passed, res.failed))
    return 0 if res.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
