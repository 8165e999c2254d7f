"""What the end-to-end tests' cases are made of: a check that fails the case
with a message, a log line, a wait for a condition with a deadline, and the
verdict over a run of checks."""
import shutil
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def log(message):
    print("  " + message, flush=True)


def wait_until(condition, what, deadline):
    """The condition's first true value, polled until the deadline (seconds)
    has passed; then the case fails, saying what did not happen."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        check(time.monotonic() < end, "%s: not within %d s" % (what, deadline))
        time.sleep(0.05)


def verdict(checks, name=None, scratch=None):
    """The exit status of checks(): 0 and "passed" when none failed, else 1
    and the failure, after the test's name if given; the scratch folder, if
    given, is removed either way."""
    try:
        checks()
    except Failure as failure:
        print("FAILED: %s%s" % (name + ": " if name else "", failure), flush=True)
        return 1
    finally:
        if scratch is not None:
            shutil.rmtree(scratch, ignore_errors=True)
    print("passed", flush=True)
    return 0
