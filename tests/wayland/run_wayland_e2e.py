#!/usr/bin/python3
"""The Wayland program end to end on a headless sway of its own:

    run_wayland_e2e.py PELLIDRIFT POINTER_TOOL CASE

PELLIDRIFT is the one command, which runs the Wayland program in a session
that offers Wayland.

pixels: full screen on two outputs of different sizes, one at scale 2, each
  covered at its device size, and each output's pixels (grim) equal to the
  last buffer the program committed there (a fixed seed, a fixed number of
  frames, the buffer written out by the program); a click ends it, exit 0.
pointer: pointer motion past the input rule ends a full-screen run, and so
  do a click and a key.
window: a toplevel "Pellidrift" that restarts at its new size when resized
  and ends with exit 0 when the compositor closes it.
fractional: two outputs at fractional scales (1.5 and 1.25; wl_output says
  2, xdg_output's logical size tells the rest): --fullscreen, --wallpaper
  and --idle draw a buffer of each output's device size and the output's
  pixels equal it exactly; --window's buffer is its logical size in the
  output's device pixels.
outputs: an output added while running gets its surface at its size.
huge: an output past the largest buffer (32768x16384, which sway takes):
  one line, no crash, the other output drawn; once the output is made
  smaller it is drawn at its new size.
removed: an output removed while running (sway 1.7's headless outputs stay
  when disabled, so a nested sway on the wayland backend, whose outputs are
  windows of the outer sway, closed there): its surface goes, the program
  goes on, and an output added later gets one.
endings: the compositor killed (one line, exit 1), a protocol error (said,
  exit 1), SIGTERM (dies of it), no $WAYLAND_DISPLAY (one line, exit 1)."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from sway_session import DEADLINE, SwaySession, missing_tool  # noqa: E402

SKIPPED = 77
TEST_FRAMES = 12


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    check(magic == b"P6" and depth == b"255" and len(pixels) == width * height * 3, "%s is no P6 dump" % path)
    return width, height, pixels


def dump_of(sway, name):
    path = os.path.join(sway.home, "dumps", name + ".ppm")
    return read_ppm(path) if os.path.exists(path) else None


def dump_folder(sway):
    folder = os.path.join(sway.home, "dumps")
    os.makedirs(folder, exist_ok=True)
    os.chown(folder, sway.uid, sway.gid)
    return folder


def test_environment(sway, frames=TEST_FRAMES, seed=7):
    return ["PELLIDRIFT_TEST_FRAMES=%d" % frames, "PELLIDRIFT_TEST_SEED=%d" % seed,
            "PELLIDRIFT_TEST_DUMP=" + dump_folder(sway)]


def exit_of(sway, process, what):
    end = time.monotonic() + DEADLINE
    while process.poll() is None:
        if time.monotonic() > end:
            raise Failure("%s: the program did not end" % what)
        time.sleep(0.05)
    return process.returncode


def lit(rgb):
    return any(rgb[i] for i in range(0, len(rgb), 97))


def drawing_on(sway, output):
    sway.wait_for(lambda: lit(sway.screenshot(output)[2]), "the field drawn on %s" % output)


def case_pixels(program, tool):
    with SwaySession([(1024, 768, 1), (800, 600, 2)], pointer_tool=tool) as sway:
        client = sway.run([program, "--fullscreen"], test_environment(sway))
        for o in sway.outputs():
            dump = sway.wait_for(lambda: dump_of(sway, o.name), "the last frame on %s" % o.name)
            check(dump[:2] == (o.width, o.height),
                  "%s: a frame of %dx%d on an output of %dx%d device pixels" % (o.name, dump[0], dump[1], o.width,
                                                                                 o.height))
            check(lit(dump[2]), "%s: the frame holds spots" % o.name)
            # The compositor shows the commit a moment after it.
            sway.wait_for(lambda: sway.screenshot(o.name) == dump, "%s's pixels equal to the last buffer" % o.name)
            log("%s: %dx%d at scale %g, the output's pixels equal the last buffer" % (o.name, o.width, o.height,
                                                                                      o.scale))
        sway.click()
        status = exit_of(sway, client, "a click")
        check(status == 0, "a click: exit %s, stderr %r" % (status, sway.output_of(client)[1]))


def case_pointer(program, tool):
    with SwaySession([(640, 480, 1)], pointer_tool=tool) as sway:
        client = sway.run([program, "--fullscreen"])
        drawing_on(sway, "HEADLESS-1")
        # The input rule counts motion after the run's first second, and stops
        # the run at the 22nd event of a burst without a gap of a second.
        time.sleep(1.2)
        for i in range(60):
            if client.poll() is not None:
                break
            sway.move_pointer(3 if i % 2 else -3, 2)
        status = exit_of(sway, client, "pointer motion")
        check(status == 0, "pointer motion: exit %s, stderr %r" % (status, sway.output_of(client)[1]))
        log("pointer motion past the input rule ends it: exit 0")
        client = sway.run([program, "--fullscreen"])
        drawing_on(sway, "HEADLESS-1")
        sway.click()
        status = exit_of(sway, client, "a click")
        check(status == 0, "a click: exit %s" % status)
        log("a click ends it: exit 0")
        client = sway.run([program, "--fullscreen"])
        drawing_on(sway, "HEADLESS-1")
        # wtype's keys go to the client with the keyboard's focus. The seat has
        # a keyboard only while wtype's virtual one lasts, and the client binds
        # it once it sees it: a press can reach the seat before the client has
        # it (a slow, sanitized or loaded client). A key again, each time with
        # the keyboard kept longer before it, until one has reached the program.
        sway.swaymsg("[app_id=pellidrift] focus")
        attempts = [0]

        def key_taken():
            attempts[0] += 1
            sway.type_keys("x", settle_ms=min(500 * attempts[0], 4000))
            try:
                client.wait(1.0)
            except subprocess.TimeoutExpired:
                pass
            return client.poll() is not None
        sway.wait_for(key_taken, "the program ended by a key")
        status = exit_of(sway, client, "a key")
        check(status == 0, "a key: exit %s, stderr %r" % (status, sway.output_of(client)[1]))
        log("a key ends it: exit 0")


def window_rect(sway):
    return sway.view("pellidrift")


def case_window(program, tool):
    with SwaySession([(1024, 768, 2)], pointer_tool=tool) as sway:
        client = sway.run([program, "--window"], test_environment(sway, frames=TEST_FRAMES))
        node = sway.wait_for(lambda: window_rect(sway), "the window")
        check(node["name"] == "Pellidrift", "the window's title: %r" % node["name"])
        rect = node["window_rect"]  # the surface, inside the borders
        dump = sway.wait_for(lambda: (lambda d: d if d and d[:2] == (rect["width"] * 2, rect["height"] * 2) else None)(
            dump_of(sway, "window")), "a frame of the window's size at scale 2 (%dx%d logical)" %
            (rect["width"], rect["height"]))
        log("the window: %dx%d logical, frames of %dx%d device pixels" % (rect["width"], rect["height"], dump[0],
                                                                          dump[1]))
        sway.swaymsg("[app_id=pellidrift] floating enable, resize set 300 200")
        sway.wait_for(lambda: (lambda d: d and d[:2] == (600, 400))(dump_of(sway, "window")),
                      "a frame of the new size (300x200 logical, 600x400 device pixels)")
        log("resized to 300x200: the field restarts at 600x400 device pixels")
        sway.swaymsg("[app_id=pellidrift] kill")
        status = exit_of(sway, client, "the compositor's close")
        check(status == 0, "closed: exit %s, stderr %r" % (status, sway.output_of(client)[1]))
        log("closed by the compositor: exit 0")


# Outputs at fractional scales: 1200x900 at 1.5 is 800x600 logical, 1000x800 at 1.25 is 800x640.
FRACTIONAL = [(1200, 900, 1.5), (1000, 800, 1.25)]


def clear_dumps(sway):
    folder = dump_folder(sway)
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))


def shown_at_device_size(sway, mode):
    """Each output shows the mode's last buffer, of the output's device size, pixel for pixel."""
    for o in sway.outputs():
        dump = sway.wait_for(lambda: dump_of(sway, o.name), "%s: the last frame on %s" % (mode, o.name))
        check(dump[:2] == (o.width, o.height), "%s on %s at scale %g: a buffer of %dx%d for a mode of %dx%d" %
              (mode, o.name, o.scale, dump[0], dump[1], o.width, o.height))
        check(lit(dump[2]), "%s on %s: the frame holds spots" % (mode, o.name))
        sway.wait_for(lambda: sway.screenshot(o.name) == dump,
                      "%s: %s's pixels equal to the last buffer" % (mode, o.name))
        log("%s: %s %dx%d at scale %g (%dx%d logical): a buffer of its device size, shown pixel for pixel" %
            (mode, o.name, o.width, o.height, o.scale, o.logical_width, o.logical_height))


def ended_by_signal(sway, client, what):
    client.send_signal(signal.SIGTERM)
    status = exit_of(sway, client, what)
    check(status == -signal.SIGTERM, "%s: SIGTERM gave exit %s, stderr %r" % (what, status, sway.output_of(client)[1]))


def case_fractional(program, tool):
    with SwaySession(FRACTIONAL, config="seat seat0 hide_cursor 200") as sway:
        for mode in (["--fullscreen"], ["--wallpaper"], ["--idle", "2"]):
            clear_dumps(sway)
            client = sway.run([program] + mode, test_environment(sway))
            shown_at_device_size(sway, " ".join(mode))
            ended_by_signal(sway, client, " ".join(mode))
        clear_dumps(sway)
        client = sway.run([program, "--window"], test_environment(sway))
        node = sway.wait_for(lambda: window_rect(sway), "the window")
        rect = node["window_rect"]
        first = sway.outputs()[0]  # the window opens on the focused output, the first
        check(node["rect"]["x"] < first.logical_width, "the window on %s: %r" % (first.name, node["rect"]))

        def device(logical, mode, logical_side):  # rounded, halves up
            return (2 * logical * mode + logical_side) // (2 * logical_side)
        wanted = (device(rect["width"], first.width, first.logical_width),
                  device(rect["height"], first.height, first.logical_height))
        dump = sway.wait_for(lambda: (lambda d: d if d and d[:2] == wanted else None)(dump_of(sway, "window")),
                             "a window frame of %dx%d device pixels (%dx%d logical at scale %g)" %
                             (wanted + (rect["width"], rect["height"], first.scale)))
        log("--window: %dx%d logical at scale %g, a buffer of %dx%d device pixels" %
            (rect["width"], rect["height"], first.scale, dump[0], dump[1]))
        ended_by_signal(sway, client, "--window")


def case_outputs(program, tool):
    with SwaySession([(640, 480, 1)], pointer_tool=tool) as sway:
        client = sway.run([program, "--fullscreen"], test_environment(sway, frames=5))
        sway.wait_for(lambda: dump_of(sway, "HEADLESS-1"), "the frame on HEADLESS-1")
        sway.swaymsg("create_output")
        sway.swaymsg("output HEADLESS-2 resolution 800x600 scale 1")
        dump = sway.wait_for(lambda: (lambda d: d if d and d[:2] == (800, 600) else None)(dump_of(sway, "HEADLESS-2")),
                             "a frame on the output added")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-2") == dump, "HEADLESS-2 showing it")
        log("an output added gets its surface: 800x600")
        sway.click()
        status = exit_of(sway, client, "a click")
        check(status == 0, "a key: exit %s, stderr %r" % (status, sway.output_of(client)[1]))


def case_huge(program, tool):
    with SwaySession([(640, 480, 1), (640, 480, 1)]) as sway:
        # sway keeps the mode although its own buffers for it fail.
        sway.swaymsg("output HEADLESS-2 resolution 32768x16384")
        sway.wait_for(lambda: [(o.width, o.height) for o in sway.outputs()][1] == (32768, 16384),
                      "HEADLESS-2 at 32768x16384")
        client = sway.run([program, "--fullscreen"], test_environment(sway, frames=5))
        dump = sway.wait_for(lambda: dump_of(sway, "HEADLESS-1"), "the frame on HEADLESS-1")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-1") == dump, "HEADLESS-1 showing it")
        err = sway.wait_for(lambda: (lambda e: e if e.count("\n") >= 1 else None)(sway.output_of(client)[1].decode()),
                            "the line for the output too large")
        check(err.count("\n") == 1 and "cannot have a 32768x16384 buffer for output HEADLESS-2" in err,
              "a buffer too large: stderr %r" % err)
        still = client.poll()
        check(still is None, "a buffer too large: the program ended (exit %s)" % still)
        log("an output of 32768x16384: %r, and HEADLESS-1 still drawn" % err.strip())
        sway.swaymsg("output HEADLESS-2 resolution 800x600")
        dump = sway.wait_for(lambda: (lambda d: d if d and d[:2] == (800, 600) else None)(dump_of(sway, "HEADLESS-2")),
                             "a frame on HEADLESS-2 at 800x600")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-2") == dump, "HEADLESS-2 showing it")
        check(sway.output_of(client)[1].decode() == err, "no more lines: %r" % sway.output_of(client)[1])
        log("made 800x600: drawn there at its new size")
        ended_by_signal(sway, client, "after a buffer too large")


def case_removed(program, tool):
    with SwaySession([(1600, 900, 1)]) as sway:
        inner_runtime = sway._own_folder("inner-runtime", 0o700)
        inner_config = os.path.join(sway.scratch, "inner-config")
        with open(inner_config, "w") as f:
            f.write("xwayland disable\n")
        os.chmod(inner_config, 0o644)
        nested = sway.run(["sway", "-c", inner_config],
                          ["WLR_BACKENDS=wayland", "WLR_RENDERER=pixman", "WLR_WL_OUTPUTS=2",
                           "XDG_RUNTIME_DIR=" + inner_runtime,
                           "WAYLAND_DISPLAY=" + os.path.join(sway.runtime_dir, sway.wayland_display)])

        def inner_sockets():
            names = os.listdir(inner_runtime)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (display[0], os.path.join(inner_runtime, ipc[0])) if display and ipc else None
        display, ipc = sway.wait_for(inner_sockets, "the nested sway's sockets")
        inner = ["XDG_RUNTIME_DIR=" + inner_runtime, "WAYLAND_DISPLAY=" + display, "SWAYSOCK=" + ipc]

        def inner_msg(*arguments):
            status, out, err = sway.call(["swaymsg", "-r"] + list(arguments), inner)
            check(status == 0, "nested swaymsg %r: %d %r" % (arguments, status, out + err))
            return json.loads(out)

        def views():
            found = []

            def walk(node):
                if node.get("app_id") == "pellidrift":
                    found.append(node)
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    walk(child)
            walk(inner_msg("-t", "get_tree"))
            return found
        outputs = sway.wait_for(lambda: (lambda o: o if len(o) == 2 else None)(
            {o["name"]: o for o in inner_msg("-t", "get_outputs") if o.get("active")}), "the nested outputs")
        client = sway.run([program, "--fullscreen"], inner + test_environment(sway, frames=5))
        def mode_of(name):  # now: the nested outputs take the sizes of their windows a moment after they start
            o = [o for o in inner_msg("-t", "get_outputs") if o["name"] == name][0]
            return o["current_mode"]["width"], o["current_mode"]["height"]
        for name in outputs:
            sway.wait_for(lambda: (lambda d: d and d[:2] == mode_of(name))(dump_of(sway, name)),
                          "a frame on %s of its size" % name)
        check(len(views()) == 2, "two surfaces: %r" % views())
        sway.swaymsg('[title="wlroots - WL-2"] kill')  # the outer sway closes the nested output's window
        sway.wait_for(lambda: sorted(o["name"] for o in inner_msg("-t", "get_outputs")) == ["WL-1"],
                      "WL-2 removed")
        sway.wait_for(lambda: len(views()) == 1, "one surface left")
        check(client.poll() is None, "WL-2 removed: the program ended (exit %s, stderr %r)" %
              (client.returncode, sway.output_of(client)[1]))
        log("WL-2 removed: its surface is gone, the program goes on")
        inner_msg("create_output")
        sway.wait_for(lambda: dump_of(sway, "WL-3"), "a frame on the output added after (WL-3)")
        sway.wait_for(lambda: len(views()) == 2, "a surface for WL-3")
        err = sway.output_of(client)[1]
        check(err == b"", "stderr %r" % err)
        log("WL-3 added: its surface and frames")
        ended_by_signal(sway, client, "after an output removed")
        check(nested.poll() is None, "the nested sway ended (exit %s)" % nested.returncode)


def case_endings(program, tool):
    with SwaySession([(640, 480, 1)], pointer_tool=tool) as sway:
        client = sway.run([program, "--fullscreen"])
        drawing_on(sway, "HEADLESS-1")
        sway.kill_compositor()
        status = exit_of(sway, client, "the compositor killed")
        err = sway.output_of(client)[1].decode()
        check(status == 1 and err.count("\n") == 1 and "lost the connection" in err,
              "the compositor killed: exit %s, stderr %r" % (status, err))
        log("the compositor killed: %r, exit 1" % err.strip())
    with SwaySession([(640, 480, 1)], pointer_tool=tool) as sway:
        client = sway.run([program, "--fullscreen"], ["PELLIDRIFT_TEST_PROTOCOL_ERROR=1"])
        status = exit_of(sway, client, "a protocol error")
        err = sway.output_of(client)[1].decode()
        check(status == 1 and "protocol error" in err and "wl_surface" in err,
              "a protocol error: exit %s, stderr %r" % (status, err))
        log("a protocol error: %r, exit 1" % err.strip())
        for sig in (signal.SIGTERM, signal.SIGINT):
            client = sway.run([program, "--fullscreen"])
            drawing_on(sway, "HEADLESS-1")
            client.send_signal(sig)
            status = exit_of(sway, client, "signal %d" % sig)
            check(status == -sig, "signal %d: exit %s" % (sig, status))
            log("signal %d: dies of it" % sig)
    environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
    # Without a session the command would run the X11 program: --wayland asks for this one.
    done = subprocess.run([program, "--wayland", "--fullscreen"], env=environment, capture_output=True,
                          timeout=DEADLINE)
    check(done.returncode == 1 and done.stderr.count(b"\n") == 1 and b"WAYLAND_DISPLAY" in done.stderr,
          "no $WAYLAND_DISPLAY: exit %d, stderr %r" % (done.returncode, done.stderr))
    environment["WAYLAND_DISPLAY"] = "no-such-compositor"
    environment["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="pellidrift-no-compositor-")
    done = subprocess.run([program, "--fullscreen"], env=environment, capture_output=True, timeout=DEADLINE)
    check(done.returncode == 1 and done.stderr.count(b"\n") == 1 and b"cannot connect" in done.stderr,
          "no compositor: exit %d, stderr %r" % (done.returncode, done.stderr))
    log("no $WAYLAND_DISPLAY, no compositor: one line, exit 1")


CASES = {"pixels": case_pixels, "pointer": case_pointer, "window": case_window, "fractional": case_fractional,
         "outputs": case_outputs, "huge": case_huge, "removed": case_removed, "endings": case_endings}


def main():
    program, tool, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    missing = missing_tool(("sway", "swaymsg", "grim", "wtype"))
    if missing:
        print("skipped: no %s (scripts/setup.sh installs it)" % missing, flush=True)
        return SKIPPED
    print("pellidrift on Wayland: %s" % case, flush=True)
    return checks.verdict(lambda: CASES[case](program, tool), "wayland_e2e_" + case)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout: the session still closes
    sys.exit(main())
