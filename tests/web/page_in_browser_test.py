#!/usr/bin/python3
"""The browser page in Chromium, driven by selenium, served by
web/serve_page.py on a free port of its own:

  page_in_browser_test.py PAGE_FOLDER PELLIDRIFT_SIM [CASE...]

live          the page without a fragment draws a live field of the window's
              size: dots of the default colours' ramp on black, changing
              from one read of the canvas to the next
live-parts    after every frame of a seeded live field with the frame rate
              drawn over it, the canvas (put only what changed) is the whole
              frame the module keeps with its texts, as a whole put gives
              it; again after a restored context and a tab shown again,
              which put it whole
held-links    the held frame of each link of a table (seeds, odd sizes, time
              steps, frames 0, 1 and hundreds, settings in other letter
              cases, a percent-encoded name, #RRGGBB colours, clamped values
              and values not read whole, one link reached by changing the
              fragment in place) is pellidrift-sim's PNG, pixel for pixel,
              from the threaded module (the page served cross-origin
              isolated); a link's size, in any letter case, is not stretched
              to the window
settings      a setting changed in the panel (a text, a check box, a colour)
              is stored, and after a reload is in the panel and the store;
              hostile stored texts are read leniently and stored again in
              their canonical form; a value that is no value of its setting
              is refused, said, and shown again as it was
hostile-links links that cannot be used, or only in part: the page shows a
              live field of the window's size, says in one line what was
              wrong (nothing in it hidden or turned about by invisible
              characters), and nothing throws
heavy-fields  fields whose step takes seconds, from a link (live and held)
              and from the panel (stored, and so again on every visit): the
              page answers every script at once all along (within 5 s, for
              loaded machines; a second, seen: a hundredth), says the
              field is too slow to show, and its Defaults button (in that
              note, and in the panel) brings the defaults back in the middle
              of a step; the heavy held frame is pellidrift-sim's
long-links    links of 1.31 million characters, beyond what the page reads,
              are said in one line over the default field, and one just
              within it is held as pellidrift-sim holds it; a text that long
              in the panel is refused; nothing throws
missing-wasm  the page served without its .wasm says so in its own line
*-one-thread  each case above is served cross-origin isolated (the
              threaded module); live-parts, held-links, heavy-fields,
              long-links and missing-wasm run again served without isolation
              (the one-thread module)
fullscreen    full screen by the button, the key F and a double-click on the
              field, left by document.exitFullscreen, Esc and F again; no
              pointer while in it
no-webassembly, no-scripts
              in a browser without WebAssembly, or with scripts switched
              off, the page says so in a line instead of an empty canvas
copy-link     the link of a live field with changed settings opened in a
              fresh browser profile is the same field (settings, seed,
              size); with frames to hold added, the same pixels in both
              profiles and in pellidrift-sim

Without CASE every case runs. Each case starts its own server and browsers.
A known fault of the page is held by the check it fails, marked as an
expected failure with its reason: it is logged, and once the page is mended
the check's passing fails the case, so that the mark goes.
Python 3 as Debian ships it (/usr/bin/python3), which sees python3-selenium.
"""

import base64
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402,F401

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.remote_connection import RemoteConnection

DEADLINE = 60.0        # seconds for anything to happen: generous, the machines are shared
HELD_DEADLINE = 180.0  # seconds for a held frame hundreds of steps away
CHROMEDRIVER = "/usr/bin/chromedriver"
# A page whose thread hangs leaves chromedriver waiting on it for good: no
# call to it waits longer than this, so that such a page fails its case
# instead of hanging it.
RemoteConnection.set_timeout(2 * DEADLINE)
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "serve_page.py")
WINDOW = (800, 600)
# The page answers a script within this at any moment, whatever the field.
# It answers within a second (a hundredth, seen here); the bound leaves room
# for a loaded two-core machine, and still stops a page whose main thread
# steps a field, which answers only after the step's many seconds.
ANSWER_S = 5.0
STORED = "Software\\Quelmir\\Pellidrift\\"  # the prefix of the stored settings' item names

# The default colours' ramp runs from (125, 125, 100) toward (255, 255, 30).
RAMP_BOX = ((125, 255), (125, 255), (30, 100))

# The browser asks for /favicon.ico when a page names no icon; the page
# names one of its own, and the live case checks that it does.
FAVICON_MISSING = re.compile(r"/favicon\.ico - Failed to load resource: the server responded with a status of 404")

# Every uncaught error and rejected promise of the page, kept for the test;
# and one fresh seed for the fields of plain addresses, so that no run's
# verdict hangs on a seed drawn at random.
ERROR_TRAP = """
Math.random = () => 0.6180339887;  // the page's fresh seeds, the same on every run
window.__pageErrors = [];
window.addEventListener('error', (e) => window.__pageErrors.push('error: ' + e.message));
window.addEventListener('unhandledrejection', (e) => window.__pageErrors.push('rejection: ' + e.reason));
"""


def wait_until(condition, what, deadline=DEADLINE):
    return checks.wait_until(condition, what, deadline)


def expected_failure(reason, checks):
    """Runs checks that hold a known fault of the page: their failure is
    logged; their passing fails, so that the mark is removed once the page
    is mended."""
    try:
        checks()
    except Failure as failure:
        log("expected failure: %s (%s)" % (failure, reason))
        return
    raise Failure("passes now, though expected to fail (%s): remove the mark" % reason)


def die_with_parent():
    # PR_SET_PDEATHSIG: the server goes when the test process goes, even if it is killed.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


class Server:
    """web/serve_page.py on a free port, serving the page's folder:
    cross-origin isolated (the page loads its threaded module) or, as most
    static hosts serve it, not (the one-thread module)."""

    def __init__(self, folder, isolated=True):
        self.isolated = isolated
        self.process = subprocess.Popen([sys.executable, SERVER, "--port", "0"] +
                                        ([] if isolated else ["--not-isolated"]) + [folder],
                                        stdout=subprocess.PIPE, preexec_fn=die_with_parent)
        line = b""
        end = time.monotonic() + DEADLINE
        while not line.endswith(b"\n"):
            left = end - time.monotonic()
            check(left > 0 and self.process.poll() is None, "the page's server printed no address")
            if select.select([self.process.stdout], [], [], left)[0]:
                byte = os.read(self.process.stdout.fileno(), 1)
                check(byte != b"", "the page's server ended before printing its address")
                line += byte
        self.address = line.decode().strip()
        check(re.fullmatch(r"http://127\.0\.0\.1:\d+/", self.address), "not an address: %r" % self.address)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=DEADLINE)


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def coloured(self):
        """The positions of pixels that are not black."""
        found = []
        for y in range(self.height):
            row = self.rgb[3 * y * self.width:3 * (y + 1) * self.width]
            for x in range(self.width):
                if row[3 * x] or row[3 * x + 1] or row[3 * x + 2]:
                    found.append((x, y))
        return found

    def difference(self, other):
        """None when both are the same pixels, else what differs."""
        if (self.width, self.height) != (other.width, other.height):
            return "%dx%d against %dx%d" % (self.width, self.height, other.width, other.height)
        if self.rgb == other.rgb:
            return None
        differing = [i // 3 for i in range(0, len(self.rgb), 3) if self.rgb[i:i + 3] != other.rgb[i:i + 3]]
        x, y = differing[0] % self.width, differing[0] // self.width
        return "%d pixels differ, the first at %d,%d: %s against %s" % (len(differing), x, y, self.at(x, y),
                                                                        other.at(x, y))


def rgb_of_png(png):
    """A PNG's pixels as 8-bit RGB, through ImageMagick (alpha dropped)."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=png, stdout=subprocess.PIPE,
                          check=True).stdout.split()
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png, stdout=subprocess.PIPE,
                         check=True).stdout
    width, height = int(size[0]), int(size[1])
    check(len(rgb) == 3 * width * height, "ImageMagick gave %d bytes for %dx%d" % (len(rgb), width, height))
    return Picture(width, height, rgb)


def sim_picture(sim, scratch, arguments):
    path = os.path.join(scratch, "sim.png")
    run = subprocess.run([sim, "run"] + arguments + ["--png", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    check(run.returncode == 0, "pellidrift-sim run %s: exit %d, %s" % (" ".join(arguments), run.returncode, run.stdout))
    with open(path, "rb") as file:
        return rgb_of_png(file.read())


def sim_defaults(sim, width, height):
    text = subprocess.run([sim, "defaults", "%dx%d" % (width, height)], stdout=subprocess.PIPE, check=True,
                          text=True).stdout
    return dict(line.split("=", 1) for line in text.splitlines())


def settings_of(text):
    """page.settings()'s lines as a dict."""
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)


def link_fields(fragment):
    return dict(part.split("=", 1) for part in fragment.lstrip("#").split("&") if "=" in part)


class Browser:
    """Chromium under chromedriver with a profile of its own."""

    def __init__(self, scratch, extra_arguments=(), scripts=True):
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=scratch)
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--force-color-profile=srgb",
                         "--window-size=%d,%d" % WINDOW, "--user-data-dir=" + self.profile,
                         "--disable-dev-shm-usage", "--no-first-run", "--disable-background-timer-throttling",
                         "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
                         *extra_arguments):
            options.add_argument(argument)
        if not scripts:
            options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_script_timeout(DEADLINE)
        self.driver.set_page_load_timeout(DEADLINE)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": ERROR_TRAP})

    def quit(self):
        # A browser whose page hangs may not end when asked: it is given a
        # while, then its processes are ended.
        quitting = threading.Thread(target=self._ask_to_quit, daemon=True)
        quitting.start()
        quitting.join(DEADLINE)
        if not quitting.is_alive():
            return
        self.driver.service.process.kill()
        # The browser's processes, known by the profile of their own.
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as file:
                    if ("--user-data-dir=" + self.profile).encode() in file.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGKILL)
            except (OSError, ValueError):
                pass

    def _ask_to_quit(self):
        try:
            self.driver.quit()
        except Exception:  # noqa: BLE001: whatever the browser answers, quit() ends it below
            pass

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def open(self, address):
        """Loads the page afresh (never a change of fragment in place) and
        waits until its module runs."""
        self.driver.get("about:blank")
        self.driver.get(address)
        self.wait_running()

    def wait_running(self):
        def running():
            message = self.js("const m = document.getElementById('message'); return m && !m.hidden && m.textContent;")
            check(not message, "the page says: %s" % message)
            return self.js("return !!(window.pellidrift && window.pellidrift.page);")
        wait_until(running, "the page's module running")

    def page(self, call, *arguments):
        return self.js("return window.pellidrift.page.%s(...arguments);" % call, *arguments)

    def state(self):
        return self.js("return document.body.dataset.state;")

    def canvas(self):
        url = self.js("return document.getElementById('field').toDataURL('image/png');")
        check(url.startswith("data:image/png;base64,"), "not a PNG: %r" % url[:40])
        return rgb_of_png(base64.b64decode(url.split(",", 1)[1]))

    def wait_held(self):
        wait_until(lambda: self.js("return window.pellidrift.isHeld();"), "the held frame", HELD_DEADLINE)
        return self.canvas()

    def check_quiet(self, where):
        """No uncaught error, rejected promise or console error so far."""
        errors = self.js("return window.__pageErrors || [];")
        check(not errors, "%s: the page threw: %s" % (where, errors))
        severe = [entry["message"] for entry in self.driver.get_log("browser")
                  if entry["level"] == "SEVERE" and not FAVICON_MISSING.search(entry["message"])]
        check(not severe, "%s: errors on the console: %s" % (where, severe))

    def stored(self, name):
        return self.js("return localStorage.getItem(arguments[0]);", STORED + name)

    def store(self, name, text):
        self.js("localStorage.setItem(arguments[0], arguments[1]);", STORED + name, text)

    def input(self, name):
        """The panel's input of that setting, scrolled to the middle of the
        panel, as a person scrolls to it."""
        element = self.driver.find_element(By.CSS_SELECTOR, "#panel input[name='%s']" % name)
        self.js("arguments[0].scrollIntoView({block: 'center'});", element)
        return element

    def open_panel(self):
        if self.js("return document.getElementById('panel').hidden;"):
            self.driver.find_element(By.ID, "settings-button").click()
        wait_until(lambda: self.js("return !document.getElementById('panel').hidden;"), "the settings panel shown")
        check(self.js("return document.getElementById('panel').getBoundingClientRect().bottom <= innerHeight;"),
              "the panel's bottom %s lies below the window's %s" % (
                  self.js("return document.getElementById('panel').getBoundingClientRect().bottom;"),
                  self.js("return innerHeight;")))


def ramp_dots(picture, at_least=20):
    """Whether the picture shows dots on black, every coloured pixel within
    the ramp of the default colours."""
    coloured = picture.coloured()
    if len(coloured) < at_least:
        return False
    for x, y in coloured:
        pixel = picture.at(x, y)
        check(all(low <= c <= high for c, (low, high) in zip(pixel, RAMP_BOX)),
              "pixel %s at %d,%d is not of the ramp" % (pixel, x, y))
    return True


def check_live_field(browser, where):
    """A live field of the window's size that draws dots of the ramp and moves."""
    check(browser.state() == "live", "%s: the page is %r, not live" % (where, browser.state()))
    size = browser.js("return [Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)];")
    field = [browser.page("width"), browser.page("height")]
    check(field == size, "%s: the field is %s, the window %s" % (where, field, size))
    first = wait_until(lambda: (lambda p: ramp_dots(p) and p)(browser.canvas()), "%s: dots on the canvas" % where)
    check((first.width, first.height) == tuple(size), "%s: the canvas is %dx%d" % (where, first.width, first.height))
    wait_until(lambda: browser.canvas().rgb != first.rgb, "%s: the field moving" % where)


# --- live ------------------------------------------------------------------

def case_live(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        browser.open(server.address)
        check_live_field(browser, "no fragment")
        check(browser.js("return document.getElementById('note').hidden;"), "a plain address shows a note")
        # A fresh profile stores the defaults of the field's size.
        defaults = sim_defaults(sim, browser.page("width"), browser.page("height"))
        check(settings_of(browser.page("settings")) == defaults,
              "settings %s, not the defaults %s" % (browser.page("settings"), defaults))
        for name, text in defaults.items():
            check(browser.stored(name) == text, "stored %s is %r, not %r" % (name, browser.stored(name), text))
        browser.check_quiet("no fragment")
        check(browser.js("return !!document.querySelector(\"link[rel~='icon']\") || fetch('/favicon.ico').then((r) => r.ok);"),
              "the browser's request for an icon fails")
    finally:
        browser.quit()


# --- live-parts ------------------------------------------------------------

# The canvas against a whole put of the frame the module keeps, with the
# texts drawn over it: null when every byte is the same, else what differs.
# It runs as the page's answer comes, before the next frame can change the
# canvas.
COMPARE_WITH_WHOLE_PUT = """
const done = arguments[arguments.length - 1];
window.pellidrift.shownFrame().then((frame) => {
  const canvas = document.getElementById('field');
  if (!frame) return done('no frame shown');
  if (canvas.width !== frame.width || canvas.height !== frame.height)
    return done(`the canvas is ${canvas.width}x${canvas.height}, the frame ${frame.width}x${frame.height}`);
  const shown = canvas.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
  const whole = document.createElement('canvas');
  whole.width = frame.width;
  whole.height = frame.height;
  const context = whole.getContext('2d', { alpha: false });
  context.putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
  for (const [text, x, y, [red, green, blue]] of frame.texts) {
    context.font = '16px sans-serif';
    context.textBaseline = 'top';
    context.fillStyle = `rgb(${red}, ${green}, ${blue})`;
    context.fillText(text, x, y);
  }
  const want = context.getImageData(0, 0, frame.width, frame.height).data;
  let differing = 0, first = -1;
  for (let i = 0; i < want.length; ++i)
    if (want[i] !== shown[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  if (differing === 0) return done(null);
  const pixel = first >> 2;
  done(`${differing} bytes differ, the first at ${pixel % frame.width},${Math.floor(pixel / frame.width)}: ` +
       `${shown[first]} against ${want[first]} (texts ${JSON.stringify(frame.texts)})`);
}, (error) => done('no frame: ' + error));
"""
PARTS_FRAMES = 40


def case_live_parts(folder, sim, scratch, server):
    """After every frame of a seeded live field with the frame rate drawn
    over it, the canvas, to which the page puts only what changed, is the
    whole frame the module keeps with the texts drawn over it; and so after a
    restored context and a tab shown again, which put the whole frame
    again."""
    # The canvas drawn by the processor, as the reference is: texts come out
    # the same in both.
    browser = Browser(scratch, extra_arguments=("--disable-gpu",))
    try:
        browser.open(server.address + "#seed=3&size=640x360&dot_num=80&showfps=1")
        check(browser.state() == "live", "the page is %r, not live" % browser.state())
        # The canvas's context restored, and the tab come back (shown again):
        # each puts the whole frame again.
        repaints = {PARTS_FRAMES // 2: ("document.getElementById('field').dispatchEvent(new Event('contextrestored'));",
                                        "a restored context"),
                    3 * PARTS_FRAMES // 4: ("document.dispatchEvent(new Event('visibilitychange'));",
                                            "the tab shown again")}
        for checked in range(PARTS_FRAMES):
            drawn = browser.js("return window.pellidrift.framesDrawn();")
            wait_until(lambda: browser.js("return window.pellidrift.framesDrawn();") > drawn, "a frame drawn")
            if checked in repaints:
                script, after = repaints[checked]
                whole_before = browser.js("return window.pellidrift.putsMade().whole;")
                browser.js(script)
                wait_until(lambda: browser.js("return window.pellidrift.putsMade().whole;") > whole_before,
                           "the whole frame put again after %s" % after)
            difference = browser.driver.execute_async_script(COMPARE_WITH_WHOLE_PUT)
            check(difference is None, "after frame check %d: %s" % (checked, difference))
        puts = browser.js("return window.pellidrift.putsMade();")
        texts = browser.js("return window.pellidrift.shownFrame().then((frame) => frame.texts.length);")
        check(texts == 1, "the frame rate is not drawn over the frames (%r texts)" % texts)
        check(puts["parts"] >= PARTS_FRAMES, "only %d of the frames put their parts alone (%s)" % (puts["parts"], puts))
        browser.check_quiet("live parts")
    finally:
        browser.quit()


# --- held-links ------------------------------------------------------------

# (fragment, pellidrift-sim's arguments for the same frame)
HELD_LINKS = [
    ("seed=7&size=640x360&dt=1.2&steps=100&dot_num=300",
     ["--seed", "7", "--size", "640x360", "--dt", "1.2", "--steps", "100", "--set", "dot_num=300"]),
    ("seed=1&size=333x201&dt=0.5&steps=0",
     ["--seed", "1", "--size", "333x201", "--dt", "0.5", "--steps", "0"]),
    ("seed=4294967295&size=333x201&dt=2.75&steps=1&DOT_NUM=120&Dot_Size=3",
     ["--seed", "4294967295", "--size", "333x201", "--dt", "2.75", "--steps", "1",
      "--set", "dot_num=120", "--set", "dot_size=3"]),
    ("seed=12345&size=257x199&dt=2.75&steps=300&radius1=40&color1=255&COLOR2=16776960",
     ["--seed", "12345", "--size", "257x199", "--dt", "2.75", "--steps", "300",
      "--set", "radius1=40", "--set", "color1=255", "--set", "color2=16776960"]),
    ("seed=99&size=501x121&steps=250&Radius1=30.5&dot%5Fnum=400&dot_size=1",
     ["--seed", "99", "--size", "501x121", "--steps", "250",
      "--set", "radius1=30.5", "--set", "dot_num=400", "--set", "dot_size=1"]),
    ("seed=3&size=31x7&dt=0.5&steps=40&dot_num=5&dot_size=2",
     ["--seed", "3", "--size", "31x7", "--dt", "0.5", "--steps", "40", "--set", "dot_num=5", "--set", "dot_size=2"]),
    ("seed=6&SIZE=200x120&steps=30&dot_num=80",
     ["--seed", "6", "--size", "200x120", "--steps", "30", "--set", "dot_num=80"]),
    ("seed=2&Size=150x100&steps=40&color1=%23ff0000&COLOR2=%2300FF40",
     ["--seed", "2", "--size", "150x100", "--steps", "40", "--set", "color1=#ff0000", "--set", "color2=#00ff40"]),
]
# Links whose values are clamped into their range: held as clamped, and
# the note says what was taken for what.
CLAMPED_LINKS = [
    ("seed=5&size=120x80&steps=-5", ["--seed", "5", "--size", "120x80", "--steps", "0"], "frame '-5' as 0"),
    ("seed=5&size=120x80&dt=5000&steps=3", ["--seed", "5", "--size", "120x80", "--dt", "1000", "--steps", "3"],
     "time step '5000' as 1000"),
    ("seed=5&size=120x80&steps=1e9", ["--seed", "5", "--size", "120x80", "--steps", "1"], "frame '1e9' as 1"),
    ("seed=1e9&size=120x80&steps=30", ["--seed", "1", "--size", "120x80", "--steps", "30"], "seed '1e9' as 1"),
]
# Reached from the last link by changing the fragment in place.
IN_PLACE_LINK = ("seed=8&size=640x360&dt=1.2&steps=100&dot_num=300",
                 ["--seed", "8", "--size", "640x360", "--dt", "1.2", "--steps", "100", "--set", "dot_num=300"])


def check_held(browser, sim, scratch, fragment, arguments, note_says=""):
    held = browser.wait_held()
    check(browser.state() == "holding", "#%s: the page is %r, not holding" % (fragment, browser.state()))
    if re.search(r"(^|&)size=", fragment, re.IGNORECASE):
        # The link's size, in any letter case: one canvas pixel a field
        # pixel, not stretched to the window.
        shown = browser.js("const r = document.getElementById('field').getBoundingClientRect();"
                           "return [r.width * devicePixelRatio, r.height * devicePixelRatio];")
        check(shown == [held.width, held.height], "#%s: the %dx%d frame is shown at %s" % (
            fragment, held.width, held.height, shown))
    note = browser.page("note")
    if note_says:
        check(note_says in note and "\n" not in note, "#%s: the note %r does not say %r" % (fragment, note, note_says))
    else:
        check(note == "", "#%s: the note %r" % (fragment, note))
    expected = sim_picture(sim, scratch, arguments)
    difference = held.difference(expected)
    check(difference is None, "#%s: the held frame is not pellidrift-sim's: %s" % (fragment, difference))
    if int(arguments[arguments.index("--steps") + 1]) >= 40:
        check(held.coloured(), "#%s: the held frame is black" % fragment)
    browser.check_quiet("#" + fragment)


def case_held_links(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        browser.open(server.address)
        threaded = browser.js("return window.pellidrift.threaded;")
        check(threaded == server.isolated, "the page runs the %s module, served %s" % (
            "threaded" if threaded else "one-thread", "isolated" if server.isolated else "not isolated"))
        for fragment, arguments in HELD_LINKS:
            log("#" + fragment)
            browser.open(server.address + "#" + fragment)
            check_held(browser, sim, scratch, fragment, arguments)
        for fragment, arguments, note_says in CLAMPED_LINKS:
            log("#" + fragment)
            browser.open(server.address + "#" + fragment)
            check_held(browser, sim, scratch, fragment, arguments, note_says)
        fragment, arguments = IN_PLACE_LINK
        log("#%s, in place" % fragment)
        browser.js("location.hash = arguments[0];", fragment)
        wait_until(lambda: browser.page("link").startswith("seed=8&"), "the link opened in place")
        check_held(browser, sim, scratch, fragment, arguments)
    finally:
        browser.quit()


# --- settings --------------------------------------------------------------

def change_text(browser, name, text):
    """Types over the text of a setting's input, as a person does: selenium's
    clear() would first change the setting to an empty text."""
    field = browser.input(name)
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(text + Keys.ENTER)


# (setting, a text that is no value of it, what the panel's note says)
REFUSED_VALUES = [
    ("dot_size", "-3", "Spot size: '-3' is not a whole number from 0 to 2147483647"),
    ("dot_num", "99999999999", "Number of spots: '99999999999' is not a whole number"),
    ("radius1", "12 px", "Gravity radius: '12 px' is not a finite number"),
]


def case_settings(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        browser.open(server.address)
        browser.open_panel()
        # A text, a check box and a colour, each as a person changes it.
        change_text(browser, "dot_num", "123")
        browser.input("showcpu").click()
        browser.js("const input = arguments[0]; input.value = '#ff8000';"
                   "input.dispatchEvent(new Event('change', {bubbles: true}));", browser.input("color2"))
        expected = {"dot_num": "123", "showcpu": "1", "color2": str(0x0080FF)}  # a colour is stored as 0xBBGGRR
        wait_until(lambda: all(browser.stored(name) == text for name, text in expected.items()),
                   "the changes stored (%s)" % {name: browser.stored(name) for name in expected})
        used = settings_of(browser.page("settings"))
        for name, text in expected.items():
            check(used[name] == text, "the field uses %s=%s, not %s" % (name, used[name], text))
        browser.check_quiet("the panel's changes")

        browser.driver.refresh()
        browser.wait_running()
        used = settings_of(browser.page("settings"))
        for name, text in expected.items():
            check(browser.stored(name) == text, "after a reload %s is stored as %r" % (name, browser.stored(name)))
            check(used[name] == text, "after a reload the field uses %s=%s" % (name, used[name]))
        check(browser.input("dot_num").get_attribute("value") == "123", "the panel's dot_num after a reload")
        check(browser.input("showcpu").is_selected(), "the panel's showcpu after a reload")
        check(browser.input("color2").get_attribute("value") == "#ff8000", "the panel's color2 after a reload")
        browser.check_quiet("a reload")

        # Hostile stored texts: read as the lenient readings read them, and
        # stored again canonically.
        width, height = browser.page("width"), browser.page("height")
        defaults = sim_defaults(sim, width, height)
        hostile = [
            ("targetfps", "  75abc", "75"),
            ("radius1", " 31.5e0 px", "31.500000"),
            ("dot_num", "lots", "0"),
            ("dot_size", "7" * 5000, defaults["dot_size"]),  # longer than a stored text may be: the default
            ("showfps", "+3 frames", "3"),
            ("color1", "-1", None),
        ]
        for name, text, _ in hostile:
            browser.store(name, text)
        browser.driver.refresh()
        browser.wait_running()
        used = settings_of(browser.page("settings"))
        for name, text, canonical in hostile:
            stored = browser.stored(name)
            if canonical is None:
                canonical = used[name]
                check(re.fullmatch(r"\d+", canonical), "%s read from %r as %r" % (name, text[:20], canonical))
            check(used[name] == canonical, "%s stored as %r is read as %r, not %r" % (name, text[:20], used[name],
                                                                                    canonical))
            check(stored == canonical, "%s stored as %r is stored again as %r, not %r" % (name, text[:20], stored,
                                                                                        canonical))
        check(browser.input("targetfps").get_attribute("value") == "75", "the panel's targetfps")
        check(browser.state() == "live", "the page with hostile stored texts is %r" % browser.state())
        browser.check_quiet("hostile stored texts")

        # Values that are no value of their setting: refused, said, and the
        # input shows again what the field keeps.
        browser.open_panel()
        for name, text, said in REFUSED_VALUES:
            kept = settings_of(browser.page("settings"))[name]
            stored = browser.stored(name)
            change_text(browser, name, text)
            panel_note = wait_until(lambda: browser.js(
                "const n = document.getElementById('panel-note'); return !n.hidden && n.textContent.startsWith("
                "arguments[0]) && n.textContent;", said), "the note on %s=%r" % (name, text))
            check(panel_note.endswith("; it stays " + kept), "%s=%r: the panel says %r" % (name, text, panel_note))
            check(browser.input(name).get_attribute("value") == kept,
                  "%s=%r: the input shows %r, not %r" % (name, text, browser.input(name).get_attribute("value"), kept))
            check(settings_of(browser.page("settings"))[name] == kept, "%s=%r changed the field" % (name, text))
            check(browser.stored(name) == stored, "%s=%r is stored as %r" % (name, text, browser.stored(name)))
        change_text(browser, "dot_size", "4")
        wait_until(lambda: browser.stored("dot_size") == "4", "a value after refused ones stored")
        check(browser.js("return document.getElementById('panel-note').hidden;"),
              "the note on a refused value stays after a value taken")
        browser.check_quiet("refused values")
    finally:
        browser.quit()


# --- hostile-links ---------------------------------------------------------

# A known fault a link shows, held by the one check it fails (an expected
# failure), goes in the third column; every other check holds as it is.

# A link of 100,000 characters of many names that are not settings, and one
# whose seed is 99,995 characters that are not a number.
MANY_NAMES = ("seed=1&" + "&".join("x%d=1" % i for i in range(20000)))[:100000]
LONG_SEED = "seed=" + "x" * 99995

# (fragment, a word the note has, {check: the fault it shows})
HOSTILE_LINKS = [
    ("size=0x5", "size", {}),
    ("size=99999x2", "size", {}),
    ("size=640", "size", {}),
    ("dt=nan", "time step", {}),
    ("dt=abc", "time step", {}),
    ("seed=x", "seed", {}),
    ("bogus=1&seed=3", "bogus", {}),
    ("%zz=1", "%zz", {}),
    (MANY_NAMES, "x19", {}),
    (LONG_SEED, "seed", {}),
    ("%E2%80%AEbogus%E2%80%AC=1&seed=3", "\\u{202e}bogus\\u{202c}", {}),
    ("x%E2%81%A7y%E2%80%8F=1&seed=3", "x\\u{2067}y\\u{200f}", {}),
    ("dot_size=-3&seed=3", "dot_size '-3'", {}),
    ("dot_num=12abc&seed=3", "dot_num '12abc'", {}),
]
# Characters that would hide themselves in a note or turn it about.
INVISIBLE = re.compile("[\u00ad\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]")


def case_hostile_links(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        for fragment, word, faults in HOSTILE_LINKS:
            shown = fragment if len(fragment) < 60 else "%s... (%d characters)" % (fragment[:30], len(fragment))
            log("#" + shown)
            browser.open(server.address + "#" + fragment)
            note = browser.page("note")

            def says_what_was_wrong():
                check(note != "", "#%s: no note" % shown)
                check("\n" not in note, "#%s: the note is more than a line: %r" % (shown, note[:200]))
                check(word in note, "#%s: the note %r does not say %r" % (shown, note[:200], word))
                check(not INVISIBLE.search(note), "#%s: the note %r holds invisible characters" % (shown, note[:200]))
                shown_note = browser.js("const n = document.getElementById('note'); return !n.hidden && n.textContent;")
                check(shown_note == note, "#%s: the page shows the note %r" % (shown, shown_note))

            def short_note():
                # However long the link, the note is a line of a few words, a
                # few lines of the window at most.
                check(len(note) <= 300, "#%s: the note is %d characters long" % (shown, len(note)))
                lines = browser.js("const n = document.getElementById('note'); const s = getComputedStyle(n);"
                                   "return (n.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom))"
                                   " / parseFloat(s.lineHeight);")
                check(lines < 3.5, "#%s: the note takes %.1f lines of the window" % (shown, lines))

            checks = [("note", says_what_was_wrong), ("short note", short_note),
                      ("live", lambda: check_live_field(browser, "#" + shown))]
            for name, checks_of in checks:
                if name in faults:
                    expected_failure(faults[name], checks_of)
                else:
                    checks_of()
            browser.check_quiet("#" + shown)
    finally:
        browser.quit()


# --- fullscreen ------------------------------------------------------------

def full_screen(browser):
    return browser.js("return document.fullscreenElement !== null;")


def check_full_screen(browser, how):
    wait_until(lambda: full_screen(browser), "full screen by %s" % how)
    for selector in ("body", "#field"):
        cursor = browser.js("return getComputedStyle(document.querySelector(arguments[0])).cursor;", selector)
        check(cursor == "none", "full screen by %s: the pointer over %s is %r" % (how, selector, cursor))


def check_left(browser, how):
    wait_until(lambda: not full_screen(browser), "full screen left by %s" % how)
    cursor = browser.js("return getComputedStyle(document.body).cursor;")
    check(cursor != "none", "after full screen the pointer is hidden")


def press_escape(browser):
    """Esc as the keyboard gives it: the browser's own way out of full
    screen takes it from a raw key event (selenium's keys reach only the
    page)."""
    for kind in ("rawKeyDown", "keyUp"):
        browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                                   "windowsVirtualKeyCode": 27,
                                                                   "nativeVirtualKeyCode": 27})


def case_fullscreen(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        browser.open(server.address)
        check(not full_screen(browser), "full screen from the start")
        check(browser.js("return getComputedStyle(document.body).cursor;") != "none", "no pointer before full screen")
        browser.driver.find_element(By.ID, "fullscreen-button").click()
        check_full_screen(browser, "the button")
        browser.js("document.exitFullscreen();")
        check_left(browser, "document.exitFullscreen")

        ActionChains(browser.driver).send_keys_to_element(browser.driver.find_element(By.TAG_NAME, "body"),
                                                          "f").perform()
        check_full_screen(browser, "the key F")
        press_escape(browser)
        check_left(browser, "Esc")

        ActionChains(browser.driver).double_click(browser.driver.find_element(By.ID, "field")).perform()
        check_full_screen(browser, "a double-click")
        ActionChains(browser.driver).send_keys("F").perform()
        check_left(browser, "the key F again")
        browser.check_quiet("full screen")
    finally:
        browser.quit()


# --- copy-link -------------------------------------------------------------

def case_copy_link(folder, sim, scratch, server):
    first = Browser(scratch)
    second = None
    try:
        first.open(server.address)
        first.open_panel()
        change_text(first, "dot_num", "77")
        change_text(first, "radius1", "33.25")
        wait_until(lambda: first.stored("radius1") == "33.250000", "the changes stored")
        first.driver.find_element(By.ID, "copy-link-button").click()
        link = wait_until(lambda: first.js("return document.getElementById('link').value;"), "the link")
        log(link)
        check(link.startswith(server.address + "#"), "the link %r is not of this page" % link)
        settings = first.page("settings")
        fields = link_fields(link.split("#", 1)[1])
        check(fields.get("dot_num") == "77" and fields.get("radius1") == "33.250000",
              "the link %r lacks the changed settings" % link)
        seed, size = fields.get("seed"), fields.get("size")
        check(size == "%dx%d" % (first.page("width"), first.page("height")), "the link's size %r" % size)
        first.check_quiet("the first profile")

        second = Browser(scratch)
        second.open(link)
        check(second.js("return localStorage.length;") == 0, "the second profile is not fresh")
        check(second.page("settings") == settings,
              "the link gives %r, not %r" % (second.page("settings"), settings))
        again = link_fields(second.page("link"))
        check((again.get("seed"), again.get("size")) == (seed, size),
              "the link gives seed %s size %s, not %s %s" % (again.get("seed"), again.get("size"), seed, size))
        check(second.page("note") == "", "the link's note: %r" % second.page("note"))
        check(second.state() == "live", "the link's field is %r, not live" % second.state())
        second.check_quiet("the link in a fresh profile")

        held_link = link + "&steps=60"
        second.open(held_link)
        held_second = second.wait_held()
        first.open(held_link)
        held_first = first.wait_held()
        difference = held_first.difference(held_second)
        check(difference is None, "the two profiles hold different frames: %s" % difference)
        arguments = ["--seed", seed, "--size", size, "--steps", "60"]
        for line in settings.splitlines():
            arguments += ["--set", line]
        difference = held_first.difference(sim_picture(sim, scratch, arguments))
        check(difference is None, "the held frame of the link is not pellidrift-sim's: %s" % difference)
        first.check_quiet("the held link, first profile")
        second.check_quiet("the held link, second profile")
    finally:
        first.quit()
        if second is not None:
            second.quit()


# --- without WebAssembly, without scripts -----------------------------------

def shown_message(browser):
    return browser.js("const m = [...document.querySelectorAll('.message')].find((e) => !e.hidden &&"
                      " getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0);"
                      "return m ? m.textContent : '';")


def case_no_webassembly(folder, sim, scratch, server):
    # A browser without WebAssembly, as the page sees one: no WebAssembly
    # object (Chromium's own switch for that is gone). The page says why it
    # cannot run.
    browser = Browser(scratch)
    try:
        browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                       {"source": "delete window.WebAssembly;"})
        browser.driver.get(server.address)
        message = wait_until(lambda: shown_message(browser), "a message without WebAssembly")
        check("WebAssembly" in message, "the message %r does not name WebAssembly" % message)
    finally:
        browser.quit()


def case_no_scripts(folder, sim, scratch, server):
    browser = Browser(scratch, scripts=False)
    try:
        browser.driver.get(server.address)
        message = wait_until(lambda: browser.driver.find_element(By.TAG_NAME, "body").text, "the page's text")
        check("JavaScript" in message, "without scripts the page shows %r" % message)
    finally:
        browser.quit()


# --- heavy-fields ----------------------------------------------------------

# Fields whose every step takes seconds (natively, about 4 s a step for the
# first): every spot within reach of every other.
HEAVY = "dot_num=30000&radius1=100000&radius2=50000"
HEAVIER = "dot_num=100000&radius1=100000&radius2=50000"


class Answers:
    """Scripts run in the page, each timed: the page must answer every one
    within ANSWER_S, whatever it is doing."""

    def __init__(self, browser, where):
        self.browser, self.where, self.slowest = browser, where, 0.0

    def js(self, script, *arguments):
        began = time.monotonic()
        try:
            value = self.browser.js(script, *arguments)
        except Exception as error:  # noqa: BLE001: a script timeout, or no answer at all
            raise Failure("%s: the page did not answer a script (after %.0f s: %s)" % (
                self.where, time.monotonic() - began, (str(error).splitlines() or [type(error).__name__])[0]))
        took = time.monotonic() - began
        self.slowest = max(self.slowest, took)
        check(took < ANSWER_S, "%s: the page took %.1f s to answer a script" % (self.where, took))
        return value

    def until(self, script, what, deadline=DEADLINE, arguments=()):
        """Asks the page until the script's value is true, every answer timed."""
        end = time.monotonic() + deadline
        while True:
            value = self.js(script, *arguments)
            if value:
                return value
            check(time.monotonic() < end, "%s: %s: not within %d s" % (self.where, what, deadline))
            time.sleep(0.02)

    def slow_note(self, says):
        """The note that the field is too slow to show, once it says `says`."""
        return self.until("const n = document.getElementById('slow'); const t = n.hidden ? '' :"
                          " document.getElementById('slow-text').textContent; return t.includes(arguments[0]) && t;",
                          "the note that the field is too slow, saying %r" % says, DEADLINE, (says,))

    def done(self):
        log("%s: the slowest answer took %.3f s" % (self.where, self.slowest))


def open_answering(browser, address, where):
    """Opens the page and times every answer from then on."""
    browser.driver.get("about:blank")
    browser.driver.get(address)
    answers = Answers(browser, where)
    answers.until("const m = document.getElementById('message');"
                  "return !(m && !m.hidden) && !!(window.pellidrift && window.pellidrift.page);",
                  "the page's module running")
    message = browser.js("const m = document.getElementById('message'); return !m.hidden && m.textContent;")
    check(not message, "%s: the page says %s" % (where, message))
    return answers


def check_defaults_shown(browser, sim, answers, where):
    """The live field of the window's size with the defaults, no link, the
    defaults stored, and no note of a slow field."""
    answers.until("return location.hash === '' && document.body.dataset.state === 'live' &&"
                  " window.pellidrift.framesDrawn() > 0 && window.pellidrift.page.width() ==="
                  " Math.round(innerWidth * devicePixelRatio);", "%s: the defaults shown" % where)
    width, height = browser.page("width"), browser.page("height")
    defaults = sim_defaults(sim, width, height)
    used = settings_of(browser.page("settings"))
    check(used == defaults, "%s: the field uses %s, not the defaults %s" % (where, used, defaults))
    for name, text in defaults.items():
        stored = answers.js("return localStorage.getItem(arguments[0]);", STORED + name)
        check(stored == text, "%s: %s is stored as %r, not %r" % (where, name, stored, text))
    check(answers.js("return document.getElementById('slow').hidden;"), "%s: the slow note stays" % where)
    check_live_field(browser, where)


def case_heavy_fields(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        # A live link: frames seconds apart, and the page answers between.
        where = "#" + HEAVY + "&size=1000x1000"
        log(where)
        answers = open_answering(browser, server.address + where, where)
        answers.slow_note("s a frame")
        answers.until("return window.pellidrift.framesDrawn() >= 2", "two frames drawn", HELD_DEADLINE)
        note = answers.slow_note("This field takes ")
        check(re.search(r"This field takes [\d.]+ s a frame, far longer than its 60 frames a second allow", note),
              "%s: the note says %r" % (where, note))
        browser.check_quiet(where)
        answers.done()

        # Its held frame, three such steps away: pellidrift-sim's pixels.
        where = "#" + HEAVY + "&size=1000x1000&seed=1&steps=3"
        log(where)
        answers = open_answering(browser, server.address + where, where)
        answers.slow_note("s over one step toward frame 3 so far")
        answers.until("return window.pellidrift.isHeld()", "the held frame", HELD_DEADLINE)
        note = answers.slow_note("This field takes ")
        check(re.search(r"This field takes [\d.]+ s a step toward frame 3\.", note), "%s: the note says %r" % (
            where, note))
        difference = browser.canvas().difference(sim_picture(sim, scratch, [
            "--seed", "1", "--size", "1000x1000", "--steps", "3", "--set", "dot_num=30000",
            "--set", "radius1=100000", "--set", "radius2=50000"]))
        check(difference is None, "%s: the held frame is not pellidrift-sim's: %s" % (where, difference))
        browser.check_quiet(where)
        answers.done()

        # The note's Defaults, in the middle of a step of a held frame and of
        # a live field.
        for where in ("#" + HEAVIER + "&size=1000x1000&seed=1&steps=3", "#" + HEAVIER + "&seed=4"):
            log(where + ", Defaults in the note")
            answers = open_answering(browser, server.address + where, where)
            answers.slow_note("so far")
            browser.driver.find_element(By.ID, "slow-defaults-button").click()
            check_defaults_shown(browser, sim, answers, where + ", then Defaults")
            browser.check_quiet(where)
            answers.done()

        # The panel's values, stored: the page is as heavy on every visit,
        # and the panel's Defaults, in the middle of a step, ends that.
        where = "the stored field"
        log(where)
        answers = open_answering(browser, server.address, where)
        browser.open_panel()
        for name, text in (("dot_num", "100000"), ("radius1", "100000"), ("radius2", "50000")):
            change_text(browser, name, text)
        answers.until("return localStorage.getItem(arguments[0]) === '50000.000000';", "the panel's values stored",
                      DEADLINE, (STORED + "radius2",))
        check(browser.stored("dot_num") == "100000" and browser.stored("radius1") == "100000.000000",
              "the panel's values stored as %r, %r" % (browser.stored("dot_num"), browser.stored("radius1")))
        answers.slow_note("s over one frame so far")
        answers.done()
        answers = open_answering(browser, server.address, where + ", a reload")
        answers.slow_note("s over one frame so far")
        browser.open_panel()
        browser.driver.find_element(By.ID, "defaults-button").click()
        check_defaults_shown(browser, sim, answers, where + ", the panel's Defaults")
        answers.done()
        answers = open_answering(browser, server.address, "%s, after Defaults, a reload" % where)
        check_defaults_shown(browser, sim, answers, "%s, after Defaults, a reload" % where)
        browser.check_quiet(where)
        answers.done()
    finally:
        browser.quit()


# --- long-links ------------------------------------------------------------

LONG_HEAD = "seed=7&size=64x64&dt=1.2&steps=50&dot_num=40&zz="
LONG_ARGUMENTS = ["--seed", "7", "--size", "64x64", "--dt", "1.2", "--steps", "50", "--set", "dot_num=40"]
MAX_LINK_BYTES = 131072  # web/field_link.h


def long_link(characters):
    return LONG_HEAD + "a" * (characters - len(LONG_HEAD))


def case_long_links(folder, sim, scratch, server):
    browser = Browser(scratch)
    try:
        # Too long: said in one line, over the default field.
        for characters in (1310000, 1312000):
            where = "#%s... (%d characters)" % (LONG_HEAD, characters)
            log(where)
            browser.open(server.address + "#" + long_link(characters))
            note = browser.page("note")
            check(note == "the link is %d bytes long, longer than the %d the page reads" % (characters, MAX_LINK_BYTES),
                  "%s: the note %r" % (where, note[:200]))
            shown_note = browser.js("const n = document.getElementById('note'); return !n.hidden && n.textContent;")
            check(shown_note == note, "%s: the page shows the note %r" % (where, shown_note))
            check_live_field(browser, where)
            browser.check_quiet(where)

        # Just within: held as pellidrift-sim holds it, the long name named.
        where = "#%s... (%d characters)" % (LONG_HEAD, MAX_LINK_BYTES)
        log(where)
        browser.open(server.address + "#" + long_link(MAX_LINK_BYTES))
        held = browser.wait_held()
        note = browser.page("note")
        check(note.startswith("left out what is not a setting: 'zz'"), "%s: the note %r" % (where, note))
        difference = held.difference(sim_picture(sim, scratch, LONG_ARGUMENTS))
        check(difference is None, "%s: the held frame is not pellidrift-sim's: %s" % (where, difference))
        browser.check_quiet(where)

        # A text that long in the panel: refused, and the field goes on.
        where = "the panel"
        log("a text of 1310000 characters in %s" % where)
        browser.open(server.address)
        browser.open_panel()
        kept = settings_of(browser.page("settings"))["dot_num"]
        browser.js("const input = arguments[0]; input.value = '1'.repeat(1310000);"
                   "input.dispatchEvent(new Event('change', {bubbles: true}));", browser.input("dot_num"))
        panel_note = wait_until(lambda: browser.js(
            "const n = document.getElementById('panel-note'); return !n.hidden && n.textContent;"), "a note")
        check(panel_note.startswith("Number of spots: '1111") and len(panel_note) < 300,
              "%s: the panel says %r" % (where, panel_note[:300]))
        check(settings_of(browser.page("settings"))["dot_num"] == kept, "%s: the field's dot_num changed" % where)
        check(browser.input("dot_num").get_attribute("value") == kept, "%s: the input shows another value" % where)
        check_live_field(browser, where)
        browser.check_quiet(where)
    finally:
        browser.quit()


# --- missing-wasm ----------------------------------------------------------

def case_missing_wasm(folder, sim, scratch, server):
    # The page's folder without its .wasm files.
    site = os.path.join(scratch, "site")
    shutil.copytree(folder, site, ignore=shutil.ignore_patterns("*.wasm"))
    bare = Server(site, isolated=server.isolated)
    browser = Browser(scratch)
    try:
        browser.driver.get(bare.address)
        wasm = "pellidrift-threads.wasm" if server.isolated else "pellidrift.wasm"
        message = wait_until(lambda: shown_message(browser), "a message without %s" % wasm)
        check(message == "Pellidrift could not load its WebAssembly (%s)." % wasm,
              "without %s the page says %r" % (wasm, message))
        check(browser.js("return document.getElementById('controls').hidden;"), "the controls are shown")
    finally:
        browser.quit()
        bare.stop()


CASES = {"live": case_live, "live-parts": case_live_parts, "live-parts-one-thread": case_live_parts,
         "held-links": case_held_links, "held-links-one-thread": case_held_links,
         "settings": case_settings,
         "hostile-links": case_hostile_links, "fullscreen": case_fullscreen, "copy-link": case_copy_link,
         "no-webassembly": case_no_webassembly, "no-scripts": case_no_scripts,
         "heavy-fields": case_heavy_fields, "heavy-fields-one-thread": case_heavy_fields,
         "long-links": case_long_links, "long-links-one-thread": case_long_links,
         "missing-wasm": case_missing_wasm, "missing-wasm-one-thread": case_missing_wasm}


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: page_in_browser_test.py PAGE_FOLDER PELLIDRIFT_SIM [CASE...]")
    folder, sim = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or list(CASES)
    unknown = [name for name in names if name not in CASES]
    if unknown:
        sys.exit("unknown cases %s; the cases: %s" % (unknown, " ".join(CASES)))
    if not os.access(sim, os.X_OK):
        sys.exit("page in browser: no native pellidrift-sim at %s (bash scripts/build.sh native)" % sim)
    for path in ("index.html", "page.js", "pellidrift.js", "pellidrift.wasm", "pellidrift-threads.js"):
        if not os.path.isfile(os.path.join(folder, path)):
            sys.exit("page in browser: no %s in %s (bash scripts/build.sh web)" % (path, folder))
    # ctest's timeout ends the test with SIGTERM: the browsers and the server
    # are then stopped on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("page in browser: ended by SIGTERM"))
    failed = []
    for name in names:
        print("page in browser: %s" % name, flush=True)
        scratch = tempfile.mkdtemp(prefix="pellidrift-browser-")
        server = None
        try:
            server = Server(folder, isolated=not name.endswith("-one-thread"))
            CASES[name](folder, sim, scratch, server)
            print("  passed", flush=True)
        except Exception as failure:  # noqa: BLE001: any fault of a case fails it, named below
            if not isinstance(failure, Failure):
                traceback.print_exc()
            print("  FAILED: %s" % failure, flush=True)
            failed.append(name)
        finally:
            if server is not None:
                server.stop()
            shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print("page in browser: FAILED %s" % " ".join(failed), flush=True)
        return 1
    print("page in browser: passed %s" % " ".join(names), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
