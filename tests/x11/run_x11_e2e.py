#!/usr/bin/python3
"""The X11 program end to end, each case on an Xvfb of its own:

  run_x11_e2e.py PELLIDRIFT PELLIDRIFT_SIM CASE

window      --window: dots of the stored colours' ramp in its window, the
            screen's defaults stored on a first run, a grown window drawn at
            its new size, SIGTERM ends it with 0; bad option values end it
            with 2 and a message; an option wins over the settings file and
            is not stored
fullscreen  --fullscreen: twelve mouse moves do not end it, sustained motion
            does (0), and Esc does (0)
root        --root and --window-id without the daemon: the root window is drawn
            on, through MIT-SHM, through XPutImage and on a server without
            MIT-SHM; SIGTERM kills it as SIGTERM; a missing window gives 1
daemon      the XScreenSaver daemon as an unprivileged user runs
            `pellidrift --root`: XSCREENSAVER_WINDOW set, dots on the screen,
            a resize keeps it drawing at the new size, -deactivate ends it
options     in a window of its own a value out of its setting's range or an
            unknown option is one line on stderr and exit 2; on --root and
            --window-id an unknown option and its value, an option missing its
            value and a value out of range are one line of warning each, and
            it draws
endings     the X server killed under a window of its own, and the window of
            --window-id destroyed by its owner: one line that says so, exit 1
huge-window a window of its own resized to 32767 x 32767 under a limit of
            address space well below its unbounded back surface (4 GiB): it
            goes on drawing at the new size, and its resident memory grows by
            far less than that (under ASan, which reserves terabytes of
            address space, only the resident size is held)
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402,F401
from xvfb import Xvfb  # noqa: E402

DEADLINE = 30.0  # seconds for anything to happen: generous, the machines are shared
GRACE = 1.5      # input in a run's first second is never counted (the input rule)
GAP = 2.5        # an input more than a second after the last starts a new count
NOBODY = 65534
SKIPPED = 77  # ctest's SKIP_RETURN_CODE
LOST_CONNECTION = "pellidrift: lost the connection to the X server\n"
GIB = 1 << 30

# The default colours' ramp runs from (125, 125, 100) toward (255, 255, 30).
RAMP_BOX = ((125, 255), (125, 255), (30, 100))


def wait_until(condition, what, deadline=DEADLINE):
    return checks.wait_until(condition, what, deadline)


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def coloured(self):
        """The positions of pixels that are not black."""
        found = []
        for y in range(self.height):
            row = self.pixels[3 * y * self.width:3 * (y + 1) * self.width]
            for x in range(self.width):
                if row[3 * x] or row[3 * x + 1] or row[3 * x + 2]:
                    found.append((x, y))
        return found


def screenshot(display, window="root"):
    xwd = subprocess.run(["xwd", "-silent"] + (["-root"] if window == "root" else ["-id", window]),
                         env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE, check=True).stdout
    ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, stdout=subprocess.PIPE, check=True).stdout
    # P6, width, height and 255, each followed by one white-space byte, then
    # the pixels; a '#' starts a comment up to the end of its line.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace() or ppm[at:at + 1] == b"#":
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at)
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end + 1
    check(fields[0] == b"P6" and fields[3] == b"255", "not a binary PPM: %r" % fields)
    return Picture(int(fields[1]), int(fields[2]), ppm[at:])


def ramp_dots(display, window="root", at_least=200):
    """A screenshot once it shows dots on black, every coloured pixel within
    the ramp of the default colours; None before that."""
    picture = screenshot(display, window)
    coloured = picture.coloured()
    if len(coloured) < at_least:
        return None
    for x, y in coloured:
        pixel = picture.at(x, y)
        if pixel == (128, 255, 128):  # the overlay's colour
            continue
        check(all(low <= c <= high for c, (low, high) in zip(pixel, RAMP_BOX)),
              "pixel %s at %d,%d is not of the ramp" % (pixel, x, y))
    return picture


def defaults_text(sim, width, height):
    return subprocess.run([sim, "defaults", "%dx%d" % (width, height)], stdout=subprocess.PIPE, check=True,
                          text=True).stdout


class Run:
    """The program on a display, with a fresh settings folder."""

    def __init__(self, program, display, arguments, config, extra_env=None):
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config)
        env.pop("XSCREENSAVER_WINDOW", None)
        env.update(extra_env or {})
        self.process = subprocess.Popen([program] + arguments, env=env, stderr=subprocess.PIPE, text=True)

    def alive(self):
        return self.process.poll() is None

    def wait(self, what, deadline=DEADLINE):
        try:
            code = self.process.wait(deadline)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("%s: still running after %d s" % (what, deadline))
        return code


def own_window(display):
    """The id of the program's window, once it is mapped."""
    def find():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Pellidrift$"],
                               env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE, text=True).stdout.split()
        return found[0] if found else None
    return wait_until(find, "the Pellidrift window")


def xdotool(display, *arguments):
    subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=display), check=True)


def case_window(program, sim, scratch):
    with Xvfb("1024x768x24") as x:
        config = os.path.join(scratch, "config")
        run = Run(program, x.display, ["--window", "--dot-num", "120"], config)
        window = own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, window), "ramp-coloured dots in the window")
        stored = wait_until(lambda: os.path.exists(os.path.join(config, "pellidrift", "settings")), "a settings file")
        check(stored, "no settings file")
        with open(os.path.join(config, "pellidrift", "settings")) as f:
            text = f.read()
        check(text == defaults_text(sim, 1024, 768),
              "a first run stores the screen's defaults, not the options:\n" + text)
        # Grown by its user: the run starts again over the new size.
        xdotool(x.display, "windowsize", window, "1000", "700")

        def drawing_at_new_size():
            picture = ramp_dots(x.display, window, at_least=1)
            return picture is not None and picture.width == 1000 and any(
                px >= 800 or py >= 600 for px, py in picture.coloured())
        wait_until(drawing_at_new_size, "dots beyond the first 800 x 600 after the window grew to 1000 x 700")
        run.process.send_signal(signal.SIGTERM)
        code = run.wait("SIGTERM")
        check(code == 0, "a window of its own ends on SIGTERM with 0, not %s" % code)
        log("window: dots of the ramp, the screen's defaults stored, drawn at a new size, SIGTERM gave 0")

        for arguments, message in ((["--dot-num", "lots"], "--dot-num: 'lots' is not a whole number from 0"),
                                   (["--color1", "#12"], "--color1"), (["--bogus"], "unknown option")):
            run = Run(program, x.display, arguments, config)
            code = run.wait("a bad option")
            error = run.process.stderr.read()
            check(code == 2 and message in error, "%s: exit %s, %r" % (arguments, code, error))
        log("window: bad option values end it with 2 and a message")

        # Options win over the file and are not stored: the file says red for
        # the slowest colour, the option the default colour.
        settings = os.path.join(config, "pellidrift", "settings")
        with open(settings, "w") as f:
            f.write("color1=255\n")
        run = Run(program, x.display, ["--color1", "#7d7d64"], config)
        window = own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, window), "dots of the option's colours")
        run.process.send_signal(signal.SIGTERM)
        check(run.wait("SIGTERM") == 0, "SIGTERM")
        with open(settings) as f:
            check(f.read().startswith("color1=255\n"), "the option's colour was stored")
        log("window: an option wins over the settings file and is not stored")


def case_fullscreen(program, sim, scratch):
    with Xvfb("640x480x24") as x:
        config = os.path.join(scratch, "config")
        run = Run(program, x.display, ["--fullscreen"], config)
        own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, at_least=100), "dots over the screen")
        time.sleep(GRACE)
        for i in range(1, 13):
            xdotool(x.display, "mousemove", str(100 + 9 * i), str(100 + 7 * i))
            time.sleep(0.05)
        time.sleep(GAP)
        check(run.alive(), "12 mouse moves ended the run")
        sent = 0
        end = time.monotonic() + DEADLINE
        while run.alive() and time.monotonic() < end:
            xdotool(x.display, "mousemove", str(100 + 9 * (sent % 40)), str(100 + 7 * (sent % 40)))
            sent += 1
            time.sleep(0.05)
        code = run.wait("sustained mouse motion")
        check(code == 0, "sustained motion: exit %s" % code)
        log("fullscreen: 12 moves did not end it; sustained motion did after %d, with 0" % sent)

        run = Run(program, x.display, ["--fullscreen"], config)
        own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, at_least=100), "dots over the screen")
        xdotool(x.display, "key", "Escape")
        code = run.wait("Esc")
        check(code == 0, "Esc: exit %s" % code)
        log("fullscreen: Esc ends it with 0")


def case_root(program, sim, scratch):
    with Xvfb("640x480x24") as x:
        for extra in ({}, {"PELLIDRIFT_NO_SHM": "1"}):
            run = Run(program, x.display, ["--root", "--dot-num", "150"], os.path.join(scratch, "config"), extra)
            wait_until(lambda: ramp_dots(x.display), "dots on the root window")
            run.process.send_signal(signal.SIGTERM)
            code = run.wait("SIGTERM")
            check(code == -signal.SIGTERM, "--root ends as SIGTERM, not with %s" % code)
            log("root%s: dots on the root window, ended as SIGTERM" % (" without MIT-SHM" if extra else ""))
        # The settings page's preview: --window-id wins over --root and XSCREENSAVER_WINDOW.
        info = subprocess.run(["xwininfo", "-root"], env=dict(os.environ, DISPLAY=x.display), stdout=subprocess.PIPE,
                              text=True, check=True).stdout
        root_id = info.split("Window id: ")[1].split()[0]
        run = Run(program, x.display, ["--root", "--window-id", root_id], os.path.join(scratch, "config"),
                  {"XSCREENSAVER_WINDOW": "0x7fffff"})
        wait_until(lambda: ramp_dots(x.display), "dots on the window named by --window-id")
        run.process.send_signal(signal.SIGTERM)
        check(run.wait("SIGTERM") == -signal.SIGTERM, "--window-id ends as SIGTERM")
        log("root: --window-id %s drew there, over a stale XSCREENSAVER_WINDOW" % root_id)
        run = Run(program, x.display, ["--window-id", "0x7fffff"], os.path.join(scratch, "config"))
        code = run.wait("a window that does not exist")
        error = run.process.stderr.read()
        check(code == 1 and "no window 0x7fffff" in error, "a missing window: exit %s, %r" % (code, error))
        log("root: a window id that names no window ends it with 1 and a message")
    with Xvfb("640x480x24", extra=["-extension", "MIT-SHM"]) as x:
        run = Run(program, x.display, ["--root"], os.path.join(scratch, "config"))
        wait_until(lambda: ramp_dots(x.display, at_least=100), "dots on a server without MIT-SHM")
        run.process.send_signal(signal.SIGTERM)
        check(run.wait("SIGTERM") == -signal.SIGTERM, "--root ends as SIGTERM")
        log("root: on a server without MIT-SHM it falls back to XPutImage")
    # A lost connection ends it: the server goes away under a running hack.
    x = Xvfb("640x480x24")
    run = Run(program, x.display, ["--root"], os.path.join(scratch, "config"))
    try:
        wait_until(lambda: ramp_dots(x.display, at_least=100), "dots before the server goes")
    finally:
        x.close()
    code = run.wait("the server gone")
    error = run.process.stderr.read()
    check(code == 1 and error == LOST_CONNECTION, "a lost connection: exit %s, %r" % (code, error))
    log("root: when the X server goes away it ends with 1 and says so")


def pellidrift_pids(program):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % entry) == program:
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def case_daemon(program, sim, scratch):
    if os.geteuid() != 0:
        print("skipped: the daemon runs as another user, which needs root", flush=True)
        sys.exit(SKIPPED)
    os.chmod(scratch, 0o755)
    installed = os.path.join(scratch, "pellidrift")
    shutil.copy(program, installed)
    os.chmod(installed, 0o755)
    run_under_xscreensaver(installed, scratch)


def run_under_xscreensaver(installed, scratch):
    """The XScreenSaver daemon, as an unprivileged user whose home is made in
    scratch (a folder that user can enter), runs the hack `installed --root`:
    it draws dots of the ramp on the daemon's window, goes on at a new size,
    and -deactivate ends it. Needs root."""
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode:\tone\nselected:\t0\nsplash:\tFalse\nlock:\tFalse\nfade:\tFalse\nunfade:\tFalse\n"
                "timeout:\t1:00:00\nprograms:\t%s --root \\n\n" % installed)
    os.chown(home, NOBODY, NOBODY)
    os.chown(os.path.join(home, ".xscreensaver"), NOBODY, NOBODY)

    with Xvfb("800x600x24") as x:
        as_nobody = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env", "-i",
                     "HOME=" + home, "DISPLAY=" + x.display, "PATH=/usr/bin:/bin"]
        daemon_log = os.path.join(home, "log")
        daemon = subprocess.Popen(as_nobody + ["xscreensaver", "--verbose", "--log", daemon_log],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        watch = None
        try:
            wait_until(lambda: subprocess.run(as_nobody + ["xscreensaver-command", "-version"],
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
                       "the daemon")
            watch_out = tempfile.TemporaryFile(mode="w+")
            watch = subprocess.Popen(as_nobody + ["xscreensaver-command", "-watch"], stdout=watch_out,
                                     stderr=subprocess.STDOUT)
            subprocess.run(as_nobody + ["xscreensaver-command", "-select", "1"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pids = wait_until(lambda: pellidrift_pids(installed), "pellidrift started by the daemon")
            check(len(pids) == 1, "one pellidrift on one monitor, not %s" % pids)
            pid = pids[0]
            with open("/proc/%d/environ" % pid, "rb") as f:
                environment = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
            check(environment.get(b"XSCREENSAVER_WINDOW", b"").startswith(b"0x"),
                  "XSCREENSAVER_WINDOW not set: %s" % environment.get(b"XSCREENSAVER_WINDOW"))
            check(os.stat("/proc/%d" % pid).st_uid == NOBODY, "the hack runs as the daemon's user")
            wait_until(lambda: ramp_dots(x.display), "dots under the daemon")
            # What the daemon says it runs: the first hack of the list.
            state = subprocess.run(as_nobody + ["xscreensaver-command", "-time"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True).stdout
            check("blanked" in state and "(hack #1)" in state, "-time does not report hack 1: %r" % state)
            log("daemon: pellidrift %d runs on window %s, draws dots of the ramp, and -time says hack 1" %
                (pid, environment[b"XSCREENSAVER_WINDOW"].decode()))

            # A monitor change: the daemon resizes its window in place. Here the
            # window is resized directly, to a quarter of its area; a field of
            # the new size has all its spots inside it, the old one a quarter.
            full = len(wait_until(lambda: ramp_dots(x.display), "dots under the daemon").coloured())
            xdotool(x.display, "windowsize", environment[b"XSCREENSAVER_WINDOW"].decode(), "400", "300")

            def drawing_at_new_size():
                picture = ramp_dots(x.display, at_least=1)
                if picture is None:
                    return None
                inside = [(px, py) for px, py in picture.coloured() if px < 400 and py < 300]
                return len(inside) == len(picture.coloured()) and len(inside) > 0.6 * full
            wait_until(drawing_at_new_size, "every spot inside the 400 x 300 window after the resize")
            check(pellidrift_pids(installed) == [pid], "the same pellidrift goes on after the resize")
            log("daemon: after its window went from 800 x 600 to 400 x 300 it draws at the new size")

            asked = time.monotonic()
            subprocess.run(as_nobody + ["xscreensaver-command", "-deactivate"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: not pellidrift_pids(installed), "pellidrift ended by -deactivate", deadline=10)
            took = time.monotonic() - asked
            log("daemon: -deactivate ended it in %.2f s" % took)
            def daemon_log_text():
                with open(daemon_log, errors="replace") as f:
                    return f.read()
            wait_until(lambda: "killing pid %d" % pid in daemon_log_text(), "the daemon's log ending pid %d" % pid)
            text = daemon_log_text()
            check("exited abnormally" not in text and "crashed" not in text, "the daemon saw a crash:\n" + text)

            def watched_so_far():
                watch_out.seek(0)
                return watch_out.read()
            wait_until(lambda: "UNBLANK" in watched_so_far(), "-watch seeing the end of the run")
            watched = watched_so_far()
            # BLANK, RUN 1 (the first hack of the list), then UNBLANK. On a loaded
            # machine -watch may miss the RUN line when the hack starts as the
            # screen blanks; -time above said which hack ran, and no other may.
            events = [line.split()[:2] for line in watched.splitlines() if line.strip()]
            kinds = [event[0] for event in events]
            check(kinds[:1] == ["BLANK"] and kinds[-1:] == ["UNBLANK"] and
                  all(event == ["RUN", "1"] for event in events if event[0] == "RUN"),
                  "-watch did not see pellidrift's run: %r" % watched)
            log("daemon: -watch saw %s" % " / ".join(" ".join(event) if event[0] == "RUN" else event[0]
                                                    for event in events))
        finally:
            for process in (watch, daemon):
                if process is not None and process.poll() is None:
                    process.terminate()
                    process.wait(DEADLINE)
        check(not pellidrift_pids(installed), "a pellidrift is left running")


def case_options(program, sim, scratch):
    config = os.path.join(scratch, "config")
    with Xvfb("640x480x24") as x:
        hint = " (see pellidrift --help)\n"
        for arguments, line in (
                (["--window", "--dot-num", "2147483648"],
                 "--dot-num: '2147483648' is not a whole number from 0 to 2147483647"),
                (["--dot-size", "4294967295"], "--dot-size: '4294967295' is not a whole number from 0 to 2147483647"),
                (["--targetfps", "-2147483649"],
                 "--targetfps: '-2147483649' is not a whole number from -2147483648 to 2147483647"),
                (["--radius1", "nan"], "--radius1: 'nan' is not a finite number (decimal, within the range of a double)"),
                (["--spri", "1e309"], "--spri: '1e309' is not a finite number (decimal, within the range of a double)"),
                (["--window", "--shadows", "3"], "unknown option '--shadows'")):
            run = Run(program, x.display, arguments, config)
            code = run.wait("a bad option")
            error = run.process.stderr.read()
            check(code == 2 and error == "pellidrift: " + line + hint,
                  "%s: exit %s, stderr %r" % (" ".join(arguments), code, error))
        log("options: values out of range and an unknown option in a window: one line each, exit 2")

        info = subprocess.run(["xwininfo", "-root"], env=dict(os.environ, DISPLAY=x.display), stdout=subprocess.PIPE,
                              text=True, check=True).stdout
        root_id = info.split("Window id: ")[1].split()[0]
        for target in (["--root"], ["--window-id", root_id]):
            arguments = target + ["--shadows", "3", "-tilt", "--dot-num", "150"]
            run = Run(program, x.display, arguments, config)
            wait_until(lambda: ramp_dots(x.display), "dots on %s with unknown options" % target[0])
            run.process.send_signal(signal.SIGTERM)
            code = run.wait("SIGTERM")
            error = run.process.stderr.read()
            check(code == -signal.SIGTERM, "%s ends as SIGTERM, not with %s" % (target[0], code))
            check(error == "pellidrift: warning: unknown option '--shadows' and its value '3' ignored\n"
                           "pellidrift: warning: unknown option '-tilt' ignored\n",
                  "%s with unknown options: stderr %r" % (target[0], error))
        log("options: on --root and --window-id unknown options warn, one line each, and it draws")

        # A list entry edited by hand: an option missing its value, a value
        # out of its range, a stray word. Each is one line of warning, and
        # the hack draws with the rest.
        for arguments, lines in (
                (["--root", "--dot-num"], ["--dot-num needs a value"]),
                (["--root", "--dot-size", "--dot-num", "150"], ["--dot-size needs a value"]),
                (["--root", "--dot-num", "3000000000", "stray"],
                 ["unexpected argument 'stray'", "--dot-num: '3000000000' is not a whole number from 0 to 2147483647"])):
            run = Run(program, x.display, arguments, config)
            wait_until(lambda: ramp_dots(x.display), "dots on %s" % " ".join(arguments))
            run.process.send_signal(signal.SIGTERM)
            code = run.wait("SIGTERM")
            error = run.process.stderr.read()
            check(code == -signal.SIGTERM, "%s ends as SIGTERM, not with %s" % (" ".join(arguments), code))
            check(error == "".join("pellidrift: warning: %s; passed over\n" % line for line in lines),
                  "%s: stderr %r" % (" ".join(arguments), error))
        log("options: on --root an option missing its value or out of range warns, and it draws")


def case_endings(program, sim, scratch):
    config = os.path.join(scratch, "config")
    # The server goes away under a window of its own.
    x = Xvfb("640x480x24")
    run = Run(program, x.display, ["--window"], config)
    try:
        window = own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, window, at_least=50), "dots before the server goes")
    finally:
        x.close()
    code = run.wait("the server gone")
    error = run.process.stderr.read()
    check(code == 1 and error == LOST_CONNECTION, "a lost connection: exit %s, %r" % (code, error))
    log("endings: the X server killed under a window of its own: one line, exit 1")

    # The window of --window-id is another program's: here a pellidrift
    # without spots, whose window goes with it.
    with Xvfb("640x480x24") as x:
        owner = Run(program, x.display, ["--window", "--dot-num", "0"], config)
        window = own_window(x.display)
        run = Run(program, x.display, ["--window-id", window, "--dot-num", "150"], config)
        wait_until(lambda: ramp_dots(x.display, window, at_least=50), "dots in the window of --window-id")
        owner.process.send_signal(signal.SIGTERM)
        check(owner.wait("the owner's SIGTERM") == 0, "the owner of the window")
        code = run.wait("its window destroyed")
        error = run.process.stderr.read()
        expected = "pellidrift: the window 0x%x is gone\n" % int(window, 0)
        check(code == 1 and error == expected, "a destroyed window: exit %s, %r" % (code, error))
        log("endings: the window of --window-id destroyed: %r, exit 1" % error.strip())


def memory_of(pid):
    """VmSize and VmHWM (the peak resident size) in bytes."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            fields[name] = value.split()
    return int(fields["VmSize"][0]) * 1024, int(fields["VmHWM"][0]) * 1024


def case_huge_window(program, sim, scratch):
    sanitized = os.environ.get("PELLIDRIFT_E2E_ASAN") == "1"
    with Xvfb("1024x768x24") as x:
        # Enough spots that some fall in the screen's part of the window
        # however large its field grows.
        run = Run(program, x.display, ["--window", "--dot-num", "20000"], os.path.join(scratch, "config"))
        window = own_window(x.display)
        wait_until(lambda: ramp_dots(x.display, window), "dots in the window")
        size, resident = memory_of(run.process.pid)
        # An unbounded back surface for 32767 x 32767 takes 4 GiB; the
        # bounded one 256 MiB. Under ASan the address-space limit would stop
        # its reserved shadow, so only the resident size is held there.
        if not sanitized:
            resource.prlimit(run.process.pid, resource.RLIMIT_AS, (size + GIB, size + GIB))
        xdotool(x.display, "windowsize", window, "32767", "32767")

        def drawing_at_new_size():
            picture = ramp_dots(x.display, at_least=1)
            return picture is not None and any(px >= 800 or py >= 600 for px, py in picture.coloured())
        wait_until(drawing_at_new_size, "dots beyond the first 800 x 600 after the window grew to 32767 x 32767")
        time.sleep(GAP)  # some frames more at the new size
        if not run.alive():
            raise Failure("it ended at 32767 x 32767 with %s: %r" % (run.process.returncode, run.process.stderr.read()))
        wait_until(drawing_at_new_size, "dots at 32767 x 32767 a while later")
        _, peak = memory_of(run.process.pid)
        check(peak - resident < GIB, "the resident size grew by %d MiB" % ((peak - resident) >> 20))
        run.process.send_signal(signal.SIGTERM)
        code = run.wait("SIGTERM")
        check(code == 0, "SIGTERM after the resize: exit %s, %r" % (code, run.process.stderr.read()))
        log("huge-window: at 32767 x 32767 it draws on%s; resident size grew by %d MiB" %
            ("" if sanitized else " under an address-space limit of %d MiB" % ((size + GIB) >> 20),
             (peak - resident) >> 20))


CASES = {"window": case_window, "fullscreen": case_fullscreen, "root": case_root, "daemon": case_daemon,
         "options": case_options, "endings": case_endings, "huge-window": case_huge_window}


def main():
    program, sim, name = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    scratch = tempfile.mkdtemp(prefix="pellidrift-x11-")
    print("x11 e2e %s" % name, flush=True)
    return checks.verdict(lambda: CASES[name](program, sim, scratch), scratch=scratch)


if __name__ == "__main__":
    sys.exit(main())
