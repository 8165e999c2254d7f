"""exp, sin and cos rounded once to the nearest double (ties to even), from
mpmath: the values the simulation's own functions must give.

Needs mpmath (Debian: python3-mpmath).
"""
import fractions

import mpmath

BITS = 320  # working precision beyond the size of the argument


def nearest_double(value):
    """An mpmath value rounded once to the nearest double, subnormal results
    and overflow included: the exact binary fraction converted to float,
    which Python rounds correctly."""
    if mpmath.isnan(value):
        return float("nan")
    if mpmath.isinf(value):
        return float(value)
    sign, man, exp, _ = value._mpf_
    exact = fractions.Fraction(-man if sign else man) * (fractions.Fraction(2) ** exp)
    try:
        return float(exact)
    except OverflowError:
        return float("inf") if exact > 0 else float("-inf")


def exp(x):
    if x != x:
        return x
    # Beyond these exp(x) is above 2^1025 or below 2^-1076: infinity or 0
    # (mpmath would spend ages on the size of such a result).
    if x > 711.0:
        return float("inf")
    if x < -746.0:
        return 0.0
    with mpmath.workprec(BITS):
        return nearest_double(mpmath.exp(mpmath.mpf(x)))


def _sin_cos(f, x):
    # Enough bits to reduce any double by pi/2 and keep BITS beyond.
    magnitude = max(0, mpmath.mpf(abs(x)).man_exp[1] + 53)
    with mpmath.workprec(BITS + magnitude):
        return nearest_double(f(mpmath.mpf(x)))


def sin(x):
    if x != x or x in (float("inf"), float("-inf")):
        return float("nan")
    return x if x == 0 else _sin_cos(mpmath.sin, x)


def cos(x):
    if x != x or x in (float("inf"), float("-inf")):
        return float("nan")
    return 1.0 if x == 0 else _sin_cos(mpmath.cos, x)
