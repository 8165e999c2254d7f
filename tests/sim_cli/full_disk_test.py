#!/usr/bin/python3
"""A WebP animation on a file system with no room:

  full_disk_test.py PELLIDRIFT_SIM

libwebp assembles an animation in memory and gives it whole at the end, so
the tool writes the file's first bytes before the first step: on a full disk
a run of more frames than a test could wait for must fail at once, with exit
status 1 and one line, leaving an old file under the name untouched and no
temporary file. A WebP that does not fit a small disk fails at the end the
same way. The disk is a small tmpfs mounted for the test, which takes root:
without it the test is skipped (exit status 77).
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bounded_run import ENDLESS, UNCHECKED_WITHIN, bounded_run  # noqa: E402
from recorded_checks import check, verdict  # noqa: E402

SKIPPED = 77


def run(program, arguments):
    """(status, stderr) of the tool, or None when it was still running at the deadline."""
    result = bounded_run([program] + arguments, stdout=subprocess.DEVNULL)
    return None if result is None else (result[0], result[2])


def fill(disk):
    """Writes a file until the disk has no room left."""
    with open(os.path.join(disk, "filler"), "wb", buffering=0) as f:
        while True:
            try:
                f.write(b"\0" * 4096)
            except OSError:
                return


def cases(program, disk):
    name = os.path.join(disk, "anim.webp")
    with open(name, "wb") as f:
        f.write(b"old")

    # Too big for the disk: found at the end.
    label = "a WebP larger than the disk"
    result = run(program, ["run", "--seed", "1", "--size", "640x480", "--set", "dot_num=400", "--frames", "30",
                           "--video", name])  # 130 KB
    if check(result is not None, "%s: still running after %d s" % (label, UNCHECKED_WITHIN)):
        status, err = result
        check(status == 1 and err.count("\n") == 1 and "cannot make '%s'" % name in err,
              "%s: exit %d and %r, not 1 and one line" % (label, status, err))
        check(sorted(os.listdir(disk)) == ["anim.webp"], "%s: the disk holds %s" % (label, os.listdir(disk)))
        with open(name, "rb") as f:
            check(f.read() == b"old", "%s: the old file was changed" % label)
        print("  %s: exit %d at the end, %s" % (label, status, err.strip()), flush=True)

    # No room at all: found before the first step.
    fill(disk)
    label = "a WebP on a full disk"
    result = run(program, ["run", "--seed", "1", "--size", "40x30", "--frames", ENDLESS, "--video", name])
    if check(result is not None, "%s: still running after %d s: the run began before it found the disk full" %
             (label, UNCHECKED_WITHIN)):
        status, err = result
        check(status == 1 and err.count("\n") == 1 and "No space left on device" in err,
              "%s: exit %d and %r, not 1 and one line" % (label, status, err))
        print("  %s: exit %d before the first step, %s" % (label, status, err.strip()), flush=True)
    check(sorted(os.listdir(disk)) == ["anim.webp", "filler"], "%s: the disk holds %s" % (label, os.listdir(disk)))
    with open(name, "rb") as f:
        check(f.read() == b"old", "%s: the old file was changed" % label)


def main():
    program = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("skipped: mounting the small disk takes root")
        return SKIPPED
    scratch = tempfile.mkdtemp(prefix="pellidrift-full-disk-")
    disk = os.path.join(scratch, "disk")
    os.mkdir(disk)
    try:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                                 stderr=subprocess.PIPE, text=True)
        if mounted.returncode != 0:
            print("skipped: no tmpfs can be mounted here (%s)" % mounted.stderr.strip())
            return SKIPPED
        try:
            cases(program, disk)
        finally:
            subprocess.run(["umount", disk])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
