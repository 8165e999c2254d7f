#!/usr/bin/python3
"""The Debian packages end to end, on this machine, as root (skipped with 77
otherwise); it refuses to run where either package, or a file of theirs, is
already there, and leaves the machine as it found it:

build       dpkg-buildpackage -us -uc -b in two copies of the tracked files,
            at two different paths: the same bytes both times
lintian     no error and no warning on the packages
contents    each package holds its files and no maintainer script, nothing
            under /etc (installing turns nothing on); pellidrift depends on
            libwayland-client0; its size and installed size are within a
            tenth of what docs/debian.md says
install     apt-get install ./pellidrift_*.deb ./pellidrift-sim_*.deb; dpkg -L
            lists what the packages hold; pellidrift --wayland is the Wayland
            program
xscreensaver  the XScreenSaver daemon, as an unprivileged user, runs the
            installed hack (the checks of the X11 program's daemon case)
mate        mate-screensaver in a D-Bus session, Pellidrift its one theme,
            told to activate: the installed hack runs on the window it gives
            (XSCREENSAVER_WINDOW) and draws the ramp's colours; deactivating
            ends it
purge       apt-get purge: no file of the packages is left, and a user's
            settings file and ~/.xscreensaver are as they were
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "common"))
sys.path.insert(0, os.path.join(ROOT, "tests", "x11"))
import run_x11_e2e as x11  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from xvfb import Xvfb  # noqa: E402

PACKAGES = ("pellidrift", "pellidrift-sim")
HACK = "/usr/libexec/xscreensaver/pellidrift"
ENTRY = "/usr/share/applications/screensavers/pellidrift.desktop"
# MATE's screen saver names a theme by its entry's desktop file id (the path
# under applications/ with '-' for '/') less ".desktop".
THEME = "screensavers-pellidrift"
NOBODY = x11.NOBODY
DEADLINE = x11.DEADLINE
SKIPPED = x11.SKIPPED


def run(command, what, **options):
    """Runs a command; a failure fails the check with the end of its output."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **options)
    check(result.returncode == 0, "%s: exit %d\n%s" % (what, result.returncode,
                                                       "\n".join(result.stdout.splitlines()[-40:])))
    return result.stdout


def dpkg_knows(package):
    """Whether dpkg has the package in any state but never installed."""
    status = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", package], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    return status.returncode == 0 and status.stdout not in ("", "not-installed")


def copy_tracked_files(destination):
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], stdout=subprocess.PIPE, check=True).stdout
    for name in listed.decode().split("\0"):
        source = os.path.join(ROOT, name)
        if not name or not os.path.lexists(source):
            continue
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target, follow_symlinks=False)


def build(folder, tree_name):
    """The packages built in a copy of the tree at folder/tree_name: the
    .deb files, by name, in folder."""
    tree = os.path.join(folder, tree_name)
    copy_tracked_files(tree)
    jobs = min(len(os.sched_getaffinity(0)), 8)
    begun = time.monotonic()
    run(["dpkg-buildpackage", "-us", "-uc", "-b"], "dpkg-buildpackage in %s" % tree, cwd=tree,
        env=dict(os.environ, DEB_BUILD_OPTIONS="parallel=%d" % jobs))
    debs = {name: os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".deb")}
    log("build: %s in %d s: %s" % (tree, time.monotonic() - begun, ", ".join(sorted(debs))))
    return debs


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tar_members(deb, part):
    """The members of one of a package's archives: dpkg-deb's --fsys-tarfile
    (the files) or --ctrl-tarfile (the control files)."""
    data = subprocess.run(["dpkg-deb", part, deb], stdout=subprocess.PIPE, check=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            return archive.getmembers()


def contents(deb):
    """The paths a package holds, directories among them."""
    return {("/" + member.name.lstrip("./")).rstrip("/") or "/": member.isdir()
            for member in tar_members(deb, "--fsys-tarfile")}


def documented_sizes():
    """What docs/debian.md gives for each package: (KiB, KiB installed)."""
    with open(os.path.join(ROOT, "docs", "debian.md")) as f:
        text = f.read()
    return {name: (int(size), int(installed)) for name, size, installed in
            re.findall(r"`(pellidrift(?:-sim)?)` \((\d+) KiB, (\d+) KiB installed\)", text)}


def installed_size(deb):
    """The Installed-Size field of the package's control file, in KiB."""
    return int(subprocess.run(["dpkg-deb", "--field", deb, "Installed-Size"], stdout=subprocess.PIPE,
                              text=True, check=True).stdout)


def control_members(deb):
    return sorted(member.name.lstrip("./") for member in tar_members(deb, "--ctrl-tarfile") if member.isfile())


def snapshot(paths):
    """Each path's bytes, mode, owner and modification time, or None."""
    taken = {}
    for path in paths:
        try:
            status = os.lstat(path)
            with open(path, "rb") as f:
                taken[path] = (f.read(), status.st_mode, status.st_uid, status.st_mtime_ns)
        except FileNotFoundError:
            taken[path] = None
    return taken


def files_under(folder):
    return [os.path.join(top, name) for top, _, names in os.walk(folder) for name in names]


def nobody_folder(path, mode=0o755):
    os.makedirs(path)
    os.chown(path, NOBODY, NOBODY)
    os.chmod(path, mode)
    return path


def nobody_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chown(path, NOBODY, NOBODY)


def window_parent(display, window):
    tree = subprocess.run(["xwininfo", "-id", window, "-tree"], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, text=True, check=True).stdout
    found = re.search(r"Parent window id: (0x[0-9a-f]+) (.*)", tree)
    return found.groups() if found else (None, None)


def window_size(display, window):
    info = subprocess.run(["xwininfo", "-id", window], env=dict(os.environ, DISPLAY=display),
                          stdout=subprocess.PIPE, text=True, check=True).stdout
    return tuple(int(re.search(r"%s: (\d+)" % side, info).group(1)) for side in ("Width", "Height"))


def run_under_mate_screensaver(scratch):
    """mate-screensaver, as an unprivileged user in a D-Bus session of its
    own, with Pellidrift as its one theme, told to activate."""
    home = nobody_folder(os.path.join(scratch, "home"))
    runtime = nobody_folder(os.path.join(scratch, "runtime"), 0o700)
    bus_file = os.path.join(home, "bus")
    session_log = os.path.join(scratch, "mate-screensaver.log")
    # In the session: the settings a user picks in mate-screensaver-preferences
    # (one theme, no lock), then the daemon itself.
    session = ("gsettings set org.mate.screensaver mode single && "
               "gsettings set org.mate.screensaver themes \"['%s']\" && "
               "gsettings set org.mate.screensaver lock-enabled false && "
               "echo \"$DBUS_SESSION_BUS_ADDRESS\" > %s && "
               "exec mate-screensaver --no-daemon --debug" % (THEME, bus_file))
    with Xvfb("800x600x24") as x:
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env", "-i",
                     "HOME=" + home, "DISPLAY=" + x.display, "PATH=/usr/bin:/bin", "XDG_CURRENT_DESKTOP=MATE",
                     "XDG_RUNTIME_DIR=" + runtime]
        with open(session_log, "w") as log_file:
            daemon = subprocess.Popen(as_nobody + ["dbus-run-session", "--", "sh", "-c", session],
                                      stdout=log_file, stderr=subprocess.STDOUT)

        def command(*arguments):
            with open(bus_file) as f:
                bus = f.read().strip()
            return subprocess.run(as_nobody + ["DBUS_SESSION_BUS_ADDRESS=" + bus, "mate-screensaver-command"] +
                                  list(arguments), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            x11.wait_until(lambda: daemon.poll() is None and os.path.exists(bus_file) and
                           command("--query").returncode == 0, "mate-screensaver answering on its bus")
            activated = command("--activate")
            check(activated.returncode == 0, "mate-screensaver-command --activate: %s" % activated.stdout)
            pids = x11.wait_until(lambda: x11.pellidrift_pids(HACK), "%s started by mate-screensaver" % HACK)
            check(len(pids) == 1, "one pellidrift on one monitor, not %s" % pids)
            pid = pids[0]
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                arguments = f.read().split(b"\0")[:-1]
            check(arguments == [HACK.encode(), b"--root"], "the theme's command, not %r" % arguments)
            check(os.stat("/proc/%d" % pid).st_uid == NOBODY, "the hack runs as the daemon's user")
            with open("/proc/%d/environ" % pid, "rb") as f:
                environment = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
            window = environment.get(b"XSCREENSAVER_WINDOW", b"").decode()
            check(window.startswith("0x"), "XSCREENSAVER_WINDOW not set: %r" % window)
            parent, parent_name = window_parent(x.display, window)
            check(parent_name == '"mate-screensaver"', "window %s is not in mate-screensaver's window but in %s %s" %
                  (window, parent, parent_name))
            check(window_size(x.display, window) == (800, 600), "the daemon's window does not cover the screen")
            picture = x11.wait_until(lambda: x11.ramp_dots(x.display, window), "dots of the ramp in window " + window)
            state = command("--query").stdout
            check("is active" in state, "mate-screensaver does not say it is active: %r" % state)
            log("mate: pellidrift %d runs `%s --root` on window %s (in %s \"mate-screensaver\", 800 x 600), "
                "%d pixels of the ramp; --query: %s" % (pid, HACK, window, parent, len(picture.coloured()),
                                                        state.splitlines()[0]))
            check(command("--deactivate").returncode == 0, "mate-screensaver-command --deactivate")
            x11.wait_until(lambda: not x11.pellidrift_pids(HACK), "pellidrift ended by --deactivate")
            log("mate: --deactivate ended it")
            command("--exit")
            daemon.wait(DEADLINE)
        except Failure:
            with open(session_log, errors="replace") as f:
                print("mate-screensaver's log, last lines:\n" + "\n".join(f.read().splitlines()[-30:]), flush=True)
            raise
        finally:
            if daemon.poll() is None:
                daemon.terminate()
                daemon.wait(DEADLINE)
        check(not x11.pellidrift_pids(HACK), "a pellidrift is left running")


def refuse_if_present(held):
    present = [package for package in PACKAGES if dpkg_knows(package)]
    check(not present, "refusing to run: %s already known to dpkg (apt-get purge them first)" % " ".join(present))
    there = [path for path, is_dir in held.items() if not is_dir and os.path.lexists(path)]
    check(not there, "refusing to run: files the packages hold are already there (installed by hand?): %s" %
          " ".join(there))


def check_packages(scratch):
    # Refused before the build when dpkg knows the packages; after it, also
    # when their files are there, which purging would remove.
    refuse_if_present({})
    one, two = os.path.join(scratch, "one"), os.path.join(scratch, "two")
    debs = build(one, "pellidrift")
    again = build(two, "pellidrift-copy")
    check(sorted(debs) == sorted(again), "the two builds made %s and %s" % (sorted(debs), sorted(again)))
    for name in sorted(debs):
        check(sha256(debs[name]) == sha256(again[name]), "%s differs between the two builds" % name)
        log("reproducible: %s %s (%d bytes)" % (sha256(debs[name]), name, os.path.getsize(debs[name])))

    changes = [os.path.join(one, name) for name in os.listdir(one) if name.endswith(".changes")]
    check(len(changes) == 1, "one .changes file, not %s" % changes)
    linted = run(["lintian", "--fail-on", "error,warning", "--info", changes[0]], "lintian")
    tags = [line for line in linted.splitlines() if re.match(r"[EWIPXO]: ", line)]
    log("lintian: %s" % ("; ".join(tags) if tags else "no tag"))

    version = re.match(r"pellidrift_(.+)_amd64\.changes$", os.path.basename(changes[0])).group(1)
    main = {package: debs["%s_%s_amd64.deb" % (package, version)] for package in PACKAGES}
    held = {}
    for package, deb in main.items():
        members = control_members(deb)
        check(members == ["control", "md5sums"], "%s has maintainer scripts: %s" % (package, members))
        held[package] = contents(deb)
    documented = documented_sizes()
    for package, deb in main.items():
        size, installed = round(os.path.getsize(deb) / 1024), installed_size(deb)
        said = documented.get(package)
        check(said is not None and abs(said[0] - size) <= said[0] / 10 and abs(said[1] - installed) <= said[1] / 10,
              "docs/debian.md gives %s as %s; it is (%d KiB, %d KiB installed)" %
              (package, "%d KiB, %d KiB installed" % said if said else "nothing", size, installed))
    check(HACK in held["pellidrift"] and ENTRY in held["pellidrift"] and
          "/usr/share/xscreensaver/config/pellidrift.xml" in held["pellidrift"] and
          "/usr/share/man/man6/pellidrift.6.gz" in held["pellidrift"] and "/usr/bin/pellidrift" in held["pellidrift"],
          "pellidrift lacks a file: %s" %
          sorted(held["pellidrift"]))
    check("/usr/bin/pellidrift-sim" in held["pellidrift-sim"] and
          "/usr/share/man/man1/pellidrift-sim.1.gz" in held["pellidrift-sim"],
          "pellidrift-sim lacks a file: %s" % sorted(held["pellidrift-sim"]))
    # Installing turns nothing on: no file under /etc (an autostart entry, a
    # session's configuration), as no maintainer script.
    check(not [path for paths in held.values() for path in paths if path.startswith("/etc")],
          "a package holds files under /etc: %s" % sorted(p for ps in held.values() for p in ps if p.startswith("/etc")))
    depends = subprocess.run(["dpkg-deb", "--field", main["pellidrift"], "Depends"], stdout=subprocess.PIPE,
                             text=True, check=True).stdout
    check("libwayland-client0" in depends, "pellidrift does not depend on libwayland-client0: %s" % depends.strip())
    log("contents: nothing under /etc; pellidrift depends on %s" % depends.strip())
    every_path = {path: is_dir for paths in held.values() for path, is_dir in paths.items()}
    refuse_if_present(every_path)

    # A user's own files, which neither installing nor purging may touch.
    user = nobody_folder(os.path.join(scratch, "user"))
    nobody_file(os.path.join(user, ".xscreensaver"),
                "mode:\tone\nselected:\t0\nprograms:\t\\\n  %s --root \\n\\\n  - qix -root \\n\n" % HACK)
    nobody_file(os.path.join(user, ".config", "pellidrift", "settings"), "dot_num=99\ncolor1=255\n")
    own_home = os.path.expanduser("~")
    users_files = [os.path.join(user, ".xscreensaver"), os.path.join(user, ".config", "pellidrift", "settings"),
                   os.path.join(own_home, ".xscreensaver"), os.path.join(own_home, ".config", "pellidrift", "settings")]
    before_install = snapshot(users_files)
    existed = {path: os.path.lexists(path) for path in every_path}

    try:
        begun = time.monotonic()
        output = run(["apt-get", "install", "-y", "./" + os.path.basename(main["pellidrift"]),
                      "./" + os.path.basename(main["pellidrift-sim"])], "apt-get install", cwd=one,
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        lines = output.splitlines()
        new = [lines[i + 1].strip() for i, line in enumerate(lines[:-1]) if line.startswith("The following NEW")]
        log("install: apt-get install in %d s, new packages: %s" % (time.monotonic() - begun, "; ".join(new)))
        for package in PACKAGES:
            listed = set(run(["dpkg", "-L", package], "dpkg -L " + package).split()) - {"/."}
            check(listed == set(held[package]) - {"/"}, "dpkg -L %s is not what the package holds: %s" %
                  (package, sorted(listed ^ (set(held[package]) - {"/"}))))
        with open(ENTRY) as f:
            entry = f.read()
        check("\nExec=%s --root\n" % HACK in entry and "\nTryExec=%s\n" % HACK in entry,
              "the theme entry does not start the installed hack:\n" + entry)
        check(os.stat(HACK).st_mode & 0o7777 == 0o755, "the hack is not 0755")
        check(os.path.realpath("/usr/bin/pellidrift") == HACK, "/usr/bin/pellidrift is not the hack: %s" %
              os.path.realpath("/usr/bin/pellidrift"))
        usage = run(["pellidrift", "--help"], "pellidrift on PATH", env=dict(os.environ, PATH="/usr/bin:/bin"))
        check(usage.startswith("usage: pellidrift"), "pellidrift --help on PATH: %r" % usage[:80])
        # Built with the Wayland program: --wayland outside a session is its
        # own line, not the refusal of a build without it.
        outside = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        done = subprocess.run(["pellidrift", "--wayland"], env=dict(outside, PATH="/usr/bin:/bin"),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=DEADLINE)
        check(done.returncode == 1 and "$WAYLAND_DISPLAY is not set" in done.stderr,
              "pellidrift --wayland outside a Wayland session: exit %d, %r" % (done.returncode, done.stderr))
        log("install: pellidrift --wayland has the Wayland program: %r" % done.stderr.strip())
        defaults = run(["/usr/bin/pellidrift-sim", "defaults", "800x600"], "the installed pellidrift-sim")
        check(len(defaults.splitlines()) == 13, "pellidrift-sim defaults: %r" % defaults)
        log("install: dpkg -L lists what each package holds; pellidrift-sim runs")

        xscreensaver_scratch = nobody_folder(os.path.join(scratch, "xscreensaver"))
        x11.run_under_xscreensaver(HACK, xscreensaver_scratch)
        mate_scratch = nobody_folder(os.path.join(scratch, "mate"))
        run_under_mate_screensaver(mate_scratch)
        daemons_files = files_under(os.path.join(xscreensaver_scratch, "home")) + files_under(
            os.path.join(mate_scratch, "home"))
        check(os.path.join(mate_scratch, "home", ".config", "pellidrift", "settings") in daemons_files,
              "the hack under MATE stored no settings file")
        before_purge = snapshot(daemons_files)
    finally:
        known = [package for package in PACKAGES if dpkg_knows(package)]
        if known:
            run(["apt-get", "purge", "-y"] + known, "apt-get purge",
                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    for package in PACKAGES:
        check(not dpkg_knows(package), "dpkg still knows %s after the purge" % package)
    left = sorted(path for path, is_dir in every_path.items() if os.path.lexists(path) and not existed[path])
    check(not left, "left after the purge: %s" % " ".join(left))
    check(snapshot(users_files) == before_install, "a user's settings file or ~/.xscreensaver changed")
    check(snapshot(daemons_files) == before_purge, "the purge changed a file in the daemons' users' homes")
    log("purge: none of the %d paths the packages brought is left; the users' files are as they were" %
        sum(1 for path in every_path if not existed[path]))


def main():
    if os.geteuid() != 0:
        print("skipped: installing packages and running the daemons as another user need root", flush=True)
        return SKIPPED
    scratch = tempfile.mkdtemp(prefix="pellidrift-deb-")
    os.chmod(scratch, 0o755)
    begun = time.monotonic()
    try:
        print("debian package", flush=True)
        check_packages(scratch)
    except Failure as failure:
        print("FAILED: debian package (tests/debian/check_package.py): %s" % failure, flush=True)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed: debian package, %d s" % (time.monotonic() - begun), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
