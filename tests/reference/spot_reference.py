"""Independent reference model of the Pellidrift spot simulation.

Written from the documented behaviour of the simulation alone, without the
C++ sources: the shared random generator and text forms, the engine's three
settings, the parameters and their defaults, spawn and colour ramp, the
physics step and the drawing.
Python floats are IEEE-754 doubles, so every formula below is written in the
exact order of operations of its formula, so that the results
can be compared bit for bit with the C++ implementation.

exp, sin and cos are the exactly rounded values from mpmath (exact_math).
"""

import math
import re

import exact_math

# --------------------------------------------------------------------------
# 32-bit integer helpers
# --------------------------------------------------------------------------

_MASK32 = 0xFFFFFFFF


def u32(v):
    """The 32-bit pattern of an integer, as an unsigned value."""
    return v & _MASK32


def s32(v):
    """The 32-bit pattern of an integer, read as a signed value."""
    v &= _MASK32
    return v - 0x100000000 if v & 0x80000000 else v


def trunc_int(x):
    """C's conversion of a double to an integer: truncation toward zero."""
    return int(x)


def csqrt(x):
    """C's sqrt: NaN for a negative argument instead of a Python exception."""
    if x < 0.0:
        return float("nan")
    return math.sqrt(x)


# --------------------------------------------------------------------------
# The process-wide random generator
# --------------------------------------------------------------------------

class Random15:
    def __init__(self, seed=0):
        self.state = u32(seed)

    def seed_random(self, seed):
        self.state = u32(seed)

    def random15(self):
        self.state = u32(self.state * 214013 + 2531011)
        return (self.state >> 16) & 0x7FFF


# --------------------------------------------------------------------------
# Setting text forms
# --------------------------------------------------------------------------

_C_SPACE = " \t\n\v\f\r"


def parse_int32(text):
    """Skip white space, one optional sign, decimal digits up to the first
    other character, accumulated modulo 2^32, sign applied last; the result
    is the signed 32-bit value of that pattern.  No digits give 0."""
    i = 0
    n = len(text)
    while i < n and text[i] in _C_SPACE:
        i += 1
    neg = False
    if i < n and text[i] in "+-":
        neg = text[i] == "-"
        i += 1
    acc = 0
    while i < n and "0" <= text[i] <= "9":
        acc = (acc * 10 + (ord(text[i]) - 48)) & _MASK32
        i += 1
    if neg:
        acc = -acc
    return s32(acc)


# optional sign, digits with an optional decimal point (at least one digit),
# optional exponent (e or E, optional sign, at least one digit)
_DOUBLE_RE = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")


def parse_double(text):
    i = 0
    n = len(text)
    while i < n and text[i] in _C_SPACE:
        i += 1
    m = _DOUBLE_RE.match(text, i)
    if not m:
        return 0.0
    return float(m.group(0))  # correctly rounded, like strtod


def fmt_u(v):
    return "%d" % u32(v)


def fmt_i(v):
    return "%d" % s32(v)


def fmt_f(x):
    return "%f" % x


def fmt_g17(x):
    return "%.17g" % x


# --------------------------------------------------------------------------
# Spot field
# --------------------------------------------------------------------------

# counters of rare paths, for reporting the coverage of a test run
STATS = {"corrections": 0, "caps": 0, "reflections": 0, "multi_pass": 0,
         "pen48": 0, "pen49": 0, "pen0_nan": 0}

MAX_SPOTS = 100000  # implementation decision of the program under test

INV_32767 = 3.051850947599719e-5
AREA_SCALE = 1.0046939300411523e-6
TWO_PI_ISH = 6.2831852  # the same constant as kSpawnTurn (sim/spawn_turn.h), written out on its own

INT_NAMES = ("dot_num", "dot_size", "color1", "color2")
DOUBLE_NAMES = ("radius1", "radius2", "sott", "spri", "minstartspd", "maxstartspd")
FIELD_NAMES = INT_NAMES + DOUBLE_NAMES
ENGINE_NAMES = ("targetfps", "showfps", "showcpu")


class Spot:
    __slots__ = ("pos_x", "pos_y", "pos_z", "vx", "vy", "vz", "speed")

    def __init__(self):
        self.pos_x = 0.0
        self.pos_y = 0.0
        self.pos_z = 0.0
        self.vx = 0.0
        self.vy = 0.0
        self.vz = 0.0
        self.speed = 0.0


class ReflectionOutOfRange(Exception):
    """Raised when a spot lands so far outside the area (or at a position
    that is not finite) that the program's bounded fallback could apply;
    such inputs are outside what the reference models."""


class SpotField:
    def __init__(self, rng=None):
        self.rng = rng if rng is not None else Random15()
        # parameters (values given by apply_area_defaults or set_setting)
        self.dot_num = 0
        self.dot_size = 0
        self.color1 = 0
        self.color2 = 0
        self.radius1 = 0.0
        self.radius2 = 0.0
        self.sott = 0.0
        self.spri = 0.0
        self.minstartspd = 0.0
        self.maxstartspd = 0.0
        self.spots = []  # list order == linked-list order
        self.spawn_speed_sum = 0.0
        self.bounds = (0, 0, 0, 0)
        self.min_speed = None  # unspecified before the first step
        self.max_speed = None
        self.pens = []  # list of (r, g, b), index 0 slowest
        self.last_pens = []  # pen index of every spot in the last draw
        # guard of the reflection (see ReflectionOutOfRange)
        self.far_limit_widths = 8

    # ---- parameters, defaults, text forms ----------------------------------
    def apply_area_defaults(self, left, top, right, bottom):
        w = s32(right - left)
        h = s32(bottom - top)
        a = s32(w * h)
        s = float(a) * AREA_SCALE
        self.dot_num = 50
        self.radius1 = csqrt(s * 2500)
        self.radius2 = csqrt(s * 625)
        ds = csqrt(s * 100)
        ds = trunc_int(ds) if ds == ds else 0
        if ds <= 0:
            ds = 1
        self.dot_size = s32(ds)
        self.color1 = 0x00647D7D
        self.color2 = 0x001EFFFF
        self.sott = s * 3000
        self.spri = s * 300
        self.minstartspd = csqrt(s * 0.010000000000000002)
        self.maxstartspd = csqrt(s * 9)

    def set_setting(self, name, text):
        if name in INT_NAMES:
            v = parse_int32(text)
            if name in ("color1", "color2"):
                v = u32(v)
            setattr(self, name, v)
        elif name in DOUBLE_NAMES:
            setattr(self, name, parse_double(text))
        # anything else ignored

    def visit_settings(self):
        out = []
        for name in FIELD_NAMES:
            v = getattr(self, name)
            if name in INT_NAMES:
                out.append((name, fmt_u(v)))
            else:
                out.append((name, fmt_f(v)))
        return out

    # ---- spawn and colour ramp -------------------------------------------
    def build_ramp(self):
        c1 = u32(self.color1)
        c2 = u32(self.color2)
        r1, g1, b1 = c1 & 0xFF, (c1 >> 8) & 0xFF, (c1 >> 16) & 0xFF
        r2, g2, b2 = c2 & 0xFF, (c2 >> 8) & 0xFF, (c2 >> 16) & 0xFF
        r = float(r1)
        g = float(g1)
        b = float(b1)
        dr = float(r2 - r1) * 0.02
        dg = float(g2 - g1) * 0.02
        db = float(b2 - b1) * 0.02
        pens = []
        for _ in range(50):
            pens.append((trunc_int(r) % 256, trunc_int(g) % 256, trunc_int(b) % 256))
            r = r + dr
            g = g + dg
            b = b + db
        self.pens = pens
        return pens

    def prepare(self, left, top, right, bottom):
        self.bounds = (s32(left), s32(top), s32(right), s32(bottom))
        self.build_ramp()
        self.spawn()

    def spawn(self):
        left, top, right, bottom = self.bounds
        rnd = self.rng.random15
        self.spawn_speed_sum = 0.0
        count = self.dot_num if self.dot_num > 0 else 0
        if count > MAX_SPOTS:
            count = MAX_SPOTS
        old = self.spots
        spots = []
        wx = float(abs(s32(right - left - 2)))
        sx = float(s32(left + 1))
        wy = float(abs(s32(bottom - top - 2)))
        sy = float(s32(top + 1))
        dspd = abs(self.maxstartspd - self.minstartspd)
        mins = self.minstartspd
        for i in range(count):
            sp = old[i] if i < len(old) else Spot()
            n = rnd()
            sp.pos_x = float(n) * wx * INV_32767 + sx
            n = rnd()
            sp.pos_y = float(n) * wy * INV_32767 + sy
            sp.pos_z = 0.0
            n = rnd()
            angle = float(n) * TWO_PI_ISH * INV_32767
            n = rnd()
            speed = float(n) * dspd * INV_32767 + mins
            sp.speed = speed
            sp.vz = 0.0
            sp.vx = exact_math.cos(angle) * speed
            sp.vy = exact_math.sin(angle) * speed
            self.spawn_speed_sum = self.spawn_speed_sum + speed
            spots.append(sp)
        self.spots = spots
        self.last_pens = [-1] * len(spots)

    # ---- physics step --------------------------------------------------
    def step(self, dt):
        spots = self.spots
        n = len(spots)
        sqrt = math.sqrt
        # Phase 1: pair impulses (parallel arrays for speed)
        px = [s.pos_x for s in spots]
        py = [s.pos_y for s in spots]
        pz = [s.pos_z for s in spots]
        vx = [s.vx for s in spots]
        vy = [s.vy for s in spots]
        spd = [s.speed for s in spots]
        r1sq = self.radius1 * self.radius1
        r2sq = self.radius2 * self.radius2
        spri = self.spri
        sott = self.sott
        for i in range(n - 1):
            ax = px[i]
            ay = py[i]
            az = pz[i]
            for j in range(i + 1, n):
                bx = px[j]
                by = py[j]
                dx = ax - bx
                dy = ay - by
                d2 = dx * dx + dy * dy
                if not d2 > 0:
                    continue
                near1 = d2 < r1sq
                near2 = d2 < r2sq
                if not (near1 or near2):
                    continue
                ex = bx - ax
                ey = by - ay
                ez = pz[j] - az
                length = sqrt(ex * ex + ey * ey + ez * ez)
                ux = ex / length
                uy = ey / length
                inv = 1.0 / d2
                k = (inv * spri if near1 else 0.0) + (-(inv * sott) if near2 else 0.0)
                fx = k * ux
                fy = k * uy
                a_vx = vx[i] + fx
                a_vy = vy[i] + fy
                vx[i] = a_vx
                vy[i] = a_vy
                spd[i] = sqrt(a_vx * a_vx + a_vy * a_vy)
                b_vx = vx[j] - fx
                b_vy = vy[j] - fy
                vx[j] = b_vx
                vy[j] = b_vy
                spd[j] = sqrt(b_vx * b_vx + b_vy * b_vy)
        for idx, s in enumerate(spots):
            s.vx = vx[idx]
            s.vy = vy[idx]
            s.speed = spd[idx]

        # Phase 2: movement, reflection, statistics
        self.min_speed = 1000.0
        self.max_speed = 0.0
        total = 0.0
        left, top, right, bottom = self.bounds
        right2 = float(s32(2 * right))
        bottom2 = float(s32(2 * bottom))
        fright = float(right)
        fbottom = float(bottom)
        lim = self.far_limit_widths
        for s in spots:
            h = float(self.dot_size) * 0.5
            s.pos_x = s.pos_x + dt * s.vx
            s.pos_y = s.pos_y + dt * s.vy
            x = s.pos_x
            y = s.pos_y
            if not (math.isfinite(x) and math.isfinite(y)):
                raise ReflectionOutOfRange("position not finite")
            if (x < -lim * fright or x > (lim + 1) * fright
                    or y < -lim * fbottom or y > (lim + 1) * fbottom):
                raise ReflectionOutOfRange("spot thrown far outside the area")
            if not (fright > 2 * h and fbottom > 2 * h):
                raise ReflectionOutOfRange("area not wider than a dot")
            passes = 0
            while True:
                fired = False
                if h > s.pos_x:
                    s.pos_x = (h + h) - s.pos_x
                    s.vx = abs(s.vx)
                    fired = True
                if fright < h + s.pos_x:
                    s.pos_x = right2 - h - h - s.pos_x
                    s.vx = -abs(s.vx)
                    fired = True
                if h > s.pos_y:
                    s.pos_y = (h + h) - s.pos_y
                    s.vy = abs(s.vy)
                    fired = True
                if fbottom < h + s.pos_y:
                    s.pos_y = bottom2 - h - h - s.pos_y
                    s.vy = -abs(s.vy)
                    fired = True
                if not fired:
                    break
                passes += 1
                STATS["reflections"] += 1
                if passes > 1:
                    STATS["multi_pass"] += 1
                if passes > 100000:
                    raise ReflectionOutOfRange("too many reflection passes")
            total = total + s.speed
            if s.speed < self.min_speed:
                self.min_speed = s.speed
            if s.speed > self.max_speed:
                self.max_speed = s.speed

        # Phase 3: total-speed correction
        S = total
        S0 = self.spawn_speed_sum
        if not abs(S - S0) > 10.0:
            return
        STATS["corrections"] += 1
        cap = (S + S) / float(n)  # number of spots == dot_num during a run
        f = exact_math.exp(((S0 - S) * dt) * 0.001)
        for s in spots:
            s.vx = s.vx * f
            s.vy = s.vy * f
            s.vz = s.vz * f
            s.speed = s.speed * f
            if s.speed > cap:
                STATS["caps"] += 1
                q = cap / s.speed
                s.vx = s.vx * q
                s.vy = s.vy * q
                s.vz = s.vz * q
                s.speed = s.speed * q

    # ---- drawing -------------------------------------------------------
    def advance_and_draw(self, dt):
        """Step, then 'draw': returns the list of (X, Y, pen_index)."""
        self.step(dt)
        drawn = []
        pens = []
        for s in self.spots:
            X = trunc_int(s.pos_x)
            Y = trunc_int(s.pos_y)
            sp = math.sqrt(s.vx * s.vx + s.vy * s.vy)
            if sp < self.min_speed:
                self.min_speed = sp
            if sp > self.max_speed:
                self.max_speed = sp
            pen = pen_index(sp, self.min_speed, self.max_speed)
            pens.append(pen)
            drawn.append((X, Y, pen))
        self.last_pens = pens
        return drawn


def pen_index(s, min_speed, max_speed):
    q = ((s - min_speed) * 49.0) / (max_speed - min_speed) if max_speed != min_speed else float("nan")
    if q != q:
        STATS["pen0_nan"] += 1
        return 0
    p = trunc_int(q)
    if p >= 50:
        p = 49
    if p == 49:
        STATS["pen49"] += 1
    elif p == 48 and s == max_speed:
        STATS["pen48"] += 1
    return p


# --------------------------------------------------------------------------
# Engine settings and the pellidrift-sim command line model
# --------------------------------------------------------------------------

class Engine:
    def __init__(self):
        self.targetfps = 60
        self.showfps = 0
        self.showcpu = 0
        self.rng = Random15()
        self.field = SpotField(self.rng)

    def set_setting(self, name, text):
        if name in ENGINE_NAMES:
            setattr(self, name, parse_int32(text))
        else:
            self.field.set_setting(name, text)

    def visit_settings(self):
        out = [(n, fmt_i(getattr(self, n))) for n in ENGINE_NAMES]
        out.extend(self.field.visit_settings())
        return out

    def apply_area_defaults(self, left, top, right, bottom):
        self.field.apply_area_defaults(left, top, right, bottom)


def defaults_lines(width, height):
    e = Engine()
    e.apply_area_defaults(0, 0, width, height)
    return ["%s=%s" % nt for nt in e.visit_settings()]


def run_dump(width, height, seed, steps, dt, sets=()):
    """Model of `pellidrift-sim run ... --dump`.  Returns the list of output
    lines.  When steps is 0 the min/max speeds are unspecified: the last line
    then holds None for them (as the strings 'None').  Raises
    ReflectionOutOfRange for inputs outside the modelled range."""
    e = Engine()
    e.apply_area_defaults(0, 0, width, height)
    for name, text in sets:
        e.set_setting(name, text)
    e.rng.seed_random(seed)
    f = e.field
    f.prepare(0, 0, width, height)
    for _ in range(steps):
        f.advance_and_draw(dt)
    lines = []
    for s, pen in zip(f.spots, f.last_pens):
        lines.append("%s %s %s %s %s %d" % (fmt_g17(s.pos_x), fmt_g17(s.pos_y),
                                              fmt_g17(s.vx), fmt_g17(s.vy),
                                              fmt_g17(s.speed), pen))
    mn = fmt_g17(f.min_speed) if f.min_speed is not None else None
    mx = fmt_g17(f.max_speed) if f.max_speed is not None else None
    lines.append("%s %s %s" % (mn, mx, fmt_g17(f.spawn_speed_sum)))
    return lines
