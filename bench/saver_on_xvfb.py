"""The X11 program on a virtual screen of its own, for the benchmarks that
watch it from outside: its command line split from theirs at "--"."""

import contextlib
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "common"))
from xvfb import Xvfb  # noqa: E402


def split_arguments(parser):
    """Parses the benchmark's own options; what follows "--" is the program's, in options.args."""
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    options = parser.parse_args(argv[:split])
    options.args = argv[split + 1:]
    return options


@contextlib.contextmanager
def running(command, size, settle):
    """Yields (server, program) once the program has run for `settle` seconds on a screen of `size` (WxH)."""
    with Xvfb(size + "x24") as server:
        # The X11 program, even when run from a Wayland session.
        environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        program = subprocess.Popen(command, env=dict(environment, DISPLAY=server.display))
        try:
            time.sleep(settle)
            if program.poll() is not None:
                sys.exit("the program ended early: exit code %s" % program.returncode)
            yield server, program
        finally:
            program.terminate()
            program.wait(30)
