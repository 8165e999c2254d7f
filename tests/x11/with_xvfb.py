#!/usr/bin/python3
"""Runs a command on a virtual display of its own: with_xvfb.py COMMAND..."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from xvfb import Xvfb  # noqa: E402

with Xvfb() as server:
    sys.exit(subprocess.call(sys.argv[1:], env=dict(os.environ, DISPLAY=server.display)))
