"""A headless sway of its own for a test, and the means to act in it.

    with SwaySession([(800, 600, 2), (1024, 768, 1)], pointer_tool=PATH) as sway:
        client = sway.run(["pellidrift", "--fullscreen"])
        sway.wait_for(lambda: ..., "the saver's surface")
        width, height, rgb = sway.screenshot("HEADLESS-1")

sway refuses to run as root, so as root (CI) the compositor and everything
run in it are the unprivileged user NOBODY (the same user other tests use:
what belongs to this session is told by its own XDG_RUNTIME_DIR in a
process's environment, not by its user); otherwise they run as the caller.
The session has its own XDG_RUNTIME_DIR (mode 0700, owned by that user),
the headless backend with the pixman renderer and no input devices, no
Xwayland, and outputs HEADLESS-1, HEADLESS-2, ... at the sizes (device
pixels) and scales asked for (integer or fractional). Everything it starts is ended by
close() (also on leaving the with block, whatever the test did), and
processes started here get SIGKILL if the test process dies.

Failures raise checks.Failure with what did not happen and sway's last log
lines.

What sway 1.7 does here: an output's mode is in device pixels and its place
in the layout in logical ones (800x600 at scale 2 is 400x300 in the layout),
and grim gives device pixels (800x600). At a fractional scale (1200x900 at
1.5) wl_output says 2, zxdg_output_manager_v1's logical size is 800x600,
and sway offers no wp_fractional_scale. The seat has a pointer only while a
virtual pointer exists: with pointer_tool, the session keeps one for its
whole life (started before any client), so clients see wl_seat's pointer
capability when they bind, as on a desktop. wtype makes a virtual keyboard
for each call. An output made by `create_output` starts at 1920x1080; this
module then sets the size and scale asked for.
"""

import collections
import json
import os
import shutil
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import checks  # noqa: E402
from checks import Failure  # noqa: E402
from unprivileged import NOBODY, as_user, processes_with_environment  # noqa: E402
from xvfb import die_with_parent  # noqa: E402

DEADLINE = 30.0  # seconds for anything to happen: generous, the machines are shared
ENDING = 10.0    # seconds a process is given to end on SIGTERM before SIGKILL

# name, mode size in device pixels, scale, and the output's place and size in the layout (logical pixels).
Output = collections.namedtuple("Output", "name width height scale x y logical_width logical_height")


def read_png(data):
    """(width, height, RGB bytes) of an 8-bit, non-interlaced RGB or RGBA
    PNG (what grim writes), read with zlib alone; alpha is dropped."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG: %r" % data[:16])
    at, compressed, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise Failure("a PNG without a header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise Failure("a PNG of depth %d, colour type %d, interlace %d: only 8-bit RGB or RGBA is read" %
                      (depth, colour, interlace))
    step = 3 if colour == 2 else 4
    stride = width * step
    raw = zlib.decompress(b"".join(compressed))
    if len(raw) != height * (stride + 1):
        raise Failure("a PNG of %dx%d with %d bytes of lines" % (width, height, len(raw)))
    pixels = bytearray(height * stride)
    prior = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:  # sub: plus the byte one pixel to the left
            for i in range(step, stride):
                line[i] = (line[i] + line[i - step]) & 0xFF
        elif kind == 2:  # up: plus the byte above
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prior))
        elif kind == 3:  # average of left and above
            for i in range(stride):
                left = line[i - step] if i >= step else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 0xFF
        elif kind == 4:  # Paeth: whichever of left, above and above-left is nearest left + above - above-left
            for i in range(stride):
                left = line[i - step] if i >= step else 0
                above = prior[i]
                corner = prior[i - step] if i >= step else 0
                p = left + above - corner
                pa, pb, pc = abs(p - left), abs(p - above), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else above if pb <= pc else corner)) & 0xFF
        elif kind != 0:
            raise Failure("a PNG line with filter %d" % kind)
        pixels[y * stride:(y + 1) * stride] = line
        prior = line
    if step == 4:
        del pixels[3::4]
    return width, height, bytes(pixels)


class SwaySession:
    """`outputs`: (width, height, scale) of HEADLESS-1, HEADLESS-2, ... in
    device pixels and scales (2, or 1.5: sway's fractional scale); `config`: more lines for sway's
    config; `pointer_tool`: the path of pellidrift-test-pointer (for
    move_pointer and click; default $PELLIDRIFT_TEST_POINTER)."""

    def __init__(self, outputs=((1280, 720, 1),), config="", pointer_tool=None):
        self.wanted = [tuple(o) for o in outputs]
        self.pointer_tool = pointer_tool or os.environ.get("PELLIDRIFT_TEST_POINTER")
        self.clients = []
        self.process = None
        self.pointer = None
        self.closed = False
        self.uid = NOBODY if os.geteuid() == 0 else os.geteuid()
        self.gid = NOBODY if os.geteuid() == 0 else os.getegid()
        self.scratch = tempfile.mkdtemp(prefix="pellidrift-sway-")
        try:
            self._start(config)
        except BaseException:
            self.close()
            raise

    # The session's places: scratch (the caller's, 0755) holds the config and
    # the logs; runtime, home and shots belong to the session's user.
    def _own_folder(self, name, mode):
        path = os.path.join(self.scratch, name)
        os.mkdir(path, mode)
        os.chmod(path, mode)  # whatever the umask
        os.chown(path, self.uid, self.gid)
        return path

    def _start(self, config):
        os.chmod(self.scratch, 0o755)
        self.runtime_dir = self._own_folder("runtime", 0o700)
        self.home = self._own_folder("home", 0o700)
        self.shots = self._own_folder("shots", 0o700)
        self.config_path = os.path.join(self.scratch, "config")
        lines = ["xwayland disable"]
        for i, (width, height, scale) in enumerate(self.wanted):
            lines.append("output HEADLESS-%d resolution %dx%d scale %g" % (i + 1, width, height, scale))
        with open(self.config_path, "w") as f:
            f.write("\n".join(lines) + "\n" + config + "\n")
        os.chmod(self.config_path, 0o644)
        self.base_environment = ["PATH=/usr/bin:/bin", "HOME=" + self.home, "XDG_RUNTIME_DIR=" + self.runtime_dir]
        self.log_path = os.path.join(self.scratch, "sway.log")
        with open(self.log_path, "wb") as log:
            self.process = self._popen(self.base_environment + ["WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                                                "WLR_LIBINPUT_NO_DEVICES=1"],
                                       ["sway", "-c", self.config_path], stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log, start_new_session=True)
        self.started = time.monotonic()

        def sockets():
            names = os.listdir(self.runtime_dir)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (display[0], os.path.join(self.runtime_dir, ipc[0])) if display and ipc else None

        self.wayland_display, self.swaysock = self.wait_for(sockets, "sway's sockets")
        self.environment = self.base_environment + ["WAYLAND_DISPLAY=" + self.wayland_display,
                                                    "SWAYSOCK=" + self.swaysock]
        for i in range(1, len(self.wanted)):
            self.swaymsg("create_output")
        for i, (width, height, scale) in enumerate(self.wanted):
            # Outputs created after the start take their config lines now.
            self.swaymsg("output HEADLESS-%d resolution %dx%d scale %g" % (i + 1, width, height, scale))
        expected = [("HEADLESS-%d" % (i + 1), w, h, s) for i, (w, h, s) in enumerate(self.wanted)]
        self.wait_for(lambda: sorted((o.name, o.width, o.height, o.scale) for o in self.outputs()) == expected,
                      "outputs %r" % expected)
        if self.pointer_tool:
            self._start_pointer()
        self.ready_seconds = time.monotonic() - self.started

    def _popen(self, environment, command, **options):
        if os.geteuid() == 0:
            return subprocess.Popen(as_user(self.uid, environment, parent_death_signal="KILL") + list(command),
                                    **options)
        return subprocess.Popen(["env", "-i"] + environment + list(command), preexec_fn=die_with_parent, **options)

    def _log_tail(self, lines=15):
        try:
            with open(self.log_path, "rb") as f:
                tail = f.read().decode(errors="replace").splitlines()[-lines:]
        except OSError:
            return ""
        return "\n  sway's log, last lines:\n    " + "\n    ".join(tail) if tail else ""

    def _check_alive(self, what):
        if self.process is None or self.process.poll() is not None:
            raise Failure("%s: sway is not running (exit %s)%s" %
                          (what, None if self.process is None else self.process.returncode, self._log_tail()))

    # Running things in the session.

    def run(self, command, environment=(), **options):
        """Starts a client in the session as its user, with the session's
        environment plus `environment` ("NAME=value" strings); returns its
        Popen. Its output goes to files (see output_of) unless `options`
        say otherwise. close() ends it."""
        self._check_alive("starting %r" % (command,))
        number = len(self.clients)
        out_path = os.path.join(self.scratch, "client-%d.out" % number)
        err_path = os.path.join(self.scratch, "client-%d.err" % number)
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            options.setdefault("stdin", subprocess.DEVNULL)
            options.setdefault("stdout", out)
            options.setdefault("stderr", err)
            process = self._popen(self.environment + list(environment), command, cwd=self.home, **options)
        process.output_paths = (out_path, err_path)
        self.clients.append(process)
        return process

    def output_of(self, process):
        """(stdout, stderr) bytes a client started by run() has written so far."""
        said = []
        for path in process.output_paths:
            with open(path, "rb") as f:
                said.append(f.read())
        return tuple(said)

    def call(self, command, environment=(), deadline=DEADLINE):
        """Runs a command in the session as its user to its end (at most
        `deadline` seconds); returns (exit status, stdout, stderr)."""
        process = self.run(command, environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=deadline)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise Failure("%r did not end within %d s" % (command, deadline))
        finally:
            self.clients.remove(process)
        return process.returncode, out, err

    def _call_checked(self, command, what):
        status, out, err = self.call(command)
        if status != 0:
            raise Failure("%s: %r exit %d: %s%s" % (what, command, status, (out + err).decode(errors="replace").strip(),
                                                   self._log_tail()))
        return out

    def view(self, app_id):
        """The node of sway's tree whose app id is app_id, or None."""
        def find(node):
            if node.get("app_id") == app_id:
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(self.swaymsg("-t", "get_tree"))

    def swaymsg(self, *arguments):
        """swaymsg with these arguments (a command, or -t TYPE); returns its
        JSON reply. A command that sway reports as failed raises Failure."""
        reply = json.loads(self._call_checked(["swaymsg", "-r", "--"] + list(arguments) if arguments[:1] != ("-t",)
                                              else ["swaymsg", "-r"] + list(arguments), "swaymsg"))
        if arguments[:1] != ("-t",):
            failed = [r for r in reply if not r.get("success")]
            if failed:
                raise Failure("swaymsg %r: %r" % (arguments, failed))
        return reply

    def outputs(self):
        """The active outputs, sorted by name: size of the mode in device
        pixels, scale, and place and size in the layout in logical pixels."""
        found = []
        for o in self.swaymsg("-t", "get_outputs"):
            if o.get("active"):
                mode, rect = o["current_mode"], o["rect"]
                found.append(Output(o["name"], mode["width"], mode["height"], o["scale"], rect["x"], rect["y"],
                                    rect["width"], rect["height"]))
        return sorted(found)

    def screenshot(self, output):
        """The output's pixels now, by grim: (width, height, RGB bytes), in
        device pixels (an 800x600 mode at scale 2 gives 800x600)."""
        path = os.path.join(self.shots, "shot.png")
        self._call_checked(["grim", "-o", output, path], "screenshot of %s" % output)
        try:
            with open(path, "rb") as f:
                return read_png(f.read())
        finally:
            os.unlink(path)

    def type_keys(self, text, settle_ms=0):
        """Types the text by wtype (a virtual keyboard) to the focused client.

        The seat has a keyboard only while wtype's lasts: settle_ms keeps it
        that long before the keys, so that a client has bound it by then."""
        settle = ["-s", str(int(settle_ms))] if settle_ms > 0 else []
        self._call_checked(["wtype"] + settle + ["--", text], "typing %r" % text)

    def _answer(self, what):
        """The pointer device's next line, within the deadline."""
        end = time.monotonic() + DEADLINE
        while b"\n" not in self.pointer_said:
            self._check_alive(what)
            ready, _, _ = select.select([self.pointer.stdout], [], [], max(0.0, min(1.0, end - time.monotonic())))
            if ready:
                chunk = os.read(self.pointer.stdout.fileno(), 256)
                if not chunk:
                    raise Failure("%s: the pointer tool ended (exit %s): %s" % (
                        what, self.pointer.wait(DEADLINE), self.output_of(self.pointer)[1].decode(errors="replace")))
                self.pointer_said += chunk
            elif time.monotonic() >= end:
                raise Failure("%s: no answer from the pointer tool within %d s" % (what, DEADLINE))
        line, self.pointer_said = self.pointer_said.split(b"\n", 1)
        return line

    def _start_pointer(self):
        """One virtual pointer for the session's life, as a real mouse is: the
        seat has a pointer from the start, and clients see it when they bind."""
        if not self.pointer_tool:
            raise Failure("no pointer tool given (pointer_tool or $PELLIDRIFT_TEST_POINTER)")
        err_path = os.path.join(self.scratch, "pointer.err")
        with open(err_path, "wb") as err:
            self.pointer = self.run([self.pointer_tool, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=err)
        self.pointer.output_paths = (os.devnull, err_path)
        self.pointer_said = b""
        answer = self._answer("the virtual pointer starting")
        if answer != b"ready":
            raise Failure("the pointer tool said %r" % answer)

    def _pointer(self, line):
        if self.pointer is None:
            self._start_pointer()
        try:
            self.pointer.stdin.write(line.encode() + b"\n")
            self.pointer.stdin.flush()
        except OSError as error:
            raise Failure("pointer %s: %s" % (line, error))
        answer = self._answer("pointer %s" % line)
        if answer != b"done":
            raise Failure("pointer %s: the tool said %r" % (line, answer))

    def move_pointer(self, dx, dy):
        """Moves the seat's pointer by (dx, dy) logical pixels (a virtual
        pointer's relative motion, which also counts as activity)."""
        self._pointer("move %r %r" % (float(dx), float(dy)))

    def click(self):
        """A press and a release of the left button where the pointer is."""
        self._pointer("button")

    def wait_for(self, condition, what, deadline=DEADLINE):
        """The condition's first true value, polled until `deadline` seconds
        have passed; fails at once, with sway's log, if sway is gone."""
        def polled():
            self._check_alive("waiting for %s" % what)
            return condition()
        try:
            return checks.wait_until(polled, what, deadline)
        except Failure as failure:
            if "sway is not running" in str(failure):
                raise
            raise Failure(str(failure) + self._log_tail()) from None

    # Ending it.

    def kill_compositor(self, sig=signal.SIGKILL):
        """Ends sway by the signal (the compositor gone under its clients)
        and waits for it; the clients are left to notice."""
        self.process.send_signal(sig)
        self.process.wait(DEADLINE)

    def leftovers(self):
        """The processes still running in the session (sway, clients, what
        `swaymsg exec` started), whoever their parent now is."""
        return processes_with_environment("XDG_RUNTIME_DIR=" + self.runtime_dir) if hasattr(self, "runtime_dir") \
            else []

    def close(self):
        """Ends the clients and sway (SIGTERM, then SIGKILL after ENDING
        seconds), then anything else that still runs in the session, and
        removes the session's folders. Safe to call again."""
        if self.closed:
            return
        self.closed = True
        if self.pointer is not None and self.pointer.stdin:
            try:
                self.pointer.stdin.close()  # its end of input: the device goes
            except OSError:
                pass
        for process in self.clients + ([self.process] if self.process else []):
            if process.poll() is None:
                process.terminate()
        for process in self.clients + ([self.process] if self.process else []):
            try:
                process.wait(ENDING)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        end = time.monotonic() + DEADLINE
        while self.leftovers() and time.monotonic() < end:
            for pid in self.leftovers():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.05)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def missing_tool(names):
    """The first of the programs a test needs that is not installed, or None."""
    return next((name for name in names if shutil.which(name) is None), None)
