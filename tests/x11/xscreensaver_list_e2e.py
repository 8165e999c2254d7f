#!/usr/bin/python3
"""`pellidrift --add-to-xscreensaver` and `--remove-from-xscreensaver` on
real files, as an unprivileged user (so it needs root), each read back by
the real XScreenSaver daemon:

  xscreensaver_list_e2e.py PELLIDRIFT FIXTURES

For each file of the table the daemon runs first, on an Xvfb of its own,
with that HOME; the file is then edited. Added: exactly one line more, every
other byte as it was, and the running daemon, told nothing, runs Pellidrift
when its index is selected (-select N, seen as a process and in -time), so it
re-read the list and holds every other entry where it was. Removed: the
file byte for byte as before. Refused files: exit 1, one line, the file
unchanged.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from xvfb import Xvfb  # noqa: E402

DEADLINE = 60.0  # seconds: generous, the machines are shared
NOBODY = 65534
SKIPPED = 77
INSTALLED = "/usr/libexec/xscreensaver/pellidrift"
APP_DEFAULTS = "/etc/X11/app-defaults/XScreenSaver"

# name: (fixture or None for no file, mode, what adding does)
CASES = [
    ("fresh", "fresh", 0o644, "added"),
    ("crlf", "crlf", 0o644, "added"),  # bytes only: the daemon cannot read CRLF line ends
    ("one-entry", "one-entry", 0o600, "added"),
    ("listed", "listed", 0o644, "already"),
    ("disabled", "disabled", 0o644, "disabled"),
    ("missing", None, None, "created"),
    ("empty", "empty", 0o644, "created"),
    ("unreadable", "fresh", 0o000, "refused"),
    ("junk", "junk", 0o644, "refused"),
    ("no-programs", "no-programs", 0o644, "refused"),
]


def entries(text):
    """The list's entries, as the daemon parses them: the programs: value, its
    continuations joined, split at each \\n."""
    lines = text.replace("\r\n", "\n").split("\n")
    value, i = None, 0
    while i < len(lines):
        line, start = lines[i], i
        while lines[i].endswith("\\") and i + 1 < len(lines):
            i += 1
        joined = "".join(l[:-1] if l.endswith("\\") else l for l in lines[start:i + 1])
        if joined.split(":", 1)[0].strip() == "programs":
            value = joined.split(":", 1)[1]
        i += 1
    return [e.strip() for e in (value or "").split("\\n") if e.strip()]


def pids_of(program):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % entry) == program:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def run_case(name, fixture, mode, expected, program, fixtures, scratch):
    home = os.path.join(scratch, name)
    os.mkdir(home)
    os.chown(home, NOBODY, NOBODY)
    path = os.path.join(home, ".xscreensaver")
    before = None
    if fixture is not None:
        with open(os.path.join(fixtures, fixture), "rb") as f:
            before = f.read()
        with open(path, "wb") as f:
            f.write(before)
        os.chown(path, NOBODY, NOBODY)
        os.chmod(path, mode)
        # Older than any rewrite by whole seconds, whatever the time stamps' grain.
        os.utime(path, (os.path.getmtime(path) - 60,) * 2)
    hack = INSTALLED if os.access(INSTALLED, os.X_OK) else program

    with Xvfb("640x480x24") as x:
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env", "-i",
                     "HOME=" + home, "DISPLAY=" + x.display, "PATH=/usr/bin:/bin"]
        daemon = subprocess.Popen(as_nobody + ["xscreensaver", "--verbose", "--log", os.path.join(home, "log")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            checks.wait_until(lambda: subprocess.run(as_nobody + ["xscreensaver-command", "-version"],
                                                     stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode == 0, "the daemon", DEADLINE)
            done = subprocess.run(as_nobody + [program, "--add-to-xscreensaver"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
            said = (done.stdout + done.stderr).strip()
            check("\n" not in said and said.startswith("pellidrift: "), "%s: not one line: %r" % (name, said))
            after = open(path, "rb").read() if os.path.exists(path) and mode != 0 else None
            if expected == "refused":
                check(done.returncode == 1 and done.stdout == "", "%s: exit %d, %r" % (name, done.returncode, said))
                os.chmod(path, 0o644)
                check(open(path, "rb").read() == before, "%s: a refused file was changed" % name)
                log("%s: refused, exit 1: %s" % (name, said))
                return
            check(done.returncode == 0 and done.stderr == "", "%s: exit %d, %r" % (name, done.returncode, said))
            if expected in ("already", "disabled"):
                check(after == before, "%s: a listed file was changed" % name)
                check(("disabled" in said) == (expected == "disabled"), "%s: %r" % (name, said))
                log("%s: nothing to do: %s" % (name, said))
            else:
                text = after.decode()
                listed = entries(text)
                check(listed.count(hack + " --root") == 1 and sum("pellidrift" in e for e in listed) == 1,
                      "%s: Pellidrift not listed exactly once: %r" % (name, listed))
                if before is not None and expected == "added":
                    lines = after.splitlines(keepends=True)
                    ours = [i for i, l in enumerate(lines) if hack.encode() in l]
                    check(b"".join(lines[:ours[0]] + lines[ours[0] + 1:]) == before,
                          "%s: more than one line changed" % name)
                    check(entries(before.decode()) == listed[:-1], "%s: the other entries changed" % name)
                else:
                    with open(APP_DEFAULTS) as f:
                        defaults = f.read().replace("*programs:", "programs:")
                    check(listed[:-1] == entries(defaults), "%s: not the defaults' list" % name)
                if fixture == "crlf":
                    # The daemon reads no list from it, before or after: it
                    # takes a continuation only before a bare \n.
                    check("CRLF" in said, "%s: the line does not say so: %r" % (name, said))
                status = os.stat(path)
                check(status.st_uid == NOBODY and (status.st_mode & 0o7777) == (mode if mode is not None else 0o644),
                      "%s: owner %d, mode %o" % (name, status.st_uid, status.st_mode & 0o7777))
            if expected in ("added", "created") and fixture != "crlf":
                # The daemon, told nothing, runs the new last entry when asked.
                index = len(listed)
                subprocess.run(as_nobody + ["xscreensaver-command", "-select", str(index)], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                checks.wait_until(lambda: pids_of(hack), "%s: the daemon running pellidrift as hack %d" %
                                  (name, index), DEADLINE)
                # Read while the daemon writes it, its state may be half
                # written: it is asked until it names the hack.
                checks.wait_until(lambda: "(hack #%d)" % index in subprocess.run(
                    as_nobody + ["xscreensaver-command", "-time"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                    text=True).stdout, "%s: -time naming hack %d" % (name, index), DEADLINE)
                subprocess.run(as_nobody + ["xscreensaver-command", "-deactivate"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                checks.wait_until(lambda: not pids_of(hack), "%s: pellidrift ended" % name, DEADLINE)
                log("%s: %s; the running daemon ran it as hack %d of %d" % (name, said, index, len(listed)))

            again = subprocess.run(as_nobody + [program, "--add-to-xscreensaver"], stdout=subprocess.PIPE, text=True)
            check(again.returncode == 0 and open(path, "rb").read() == after, "%s: a second add changed it" % name)
            removed = subprocess.run(as_nobody + [program, "--remove-from-xscreensaver"], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
            check(removed.returncode == 0 and removed.stdout.count("\n") == 1,
                  "%s: remove: exit %d, %r" % (name, removed.returncode, removed.stdout + removed.stderr))
            final = open(path, "rb").read()
            if expected == "added" or before is not None and expected != "created":
                check(final == (before if fixture != "listed" and fixture != "disabled" else
                                open(os.path.join(fixtures, "fresh"), "rb").read()),
                      "%s: not the file as it was after removing" % name)
            check(not any("pellidrift" in e for e in entries(final.decode())), "%s: still listed" % name)
            log("%s: %s" % (name, removed.stdout.strip()))
        finally:
            if daemon.poll() is None:
                daemon.terminate()
                daemon.wait(DEADLINE)
    check(not pids_of(hack), "a pellidrift is left running")


def main():
    if os.geteuid() != 0:
        print("skipped: the files are edited as another user, which needs root", flush=True)
        return SKIPPED
    program, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    only = sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="pellidrift-xss-list-")
    try:
        os.chmod(scratch, 0o755)
        copy = os.path.join(scratch, "pellidrift")
        shutil.copy(program, copy)
        os.chmod(copy, 0o755)
        print("xscreensaver list e2e", flush=True)
        for case in CASES:
            if not only or case[0] in only:
                run_case(*case, copy, fixtures, scratch)
    except Failure as failure:
        print("FAILED: xscreensaver_list_e2e: %s" % failure, flush=True)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
