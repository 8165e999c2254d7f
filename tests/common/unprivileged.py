"""Running a test's daemons and clients as an unprivileged user (a test runs
as root in CI; XScreenSaver and sway refuse to run as root), and finding the
processes a run left behind."""

import os

NOBODY = 65534


def as_user(uid, environment, parent_death_signal=None):
    """The command prefix that runs a command as `uid` (and its group of the
    same number, with no other groups) with only the `environment` given
    ("NAME=value" strings, in order). With `parent_death_signal` (such as
    "KILL") the command gets that signal when the process that started it
    ends, so that a test killed midway leaves nothing running."""
    prefix = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]
    if parent_death_signal:
        prefix += ["--pdeathsig", parent_death_signal]
    return prefix + ["env", "-i"] + list(environment)


def processes_with_environment(entry):
    """The ids of the live processes (of any user; zombies are dead and left
    out) whose environment holds `entry` ("NAME=value"): everything started
    in a session that gave its processes that entry, however it was started
    and whoever its parent now is. Needs root for other users' processes."""
    wanted = os.fsencode(entry)
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/stat" % name, "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
            with open("/proc/%s/environ" % name, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue  # ended meanwhile, or not ours to read
        if state != b"Z" and wanted in environment:
            found.append(int(name))
    return found
