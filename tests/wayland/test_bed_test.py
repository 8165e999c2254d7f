#!/usr/bin/python3
"""The Wayland test bed's own check:  test_bed_test.py POINTER_TOOL

A headless sway with two outputs of different sizes, one at scale 2: the
outputs as asked (device pixels, scale, logical size), a screenshot of each
at its device size, the virtual pointer (the session's own and the tool's
one-shot moves and clicks; the seat then has a pointer), a key typed by
wtype, the tool on a compositor without the protocol (weston: one line,
exit 1); then sway killed under its clients, and nothing left of the session
(no process carrying its runtime folder, however it was started, and no
folder), also when a test fails inside the session."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure, check, log  # noqa: E402
from sway_session import DEADLINE, SwaySession  # noqa: E402
from unprivileged import NOBODY, as_user, processes_with_environment  # noqa: E402

SKIPPED = 77
OUTPUTS = [(800, 600, 2), (1024, 768, 1)]


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def outputs_and_screenshots(sway):
    found = sway.outputs()
    check([(o.name, o.width, o.height, o.scale, o.logical_width, o.logical_height) for o in found] ==
          [("HEADLESS-1", 800, 600, 2.0, 400, 300), ("HEADLESS-2", 1024, 768, 1.0, 1024, 768)],
          "outputs: %r" % found)
    log("outputs: %s" % ", ".join("%s %dx%d at scale %g (%dx%d logical)" %
                                  (o.name, o.width, o.height, o.scale, o.logical_width, o.logical_height)
                                  for o in found))
    for o in found:
        width, height, rgb = sway.screenshot(o.name)
        check((width, height, len(rgb)) == (o.width, o.height, o.width * o.height * 3),
              "%s: a screenshot of %dx%d with %d bytes" % (o.name, width, height, len(rgb)))
        log("%s: screenshot %dx%d (device pixels)" % (o.name, width, height))


def pointer_and_keys(sway, tool):
    def pointers():
        return [d for seat in sway.swaymsg("-t", "get_seats") for d in seat["devices"] if d["type"] == "pointer"]
    check(len(pointers()) == 1, "the session's virtual pointer: %r" % pointers())
    for dx, dy in ((5, 7), (-3.5, 0.25), (0, 0)):
        sway.move_pointer(dx, dy)
    sway.click()
    log("the session's pointer: moved three times, clicked")
    for arguments in (["move", "10", "-4"], ["button"]):
        status, out, err = sway.call([tool] + arguments)
        check(status == 0 and out + err == b"", "%s: exit %d, %r" % (" ".join(arguments), status, out + err))
    status, out, err = sway.call([tool, "move", "1"])
    check(status == 2 and b"usage" in err, "bad arguments: exit %d, %r" % (status, err))
    log("the tool's one-shot move and button: exit 0; bad arguments: exit 2")
    sway.type_keys("a")
    log("wtype: typed a key")


def without_the_protocol(tool):
    """weston offers no virtual pointer: the tool says so in one line, exit 1."""
    if subprocess.run(["which", "weston"], stdout=subprocess.DEVNULL).returncode != 0:
        log("skipped the compositor without the protocol: no weston")
        return
    scratch = tempfile.mkdtemp(prefix="pellidrift-weston-")
    os.chmod(scratch, 0o755)  # the user's way to its runtime folder
    uid = NOBODY if os.geteuid() == 0 else os.geteuid()
    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    os.chown(runtime, uid, uid if os.geteuid() == 0 else os.getegid())
    environment = ["PATH=/usr/bin:/bin", "HOME=" + runtime, "XDG_RUNTIME_DIR=" + runtime]
    prefix = as_user(uid, environment, "KILL") if os.geteuid() == 0 else ["env", "-i"] + environment
    weston = subprocess.Popen(prefix + ["weston", "--backend=headless-backend.so", "--socket=wayland-test",
                                        "--no-config"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    try:
        checks.wait_until(lambda: os.path.exists(os.path.join(runtime, "wayland-test.lock")) and
                          os.path.exists(os.path.join(runtime, "wayland-test")) or weston.poll() is not None,
                          "weston's socket", DEADLINE)
        check(weston.poll() is None, "weston ended at once (exit %s)" % weston.returncode)
        done = subprocess.run(prefix + ["WAYLAND_DISPLAY=wayland-test", tool, "move", "1", "1"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DEADLINE)
        said = (done.stdout + done.stderr).decode(errors="replace")
        check(done.returncode == 1 and said.count("\n") == 1 and "zwlr_virtual_pointer_manager_v1" in said,
              "on weston: exit %d, %r" % (done.returncode, said))
        log("on weston (no virtual pointer): exit 1: %s" % said.strip())
    finally:
        weston.terminate()
        try:
            weston.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            weston.kill()
            weston.wait()
        # weston's own clients (its keyboard and shell) end when it is gone: waited for, or ended.
        marker = "XDG_RUNTIME_DIR=" + runtime
        for pid in processes_with_environment(marker):
            os.kill(pid, signal.SIGKILL)
        checks.wait_until(lambda: not processes_with_environment(marker), "weston's clients ending", DEADLINE)
        shutil.rmtree(scratch, ignore_errors=True)


def teardown_after_kill(tool):
    """sway killed under a client of run() and one of `swaymsg exec`: close()
    leaves no process of the session and no folder."""
    with SwaySession(OUTPUTS[:1], pointer_tool=tool) as sway:
        client = sway.run(["sleep", "1000"])
        sway.swaymsg("exec sleep 1001")
        started = sway.wait_for(lambda: len(sway.leftovers()) >= 4 and sway.leftovers(),
                                "sway, the pointer, a client and an exec'd client running")
        log("running in the session: %d processes (sway %d, started after %.1f s)" %
            (len(started), sway.process.pid, sway.ready_seconds))
        sway.kill_compositor()
        check(client.poll() is None, "the client ended with sway")
    check(all(gone(pid) for pid in started), "left running: %r" % [p for p in started if not gone(p)])
    check(not sway.leftovers(), "left running: %r" % sway.leftovers())
    check(not os.path.exists(sway.runtime_dir) and not os.path.exists(sway.scratch), "folders left behind")
    log("sway killed: close() left no process and no folder")

    # A test failing inside the session: the same.
    try:
        with SwaySession(OUTPUTS[:1]) as failing:
            failing.run(["sleep", "1002"])
            started = failing.leftovers()
            raise Failure("a test's failure")
    except Failure as failure:
        check(str(failure) == "a test's failure", "another failure: %s" % failure)
    check(all(gone(pid) for pid in started) and not failing.leftovers() and not os.path.exists(failing.scratch),
          "left after a failing test: %r" % failing.leftovers())
    log("a failing test: nothing left")


def main():
    tool = os.path.abspath(sys.argv[1])
    for program in ("sway", "swaymsg", "grim", "wtype"):
        if subprocess.run(["which", program], stdout=subprocess.DEVNULL).returncode != 0:
            print("skipped: no %s (scripts/setup.sh installs it)" % program, flush=True)
            return SKIPPED
    print("wayland test bed", flush=True)
    try:
        with SwaySession(OUTPUTS, pointer_tool=tool) as sway:
            log("sway ready in %.1f s, as uid %d, WAYLAND_DISPLAY=%s" %
                (sway.ready_seconds, sway.uid, sway.wayland_display))
            outputs_and_screenshots(sway)
            pointer_and_keys(sway, tool)
        without_the_protocol(tool)
        teardown_after_kill(tool)
    except Failure as failure:
        print("FAILED: wayland_test_bed: %s" % failure, flush=True)
        return 1
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout: close() still runs
    sys.exit(main())
