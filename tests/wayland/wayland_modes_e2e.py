#!/usr/bin/python3
"""The Wayland program's wallpaper and idle watch end to end on a headless sway
of each case's own:

    wayland_modes_e2e.py PROGRAM POINTER_TOOL INHIBITOR_TOOL CASE

wallpaper: --wallpaper under a floating toplevel window: the output's pixels
  outside the window equal the wallpaper's last buffer; pointer motion, a
  click and keys end neither it nor change it, and the keys reach the window
  (Escape closes it); then the whole output is the wallpaper; SIGTERM ends it
  (dies of the signal).
wallpaper_outputs: two outputs of different sizes, one at scale 2, each its
  own wallpaper at its device size, shown as the last buffer; an output added
  gets one; the compositor killed: one line, exit 1.
idle: --idle 2 runs in the foreground without a surface; with the seat kept
  still the saver comes up on every output (the outputs show its last
  buffers), stays up without input, is ended by pointer motion, comes back at
  the next idle and is ended by a key, and comes back again; SIGTERM ends it.
idle_inhibited: while an idle inhibitor's surface shows, the saver stays
  away; once the inhibitor is gone it comes up.
lacking: on weston (no layer shell, no idle notice): one line and exit 1 for
  each; --idle's bad values: one line and exit 2."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from run_wayland_e2e import dump_of, exit_of, test_environment, window_rect  # noqa: E402
from sway_session import DEADLINE, SwaySession, missing_tool  # noqa: E402
from unprivileged import NOBODY, as_user, processes_with_environment  # noqa: E402

SKIPPED = 77
IDLE_SECONDS = 2
# Over the wallpaper sway draws its own cursor image: hidden a moment after
# the pointer's last move, so that the screenshots hold only the surfaces.
HIDDEN_CURSOR = "seat seat0 hide_cursor 200"
FLOATING = HIDDEN_CURSOR + "\nfor_window [app_id=pellidrift] floating enable, resize set 300 200, move position 40 40"


def outside(dump, rect, margin=2):
    """The RGB bytes of the rows and columns outside rect (grown by margin),
    row by row."""
    width, height, rgb = dump
    left, top = rect["x"] - margin, rect["y"] - margin
    right, bottom = rect["x"] + rect["width"] + margin, rect["y"] + rect["height"] + margin
    kept = bytearray()
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        if top <= y < bottom:
            kept += row[:max(0, left) * 3] + row[min(width, right) * 3:]
        else:
            kept += row
    return bytes(kept)


def still_running(sway, client, what):
    check(client.poll() is None, "%s: the program ended (exit %s, stderr %r)" %
          (what, client.returncode, sway.output_of(client)[1]))


def ends_by_signal(sway, client, sig=signal.SIGTERM):
    client.send_signal(sig)
    status = exit_of(sway, client, "signal %d" % sig)
    check(status == -sig, "signal %d: exit %s, stderr %r" % (sig, status, sway.output_of(client)[1]))
    log("signal %d: dies of it" % sig)


def case_wallpaper(program, tool, inhibitor):
    with SwaySession([(1024, 768, 1)], config=FLOATING, pointer_tool=tool) as sway:
        wallpaper = sway.run([program, "--wallpaper"], test_environment(sway))
        dump = sway.wait_for(lambda: dump_of(sway, "HEADLESS-1"), "the wallpaper's last frame")
        check(dump[:2] == (1024, 768), "the wallpaper's frame: %dx%d" % dump[:2])
        sway.wait_for(lambda: sway.screenshot("HEADLESS-1") == dump, "the output showing the wallpaper")
        log("the wallpaper: 1024x768, the output's pixels equal its last buffer")
        # The pointer starts at the output's middle, over the wallpaper.
        for i in range(40):
            sway.move_pointer(5 if i % 2 else -5, 3 if i % 4 < 2 else -3)
        sway.click()
        sway.type_keys("x q")
        still_running(sway, wallpaper, "pointer motion, a click and keys")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-1") == dump, "the wallpaper unchanged after input")
        log("pointer motion, a click and keys over it: the wallpaper goes on, unchanged")
        window = sway.run([program, "--window"])
        node = sway.wait_for(lambda: (lambda n: n if n and n["window_rect"]["width"] == 300 else None)(
            window_rect(sway)), "the floating window")
        rect = node["rect"]
        rect = {"x": rect["x"], "y": rect["y"] - node["deco_rect"]["height"], "width": rect["width"],
                "height": rect["height"] + node["deco_rect"]["height"]}
        sway.wait_for(lambda: (lambda shot: shot != dump and outside(shot, rect) == outside(dump, rect))(
            sway.screenshot("HEADLESS-1")), "the window over the wallpaper, the rest the wallpaper's pixels")
        log("a window at %r over it: the pixels outside it are the wallpaper's last buffer" % (rect,))
        sway.move_pointer(7, 7)
        sway.click()
        still_running(sway, wallpaper, "a click beside the window")
        still_running(sway, window, "a click beside the window")
        # The seat has a keyboard only while wtype's virtual one lasts, and the
        # window binds it once it sees it: a press can come before that (a
        # slow, sanitized or loaded program). Escape again, each time with the
        # keyboard kept longer before it, until the window has it.
        sway.swaymsg("[app_id=pellidrift] focus")
        attempts = [0]

        def escape_taken():
            attempts[0] += 1
            settle_ms = str(min(500 * attempts[0], 4000))
            status, out, err = sway.call(["wtype", "-s", settle_ms, "-k", "Escape"])
            check(status == 0, "wtype Escape: %d %r" % (status, out + err))
            try:
                window.wait(1.0)
            except subprocess.TimeoutExpired:
                pass
            return window.poll() is not None
        sway.wait_for(escape_taken, "the window closed by Escape")
        status = exit_of(sway, window, "Escape to the window")
        check(status == 0, "the window and Escape: exit %s" % status)
        still_running(sway, wallpaper, "the window closed")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-1") == dump, "the whole output the wallpaper again")
        log("Escape reached the window, which closed; the wallpaper has no keyboard focus and goes on")
        ends_by_signal(sway, wallpaper)


def case_wallpaper_outputs(program, tool, inhibitor):
    with SwaySession([(1024, 768, 1), (800, 600, 2)], config=HIDDEN_CURSOR, pointer_tool=tool) as sway:
        wallpaper = sway.run([program, "--wallpaper"], test_environment(sway, frames=5))
        for o in sway.outputs():
            dump = sway.wait_for(lambda: dump_of(sway, o.name), "the wallpaper on %s" % o.name)
            check(dump[:2] == (o.width, o.height), "%s: a frame of %dx%d on an output of %dx%d device pixels" %
                  (o.name, dump[0], dump[1], o.width, o.height))
            sway.wait_for(lambda: sway.screenshot(o.name) == dump, "%s showing its wallpaper" % o.name)
            log("%s: %dx%d at scale %g, a wallpaper of its device size, shown as its last buffer" %
                (o.name, o.width, o.height, o.scale))
        sway.swaymsg("create_output")
        sway.swaymsg("output HEADLESS-3 resolution 640x480 scale 1")
        dump = sway.wait_for(lambda: (lambda d: d if d and d[:2] == (640, 480) else None)(
            dump_of(sway, "HEADLESS-3")), "a wallpaper on the output added")
        sway.wait_for(lambda: sway.screenshot("HEADLESS-3") == dump, "HEADLESS-3 showing it")
        log("an output added gets its wallpaper: 640x480")
        # sway 1.7's headless outputs cannot be disabled ("Failed to commit
        # output"), and none can be destroyed: an output's removal is the path
        # the full-screen mode shares (wayland_loop), not tried here.
        still_running(sway, wallpaper, "an output added")
        sway.kill_compositor()
        status = exit_of(sway, wallpaper, "the compositor killed")
        err = sway.output_of(wallpaper)[1].decode()
        check(status == 1 and err.count("\n") == 1 and "lost the connection" in err,
              "the compositor killed: exit %s, stderr %r" % (status, err))
        log("the compositor killed: %r, exit 1" % err.strip())


def saver_views(sway):
    """The program's full-screen toplevels in sway's tree."""
    found = []

    def walk(node):
        if node.get("app_id") == "pellidrift":
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
        if node.get("fullscreen_nodes"):
            for child in node["fullscreen_nodes"]:
                walk(child)
    walk(sway.swaymsg("-t", "get_tree"))
    return found


def forget_dumps(sway):
    folder = os.path.join(sway.home, "dumps")
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))


def saver_up(sway, outputs, what):
    """Waits for the saver on every output: each output showing the saver's
    last buffer at its device size."""
    for o in outputs:
        dump = sway.wait_for(lambda: dump_of(sway, o.name), "%s: the saver on %s" % (what, o.name))
        check(dump[:2] == (o.width, o.height), "%s: a frame of %dx%d on %s (%dx%d)" %
              (what, dump[0], dump[1], o.name, o.width, o.height))
        sway.wait_for(lambda: sway.screenshot(o.name) == dump, "%s: %s showing the saver" % (what, o.name))
    views = sway.wait_for(lambda: (lambda v: v if len(v) == len(outputs) else None)(saver_views(sway)),
                          "%s: one full-screen view an output" % what)
    check(all(v.get("fullscreen_mode") for v in views), "%s: views not full screen: %r" % (what, views))


def saver_gone(sway, what):
    sway.wait_for(lambda: not saver_views(sway), "%s: the saver's surfaces gone" % what)


def programs_in_session(sway, program):
    """The processes of the session that run the program."""
    found = []
    for pid in sway.leftovers():
        try:
            if os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(program):
                found.append(pid)
        except OSError:
            pass
    return found


def case_idle(program, tool, inhibitor):
    with SwaySession([(800, 600, 1), (640, 480, 2)], pointer_tool=tool) as sway:
        outputs = sway.outputs()
        client = sway.run([program, "--idle", str(IDLE_SECONDS)], test_environment(sway, frames=5))
        sway.move_pointer(4, 4)  # active now; still from here on
        saver_up(sway, outputs, "the first idle")
        check(programs_in_session(sway, program) == [client.pid],
              "the program forked: %r, started %d" % (programs_in_session(sway, program), client.pid))
        log("idle for %d s: the saver on both outputs, each showing its last buffer; one process, ours" %
            IDLE_SECONDS)
        # Showing it (the pointer hidden, the surfaces mapped) is no activity:
        # past another idle time, with nothing done, it is still there.
        time.sleep(IDLE_SECONDS + 1.5)
        check(len(saver_views(sway)) == len(outputs), "the saver ended with no input: %r" % saver_views(sway))
        log("with no input it stays up past another %d s" % IDLE_SECONDS)
        forget_dumps(sway)
        sway.move_pointer(30, 10)
        saver_gone(sway, "pointer motion")
        still_running(sway, client, "pointer motion")
        log("pointer motion ends it; the program goes on waiting")
        saver_up(sway, outputs, "the second idle")
        log("idle again: the saver comes back")
        forget_dumps(sway)
        sway.type_keys("k")
        saver_gone(sway, "a key")
        still_running(sway, client, "a key")
        log("a key ends it")
        saver_up(sway, outputs, "the third idle")
        log("idle again: the saver comes back again")
        forget_dumps(sway)
        sway.click()
        saver_gone(sway, "a click")
        log("a click ends it")
        ends_by_signal(sway, client)
        check(not programs_in_session(sway, program), "left running: %r" % programs_in_session(sway, program))


def case_idle_inhibited(program, tool, inhibitor):
    with SwaySession([(800, 600, 1)], pointer_tool=tool) as sway:
        holder = sway.run([inhibitor], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ready, _, _ = select.select([holder.stdout], [], [], DEADLINE)
        said = os.read(holder.stdout.fileno(), 64) if ready else b""
        check(said == b"ready\n", "the inhibitor said %r (exit %s, stderr %r)" %
              (said, holder.poll(), sway.output_of(holder)[1]))
        client = sway.run([program, "--idle", "1"], test_environment(sway, frames=5))
        sway.move_pointer(4, 4)
        # Many idle times without input: the inhibitor keeps the saver away.
        time.sleep(5)
        check(not saver_views(sway) and dump_of(sway, "HEADLESS-1") is None,
              "the saver came up over an idle inhibitor")
        still_running(sway, client, "an inhibitor")
        log("an idle inhibitor's surface showing: no saver over 5 idle times of 1 s")
        holder.stdin.close()
        check(exit_of(sway, holder, "the inhibitor ending") == 0, "the inhibitor's exit")
        saver_up(sway, sway.outputs(), "the inhibitor gone")
        log("the inhibitor gone: the saver comes up")
        sway.move_pointer(30, 10)
        saver_gone(sway, "pointer motion")
        ends_by_signal(sway, client)


class WestonSession:
    """A headless weston of its own, as the test bed's user."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp(prefix="pellidrift-weston-")
        os.chmod(self.scratch, 0o755)
        self.uid = NOBODY if os.geteuid() == 0 else os.geteuid()
        self.runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, self.uid, self.uid if os.geteuid() == 0 else os.getegid())
        environment = ["PATH=/usr/bin:/bin", "HOME=" + self.runtime, "XDG_RUNTIME_DIR=" + self.runtime]
        self.prefix = as_user(self.uid, environment, "KILL") if os.geteuid() == 0 else ["env", "-i"] + environment
        self.weston = subprocess.Popen(self.prefix + ["weston", "--backend=headless-backend.so",
                                                      "--socket=wayland-test", "--no-config"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            checks.wait_until(lambda: os.path.exists(os.path.join(self.runtime, "wayland-test.lock")) and
                              os.path.exists(os.path.join(self.runtime, "wayland-test")) or
                              self.weston.poll() is not None, "weston's socket", DEADLINE)
            check(self.weston.poll() is None, "weston ended at once (exit %s)" % self.weston.returncode)
        except BaseException:
            self.close()
            raise

    def call(self, command):
        done = subprocess.run(self.prefix + ["WAYLAND_DISPLAY=wayland-test"] + command, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=DEADLINE)
        return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")

    def close(self):
        self.weston.terminate()
        try:
            self.weston.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            self.weston.kill()
            self.weston.wait()
        marker = "XDG_RUNTIME_DIR=" + self.runtime
        for pid in processes_with_environment(marker):
            os.kill(pid, signal.SIGKILL)
        checks.wait_until(lambda: not processes_with_environment(marker), "weston's clients ending", DEADLINE)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def case_lacking(program, tool, inhibitor):
    for value in ("0", "86401", "1.5", "x", "-5", ""):
        arguments = ["--idle", value] if value else ["--idle"]
        # --wayland: outside a session the command would refuse --idle as the X11 program's.
        done = subprocess.run([program, "--wayland"] + arguments, capture_output=True, timeout=DEADLINE)
        check(done.returncode == 2 and done.stderr.count(b"\n") == 1 and b"--idle" in done.stderr,
              "%r: exit %d, stderr %r" % (arguments, done.returncode, done.stderr))
    log("--idle 0, 86401, 1.5, x, -5 and none: one line, exit 2")
    if subprocess.run(["which", "weston"], stdout=subprocess.DEVNULL).returncode != 0:
        log("skipped weston: not installed")
        return
    with WestonSession() as weston:
        status, out, err = weston.call([program, "--wallpaper"])
        check(status == 1 and out == "" and err.count("\n") == 1 and "zwlr_layer_shell_v1" in err,
              "--wallpaper on weston: exit %d, %r" % (status, out + err))
        log("--wallpaper on weston: exit 1: %s" % err.strip())
        status, out, err = weston.call([program, "--idle", "60"])
        check(status == 1 and out == "" and err.count("\n") == 1 and "ext_idle_notifier_v1" in err and
              "org_kde_kwin_idle" in err and "--fullscreen" in err,
              "--idle on weston: exit %d, %r" % (status, out + err))
        log("--idle on weston: exit 1: %s" % err.strip())


CASES = {"wallpaper": case_wallpaper, "wallpaper_outputs": case_wallpaper_outputs, "idle": case_idle,
         "idle_inhibited": case_idle_inhibited, "lacking": case_lacking}


def main():
    program, tool, inhibitor, case = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                                      os.path.abspath(sys.argv[3]), sys.argv[4])
    missing = missing_tool(("sway", "swaymsg", "grim", "wtype"))
    if missing:
        print("skipped: no %s (scripts/setup.sh installs it)" % missing, flush=True)
        return SKIPPED
    print("pellidrift on Wayland: %s" % case, flush=True)
    return checks.verdict(lambda: CASES[case](program, tool, inhibitor), "wayland_e2e_" + case)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout: the session still closes
    sys.exit(main())
