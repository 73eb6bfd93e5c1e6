"""Processes the harness starts: tied to the harness's own life, and stopped by their PID."""

import ctypes
import ctypes.util
import os
import signal
import subprocess
import time

DEFAULT_TIMEOUT = 30.0

_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_PR_SET_PDEATHSIG = 1


def die_with_parent():
    """Runs in a child before exec: if the harness dies (a CTest timeout kills it), so does the
    child, so no X server or client outlives its test."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def die_with_parent_without_stdout():
    """As die_with_parent, and the child starts with no standard output at all."""
    die_with_parent()
    os.close(1)


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Polls `condition` until it returns a true value, which is returned; fails at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def stop_process(process, timeout=10):
    """Terminates one process we started, by its PID, and reaps it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
