"""What every Python test of the project checks with: a Failure, check() and WaitFor().

Imported by the end-to-end client (tests/e2e) and velmora-bmp's output cases
(tests/velmora_bmp), each of which puts this folder on sys.path.
"""

import time


class Failure(Exception):
    """A behaviour the case checks did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def WaitFor(what, condition, process=None, between=None, guard=20.0):
    """Looks at CONDITION() until it holds. A Failure that it raises counts as not yet, and
    its text is given when the wait fails. Between two looks BETWEEN() runs (by default a
    sleep of a millisecond); PROCESS (a Popen with its output piped) must not end first.
    GUARD seconds is only the guard."""
    end = time.monotonic() + guard
    while True:
        try:
            if condition():
                return
        except Failure as failure:
            reason = str(failure)
        else:
            reason = "not yet"
        if process is not None and process.poll() is not None:
            out, err = process.communicate()
            raise Failure("%s ended (exit %d) before %s: %s%s" % (
                process.args[0], process.returncode, what,
                out.decode(errors="replace"), err.decode(errors="replace")))
        check(time.monotonic() < end, "no %s within %g s (%s)" % (what, guard, reason))
        (between or (lambda: time.sleep(0.001)))()
