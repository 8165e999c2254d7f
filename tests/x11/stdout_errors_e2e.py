#!/usr/bin/python3
"""What the program must print, when stdout cannot take it: --help and the
list commands' line to a full disk (/dev/full) or a closed stdout exit
non-zero and say nothing more; to a pipe they exit 0.

  stdout_errors_e2e.py PELLIDRIFT
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import check, log  # noqa: E402


def run(program, arguments, home, stdout):
    """Exit status and stderr of the program with stdout: "pipe", "full" or "closed"."""
    full = open("/dev/full", "wb") if stdout == "full" else None
    try:
        done = subprocess.run([program] + arguments, env={"HOME": home, "PATH": "/usr/bin:/bin"},
                              stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              stdout=full if full else subprocess.PIPE if stdout == "pipe" else None,
                              preexec_fn=(lambda: os.close(1)) if stdout == "closed" else None)
    finally:
        if full:
            full.close()
    return done.returncode, done.stderr, done.stdout if stdout == "pipe" else None


def check_outputs(program):
    with tempfile.TemporaryDirectory(prefix="pellidrift-stdout-") as home:
        for arguments, says in ((["--help"], b"usage"), (["--remove-from-xscreensaver"], b"nothing to remove")):
            code, err, out = run(program, arguments, home, "pipe")
            check(code == 0 and err == b"" and says in out.lower(), "%s to a pipe: exit %d, %r %r" %
                  (arguments[0], code, out, err))
            for stdout in ("full", "closed"):
                code, err, _ = run(program, arguments, home, stdout)
                check(code != 0 and err == b"", "%s to a %s stdout: exit %d, stderr %r" %
                      (arguments[0], stdout, code, err))
                log("%s to a %s stdout: exit %d, nothing said" % (arguments[0], stdout, code))
        check(os.listdir(home) == [], "files left in the home folder: %r" % os.listdir(home))


def main():
    program = os.path.abspath(sys.argv[1])
    print("stdout errors e2e", flush=True)
    return checks.verdict(lambda: check_outputs(program), "stdout_errors_e2e")


if __name__ == "__main__":
    sys.exit(main())
