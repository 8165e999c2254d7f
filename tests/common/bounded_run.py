"""A run of pellidrift-sim that must end by itself well within a deadline:
one given endless steps or frames must fail on its output before the first."""
import os
import subprocess

ENDLESS = "2147483647"  # steps or frames: a run that would go on for days
UNCHECKED_WITHIN = 120  # seconds; a run that checks its outputs first ends in a fraction of one


def bounded_run(command, stdout=subprocess.PIPE, **popen):
    """(status, stdout bytes, stderr text) of the command, or None when it
    was still running after UNCHECKED_WITHIN seconds; such a run is then
    sent SIGTERM, which the tool ends by, removing its temporary files."""
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, env=dict(os.environ, CI="true"),
                               **popen)
    try:
        out, err = process.communicate(timeout=UNCHECKED_WITHIN)
    except subprocess.TimeoutExpired:
        process.terminate()
        try:
            process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
        return None
    return process.returncode, out or b"", err.decode(errors="replace")
