"""What the end-to-end tests' cases are made of: a check that fails the case
with a message, a log line, and a wait for a condition with a deadline."""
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
