#!/usr/bin/env python3
"""End-to-end tests of pellidrift.scr under Wine, on a virtual X display.

Each case runs the real saver as the screen-saver host would start it, in a
Wine prefix of its own (a copy of a template prefix made once per test run)
and on an Xvfb display of its own, and looks at what a user would see: the
screen, the process's exit code, the stored settings. Every wait has a
generous deadline; nothing passes or fails on timing alone.

    run_e2e.py --saver SCR --driver EXE --template DIR [--pictures DIR] CASE

CASE is one of the names in CASES below; make-template and remove-template
prepare and remove the template. With --pictures, setup-first-run leaves a
picture of the "Setup" dialog there, setup-dialog.png. Exit code 0 passed, 1 failed, 77 skipped.
ctest runs them in the Windows build, the template first; one case with
its set-up and clean-up:

    ctest --test-dir build/win32 -R e2e_first_run --output-on-failure

Needs Wine, Xvfb, ImageMagick's import and xdotool; no display of the
caller's is used or needed.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import xvfb  # noqa: E402
from checks import Failure, check  # noqa: E402,F401

SKIPPED = 77

SETTINGS_KEY = "Software\\Quelmir\\Pellidrift"
SETTING_NAMES = ["targetfps", "showfps", "showcpu", "dot_num", "dot_size", "color1", "color2",
                 "radius1", "radius2", "sott", "spri", "minstartspd", "maxstartspd"]

# What a first run stores for a 1152 x 864 primary screen.
DEFAULTS_1152_864 = {
    "targetfps": "60", "showfps": "0", "showcpu": "0", "dot_num": "50", "dot_size": "10",
    "color1": "6585725", "color2": "2031615", "radius1": "50.000000", "radius2": "25.000000",
    "sott": "3000.000000", "spri": "300.000000", "minstartspd": "0.100000", "maxstartspd": "3.000000",
}


SCREEN = (1152, 864)
WINDOW_DEADLINE = 60.0   # the saver's first picture appears
EXIT_DEADLINE = 30.0     # the saver ends after what should end it
SLOW_EXIT_DEADLINE = 60.0  # the same for a run whose frames take many seconds
GRACE = 1.5              # input in a run's first second is not counted
# What Wine writes to a program's standard error when the program crashes.
# A program's standard error goes to a file, never a pipe: Wine's own
# processes, started by the first program of a prefix, keep it open.
WINE_CRASH_MARK = "wine: Unhandled"
REG_SZ, REG_DWORD = 1, 4


class Raw:
    """A registry value of any type: its type number and its data bytes."""

    def __init__(self, kind, data):
        self.kind, self.data = kind, data

    def __repr__(self):
        return "Raw(%d, %d bytes)" % (self.kind, len(self.data))


def utf16(text):
    return text.encode("utf-16-le")


def expand_sz(text):
    return Raw(2, utf16(text + "\0"))


def multi_sz(*texts):
    return Raw(7, utf16("".join(t + "\0" for t in texts) + "\0"))


def log(message):
    print(message, flush=True)


# ---------------------------------------------------------------- colour ramp

def colour_bytes(colour):
    """(red, green, blue) of a COLORREF: red in bits 0-7, blue in bits 16-23."""
    return colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF


def ramp(color1, color2):
    """The 50 pen colours from color1 toward color2, as (r, g, b): each
    component starts at color1's byte as a double, grows by (c2 - c1) * 0.02
    per pen by repeated addition, and is truncated toward zero."""
    start = [float(c) for c in colour_bytes(color1)]
    steps = [float(b - a) * 0.02 for a, b in zip(colour_bytes(color1), colour_bytes(color2))]
    pens = []
    for _ in range(50):
        pens.append(tuple(int(c) % 256 for c in start))
        start = [c + d for c, d in zip(start, steps)]
    return pens


def check_ramp_rule():
    # The worked values of the default colours: pen 5 is where the repeated
    # addition lands just below a whole number.
    pens = ramp(6585725, 2031615)
    check(pens[0] == (125, 125, 100) and pens[5] == (137, 137, 92) and pens[49] == (252, 252, 31),
          "the test's own ramp computation is wrong: %r %r %r" % (pens[0], pens[5], pens[49]))


# ------------------------------------------------------------------- pictures

class Picture:
    """A screenshot as width, height and packed 8-bit RGB rows."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def coloured(self, exclude=None):
        """{(x, y): (r, g, b)} of every pixel that is not black, outside the
        rectangle exclude (left, top, right, bottom)."""
        indices = {m.start() // 3 for m in re.finditer(rb"[^\x00]", self.rgb)}
        found = {}
        for i in indices:
            x, y = i % self.width, i // self.width
            if exclude and exclude[0] <= x < exclude[2] and exclude[1] <= y < exclude[3]:
                continue
            found[(x, y)] = tuple(self.rgb[3 * i:3 * i + 3])
        return found

    def area(self, exclude=None):
        total = self.width * self.height
        if exclude:
            total -= (exclude[2] - exclude[0]) * (exclude[3] - exclude[1])
        return total

    def crop(self, rect):
        rows = [self.rgb[3 * (y * self.width + rect[0]):3 * (y * self.width + rect[2])]
                for y in range(rect[1], rect[3])]
        return Picture(rect[2] - rect[0], rect[3] - rect[1], b"".join(rows))

    def save_png(self, path):
        """Writes the picture as a small PNG of at most 64 colours."""
        ppm = b"P6 %d %d 255\n" % (self.width, self.height) + self.rgb
        done = subprocess.run(["convert", "ppm:-", "-colors", "64", "PNG8:" + path], input=ppm,
                              stderr=subprocess.PIPE, timeout=60)
        check(done.returncode == 0, "convert failed: %s" % done.stderr.decode(errors="replace"))

    def colours_in(self, rect):
        counts = Counter()
        for y in range(rect[1], rect[3]):
            row = self.rgb[3 * (y * self.width + rect[0]):3 * (y * self.width + rect[2])]
            counts.update(row[i:i + 3] for i in range(0, len(row), 3))
        return {tuple(k): v for k, v in counts.items()}


def parse_ppm(data):
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    check(match is not None, "the screenshot is not a binary PPM")
    width, height, top = (int(g) for g in match.groups())
    check(top == 255, "the screenshot is not 8 bits per channel")
    rgb = data[match.end():match.end() + 3 * width * height]
    check(len(rgb) == 3 * width * height, "the screenshot is truncated")
    return Picture(width, height, rgb)


def components(points):
    """Groups of 8-connected points, each as its list of points."""
    left = set(points)
    groups = []
    while left:
        seed = left.pop()
        group, todo = [seed], [seed]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p in left:
                        left.remove(p)
                        group.append(p)
                        todo.append(p)
        groups.append(group)
    return groups


def check_dots(picture, settings, exclude=None, min_pens=4):
    """The picture of a full-screen run: black with round dots of dot_size
    pixels in the colours of the stored ramp, at least min_pens of them.
    Returns the coloured pixels."""
    pens = ramp(int(settings["color1"]), int(settings["color2"]))
    dot_num, dot_size = int(settings["dot_num"]), int(settings["dot_size"])
    coloured = picture.coloured(exclude)
    area = picture.area(exclude)
    by_colour = Counter(coloured.values())
    pen_of = {colour: i for i, colour in enumerate(pens)}
    strangers = {c: n for c, n in by_colour.items() if c not in pen_of}
    used_pens = sorted(pen_of[c] for c in by_colour if c in pen_of)
    log("picture: %d of %d pixels coloured, pens %s" % (len(coloured), area, used_pens))
    # GDI draws the dots with solid pens and no antialiasing, the display has
    # 8 bits per channel and the cursor is hidden: every coloured pixel is one
    # of the 50 pen colours, with no exception.
    check(not strangers, "colours that are not in the ramp: %s" % sorted(strangers.items())[:10])
    check(len(coloured) <= 0.05 * area, "black does not dominate the picture")
    check(len(coloured) <= dot_num * (dot_size + 2) ** 2,
          "more coloured pixels (%d) than %d dots of %d pixels can cover" % (len(coloured), dot_num, dot_size))
    check(len(used_pens) >= min_pens, "the dots use fewer than %d of the ramp's colours: %s" % (min_pens, used_pens))
    groups = components(coloured)
    check(1 <= len(groups) <= dot_num, "%d separate dots for %d spots" % (len(groups), dot_num))
    # A dot drawn alone is the most common shape: about dot_size across.
    boxes = Counter((max(x for x, _ in g) - min(x for x, _ in g) + 1,
                     max(y for _, y in g) - min(y for _, y in g) + 1) for g in groups)
    (box_width, box_height), _ = boxes.most_common(1)[0]
    log("dots: %d, most common size %d x %d" % (len(groups), box_width, box_height))
    check(dot_size - 1 <= box_width <= dot_size + 2 and dot_size - 1 <= box_height <= dot_size + 2,
          "the dots are %d x %d pixels for a dot size of %d" % (box_width, box_height, dot_size))
    return coloured


# ------------------------------------------------------------ Wine registry

def unescape_reg_string(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_registry_key(reg_file, key):
    """{name: (type, data)} of one key of a Wine registry file: REG_SZ data as
    the text without its terminating zero, REG_DWORD as an int, anything else
    as (type, raw text). None when the key is not there."""
    header = "[" + key.replace("\\", "\\\\").lower() + "]"
    with open(reg_file, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    values, inside, pending = None, False, ""
    for line in lines:
        if pending:
            # A long hex value goes on over lines that end in a backslash.
            line, pending = pending + line.strip(), ""
        if line.startswith("["):
            inside = line.lower().startswith(header)
            if inside:
                values = {}
            continue
        # A value's name in quotes, or @ for the key's default value.
        m = re.match(r'^(?:"((?:[^"\\]|\\.)*)"|@)=(.*)$', line) if inside else None
        if not m:
            continue
        name, data = unescape_reg_string(m.group(1) or ""), m.group(2)
        if re.match(r"hex", data) and data.endswith("\\"):
            pending = line[:-1]
            continue
        if data.startswith('"') and data.endswith('"'):
            # Wine writes a REG_SZ in this form only when its data end with
            # exactly one zero character.
            values[name] = (REG_SZ, unescape_reg_string(data[1:-1]))
        elif data.startswith("dword:"):
            values[name] = (REG_DWORD, int(data[6:], 16))
        else:
            values[name] = (None, data)
    return values


# -------------------------------------------------------------------- session

def wine_environment(prefix, home, display):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No dialog offering Mono or Gecko, no desktop menu entries.
        "WINEDLLOVERRIDES": "mscoree=;mshtml=;winemenubuilder.exe=d",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
    })
    env.pop("WINESERVER", None)
    if display:
        env["DISPLAY"] = display
        env.pop("XAUTHORITY", None)
    else:
        env.pop("DISPLAY", None)
    return env


class Xvfb(xvfb.Xvfb):
    """A virtual display of its own, on a free display number."""

    def __init__(self, screens, xinerama=False):
        # Without RandR, Wine takes its monitors from Xinerama.
        try:
            super().__init__(screens, ["+xinerama", "-extension", "RANDR"] if xinerama else [])
        except xvfb.XvfbError as error:
            raise Failure(str(error))


def copy_prefix(template, target, template_home, home):
    """Copies a prefix. Wine's own large files (libraries, fonts), which it
    only reads, are hard links; everything it writes is a copy. Links into
    the template's home point into the new home."""
    for root, dirs, files in os.walk(template):
        rel = os.path.relpath(root, template)
        dest_root = os.path.join(target, rel) if rel != "." else target
        os.makedirs(dest_root, exist_ok=True)
        for name in dirs + files:  # os.walk lists links to folders among the folders, and does not enter them
            source = os.path.join(root, name)
            dest = os.path.join(dest_root, name)
            if os.path.islink(source):
                link = os.readlink(source)
                if link == template_home or link.startswith(template_home + os.sep):
                    link = home + link[len(template_home):]
                os.symlink(link, dest)
            elif name in files:
                if os.path.getsize(source) >= 65536 and not name.endswith(".reg"):
                    os.link(source, dest)
                else:
                    shutil.copy2(source, dest)


def crash_report(text):
    """Wine's line about an unhandled exception in what a program printed
    to its standard error, or None."""
    for line in text.splitlines():
        if WINE_CRASH_MARK in line:
            return line
    return None


class Session:
    """One test's Wine prefix and display. Leaves nothing behind: Wine's
    processes are ended, the display is closed and the folder removed."""

    def __init__(self, args, screens=("%dx%dx24" % SCREEN,), xinerama=False):
        self.args = args
        self.screens = screens
        self.xinerama = xinerama
        self.processes = []
        self.saver = None

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="pellidrift-e2e-")
        try:
            self.home = os.path.join(self.folder, "home")
            self.prefix = os.path.join(self.folder, "prefix")
            os.makedirs(self.home)
            copy_prefix(os.path.join(self.args.template, "prefix"), self.prefix,
                        os.path.join(self.args.template, "home"), self.home)
            crash = read_registry_key(os.path.join(self.prefix, "user.reg"), "Software\\Wine\\WineDbg") or {}
            check(crash.get("ShowCrashDialog") == (REG_DWORD, 0),
                  "the prefix does not turn off Wine's crash dialog")
            self.xvfb = Xvfb(self.screens, self.xinerama)
            self.env = wine_environment(self.prefix, self.home, self.xvfb.display)
            log("prefix %s, display %s" % (self.prefix, self.xvfb.display))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        if hasattr(self, "env"):
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            try:
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
            except subprocess.TimeoutExpired:
                log("wineserver did not end")
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                pass
            sys.stderr.write(self.printed_errors(process))
        if hasattr(self, "xvfb"):
            self.xvfb.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    # Wine programs

    def start(self, program, *arguments, display=True, stdout=None):
        env = self.env
        if not display:
            env = dict(env)
            env.pop("DISPLAY", None)
        # Its standard error goes to a file, where a crash can be read
        # (the exit code does not always tell one); the log shows it after.
        errors = tempfile.NamedTemporaryFile(dir=self.folder, prefix="stderr-", delete=False)
        with errors:
            process = subprocess.Popen(["wine", program] + list(arguments), env=env, stdin=subprocess.DEVNULL,
                                       stdout=stdout, stderr=errors, preexec_fn=xvfb.die_with_parent)
        process.stderr_path = errors.name
        self.processes.append(process)
        return process

    @staticmethod
    def printed_errors(process):
        with open(process.stderr_path, errors="replace") as errors:
            return errors.read()

    def check_not_crashed(self, process, what):
        crash = crash_report(self.printed_errors(process))
        check(crash is None, "%s crashed: %s" % (what, crash))

    def start_saver(self, *arguments, display=True):
        """Starts the saver; without display, Wine has no desktop to show
        its windows on."""
        log("starting pellidrift.scr %s%s" % (" ".join(arguments), "" if display else " without a display"))
        self.saver = self.start(self.args.saver, *arguments, display=display)
        return self.saver

    def run(self, program, *arguments, timeout=120):
        process = self.start(program, *arguments)
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("%s %s did not end within %d s" % (program, " ".join(arguments), timeout))

    def capture(self, program, *arguments, timeout=180):
        """Runs a Wine program to its end; returns its exit code and what it
        printed."""
        process = self.start(program, *arguments, stdout=subprocess.PIPE)
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("%s %s did not end within %d s" % (program, " ".join(arguments), timeout))
        self.check_not_crashed(process, "%s %s" % (program, " ".join(arguments)))
        return process.returncode, out.decode(errors="replace")

    def area_defaults(self, width, height):
        """The thirteen settings a first run stores for a primary screen of
        width x height, as print_defaults.exe (the saver's own code) prints
        them; it is first held to the worked values for 1152 x 864."""
        def printed(width, height):
            code, text = self.capture(self.args.defaults, "%dx%d" % (width, height))
            check(code == 0, "print_defaults %dx%d failed (exit code %d)" % (width, height, code))
            return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        check(printed(*SCREEN) == DEFAULTS_1152_864, "the defaults printed for 1152 x 864 are wrong")
        return printed(width, height)

    def run_driver(self, *arguments, timeout=180):
        code, text = self.capture(self.args.driver, *arguments, timeout=timeout)
        sys.stdout.write(text)
        sys.stdout.flush()
        return code, text

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def wait_for_exit(self, process, deadline, what):
        try:
            code = process.wait(deadline)
        except subprocess.TimeoutExpired:
            raise Failure("%s: pellidrift.scr still runs after %d s" % (what, deadline))
        log("%s: pellidrift.scr ended with exit code %d" % (what, code))
        self.check_not_crashed(process, "%s: pellidrift.scr" % what)
        check(code == 0, "%s: exit code %d, not 0" % (what, code))

    def check_still_running(self, process, what):
        check(process.poll() is None, "%s ended the run (exit code %s)" % (what, process.poll()))

    # The display

    def screenshot(self):
        shot = subprocess.run(["import", "-display", self.xvfb.display, "-window", "root", "-depth", "8", "ppm:-"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        check(shot.returncode == 0, "import failed: %s" % shot.stderr.decode(errors="replace"))
        return parse_ppm(shot.stdout)

    def wait_for_dots(self, process, exclude=None):
        """Waits until the saver has drawn: some dots on a screen that is
        black outside exclude. (Xvfb's own background is black as well, so
        it is the dots that tell.)"""
        deadline = time.monotonic() + WINDOW_DEADLINE
        while True:
            check(process.poll() is None, "pellidrift.scr ended (code %s) before it drew" % process.poll())
            picture = self.screenshot()
            coloured = len(picture.coloured(exclude))
            if 0 < coloured <= 0.05 * picture.area(exclude):
                break
            check(time.monotonic() < deadline, "no picture of dots on black within %d s" % WINDOW_DEADLINE)
            time.sleep(0.25)
        log("the saver's picture is on the screen")

    def wait_for_motion(self, process, first, exclude=None):
        """Screenshots until one differs from first in where the dots are."""
        before = set(first.coloured(exclude))
        deadline = time.monotonic() + EXIT_DEADLINE
        while True:
            check(process.poll() is None, "pellidrift.scr ended (code %s)" % process.poll())
            later = self.screenshot()
            if set(later.coloured(exclude)) != before:
                return later
            check(time.monotonic() < deadline, "the dots did not move within %d s" % EXIT_DEADLINE)
            time.sleep(0.1)

    def pass_grace_period(self):
        # Input in a run's first second is never counted; this is part of
        # the input rule, not a wait for something to happen.
        time.sleep(GRACE)

    def mouse_move(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=self.env, check=True)

    def key_press(self, key="x"):
        subprocess.run(["xdotool", "key", key], env=self.env, check=True)

    def mouse_moves(self, count, x0=200, y0=150, dx=9, dy=7):
        log("%d mouse moves 50 ms apart" % count)
        for i in range(1, count + 1):
            self.mouse_move(x0 + i * dx, y0 + i * dy)
            time.sleep(0.05)

    def key_presses(self, count):
        log("%d key presses 50 ms apart" % count)
        for _ in range(count):
            self.key_press()
            time.sleep(0.05)

    def end_by_input(self, process, what, event, burst=40, deadline=EXIT_DEADLINE):
        """A burst of input events 50 ms apart, which is well over the 22 a
        run needs, kept up (as a user would) until the run ends or the
        deadline (seconds) passes. Wine may merge mouse moves that queue up
        while the program is busy, so the number that ends a run is only
        logged."""
        log("%s, %d or more 50 ms apart" % (what, burst))
        started = time.monotonic()
        deadline += started
        sent = 0
        while process.poll() is None and time.monotonic() < deadline:
            event(sent)
            sent += 1
            time.sleep(0.05)
            if sent == burst:
                # The burst ought to have done it; give the run time to end.
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    log("still running after %d events; the input goes on" % burst)
        self.wait_for_exit(process, 10, what)
        log("%s: the run ended after %d events in %.1f s" % (what, sent, time.monotonic() - started))

    def end_by_mouse(self, process, x0=200, y0=150, dx=9, dy=7, deadline=EXIT_DEADLINE):
        self.end_by_input(process, "mouse moves",
                          lambda i: self.mouse_move(x0 + (i % 60 + 1) * dx, y0 + (i % 60 + 1) * dy),
                          deadline=deadline)

    def end_by_keys(self, process):
        self.end_by_input(process, "key presses", lambda i: self.key_press())

    def pause_for_input_gap(self):
        # An input more than a second after the last one starts a new count.
        time.sleep(2.5)

    # The "Setup" dialog, through saver_driver

    def driver(self, *arguments):
        code, text = self.run_driver(*arguments)
        if code != 0 and self.saver is not None:
            # Whether the saver still runs tells a window that never came
            # from a process that ended.
            state = self.saver.poll()
            log("the last pellidrift.scr started %s" %
                ("still runs" if state is None else "ended with exit code %d" % state))
        check(code == 0, "saver_driver %s failed (exit code %d)" % (arguments[0], code))
        return text

    def setup_dialog(self, state="embedded"):
        """The one "Setup" dialog once it shows its embedded preview or a
        full-screen Preview run."""
        return SetupDialog(self.driver("dialog", state))

    def set_fields(self, texts):
        """Sets the texts {control id: text} of edit controls."""
        arguments = []
        for ident, text in texts.items():
            log("control %d: %r" % (ident, text if len(text) <= 40 else "%s... (%d characters)" % (text[:20], len(text))))
            arguments += [str(ident), text.encode("ascii").hex()]
        self.driver("set", *arguments)

    def click(self, ident):
        self.driver("click", str(ident))

    def press_escape(self, dialog):
        # X sends the key to the window under the pointer.
        self.mouse_move((dialog.rect[0] + dialog.rect[2]) // 2, (dialog.rect[1] + dialog.rect[3]) // 2)
        log("Esc over the dialog")
        self.key_press("Escape")

    def end_full_screen_preview(self, saver):
        """Mouse moves 50 ms apart, kept up until the Preview's full-screen
        run has ended and the dialog shows its embedded preview again.
        Returns the dialog."""
        log("mouse moves 50 ms apart until the dialog is back")
        stop = threading.Event()

        def move():
            sent = 0
            while not stop.is_set():
                self.mouse_move(200 + (sent % 60 + 1) * 9, 150 + (sent % 60 + 1) * 7)
                sent += 1
                time.sleep(0.05)
            log("%d mouse moves sent" % sent)

        mover = threading.Thread(target=move)
        mover.start()
        try:
            dialog = self.setup_dialog("embedded")
        finally:
            stop.set()
            mover.join()
        self.check_still_running(saver, "the end of the full-screen Preview")
        return dialog

    def wait_for_embedded_preview(self, dialog):
        """Waits until control 1011 shows the live preview, black with dots,
        and checks that every dot has a colour of the defaults' ramp: the
        embedded preview runs with the defaults, whatever the fields hold.
        Returns the screenshot."""
        pens = set(ramp(int(DEFAULTS_1152_864["color1"]), int(DEFAULTS_1152_864["color2"])))
        host = dialog.host
        area = (host[2] - host[0]) * (host[3] - host[1])
        deadline = time.monotonic() + WINDOW_DEADLINE
        while True:
            picture = self.screenshot()
            colours = picture.colours_in(host)
            black = colours.get((0, 0, 0), 0)
            if 0.5 * area <= black <= area - 5:
                break
            check(time.monotonic() < deadline, "control 1011 shows no live preview within %d s: %r"
                  % (WINDOW_DEADLINE, Counter(colours).most_common(4)))
            time.sleep(0.25)
        strangers = {c: n for c, n in colours.items() if c != (0, 0, 0) and c not in pens}
        log("embedded preview: %d dot pixels of %d" % (area - black, area))
        check(not strangers, "the embedded preview shows colours outside the defaults' ramp: %s"
              % sorted(strangers.items())[:10])
        return picture

    # The registry

    def settle_registry(self):
        """Waits until Wine has ended and written its registry files."""
        for process in self.processes:
            check(process.poll() is not None, "a Wine program still runs")
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)

    def stored_settings(self):
        self.settle_registry()
        return read_registry_key(os.path.join(self.prefix, "user.reg"), SETTINGS_KEY)

    def store_values(self, values, replace=False):
        """Writes values {name: text, int or Raw} into the settings key:
        text as REG_SZ and int as REG_DWORD with regedit, Raw as its type
        and bytes exactly with saver_driver. The name "" is the key's
        default value. With replace, the key is deleted first and holds
        only these values."""
        raw = []
        for name, value in values.items():
            if isinstance(value, Raw):
                raw += [name.encode("ascii").hex(), str(value.kind), value.data.hex()]
        self.write_values(SETTINGS_KEY, {n: v for n, v in values.items() if not isinstance(v, Raw)}, replace)
        if raw:
            self.driver("set-values", *raw)

    def write_values(self, key, values, replace=False):
        """Writes values {name: text, int or None} into a key of
        HKEY_CURRENT_USER with regedit: text as REG_SZ, int as REG_DWORD,
        None deletes the value. The name "" is the key's default value.
        With replace, the key is deleted first."""
        def quoted(text):
            return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')

        key = "HKEY_CURRENT_USER\\%s" % key
        lines = ["REGEDIT4", ""]
        if replace:
            lines += ["[-%s]" % key, ""]
        lines.append("[%s]" % key)
        for name, value in values.items():
            if value is None:
                data = "-"
            else:
                data = "dword:%08x" % value if isinstance(value, int) else quoted(value)
            lines.append("%s=%s" % (quoted(name) if name else "@", data))
        path = os.path.join(self.folder, "values.reg")
        with open(path, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n\n")
        check(self.run("regedit", "/S", self.windows_path(path)) == 0, "regedit could not import the values")

    def query_key(self, key, view):
        """{name: (type name, data text)} of a key as `reg query KEY
        /reg:VIEW` shows it (VIEW 32 or 64: the registry as 32-bit or
        64-bit programs see it), or None when that view has no such key."""
        code, text = self.capture("reg", "query", key, "/reg:%d" % view, timeout=120)
        if code != 0:
            return None
        values, inside = {}, False
        for line in text.splitlines():
            line = line.rstrip("\r")
            if line.lower() == key.lower():
                inside = True
            elif line.startswith("HKEY_"):
                inside = False
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line) if inside else None
            if m:
                values[m.group(1)] = (m.group(2), m.group(3))
        return values


def check_settings(stored, expected, what):
    check(stored is not None, "%s: the key %s does not exist" % (what, SETTINGS_KEY))
    for name, text in expected.items():
        value = stored.get(name)
        check(value is not None, "%s: no value %s" % (what, name))
        check(value[0] == REG_SZ, "%s: %s is not a REG_SZ text with its zero: %r" % (what, name, value))
        check(value[1] == text, "%s: %s is %r, not %r" % (what, name, value[1], text))


def plain_settings(stored):
    return {name: stored[name][1] for name in SETTING_NAMES}


# --------------------------------------------------------------- Setup dialog

IDOK, IDCANCEL, PREVIEW, CALCULATE = 1, 2, 3, 1003
SHOW_FPS, SHOW_CPU, SLOWEST, FASTEST = 1008, 1014, 1006, 1007
# The edit controls and the check boxes, by the setting each shows.
EDIT_CONTROLS = {"targetfps": 1004, "dot_size": 1005, "dot_num": 1009, "radius1": 1000, "radius2": 1001,
                 "spri": 1012, "sott": 1013, "minstartspd": 1002, "maxstartspd": 1010}
CHECK_BOXES = {"showfps": SHOW_FPS, "showcpu": SHOW_CPU}
INTERACTION_SETTINGS = ["dot_num", "radius1", "radius2", "spri", "sott", "minstartspd", "maxstartspd"]


class SetupDialog:
    """The "Setup" dialog as saver_driver dialog prints it: screen
    rectangles (left, top, right, bottom), each control's text and check
    state, the saver's top-level "render" windows."""

    def __init__(self, text):
        self.texts, self.checks, self.swatches, self.renders = {}, {}, {}, []
        self.embedded = None
        for line in text.splitlines():
            word, _, rest = line.rstrip("\r").partition(" ")
            if word == "control":
                ident, state, text = rest.split(" ", 2)
                self.texts[int(ident)], self.checks[int(ident)] = text, int(state)
            elif word in ("dialog", "host"):
                setattr(self, "rect" if word == "dialog" else "host", tuple(int(v) for v in rest.split()))
            elif word == "swatch":
                values = [int(v) for v in rest.split()]
                self.swatches[values[0]] = tuple(values[1:])
            elif word == "render":
                values = rest.split()
                self.renders.append((tuple(int(v) for v in values[:4]), values[4]))
            elif word == "embedded":
                self.embedded = int(rest)

    def shown(self):
        """{setting: text} of the edit controls, and "1" or "0" for the
        check boxes as checked or not."""
        shown = {name: self.texts[ident] for name, ident in EDIT_CONTROLS.items()}
        shown.update({name: "1" if self.checks[ident] == 1 else "0" for name, ident in CHECK_BOXES.items()})
        return shown


def as_shown(settings):
    """What the dialog shows of settings: the texts as they are, a check box
    checked when its setting's text does not start with "0"."""
    shown = {name: settings[name] for name in EDIT_CONTROLS}
    shown.update({name: "0" if settings[name].startswith("0") else "1" for name in CHECK_BOXES})
    return shown


def check_shown(dialog, settings, screen, what):
    check(dialog.texts[CALCULATE] == "calculate for %dx%d resolution" % screen,
          "%s: the calculate button reads %r" % (what, dialog.texts[CALCULATE]))
    shown, expected = dialog.shown(), as_shown(settings)
    wrong = {name: (shown[name], expected[name]) for name in expected if shown[name] != expected[name]}
    check(not wrong, "%s: controls that do not show the settings (shown, expected): %r" % (what, wrong))


def check_swatches(picture, dialog, settings):
    """Each colour swatch is filled with its colour (inside its focus
    rectangle)."""
    for ident, name in ((SLOWEST, "color1"), (FASTEST, "color2")):
        left, top, right, bottom = dialog.swatches[ident]
        colours = picture.colours_in((left + 4, top + 4, right - 4, bottom - 4))
        check(list(colours) == [colour_bytes(int(settings[name]))],
              "swatch %d does not show %s %s: %r" % (ident, name, colour_bytes(int(settings[name])),
                                                     Counter(colours).most_common(3)))


def check_key_holds(s, settings, what):
    """The key holds the thirteen settings and nothing else."""
    stored = s.stored_settings()
    check_settings(stored, settings, what)
    check(set(stored) == set(SETTING_NAMES), "%s: unexpected values: %s" % (what, sorted(stored)))


# ---------------------------------------------------------------------- cases

def case_make_template(args):
    """A fresh Wine prefix to copy for every case: Wine's first start done,
    no crash dialog, and the gdi renderer of Direct3D."""
    shutil.rmtree(args.template, ignore_errors=True)
    prefix, home = os.path.join(args.template, "prefix"), os.path.join(args.template, "home")
    os.makedirs(home)
    xvfb = Xvfb(["%dx%dx24" % SCREEN])
    env = wine_environment(prefix, home, xvfb.display)
    finished = False
    try:
        subprocess.run(["wineboot", "-i"], env=env, timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for command in (["reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
                         "/d", "0", "/f"],
                        # Wine's gdi renderer is the one that shows child
                        # windows on Xvfb; it takes little processor time.
                        ["reg", "add", "HKCU\\Software\\Wine\\Direct3D", "/v", "renderer", "/t", "REG_SZ",
                         "/d", "gdi", "/f"]):
            code = subprocess.run(["wine"] + command, env=env, timeout=120, stdout=subprocess.DEVNULL).returncode
            check(code == 0, "wine %s failed" % " ".join(command))
        # A program that crashes ends at once, and Wine says so. Its exit
        # code does not tell: on a loaded machine Wine ends some crashed
        # programs with code 0.
        try:
            with tempfile.TemporaryFile(dir=args.template) as errors:
                crashed = subprocess.run(["wine", args.driver, "crash"], env=env, timeout=120,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
                errors.seek(0)
                report = crash_report(errors.read().decode(errors="replace"))
        except subprocess.TimeoutExpired:
            raise Failure("a crashing program did not end: Wine's crash dialog waits")
        check(report is not None, "Wine did not report a crashing program's crash (exit code %d)" % crashed.returncode)
        finished = True
    finally:
        if not finished:
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        xvfb.close()
    user_reg = os.path.join(prefix, "user.reg")
    crash = read_registry_key(user_reg, "Software\\Wine\\WineDbg") or {}
    check(crash.get("ShowCrashDialog") == (REG_DWORD, 0), "the template prefix keeps Wine's crash dialog")
    check(read_registry_key(user_reg, SETTINGS_KEY) is None, "the template prefix already holds saver settings")


def case_remove_template(args):
    shutil.rmtree(args.template, ignore_errors=True)


def case_first_run(args):
    """A first /s run in a fresh prefix: ramp-coloured dots on black from the
    settings it stores, the thirteen defaults for the screen stored, and
    sustained mouse motion (not a few moves) ends it with exit code 0."""
    with Session(args) as s:
        saver = s.start_saver("/s")
        s.wait_for_dots(saver)
        first = s.screenshot()
        second = s.wait_for_motion(saver, first)
        s.pass_grace_period()
        s.mouse_moves(12)
        s.pause_for_input_gap()
        s.check_still_running(saver, "12 mouse moves")
        s.end_by_mouse(saver)
        stored = s.stored_settings()
        check_settings(stored, DEFAULTS_1152_864, "after a first run")
        settings = plain_settings(stored)
        check_dots(first, settings)
        check_dots(second, settings)


# Settings chosen to differ from every default: colours whose ramp falls in
# green and rises in red and blue, more and smaller dots, another frame rate.
STORED = {
    "targetfps": "30", "showfps": "0", "showcpu": "0", "dot_num": "80", "dot_size": "6",
    "color1": str(10 | 200 << 8 | 40 << 16), "color2": str(250 | 20 << 8 | 180 << 16),
    "radius1": "40.000000", "radius2": "20.000000", "sott": "3000.000000", "spri": "300.000000",
    "minstartspd": "0.500000", "maxstartspd": "4.000000",
}


def case_stored_settings(args):
    """A /s run with stored settings draws their ramp and dot size, keeps
    them, and a sustained key burst (not a few keys) ends it with code 0."""
    with Session(args) as s:
        s.store_values(STORED)
        saver = s.start_saver("/s")
        s.wait_for_dots(saver)
        picture = s.screenshot()
        s.pass_grace_period()
        s.key_presses(12)
        s.pause_for_input_gap()
        s.check_still_running(saver, "12 key presses")
        s.end_by_keys(saver)
        stored = s.stored_settings()
        check_settings(stored, STORED, "after a run with stored settings")
        check_dots(picture, STORED)


def case_second_instance(args):
    """A second /s while one runs ends at once with code 0; the first one
    goes on drawing and still ends on input."""
    with Session(args) as s:
        first = s.start_saver("/s")
        s.wait_for_dots(first)
        second = s.start_saver("/s")
        s.wait_for_exit(second, EXIT_DEADLINE, "the second /s")
        s.check_still_running(first, "the second /s")
        # The first run goes on drawing.
        before = s.screenshot()
        after = s.wait_for_motion(first, before)
        check_dots(before, DEFAULTS_1152_864)
        check_dots(after, DEFAULTS_1152_864)
        s.pass_grace_period()
        s.end_by_mouse(first)


def case_settings_rewritten(args):
    """Hand-edited stored values are applied by their leading number and
    rewritten in canonical form; a value of another type is replaced; a
    value of another name survives."""
    with Session(args) as s:
        s.store_values(DEFAULTS_1152_864)
        s.store_values({"dot_num": "  42abc", "radius1": "1e2", "targetfps": 30,
                        "left_by_hand": "keep \"this\" \\ text"})
        edited = s.stored_settings()
        check(edited["dot_num"] == (REG_SZ, "  42abc") and edited["radius1"] == (REG_SZ, "1e2")
              and edited["targetfps"] == (REG_DWORD, 30), "the hand edits were not stored as meant: %r" % edited)
        saver = s.start_saver("/s")
        s.wait_for_dots(saver)
        picture = s.screenshot()
        s.pass_grace_period()
        s.end_by_mouse(saver)
        stored = s.stored_settings()
        expected = dict(DEFAULTS_1152_864, dot_num="42", radius1="100.000000", targetfps="60")
        check_settings(stored, expected, "after a run over hand-edited values")
        check(stored.get("left_by_hand") == (REG_SZ, "keep \"this\" \\ text"),
              "the value of another name did not survive: %r" % (stored.get("left_by_hand"),))
        check(set(stored) == set(SETTING_NAMES) | {"left_by_hand"}, "unexpected values: %s" % sorted(stored))
        check_dots(picture, expected)


def case_preview(args):
    """/p in a host window of 150 x 110: a "render" child of 152 x 112 that
    input does not end, and the saver ends with code 0 when the host's window
    goes. A preview neither reads nor writes stored settings."""
    with Session(args) as s:
        code, _ = s.run_driver("preview", s.windows_path(args.saver))
        check(code == 0, "saver_driver preview failed (exit code %d)" % code)
        check(s.stored_settings() is None, "a preview stored settings")


def case_preview_without_window(args):
    """/p 0, /p without a number and /p with a number that is no window end
    at once with code 0."""
    with Session(args) as s:
        code, _ = s.run_driver("bad-preview", s.windows_path(args.saver))
        check(code == 0, "saver_driver bad-preview failed (exit code %d)" % code)


def case_setup_first_run(args):
    """/c and a command line without arguments open the "Setup" dialog. On a
    first run (1280 x 1024) the key gets the thirteen defaults for the
    screen and the controls show them; control 1011 shows a live preview
    with the defaults' ramp; Cancel ends with code 0."""
    screen = (1280, 1024)
    with Session(args, screens=("%dx%dx24" % screen,)) as s:
        defaults = s.area_defaults(*screen)
        for arguments in (["/c"], []):
            what = "pellidrift.scr %s" % (" ".join(arguments) or "(no arguments)")
            saver = s.start_saver(*arguments)
            dialog = s.setup_dialog()
            check_shown(dialog, defaults, screen, what)
            picture = s.wait_for_embedded_preview(dialog)
            check_swatches(picture, dialog, defaults)
            if args.pictures and not arguments:
                path = os.path.join(args.pictures, "setup-dialog.png")
                picture.crop(dialog.rect).save_png(path)
                log("picture of the dialog: %s" % path)
            s.click(IDCANCEL)
            s.wait_for_exit(saver, EXIT_DEADLINE, what)
            check_key_holds(s, defaults, "after %s and Cancel" % what)


# Stored settings that differ from the defaults in every field the dialog
# shows, Show FPS among them.
SHOWN = dict(STORED, showfps="1", sott="2500.000000", spri="350.000000")


def case_setup_calculate(args):
    """The dialog shows the stored settings; calculate on a 1280 x 1024
    screen fills the seven interaction fields with the screen's defaults
    (50 spots, six-decimal texts) and leaves the rest; Cancel keeps the key
    as it was."""
    screen = (1280, 1024)
    with Session(args, screens=("%dx%dx24" % screen,)) as s:
        s.store_values(SHOWN)
        saver = s.start_saver("/c")
        dialog = s.setup_dialog()
        check_shown(dialog, SHOWN, screen, "stored settings")
        check_swatches(s.screenshot(), dialog, SHOWN)
        s.click(CALCULATE)
        defaults = s.area_defaults(*screen)
        check(defaults["dot_num"] == "50" and defaults["radius1"] == "57.377531",
              "the test's own defaults for 1280 x 1024 are wrong: %r" % defaults)
        calculated = dict(SHOWN, **{name: defaults[name] for name in INTERACTION_SETTINGS})
        check_shown(s.setup_dialog(), calculated, screen, "after calculate")
        s.click(IDCANCEL)
        s.wait_for_exit(saver, EXIT_DEADLINE, "Cancel after calculate")
        check_key_holds(s, SHOWN, "after calculate and Cancel")


# Field edits: setting, the text put in its control, the text OK stores.
EDITS = [
    ("dot_num", "-5", "4294967291"),
    ("targetfps", "42" + "x" * 1498, "42"),
    # Only the first 1023 characters count: the 1024th would make it 79.
    ("dot_size", "0" * 1022 + "7" + "9", "7"),
    ("radius2", " 12.5abc", "12.500000"),
    ("sott", "1e3", "1000.000000"),
]
EDITED = dict(STORED, showfps="1", **{name: stored for name, _, stored in EDITS})
# A colour chosen in the picker for the slowest spots: red 12, green 34, blue 56.
PICKED = (12, 34, 56)
PICKED_COLOUR = str(PICKED[0] | PICKED[1] << 8 | PICKED[2] << 16)


def pick_colour(s, swatch, rgb):
    s.driver("pick-colour", str(swatch), *(str(c) for c in rgb))


def edit_fields(s):
    """The EDITS, and a click that checks Show FPS."""
    s.set_fields({EDIT_CONTROLS[name]: text for name, text, _ in EDITS})
    s.click(SHOW_FPS)


def case_setup_ok(args):
    """OK stores the thirteen settings from the controls in their canonical
    forms (a cancelled colour picker leaves its colour as it was) and ends
    with code 0."""
    with Session(args) as s:
        s.store_values(STORED)
        saver = s.start_saver("/c")
        s.setup_dialog()
        edit_fields(s)
        s.driver("cancel-picker", str(FASTEST))
        pick_colour(s, SLOWEST, PICKED)
        dialog = s.setup_dialog()
        check(dialog.checks[SHOW_FPS] == 1 and dialog.checks[SHOW_CPU] == 0,
              "the check boxes are %r after a click on Show FPS" % dialog.checks)
        # The swatch shows the picked colour; the cancelled one kept its own.
        check_swatches(s.screenshot(), dialog, dict(EDITED, color1=PICKED_COLOUR))
        # A check box with the focus but no check mark still reads back as "0".
        s.driver("focus", str(SHOW_CPU))
        s.click(IDOK)
        s.wait_for_exit(saver, EXIT_DEADLINE, "OK")
        check_key_holds(s, dict(EDITED, color1=PICKED_COLOUR), "after OK")


def case_setup_cancel(args):
    """Cancel and Esc, after edits and a colour picked, store nothing and
    end with code 0; the next opening shows the stored values again."""
    with Session(args) as s:
        s.store_values(STORED)
        for what, swatch in (("Cancel", SLOWEST), ("Esc", FASTEST)):
            saver = s.start_saver("/c")
            dialog = s.setup_dialog()
            check_shown(dialog, STORED, SCREEN, "opening before %s" % what)
            edit_fields(s)
            pick_colour(s, swatch, PICKED)
            if what == "Cancel":
                s.click(IDCANCEL)
            else:
                s.press_escape(dialog)
            s.wait_for_exit(saver, EXIT_DEADLINE, what)
            check_key_holds(s, STORED, "after edits and %s" % what)


def case_no_desktop(args):
    """With no desktop to show a window on (Wine without a display), a
    Setup run whose dialog cannot open and a full-screen run without its
    window end at once with code 0 and store nothing, rather than waiting
    for a window that never came and no input could reach."""
    with Session(args) as s:
        s.store_values(STORED)
        for arguments in (("/c",), ("/c:1234",), (), ("/s",)):
            what = "pellidrift.scr %s without a desktop" % " ".join(arguments)
            saver = s.start_saver(*arguments, display=False)
            s.wait_for_exit(saver, EXIT_DEADLINE, what)
            check_key_holds(s, STORED, "after " + what)


# Preview edits: fewer and larger dots than stored, in the stored colours.
PREVIEWED = dict(STORED, dot_num="30", dot_size="9", radius1="45.000000")


def case_setup_preview(args):
    """Preview runs full screen with the values being edited; sustained
    mouse motion ends it, the dialog comes back with its fields as they
    were and its embedded preview running, and OK stores the edits."""
    with Session(args) as s:
        s.store_values(STORED)
        saver = s.start_saver("/c")
        s.setup_dialog()
        s.set_fields({EDIT_CONTROLS[name]: PREVIEWED[name] for name in ("dot_num", "dot_size", "radius1")})
        s.click(PREVIEW)
        dialog = s.setup_dialog("full-screen")
        check(dialog.renders == [((0, 0) + SCREEN, "topmost-popup")],
              "the Preview is not one top-most popup over the screen: %r" % dialog.renders)
        s.wait_for_dots(saver)
        check_dots(s.screenshot(), PREVIEWED)
        s.pass_grace_period()
        dialog = s.end_full_screen_preview(saver)
        check_shown(dialog, PREVIEWED, SCREEN, "after the Preview")
        s.wait_for_embedded_preview(dialog)
        s.click(IDOK)
        s.wait_for_exit(saver, EXIT_DEADLINE, "OK after the Preview")
        check_key_holds(s, PREVIEWED, "after the Preview and OK")


# Field texts a Preview must cope with, and whether its picture can be
# checked: the most spots (far more than are kept) with huge dots make
# frames too slow for that; no or a negative frame rate still draws, ever
# slower (each frame sleeps 1 ms longer), so the spread of speeds over the
# ramp is not what it is at the target rate.
HOSTILE_PREVIEWS = [
    ({"dot_num": "2147483647", "dot_size": "100000", "targetfps": "0"}, False),
    ({"dot_num": STORED["dot_num"], "dot_size": STORED["dot_size"], "targetfps": "0"}, True),
    ({"dot_num": STORED["dot_num"], "dot_size": STORED["dot_size"], "targetfps": "-1"}, True),
]


def case_setup_hostile_preview(args):
    """Previews of hostile field values still run full screen and end on
    sustained mouse motion; the dialog then keeps the fields, runs its
    embedded preview with the defaults again and has the keyboard: Esc ends
    with code 0 and stores nothing."""
    with Session(args) as s:
        s.store_values(STORED)
        saver = s.start_saver("/c")
        s.setup_dialog()
        for edits, pictured in HOSTILE_PREVIEWS:
            fields = dict(STORED, **edits)
            s.set_fields({EDIT_CONTROLS[name]: text for name, text in edits.items()})
            s.click(PREVIEW)
            s.setup_dialog("full-screen")
            if pictured:
                s.wait_for_dots(saver)
                first = s.screenshot()
                check_dots(first, fields, min_pens=1)
                check_dots(s.wait_for_motion(saver, first), fields, min_pens=1)
            s.pass_grace_period()
            dialog = s.end_full_screen_preview(saver)
            check_shown(dialog, fields, SCREEN, "after a Preview of %r" % edits)
            s.wait_for_embedded_preview(dialog)
        # The dialog has the keyboard back.
        s.press_escape(dialog)
        s.wait_for_exit(saver, EXIT_DEADLINE, "Esc after the Previews")
        check_key_holds(s, STORED, "after the Previews and Esc")


def case_setup_preview_again(args):
    """Preview pressed during a Preview's run replaces the run: one dialog
    and one full-screen window, and sustained mouse motion brings back the
    embedded preview. A Preview whose window is closed from outside ends as
    if by input. WM_CLOSE to the dialog during a Preview ends the process
    with code 0."""
    with Session(args) as s:
        saver = s.start_saver("/c")
        s.setup_dialog()
        s.click(PREVIEW)
        s.setup_dialog("full-screen")
        s.click(PREVIEW)
        dialog = s.setup_dialog("full-screen")
        check(len(dialog.renders) == 1, "two Previews left %d full-screen windows" % len(dialog.renders))
        s.wait_for_dots(saver)
        s.pass_grace_period()
        s.wait_for_embedded_preview(s.end_full_screen_preview(saver))
        s.click(PREVIEW)
        s.setup_dialog("full-screen")
        s.driver("close-render")
        s.wait_for_embedded_preview(s.setup_dialog())
        s.click(PREVIEW)
        s.setup_dialog("full-screen")
        s.driver("close")
        s.wait_for_exit(saver, EXIT_DEADLINE, "WM_CLOSE during a Preview")
        check_key_holds(s, DEFAULTS_1152_864, "after WM_CLOSE")


def case_two_monitors(args):
    """With two monitors a /s run covers the primary with its dots and the
    other monitor with one blank window; input over the blank window does
    not count, input over the dots ends the run."""
    with Session(args, screens=("%dx%dx24" % SCREEN, "800x600x24"), xinerama=True) as s:
        code, text = s.run_driver("monitors")
        check(code == 0, "saver_driver monitors failed")
        monitors = [tuple(int(v) for v in line.split()[1:5]) for line in text.splitlines()
                    if line.startswith("monitor")]
        if len(monitors) < 2:
            log("SKIPPED: Wine sees %d monitor on Xvfb with two screens and Xinerama" % len(monitors))
            return SKIPPED
        others = [m for m in monitors if m != (0, 0) + SCREEN]
        check(len(others) == 1, "expected one monitor besides the primary: %r" % monitors)
        blank = others[0]
        saver = s.start_saver("/s")
        code, text = s.run_driver("blank-windows")
        check(code == 0, "saver_driver blank-windows failed (exit code %d)" % code)
        background = next(tuple(int(v) for v in line.split()[1:4]) for line in text.splitlines()
                          if line.startswith("background"))
        s.wait_for_dots(saver, exclude=blank)
        picture = s.screenshot()
        # Only the dots' part of the screen is checked for dots; the blank
        # window shows its class's brush, the system background colour.
        check_dots(picture, DEFAULTS_1152_864, exclude=blank)
        colours = picture.colours_in(blank)
        check(colours == {background: (blank[2] - blank[0]) * (blank[3] - blank[1])},
              "the other monitor is not one blank window of colour %r: %r"
              % (background, Counter(colours).most_common(4)))
        s.pass_grace_period()
        s.mouse_moves(40, x0=blank[0] + 20, y0=blank[1] + 20, dx=5, dy=4)
        s.pause_for_input_gap()
        s.check_still_running(saver, "40 mouse moves over the blank window")
        # Moves of up to 300 by 240 pixels over the primary, clear of the blank window.
        x0 = blank[2] + 10 if blank[2] + 320 <= SCREEN[0] else 10
        y0 = blank[3] + 10 if blank[3] + 250 <= SCREEN[1] else 10
        s.end_by_mouse(saver, x0=x0, y0=y0, dx=5, dy=4)


# Hostile stored values for full-screen runs. Each run starts from a key
# holding only its values, (setting name, stored value, text the run leaves
# there), and the case's values of other names. NOT_APPLIED stands for the primary screen's default, which the
# closing save writes for a value the load skips. A setting's name may
# differ in letter case from the real one: registry names are not
# case-sensitive, so that value is the setting itself, applied by the load
# and rewritten by the closing save under the spelling it had.
NOT_APPLIED = None
LONG = 5000  # characters, far beyond the load's 1023-byte buffers
FITS = 1022  # characters of the longest text that fits those buffers with its zero

TEXT_RUNS = [
    ("empty, blank and too long", [
        ("targetfps", "", "0"),
        ("showfps", "", "0"),
        ("showcpu", "1" * LONG, NOT_APPLIED),
        ("dot_num", "7" * LONG, NOT_APPLIED),
        ("dot_size", "0" * (FITS - 1) + "7", "7"),
        ("color1", "", "0"),
        ("color2", "1" * LONG, NOT_APPLIED),
        ("radius1", "", "0.000000"),
        ("radius2", "2" * LONG, NOT_APPLIED),
        ("sott", " \t ", "0.000000"),
        ("spri", "0" * FITS + "5", NOT_APPLIED),
        ("minstartspd", "", "0.000000"),
        ("maxstartspd", "-", "0.000000"),
    ]),
    ("negative", [
        ("targetfps", "-1", "-1"),
        ("showfps", "-7", "-7"),
        ("showcpu", "-2147483648", "-2147483648"),
        ("dot_num", "-5", "4294967291"),
        ("dot_size", "-2147483648", "2147483648"),
        ("color1", "-1", "4294967295"),
        ("color2", "-16777216", "4278190080"),
        ("radius1", "-50", "-50.000000"),
        ("radius2", "-25", "-25.000000"),
        ("sott", "-3000", "-3000.000000"),
        ("spri", "-300.5", "-300.500000"),
        ("minstartspd", "-0.1", "-0.100000"),
        ("maxstartspd", "-3", "-3.000000"),
    ]),
    ("huge forces at the highest frame rate", [
        ("targetfps", "2147483647", "2147483647"),
        ("showfps", "1", "1"),
        ("showcpu", "1", "1"),
        ("dot_num", "+60", "60"),
        ("dot_size", "-3", "4294967293"),
        ("color1", "4294967295", "4294967295"),
        ("color2", "4294967296", "0"),
        ("radius1", "1e308", "%f" % 1e308),
        ("radius2", "-1e308", "%f" % -1e308),
        ("sott", "1e308", "%f" % 1e308),
        ("spri", "1e308", "%f" % 1e308),
        ("minstartspd", "3", "3.000000"),
        ("maxstartspd", "0.1", "0.100000"),
    ]),
    ("huge speeds without a frame rate", [
        ("targetfps", "0", "0"),
        ("showfps", "2147483647", "2147483647"),
        ("showcpu", "4294967295", "-1"),
        ("dot_num", "100", "100"),
        ("dot_size", "1", "1"),
        ("color1", "16777215", "16777215"),
        ("color2", "0", "0"),
        ("radius1", "-1e308", "%f" % -1e308),
        ("radius2", "1e308", "%f" % 1e308),
        ("sott", "-1e308", "%f" % -1e308),
        ("spri", "-1e308", "%f" % -1e308),
        ("minstartspd", "1e300", "%f" % 1e300),
        ("maxstartspd", "-1e300", "%f" % -1e300),
    ]),
]

# Values of other names, which every run must leave as they were.
FOREIGN_TEXTS = {
    "long_foreign": "x" * LONG,
    "n" * 1100: "a name too long for the load's buffer",
    "": "the key's default value",
    "dot_num ": "5",
    "dotnum": "7",
    "radius1x": "1e308",
}

# Values of the wrong type are not applied; a REG_SZ is applied up to its
# first zero or the end of its data, whichever comes first.
TYPE_RUNS = [
    ("wrong types and names", [
        ("targetfps", 30, NOT_APPLIED),
        ("showfps", 1, NOT_APPLIED),
        ("showcpu", Raw(3, b"1\0"), NOT_APPLIED),
        ("dot_num", expand_sz("42"), NOT_APPLIED),
        ("dot_size", multi_sz("7"), NOT_APPLIED),
        # color1's data fill the load's buffer before color2's shorter text.
        ("color1", Raw(3, b"9999999\0"), NOT_APPLIED),
        ("color2", Raw(REG_SZ, utf16("255")), "255"),
        ("radius1", Raw(11, (12).to_bytes(8, "little")), NOT_APPLIED),
        ("radius2", Raw(0, b""), NOT_APPLIED),
        ("sott", Raw(REG_SZ, utf16("12\0 99\0")), "12.000000"),
        ("spri", expand_sz("%SystemRoot%"), NOT_APPLIED),
        ("MinStartSpd", "1.5", "1.500000"),
        ("MAXSTARTSPD", "9", "9.000000"),
    ]),
    ("every setting named in another letter case", [
        ("TargetFPS", "30", "30"),
        ("ShowFPS", "1", "1"),
        ("SHOWCPU", "1", "1"),
        ("Dot_Num", "7", "7"),
        ("DOT_size", "12", "12"),
        ("Color1", "255", "255"),
        ("COLOR2", "65280", "65280"),
        ("Radius1", "61.5", "61.500000"),
        ("rADIUS2", "20", "20.000000"),
        ("Sott", "1000", "1000.000000"),
        ("SPRI", "100.25", "100.250000"),
        ("MinStartSpd", "0.5", "0.500000"),
        ("MaxStartSpd", "2", "2.000000"),
    ]),
]

FOREIGN_TYPES = {
    "": 5,
    "targetfps2": 99,
    "foreign_binary": Raw(3, bytes(range(256))),
    "foreign_multi": multi_sz("a", "b"),
    "foreign_expand": expand_sz("%PATH%"),
    "Dot_Num_": "12",
}

# The most expensive field: the most spots that are kept, each larger than
# the screen, the other settings the defaults.
LARGE_FIELD = dict(DEFAULTS_1152_864, dot_num="2147483647", dot_size="100000")
LARGE_FIELD_RUNS = [
    ("the most spots, larger than the screen",
     [(name, LARGE_FIELD[name], LARGE_FIELD[name]) for name in SETTING_NAMES]),
]


def short(value):
    """A value for a message: a long text as its start and its length."""
    if isinstance(value, str) and len(value) > 40:
        return "%r... (%d characters)" % (value[:16], len(value))
    if isinstance(value, tuple):
        return "(%s)" % ", ".join(short(v) for v in value)
    return repr(value)


def by_setting(stored):
    """{setting name: (name as stored, value)}, the names matched without
    regard to letter case, as the registry matches them."""
    found = {}
    for name, value in stored.items():
        if name.lower() in SETTING_NAMES:
            check(name.lower() not in found, "two values for %s: %r" % (name.lower(), sorted(stored)))
            found[name.lower()] = (name, value)
    return found


def check_hostile_runs(args, runs, foreign, screen, exit_deadline=EXIT_DEADLINE):
    """Each run: a key holding only the run's and the foreign values, a /s
    run that shows its full-screen window and no crash dialog and that a
    mouse burst ends with code 0, and afterwards the thirteen settings in
    their texts (REG_SZ) beside the foreign values as they were."""
    with Session(args, screens=("%dx%dx24" % screen,)) as s:
        defaults = s.area_defaults(*screen)
        for title, values in runs:
            log("run, %s: %s" % (title, ", ".join("%s=%s" % (n, short(v)) for n, v, _ in values)))
            s.store_values(dict(foreign, **{name: value for name, value, _ in values}), replace=True)
            before = s.stored_settings()
            check(before is not None and len(before) == len(foreign) + len(values),
                  "%s: the values were not stored: %r" % (title, sorted(short(n) for n in before or {})))
            for name, value, _ in values:
                if not isinstance(value, Raw):
                    meant = (REG_DWORD, value) if isinstance(value, int) else (REG_SZ, value)
                    check(before.get(name) == meant,
                          "%s: %s was stored as %s" % (title, name, short(before.get(name))))
            saver = s.start_saver("/s")
            s.driver("full-screen-run")
            s.pass_grace_period()
            s.end_by_mouse(saver, deadline=exit_deadline)
            after = s.stored_settings()
            settings = by_setting(after)
            check(sorted(settings) == sorted(SETTING_NAMES), "%s: settings stored: %s" % (title, sorted(settings)))
            for name, _, expected in values:
                expected = defaults[name.lower()] if expected is NOT_APPLIED else expected
                stored_as, value = settings[name.lower()]
                check(stored_as == name, "%s: %s is now spelt %s" % (title, name, stored_as))
                check(value == (REG_SZ, expected), "%s: %s is %s, not the REG_SZ %s"
                      % (title, stored_as, short(value), short(expected)))
            for name in foreign:
                check(after.get(name) == before[name], "%s: the value %s is %s, not %s as before"
                      % (title, short(name), short(after.get(name)), short(before[name])))
            check(len(after) == len(SETTING_NAMES) + len(foreign),
                  "%s: unexpected values: %s" % (title, sorted(short(n) for n in after)))


def case_hostile_texts(args):
    """Empty, blank, too long, negative and huge texts of the thirteen
    settings: each /s run starts, ends on input with code 0 and leaves
    their canonical texts (a text too long for the load is not applied);
    values of other names stay as they are."""
    check_hostile_runs(args, TEXT_RUNS, FOREIGN_TEXTS, SCREEN)


def case_hostile_types(args):
    """Settings stored as REG_DWORD, REG_BINARY, REG_EXPAND_SZ, REG_MULTI_SZ,
    REG_QWORD and REG_NONE are not applied: on a 1024 x 768 screen the run
    leaves the defaults for that screen in their place. A REG_SZ without its
    zero, or with a zero inside, is applied up to its end or that zero.
    Settings stored under names in other letter cases keep their values
    and their spelling. Values of other names and types stay as they are."""
    check_hostile_runs(args, TYPE_RUNS, FOREIGN_TYPES, (1024, 768))


def case_hostile_large_field(args):
    """2147483647 spots (of which the field keeps 100,000) of 100000 pixels:
    the first frame takes far longer than the run, yet a mouse burst ends
    the run with code 0 and the key keeps the two values."""
    check_hostile_runs(args, LARGE_FIELD_RUNS, {}, SCREEN, exit_deadline=SLOW_EXIT_DEADLINE)


CASES = {
    "make-template": case_make_template,
    "remove-template": case_remove_template,
    "first-run": case_first_run,
    "stored-settings": case_stored_settings,
    "second-instance": case_second_instance,
    "settings-rewritten": case_settings_rewritten,
    "preview": case_preview,
    "preview-without-window": case_preview_without_window,
    "setup-first-run": case_setup_first_run,
    "setup-calculate": case_setup_calculate,
    "setup-ok": case_setup_ok,
    "setup-cancel": case_setup_cancel,
    "no-desktop": case_no_desktop,
    "setup-preview": case_setup_preview,
    "setup-hostile-preview": case_setup_hostile_preview,
    "setup-preview-again": case_setup_preview_again,
    "two-monitors": case_two_monitors,
    "hostile-texts": case_hostile_texts,
    "hostile-types": case_hostile_types,
    "hostile-large-field": case_hostile_large_field,
}


def main(cases=CASES, description=__doc__, more_arguments=()):
    """Runs one case of cases by the command line; more_arguments are
    (option, help) pairs of further file options."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--saver", help="pellidrift.scr")
    parser.add_argument("--driver", help="saver_driver.exe")
    parser.add_argument("--defaults", help="print_defaults.exe")
    parser.add_argument("--template", required=True, help="folder of the template prefix")
    parser.add_argument("--pictures", help="folder for pictures of what a case showed")
    for option, text in more_arguments:
        parser.add_argument(option, help=text)
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args()
    for name in ["saver", "driver", "defaults", "pictures"] + [option[2:].replace("-", "_") for option, _ in more_arguments]:
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    args.template = os.path.abspath(args.template)

    # A terminated test still cleans up behind itself.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    check_ramp_rule()
    start = time.monotonic()
    try:
        result = cases[args.case](args) or 0
    except Failure as failure:
        log("FAILED: %s" % failure)
        return 1
    log("%s: %s in %.1f s" % (args.case, "skipped" if result == SKIPPED else "passed", time.monotonic() - start))
    return result


if __name__ == "__main__":
    sys.exit(main())
