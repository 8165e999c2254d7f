#!/usr/bin/python3
"""The one command, pellidrift, choosing its shell in a real Wayland session
(a headless sway of its own):

    command_e2e.py PELLIDRIFT [SCREENSHOT.png]

- With $WAYLAND_DISPLAY set (and a $DISPLAY too, as in a session with
  XWayland), no option: the Wayland program's window, an xdg_shell toplevel
  with app id pellidrift, drawn on the output; the compositor's close ends
  it with exit 0.
- --x11 there, without $DISPLAY: the X11 program, which says in one line
  that it cannot open the display, exit 1; so do --root and
  $XSCREENSAVER_WINDOW (the XScreenSaver daemon's hack, whatever the
  session).
- --idle with --x11: one line that it needs a Wayland session, exit 1;
  --root with --wayland: one line, exit 2.

With SCREENSHOT.png, the output is saved there while the window holds
frame 240 of the field of seed 7 (docs/wayland-window.png, which
docs/linux.md shows)."""

import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from sway_session import DEADLINE, SwaySession, missing_tool  # noqa: E402

SKIPPED = 77
SCREENSHOT_FRAME = 240


def one_line(err):
    return err.count(b"\n") == 1 and err.endswith(b"\n")


def check_choices(program, screenshot):
    with SwaySession([(1280, 720, 1)]) as sway:
        # For the picture, the field of a fixed seed held at a fixed frame.
        held = ["PELLIDRIFT_TEST_SEED=7", "PELLIDRIFT_TEST_FRAMES=%d" % SCREENSHOT_FRAME] if screenshot else []
        client = sway.run([program], ["DISPLAY=:97"] + held)
        node = sway.wait_for(lambda: sway.view("pellidrift"), "a window with app id pellidrift")
        check(node.get("shell") == "xdg_shell", "the window is no Wayland toplevel: shell %r" % node.get("shell"))
        check(node["name"] == "Pellidrift", "the window's title: %r" % node["name"])
        sway.wait_for(lambda: any(sway.screenshot("HEADLESS-1")[2][i] for i in range(0, 1280 * 720 * 3, 97)),
                      "the field drawn on the output")
        log("WAYLAND_DISPLAY (and DISPLAY) set: the Wayland program's window, app id pellidrift, xdg_shell")
        if screenshot:
            # The held frame, once the output shows the same twice running.
            shots = [None]

            def steady():
                shots.append(sway.screenshot("HEADLESS-1"))
                return shots[-1] == shots[-2]
            sway.wait_for(steady, "the held frame on the output")
            shot = os.path.join(sway.shots, "window.png")
            status, out, err = sway.call(["grim", "-l", "9", "-o", "HEADLESS-1", shot])
            check(status == 0, "grim: exit %d %r" % (status, err))
            shutil.copyfile(shot, screenshot)
            log("the output saved as %s (%d bytes)" % (screenshot, os.path.getsize(screenshot)))
        sway.swaymsg("[app_id=pellidrift] kill")
        try:
            status = client.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the window closed by the compositor: the program did not end")
        check(status == 0, "closed by the compositor: exit %s, stderr %r" % (status, sway.output_of(client)[1]))
        log("closed by the compositor: exit 0")

        for arguments, environment, says, what in (
                (["--x11"], [], b"cannot open display", "--x11"),
                (["--root"], [], b"cannot open display", "--root"),
                ([], ["XSCREENSAVER_WINDOW=0x2a00003"], b"cannot open display", "$XSCREENSAVER_WINDOW")):
            status, out, err = sway.call([program] + arguments, environment)
            check(status == 1 and one_line(err) and says in err and out == b"",
                  "%s in a Wayland session without $DISPLAY: exit %d, stdout %r, stderr %r" % (what, status, out, err))
            log("%s in a Wayland session without $DISPLAY: the X11 program, %r, exit 1" % (what, err.decode().strip()))

        status, out, err = sway.call([program, "--x11", "--idle", "300"])
        check(status == 1 and one_line(err) and b"--idle needs a Wayland session" in err,
              "--x11 --idle 300: exit %d, stderr %r" % (status, err))
        log("--x11 --idle 300: %r, exit 1" % err.decode().strip())
        status, out, err = sway.call([program, "--wayland", "--root"])
        check(status == 2 and one_line(err) and b"--wayland" in err, "--wayland --root: exit %d, stderr %r" %
              (status, err))
        log("--wayland --root: %r, exit 2" % err.decode().strip())


def main():
    program = os.path.abspath(sys.argv[1])
    screenshot = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    missing = missing_tool(("sway", "swaymsg", "grim"))
    if missing:
        print("skipped: no %s (scripts/setup.sh installs it)" % missing, flush=True)
        return SKIPPED
    print("pellidrift, the one command, in a Wayland session", flush=True)
    return checks.verdict(lambda: check_choices(program, screenshot), "wayland_e2e_command")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout: the session still closes
    sys.exit(main())
