#!/usr/bin/env python3
"""Writes math_constants.h: the constants of exp, sin and cos, computed
with mpmath at 2000 bits. Run from anywhere; the header is written beside
this script (or to the path given), and the tests check that it is what
this script writes.

    python3 sim/math/make_math_constants.py [OUT]
"""
import os
import sys

import mpmath

mpmath.mp.prec = 2000
F = mpmath.mpf


def rounded(value, bits=53):
    """value rounded to nearest with the given number of significant bits."""
    if value == 0:
        return F(0)
    m, e = mpmath.frexp(value)  # value = m * 2**e, 0.5 <= |m| < 1
    scaled = mpmath.nint(m * 2 ** bits)
    return mpmath.ldexp(scaled, e - bits)


def hexfloat(value):
    """A C++ hexadecimal literal of a double-representable value."""
    return float(value).hex()


def split(value, parts, bits):
    """value as a sum of parts: each but the last rounded to `bits`
    significant bits, the last to 53."""
    out = []
    rest = value
    for i in range(parts):
        piece = rounded(rest, bits if i < parts - 1 else 53)
        out.append(piece)
        rest -= piece
    return out


def double_double(value):
    hi = rounded(value)
    lo = rounded(value - hi)
    return hi, lo


def fixed_words(value, fraction_bits=224, words=8):
    """A non-negative value as fixed-point words, least significant first,
    rounded to nearest at 2**-fraction_bits."""
    n = int(mpmath.nint(value * 2 ** fraction_bits))
    return [(n >> (32 * i)) & 0xFFFFFFFF for i in range(words)]


def fraction_words(value, words):
    """The bits of a value's fraction, 32 a word, most significant first,
    cut off (not rounded) after the last."""
    frac = value - mpmath.floor(value)
    n = int(mpmath.floor(frac * 2 ** (32 * words)))
    return [(n >> (32 * (words - 1 - i))) & 0xFFFFFFFF for i in range(words)]


def words_line(words, per_line=6):
    items = ["0x%08x" % w for w in words]
    return ",\n    ".join(", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                  "math_constants.h")
    ln2 = mpmath.log(2)
    half_pi = mpmath.pi / 2
    lines = []
    emit = lines.append
    emit("#pragma once")
    emit("// Written by sim/math/make_math_constants.py (mpmath, 2000 bits); do not edit.")
    emit("#include <cstdint>")
    emit("")
    emit("namespace math_constants {")
    emit("")
    emit("// Fixed point, one 32-bit word of integer part and seven of fraction,")
    emit("// least significant word first, rounded to nearest at 2^-224.")
    emit("constexpr uint32_t kLn2Fixed[8] = {\n    %s};" % words_line(fixed_words(ln2)))
    emit("constexpr uint32_t kHalfPiFixed[8] = {\n    %s};" % words_line(fixed_words(half_pi)))
    emit("")
    emit("// The first %d bits of 2/pi after the binary point, most significant" % (32 * 44))
    emit("// first, cut off after the last.")
    emit("constexpr uint32_t kTwoOverPiBits[44] = {\n    %s};" % words_line(fraction_words(2 / mpmath.pi, 44)))
    emit("")
    emit("// exp: 2^(j/64) for j = 0..63 as hi + lo, each rounded to nearest.")
    rows = []
    for j in range(64):
        hi, lo = double_double(mpmath.power(2, F(j) / 64))
        rows.append("{%s, %s}" % (hexfloat(hi), hexfloat(lo)))
    emit("constexpr double kExp2Table[64][2] = {\n    %s};" % ",\n    ".join(rows))
    emit("// ln2/64 as c1 + c2 + c3: c1 and c2 have 36 significant bits, so that")
    emit("// their products with an integer below 2^17 are exact.")
    c = split(ln2 / 64, 3, 36)
    emit("constexpr double kLn2Over64[3] = {%s, %s, %s};" % tuple(hexfloat(v) for v in c))
    emit("constexpr double k64OverLn2 = %s;" % hexfloat(rounded(64 / ln2)))
    emit("constexpr double kInvLn2 = %s;" % hexfloat(rounded(1 / ln2)))
    emit("// 1/n! for n = 3..8.")
    emit("constexpr double kExpTail[6] = {%s};" % ", ".join(hexfloat(rounded(F(1) / mpmath.factorial(n)))
                                                            for n in range(3, 9)))
    emit("")
    emit("// sin and cos: pi/2 as p1 + p2 + p3; p1 and p2 have 44 significant bits,")
    emit("// so that their products with an integer below 2^9 are exact.")
    p = split(half_pi, 3, 44)
    emit("constexpr double kHalfPiParts[3] = {%s, %s, %s};" % tuple(hexfloat(v) for v in p))
    emit("constexpr double kTwoOverPi = %s;" % hexfloat(rounded(2 / mpmath.pi)))
    emit("// sin(j/512) and cos(j/512) for j = 0..402 (up to pi/4 and a little")
    emit("// beyond), each as hi + lo rounded to nearest: {sin hi, sin lo, cos hi, cos lo}.")
    rows = []
    for j in range(403):
        a = F(j) / 512
        rows.append("{%s, %s, %s, %s}" % tuple(hexfloat(v) for v in double_double(mpmath.sin(a)) +
                                              double_double(mpmath.cos(a))))
    emit("constexpr double kSinCosTable[403][4] = {\n    %s};" % ",\n    ".join(rows))
    emit("// 1/6, 1/120, 1/5040, 1/24, 1/720, rounded to nearest.")
    emit("constexpr double kSinCosTerms[5] = {%s};" % ", ".join(
        hexfloat(rounded(F(1) / mpmath.factorial(n))) for n in (3, 5, 7, 4, 6)))
    emit("")
    emit("}  // namespace math_constants")
    text = "\n".join(lines) + "\n"
    with open(out_path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
