#!/usr/bin/python3
"""Signals that end pellidrift-sim, at each stage of a run:

  ending_signals_test.py PELLIDRIFT_SIM

For each stage (stepping before the picture, encoding an animation, drawing
and writing a large PNG) and each signal sent, the tool must die of that
signal (status 128 plus its number) within a generous deadline, leave no
temporary file, and leave the final name as it was: absent, or the old file
untouched.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from recorded_checks import failures, verdict  # noqa: E402

DEADLINE = 30.0   # seconds for the tool to reach a stage, or to end once signalled
ENDED_WITHIN = 10.0  # far longer than an ending takes; a run that ignores the signal goes on for minutes

# What each stage runs, with OUT for the final name (given an old file in
# some cases), and when the stage has been reached: the temporary file
# exists, or it has started to grow (the PNG being written).
STAGES = {
    "stepping": (["run", "--seed", "1", "--size", "640x480", "--steps", "2000000000", "--png", "OUT.png"], "exists"),
    "encoding a GIF": (["run", "--seed", "1", "--size", "640x480", "--frames", "2000000000", "--video", "OUT.gif"],
                       "exists"),
    "encoding an MP4": (["run", "--seed", "1", "--size", "640x480", "--frames", "2000000000", "--preset",
                         "ultrafast", "--video", "OUT.mp4"], "grows"),
    "writing a PNG": (["run", "--seed", "1", "--size", "16384x16384", "--set", "dot_num=20000", "--set",
                       "dot_size=3", "--steps", "1", "--png", "OUT.png"], "grows"),
}
SIGNALS = {
    "stepping": ("SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGPIPE", "SIGXFSZ", "SIGUSR1", "SIGALRM"),
    "encoding a GIF": ("SIGINT", "SIGTERM", "SIGHUP"),
    "encoding an MP4": ("SIGTERM", "SIGPIPE"),
    "writing a PNG": ("SIGINT", "SIGTERM", "SIGHUP", "SIGXFSZ"),
}


def wait_for(condition, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    return None


def hidden_files(folder):
    return [name for name in os.listdir(folder) if name.startswith(".")]


def run_case(program, work, stage, signal_name, with_old_file):
    label = "%s, %s%s" % (stage, signal_name, ", over an old file" if with_old_file else "")
    folder = tempfile.mkdtemp(dir=work)
    arguments, reached = STAGES[stage]
    final_name = [a for a in arguments if a.startswith("OUT.")][0]
    final = os.path.join(folder, final_name)
    arguments = [os.path.join(folder, a) if a == final_name else a for a in arguments]
    old = b"the user's old file\n"
    if with_old_file:
        with open(final, "wb") as f:
            f.write(old)
    number = getattr(signal, signal_name)
    # A clean disposition for every signal, as a shell gives a foreground job.
    process = subprocess.Popen([program] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               env=dict(os.environ, CI="true"), restore_signals=True)
    try:
        def at_stage():
            temporary = hidden_files(folder)
            if not temporary:
                return False
            if reached == "exists":
                return True
            try:
                return os.path.getsize(os.path.join(folder, temporary[0])) > 0
            except OSError:
                return False
        if wait_for(at_stage) is None or process.poll() is not None:
            failures.append("%s: the run never reached its stage (status %s)" % (label, process.poll()))
            return
        sent = time.monotonic()
        process.send_signal(number)
        try:
            status = process.wait(ENDED_WITHIN)
        except subprocess.TimeoutExpired:
            failures.append("%s: still running %.0f s after the signal" % (label, ENDED_WITHIN))
            return
        took = time.monotonic() - sent
        problems = []
        if status != -number:
            problems.append("status %s, not death by %s (128 + %d)" % (status, signal_name, number))
        left = sorted(os.listdir(folder))
        if left != ([final_name] if with_old_file else []):
            problems.append("the folder holds %s" % left)
        if with_old_file and os.path.exists(final):
            with open(final, "rb") as f:
                if f.read() != old:
                    problems.append("the old file was changed")
        err = process.stderr.read().decode(errors="replace")
        if "wrote" in err:
            problems.append("it reported %r" % err)
        if problems:
            failures.append("%s: %s" % (label, "; ".join(problems)))
        else:
            print("  %s: ended by it in %.2f s, nothing left behind" % (label, took), flush=True)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="pellidrift-signals-")
    try:
        for stage, names in SIGNALS.items():
            for index, signal_name in enumerate(names):
                run_case(program, work, stage, signal_name, with_old_file=index % 2 == 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
