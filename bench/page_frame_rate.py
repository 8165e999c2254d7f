#!/usr/bin/python3
"""The browser page's frame rate in headless Chromium.

    /usr/bin/python3 bench/page_frame_rate.py [--seconds S] [--size WxH] [SPOTS...]

Serves build/web (made by `bash scripts/build.sh web`) twice, cross-origin
isolated (the threaded module) and not (the one-thread module), opens a live
field of each number of spots (default 50, 2000 and 10000) at the given
window size in headless Chromium, lets it settle for a second and counts the
frames drawn over S seconds (default 5). The field's target frame rate is
the default, 60. A benchmark, never a test: its figures depend on the
machine and on its load.
"""
import argparse
import os
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def serve(isolated):
    command = [sys.executable, os.path.join(ROOT, "web", "serve_page.py"), "--port", "0"]
    if not isolated:
        command.append("--not-isolated")
    server = subprocess.Popen(command + [os.path.join(ROOT, "build", "web")], stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


def browser(width, height):
    options = Options()
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--force-color-profile=srgb",
                     f"--window-size={width},{height}"]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def frame_rate(driver, address, spots, seconds):
    driver.get(f"{address}#seed=1&dot_num={spots}")
    deadline = time.monotonic() + 60
    while not driver.execute_script("return !!(window.pellidrift && window.pellidrift.framesDrawn)"):
        if time.monotonic() > deadline:
            sys.exit("page_frame_rate: the page did not start")
        time.sleep(0.1)
    time.sleep(1.0)
    first = driver.execute_script("return [window.pellidrift.framesDrawn(), performance.now()]")
    time.sleep(seconds)
    last = driver.execute_script("return [window.pellidrift.framesDrawn(), performance.now()]")
    threaded = driver.execute_script("return window.pellidrift.threaded")
    size = driver.execute_script("return window.pellidrift.page.width() + 'x' + window.pellidrift.page.height()")
    return (last[0] - first[0]) * 1000.0 / (last[1] - first[1]), threaded, size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("spots", nargs="*", type=int, default=[50, 2000, 10000])
    options = parser.parse_args()
    width, height = (int(side) for side in options.size.split("x"))
    print(f"{'spots':>7}  {'module':<11} {'field':>10}  frames/s")
    for isolated in (False, True):
        server, address = serve(isolated)
        driver = browser(width, height)
        try:
            for spots in options.spots:
                rate, threaded, size = frame_rate(driver, address, spots, options.seconds)
                print(f"{spots:>7}  {'threads' if threaded else 'one thread':<11} {size:>10}  {rate:8.1f}", flush=True)
        finally:
            driver.quit()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
