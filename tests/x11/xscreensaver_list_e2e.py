#!/usr/bin/python3
"""`pellidrift --add-to-xscreensaver` and `--remove-from-xscreensaver` on
real files, as an unprivileged user (so it needs root), each read back by
the real XScreenSaver daemon:

  xscreensaver_list_e2e.py PELLIDRIFT FIXTURES [CASE...]

For each file of the table the daemon runs first, on an Xvfb of its own,
with that HOME; the file is then edited. Added: exactly one line more (or
the list's last line continued into one of Pellidrift's), every other byte
as it was, and the running daemon, told nothing, runs Pellidrift when its
index is selected (-select N, seen as a process and in -time), so it re-read
the list and holds every other entry where it was. Removed: the file byte
for byte as before. Refused files: exit 1, one line, the file unchanged.

The program also runs from folders with hostile names (blanks, quotes,
backslashes, $(...), `...`, a newline): the daemon runs exactly that program
and nothing that its name spells (no PWNED file appears), or the program
refuses, with one line, a path the list cannot carry. Files a rewrite would
change in more than their bytes (another owner or group, read-only, a hard
link) are left as they are, with one line; extended attributes stay.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import check, log  # noqa: E402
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
    ("capitalised", "capitalised", 0o644, "added"),  # "  Programs:" is the list too
    ("listed", "listed", 0o644, "already"),
    ("disabled", "disabled", 0o644, "disabled"),
    ("missing", None, None, "created"),
    ("empty", "empty", 0o644, "created"),
    ("unreadable", "fresh", 0o000, "refused"),
    ("junk", "junk", 0o644, "refused"),
    ("no-programs", "no-programs", 0o644, "refused"),
    ("bound", "bound", 0o644, "refused"),  # "*programs:": the daemon reads no list from it
]

# Folders the program runs from: (name, folder's name, what adding does).
HOSTILE = [
    ("space", b"my saver", "added"),
    ("blanks", b" two  spaces\tand a tab ", "added"),
    ("substitution", b"q$(touch PWNED)", "added"),
    ("backquotes", b"`touch PWNED`;x&y|z>w", "added"),
    ("quotes", b"it's \"quoted\" '", "added"),
    ("backslashes", b"back\\slash\\n\\t\\", "added"),
    ("globs", b"*?[x]~ $HOME {a,b} #!", "added"),
    ("colon after blank", b"x y:z", "added"),
    ("utf-8 and latin-1", "caf\u00e9".encode() + b" lat\xe9", "added"),
    ("newline", b"new\nline", "refused"),
    ("control", b"ctl\x01", "refused"),
    ("colon", b"x:y", "refused"),
]

# Files a rewrite would change in more than their bytes: (name, mode, owner, group, linked).
LEFT_ALONE = [
    ("root's", 0o644, 0, 0, False),
    ("root's, writable by all", 0o666, 0, 0, False),
    ("read-only", 0o444, NOBODY, NOBODY, False),
    ("another group", 0o664, NOBODY, 0, False),
    ("hard link", 0o644, NOBODY, NOBODY, True),
]


def entries(text):
    """The list's entries, as the daemon reads ~/.xscreensaver: the last
    resource named plainly programs (any case, no blank before its ':'), its
    continuations joined, its escapes read (\\n parts entries)."""
    lines = text.split("\n")
    value, i = None, 0

    def continued(line):
        return (len(line) - len(line.rstrip("\\"))) % 2 == 1

    while i < len(lines):
        start = i
        while continued(lines[i]) and i + 1 < len(lines):
            i += 1
        joined = "".join(l[:-1] if continued(l) else l for l in lines[start:i + 1])
        if ":" in joined and joined.split(":", 1)[0].lstrip(" \t").lower() == "programs":
            value = joined.split(":", 1)[1]
        i += 1
    found, entry, at = [], "", 0
    value = value or ""
    while at < len(value):
        c = value[at]
        if c == "\\" and at + 1 < len(value):
            at += 1
            c = {"n": "\n", "t": "\t"}.get(value[at], value[at])
        entry += c
        at += 1
    return [e.strip(" \t") for e in entry.split("\n") if e.strip(" \t")]


def runs(entry, program):
    """Whether the entry's command, as the shell reads it, runs `program`."""
    try:
        words = shlex.split(entry.lstrip("-").strip())
    except ValueError:
        return False
    return bool(words) and os.fsencode(words[0]) == os.fsencode(program)


def pids_of(program):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(b"/proc/%s/exe" % entry.encode()) == os.fsencode(program):
                    found.append(int(entry))
            except OSError:
                pass
    return found


def pwned(scratch):
    return [os.path.join(folder, name) for folder, folders, files in os.walk(os.fsencode(scratch))
            for name in files + folders if name == b"PWNED"]


def one_line(done):
    said = (done.stdout + done.stderr).strip()
    check(b"\n" not in said and said.startswith(b"pellidrift: "), "not one line: %r" % said)
    return said.decode(errors="replace")


def run_case(name, fixture, mode, expected, program, fixtures, scratch, hack=None, xattr=False):
    home = os.path.join(scratch, "home-" + name.replace(" ", "-"))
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
        if xattr:
            subprocess.run(["setfattr", "-n", "user.pellidrift.test", "-v", "kept", path], check=True)
    hack = hack or (INSTALLED if os.access(INSTALLED, os.X_OK) else program)

    def attribute():
        return subprocess.run(["getfattr", "--only-values", "-n", "user.pellidrift.test", path],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    with Xvfb("640x480x24") as x:
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env", "-i",
                     "HOME=" + home, "DISPLAY=" + x.display, "PATH=/usr/bin:/bin"]
        daemon = subprocess.Popen(as_nobody + ["xscreensaver", "--verbose", "--log", os.path.join(home, "log")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=home)
        try:
            checks.wait_until(lambda: subprocess.run(as_nobody + ["xscreensaver-command", "-version"],
                                                     stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode == 0, "the daemon", DEADLINE)
            done = subprocess.run(as_nobody + [program, "--add-to-xscreensaver"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, cwd=home)
            said = one_line(done)
            after = open(path, "rb").read() if os.path.exists(path) and mode != 0 else None
            if expected == "refused":
                check(done.returncode == 1 and done.stdout == b"", "%s: exit %d, %r" % (name, done.returncode, said))
                if os.path.exists(path):
                    os.chmod(path, 0o644)
                    check(open(path, "rb").read() == before, "%s: a refused file was changed" % name)
                else:
                    check(before is None, "%s: the file is gone" % name)
                log("%s: refused, exit 1: %s" % (name, said))
                return
            check(done.returncode == 0 and done.stderr == b"", "%s: exit %d, %r" % (name, done.returncode, said))
            if expected in ("already", "disabled"):
                check(after == before, "%s: a listed file was changed" % name)
                check(("disabled" in said) == (expected == "disabled"), "%s: %r" % (name, said))
                log("%s: nothing to do: %s" % (name, said))
            else:
                text = after.decode(errors="surrogateescape")
                listed = entries(text.replace("\r\n", "\n"))
                check(sum(runs(e, hack) for e in listed) == 1 and sum("pellidrift" in e for e in listed) == 1,
                      "%s: Pellidrift not listed exactly once: ...%r" % (name, listed[-3:]))
                check(runs(listed[-1], hack), "%s: not the last entry: %r" % (name, listed[-1]))
                if before is not None and expected == "added":
                    old = before.decode(errors="surrogateescape").replace("\r\n", "\n")
                    check(entries(old) == listed[:-1], "%s: the other entries changed" % name)
                    # One run of bytes more: the file before it and after it as they were.
                    head = len(os.path.commonprefix([before, after]))
                    tail = len(os.path.commonprefix([before[head:][::-1], after[head:][::-1]]))
                    check(len(after) > len(before) and head + tail == len(before),
                          "%s: more than one place changed" % name)
                    inserted = after[head:len(after) - tail]
                    check(inserted.count(b"\n") == 1 and hack.encode(errors="surrogateescape")[-10:] in inserted,
                          "%s: not one line more: %r" % (name, inserted))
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
                if xattr:
                    check(attribute() == b"kept", "%s: the extended attribute is gone after adding" % name)
            if expected in ("added", "created") and fixture != "crlf":
                # The daemon, told nothing, runs the new last entry when asked.
                index = len(listed)
                subprocess.run(as_nobody + ["xscreensaver-command", "-select", str(index)], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                checks.wait_until(lambda: pids_of(hack), "%s: the daemon running %r as hack %d" %
                                  (name, hack, index), DEADLINE)
                # Read while the daemon writes it, its state may be half
                # written: it is asked until it names the hack.
                checks.wait_until(lambda: "(hack #%d)" % index in subprocess.run(
                    as_nobody + ["xscreensaver-command", "-time"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                    text=True).stdout, "%s: -time naming hack %d" % (name, index), DEADLINE)
                subprocess.run(as_nobody + ["xscreensaver-command", "-deactivate"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                checks.wait_until(lambda: not pids_of(hack), "%s: pellidrift ended" % name, DEADLINE)
                check(not pwned(scratch), "%s: the daemon ran what the folder's name spells: %r" %
                      (name, pwned(scratch)))
                log("%s: %s; the running daemon ran it as hack %d of %d" % (name, said, index, len(listed)))

            again = subprocess.run(as_nobody + [program, "--add-to-xscreensaver"], stdout=subprocess.PIPE, cwd=home)
            check(again.returncode == 0 and open(path, "rb").read() == after, "%s: a second add changed it" % name)
            removed = subprocess.run(as_nobody + [program, "--remove-from-xscreensaver"], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=home)
            check(removed.returncode == 0 and removed.stdout.count(b"\n") == 1,
                  "%s: remove: exit %d, %r" % (name, removed.returncode, removed.stdout + removed.stderr))
            final = open(path, "rb").read()
            if expected == "added" or before is not None and expected != "created":
                check(final == (before if fixture != "listed" and fixture != "disabled" else
                                open(os.path.join(fixtures, "fresh"), "rb").read()),
                      "%s: not the file as it was after removing" % name)
            check(not any("pellidrift" in e for e in entries(final.decode(errors="surrogateescape"))),
                  "%s: still listed" % name)
            if xattr:
                check(attribute() == b"kept", "%s: the extended attribute is gone after removing" % name)
            log("%s: %s" % (name, removed.stdout.decode(errors="replace").strip()))
        finally:
            if daemon.poll() is None:
                daemon.terminate()
                daemon.wait(DEADLINE)
    check(not pids_of(hack), "a pellidrift is left running")


def run_left_alone(name, mode, owner, group, linked, program, fixtures, scratch):
    """As nobody, on a file a rewrite would change in more than its bytes:
    both commands exit 1 with one line, the file as it was."""
    home = os.path.join(scratch, "left-" + name.replace(" ", "-").replace(",", "").replace("'", ""))
    os.mkdir(home)
    os.chown(home, NOBODY, NOBODY)
    path = os.path.join(home, ".xscreensaver")
    for fixture, command in (("fresh", "--add-to-xscreensaver"), ("listed", "--remove-from-xscreensaver")):
        with open(os.path.join(fixtures, fixture), "rb") as f:
            before = f.read()
        with open(path, "wb") as f:
            f.write(before)
        os.chown(path, owner, group)
        os.chmod(path, mode)
        other = os.path.join(home, "other-link")
        if linked:
            os.link(path, other)
        was = os.stat(path)
        done = subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env", "-i",
                               "HOME=" + home, "PATH=/usr/bin:/bin", program, command],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=home)
        said = one_line(done)
        check(done.returncode == 1 and done.stdout == b"" and "left as it is" in said,
              "%s %s: exit %d, %r" % (name, command, done.returncode, said))
        now = os.stat(path)
        check(open(path, "rb").read() == before and (now.st_ino, now.st_uid, now.st_gid, now.st_mode, now.st_nlink) ==
              (was.st_ino, was.st_uid, was.st_gid, was.st_mode, was.st_nlink), "%s %s: the file changed" %
              (name, command))
        check(sorted(os.listdir(home)) == sorted([".xscreensaver"] + (["other-link"] if linked else [])),
              "%s: files left behind: %r" % (name, os.listdir(home)))
        if linked:
            os.unlink(other)
        log("%s %s: %s" % (name, command, said))


def check_lists(program, fixtures, only, scratch):
    os.chmod(scratch, 0o755)
    copy = os.path.join(scratch, "pellidrift")
    shutil.copy(program, copy)
    os.chmod(copy, 0o755)
    print("xscreensaver list e2e", flush=True)
    for case in CASES:
        if not only or case[0] in only:
            run_case(*case, copy, fixtures, scratch)
    if not only or "xattr" in only:
        run_case("xattr", "one-entry", 0o644, "added", copy, fixtures, scratch, xattr=True)
    for name, mode, owner, group, linked in LEFT_ALONE:
        if not only or name in only:
            run_left_alone(name, mode, owner, group, linked, copy, fixtures, scratch)
    if os.access(INSTALLED, os.X_OK):
        log("skipped the programs in other folders: %s is installed, and the entries name it" % INSTALLED)
        return
    # A program of another name: its own entry, added once, taken out.
    if not only or "pellidrift-dev" in only:
        dev = os.path.join(scratch, "pellidrift-dev")
        shutil.copy(program, dev)
        os.chmod(dev, 0o755)
        run_case("pellidrift-dev", "fresh", 0o644, "added", dev, fixtures, scratch)
    for name, folder, expected in HOSTILE:
        if only and name not in only:
            continue
        place = os.path.join(os.fsencode(scratch), b"from", folder)
        os.makedirs(place)
        os.chmod(place, 0o755)
        os.chmod(os.path.join(os.fsencode(scratch), b"from"), 0o755)
        hostile = os.path.join(place, b"pellidrift")
        shutil.copy(program, hostile)
        os.chmod(hostile, 0o755)
        run_case("from " + name, "fresh", 0o644, expected, os.fsdecode(hostile), fixtures, scratch)
        check(not pwned(scratch), "%s: a PWNED file appeared: %r" % (name, pwned(scratch)))


def main():
    if os.geteuid() != 0:
        print("skipped: the files are edited as another user, which needs root", flush=True)
        return SKIPPED
    program, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    only = sys.argv[3:]
    scratch = tempfile.mkdtemp(prefix="pellidrift-xss-list-")
    return checks.verdict(lambda: check_lists(program, fixtures, only, scratch), "xscreensaver_list_e2e", scratch)


if __name__ == "__main__":
    sys.exit(main())
