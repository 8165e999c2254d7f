"""Checks that note a failure and go on, for tests that run every case
whatever an earlier one found, and the verdict over all of them."""

failures = []


def check(condition, message):
    """The condition; a false one is noted and said at once."""
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
    return condition


def verdict():
    """The exit status over every failure noted: 0 for none, else 1 after
    listing them."""
    if failures:
        print("%d failed:" % len(failures))
        for failure in failures:
            print("  FAILED: " + failure)
        return 1
    print("passed")
    return 0
