#!/usr/bin/env python3
"""Checks that FOLDER/math_constants.h is what FOLDER/make_math_constants.py
writes, so that every constant of exp, sin and cos is the value mpmath
gives for it.

    check_constants.py FOLDER
"""
import os
import subprocess
import sys
import tempfile


def main():
    folder = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        made = os.path.join(scratch, "math_constants.h")
        subprocess.run([sys.executable, os.path.join(folder, "make_math_constants.py"), made], check=True)
        with open(made) as f, open(os.path.join(folder, "math_constants.h")) as g:
            if f.read() != g.read():
                print("sim/math/math_constants.h differs from what make_math_constants.py writes")
                return 1
    print("the constants are as computed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
