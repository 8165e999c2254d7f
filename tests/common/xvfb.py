"""A virtual X display of its own for a test: Xvfb on the display number it
picks itself (-displayfd), so that parallel runs never collide. Used by the
X11 program's tests and by the Windows program's end-to-end tests."""

import ctypes
import os
import select
import signal
import subprocess
import tempfile
import time

PATIENCE = 30.0  # seconds: generous, the machines are shared


def die_with_parent():
    # PR_SET_PDEATHSIG: the server goes when the test process goes, even if it is killed.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


class XvfbError(RuntimeError):
    pass


class Xvfb:
    """`screens`: one "WxHxD" or a list of them (screens 0, 1, ...);
    `extra`: more arguments for the server."""

    def __init__(self, screens="640x480x24", extra=()):
        read_end, write_end = os.pipe()
        command = ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"]
        for i, screen in enumerate([screens] if isinstance(screens, str) else screens):
            command += ["-screen", str(i), screen]
        command += list(extra)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, pass_fds=(write_end,), stdout=self.log, stderr=self.log,
                                        preexec_fn=die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + PATIENCE
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1.0)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            self.log.seek(0)
            raise XvfbError("Xvfb did not start: %s\n%s" % (" ".join(command),
                                                             self.log.read().decode(errors="replace")))
        self.display = ":" + number.strip().decode()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
