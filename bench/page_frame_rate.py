#!/usr/bin/python3
"""The browser page's frame rate, and its cost at rest, in headless Chromium.

    /usr/bin/python3 bench/page_frame_rate.py [--seconds S] [--size WxH] [--site FOLDER]
        [--rest-rounds R] [--rest-seconds T] [--rest-module one-thread|threads|both]
        [--no-rates] [--no-rest] [SPOTS...]

Frame rates: serves the page's folder (default build/web, made by `bash
scripts/build.sh web`) twice, cross-origin isolated (the threaded module)
and not (the one-thread module), opens a live field of each number of spots
(default 50, 2000 and 10000) at the given window size, lets it settle for a
second and counts the frames drawn over S seconds (default 5). The field's
target frame rate is the default, 60.

At rest: the processor time of the whole browser (every process under
chromedriver: the browser, its renderers, its GPU and utility processes,
their /proc/PID/stat utime + stime) over T seconds (default 15) after 3 s
of settling, for the page at the defaults (the link `#seed=1`, a fresh
profile) and for a floor page of the same window size that this script
serves itself: a 2D canvas of the window's pixels on which 50 squares of
14 x 14 pixels move at 60 frames a second (each frame paints the squares'
old places black and the squares at their new ones), what any page that
shows 50 moving spots pays. Each measurement has a browser of its own; the
two alternate for R rounds (default 5), and the medians and their ratio
are printed, for the one-thread module (the page served without
isolation, as most hosts serve it) unless told otherwise.

A benchmark, never a test: its figures depend on the machine and its load.
"""
import argparse
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FLOOR_PAGE = b"""<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
canvas { display: block; width: 100vw; height: 100vh; }</style></head>
<body><canvas id="field"></canvas>
<script>
"use strict";
const canvas = document.getElementById("field");
const ratio = window.devicePixelRatio || 1;
canvas.width = Math.round(innerWidth * ratio);
canvas.height = Math.round(innerHeight * ratio);
const context = canvas.getContext("2d", { alpha: false });
context.fillStyle = "#000";
context.fillRect(0, 0, canvas.width, canvas.height);
const SIDE = 14;
let seed = 1;
const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296);
const squares = [];
for (let i = 0; i < 50; ++i)
  squares.push({ x: random() * (canvas.width - SIDE), y: random() * (canvas.height - SIDE),
                 dx: random() * 4 - 2, dy: random() * 4 - 2, old: null });
let frames = 0;
window.framesDrawn = () => frames;
function frame() {
  requestAnimationFrame(frame);
  context.fillStyle = "#000";
  for (const s of squares) if (s.old) context.fillRect(s.old[0], s.old[1], SIDE, SIDE);
  context.fillStyle = "#e0d040";
  for (const s of squares) {
    s.x += s.dx;
    s.y += s.dy;
    if (s.x < 0 || s.x > canvas.width - SIDE) s.dx = -s.dx;
    if (s.y < 0 || s.y > canvas.height - SIDE) s.dy = -s.dy;
    const x = Math.round(s.x), y = Math.round(s.y);
    context.fillRect(x, y, SIDE, SIDE);
    s.old = [x, y];
  }
  ++frames;
}
requestAnimationFrame(frame);
</script></body></html>
"""


def serve(site, isolated):
    command = [sys.executable, os.path.join(ROOT, "web", "serve_page.py"), "--port", "0"]
    if not isolated:
        command.append("--not-isolated")
    server = subprocess.Popen(command + [site], stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


class FloorHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(FLOOR_PAGE)))
        self.end_headers()
        self.wfile.write(FLOOR_PAGE)

    def log_message(self, format, *args):
        pass


def serve_floor():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FloorHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def browser(width, height):
    options = Options()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--force-color-profile=srgb",
                     f"--window-size={width},{height}"]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(driver, script, what):
    deadline = time.monotonic() + 60
    while not driver.execute_script(script):
        if time.monotonic() > deadline:
            sys.exit(f"page_frame_rate: {what}")
        time.sleep(0.1)


def frame_rate(driver, address, spots, seconds):
    driver.get(f"{address}#seed=1&dot_num={spots}")
    wait_for(driver, "return !!(window.pellidrift && window.pellidrift.framesDrawn)", "the page did not start")
    time.sleep(1.0)
    first = driver.execute_script("return [window.pellidrift.framesDrawn(), performance.now()]")
    time.sleep(seconds)
    last = driver.execute_script("return [window.pellidrift.framesDrawn(), performance.now()]")
    threaded = driver.execute_script("return window.pellidrift.threaded")
    size = driver.execute_script("return window.pellidrift.page.width() + 'x' + window.pellidrift.page.height()")
    return (last[0] - first[0]) * 1000.0 / (last[1] - first[1]), threaded, size


def descendants(root):
    """The pids of every process under root (not root itself)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, stack = [], [root]
    while stack:
        for child in children.get(stack.pop(), []):
            found.append(child)
            stack.append(child)
    return found


def processor_seconds(pids):
    """utime + stime of each process, in seconds."""
    ticks = os.sysconf("SC_CLK_TCK")
    times = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        times[pid] = (int(fields[11]) + int(fields[12])) / ticks
    return times


def browser_share(address, frames_script, width, height, seconds):
    """The share of one core the whole browser took over `seconds`, showing
    the address, and the frame rate it showed meanwhile."""
    driver = browser(width, height)
    try:
        driver.get(address)
        wait_for(driver, f"try {{ return {frames_script} > 0; }} catch (e) {{ return false; }}", "the page did not start")
        time.sleep(3.0)
        root = driver.service.process.pid
        before = processor_seconds(descendants(root))
        frames_before = driver.execute_script(f"return [{frames_script}, performance.now()]")
        began = time.monotonic()
        time.sleep(seconds)
        after = processor_seconds(descendants(root))
        elapsed = time.monotonic() - began
        frames_after = driver.execute_script(f"return [{frames_script}, performance.now()]")
        used = sum(total - before.get(pid, 0.0) for pid, total in after.items())
        rate = (frames_after[0] - frames_before[0]) * 1000.0 / (frames_after[1] - frames_before[1])
        return 100.0 * used / elapsed, rate
    finally:
        driver.quit()


def at_rest(site, isolated, width, height, rounds, seconds):
    server, address = serve(site, isolated)
    floor_server, floor_address = serve_floor()
    module = "threads" if isolated else "one thread"
    floors, pages = [], []
    try:
        print(f"at rest, {module}: the whole browser's share of a core over {seconds:g} s", flush=True)
        print(f"{'round':>5}  {'floor %':>8} {'fps':>5}  {'page %':>8} {'fps':>5}", flush=True)
        for round_number in range(1, rounds + 1):
            # Which goes first alternates, so that a drift of the machine's
            # load falls on both alike.
            order = ["floor", "page"] if round_number % 2 else ["page", "floor"]
            got = {}
            for which in order:
                if which == "floor":
                    got[which] = browser_share(floor_address, "window.framesDrawn()", width, height, seconds)
                else:
                    got[which] = browser_share(f"{address}#seed=1", "window.pellidrift.framesDrawn()", width, height,
                                               seconds)
            floors.append(got["floor"][0])
            pages.append(got["page"][0])
            print(f"{round_number:>5}  {got['floor'][0]:8.2f} {got['floor'][1]:5.1f}  {got['page'][0]:8.2f} "
                  f"{got['page'][1]:5.1f}", flush=True)
        floor, page = statistics.median(floors), statistics.median(pages)
        print(f"medians: floor {floor:.2f} %, page {page:.2f} %, page / floor {page / floor:.2f}", flush=True)
    finally:
        floor_server.shutdown()
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web"), help="the page's folder")
    parser.add_argument("--rest-rounds", type=int, default=5)
    parser.add_argument("--rest-seconds", type=float, default=15.0)
    parser.add_argument("--rest-module", choices=["one-thread", "threads", "both"], default="one-thread")
    parser.add_argument("--no-rates", action="store_true", help="leave out the frame rates")
    parser.add_argument("--no-rest", action="store_true", help="leave out the cost at rest")
    parser.add_argument("spots", nargs="*", type=int, default=[50, 2000, 10000])
    options = parser.parse_args()
    width, height = (int(side) for side in options.size.split("x"))
    site = os.path.abspath(options.site)
    if not options.no_rates:
        print(f"{'spots':>7}  {'module':<11} {'field':>10}  frames/s")
        for isolated in (False, True):
            server, address = serve(site, isolated)
            driver = browser(width, height)
            try:
                for spots in options.spots:
                    rate, threaded, size = frame_rate(driver, address, spots, options.seconds)
                    print(f"{spots:>7}  {'threads' if threaded else 'one thread':<11} {size:>10}  {rate:8.1f}",
                          flush=True)
            finally:
                driver.quit()
                server.terminate()
                server.wait()
    if not options.no_rest:
        modules = {"one-thread": [False], "threads": [True], "both": [False, True]}[options.rest_module]
        for isolated in modules:
            at_rest(site, isolated, width, height, options.rest_rounds, options.rest_seconds)


if __name__ == "__main__":
    main()
