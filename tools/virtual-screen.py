#!/usr/bin/env python3
"""Runs a command on a virtual X screen of its own:

    tools/virtual-screen.py [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT...]

The X server (Xvfb, 1280 x 800 at 24 bits unless --screen gives another size, no reset when
its last client goes) picks a free
display number itself, so that runs started side by side never take the same screen; only
clients holding the run's own cookie may connect. The command gets DISPLAY and XAUTHORITY;
the server ends with the command, whatever the outcome, and the command's status is this
script's.
"""

import ctypes
import os
import re
import secrets
import select
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = "1280x800x24"
START_BOUND = 120  # seconds for the server to take a display


def end_with_parent(how=signal.SIGKILL):
    """In a started process: it gets the signal how when this script ends without ending it."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, how)  # PR_SET_PDEATHSIG


def xauth(authority, *args):
    subprocess.run(["xauth", "-q", "-f", authority, *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def start_server(folder, screen):
    """The running server and its display number, or (None, message) when it took none."""
    authority = os.path.join(folder, "authority")
    cookie = secrets.token_hex(16)
    # The server reads the cookie from the file at its start, whatever display the entry names.
    open(authority, "w").close()
    xauth(authority, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
    ready, told = os.pipe()
    log = open(os.path.join(folder, "server.log"), "w")
    server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0", screen, "-noreset", "-nolisten",
                               "tcp", "-auth", authority], pass_fds=(told,), stdout=log, stderr=log,
                              preexec_fn=end_with_parent)
    os.close(told)
    number = b""
    deadline = time.monotonic() + START_BOUND
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([ready], [], [], left)[0]:
            break
        chunk = os.read(ready, 16)
        if not chunk:  # the server ended before it took a display
            break
        number += chunk
    os.close(ready)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        log.close()
        return None, open(log.name, errors="replace").read().strip() or "no display within %d s" % START_BOUND
    display = ":" + number.decode().strip()
    xauth(authority, "add", display, "MIT-MAGIC-COOKIE-1", cookie)
    return server, (display, authority)


def main():
    command = sys.argv[1:]
    screen = SCREEN
    if command[:1] == ["--screen"]:
        if len(command) < 2 or not re.fullmatch(r"[1-9][0-9]{1,4}x[1-9][0-9]{1,4}", command[1]):
            print("--screen takes WIDTHxHEIGHT, such as 1600x1000", file=sys.stderr)
            return 2
        screen = command[1] + "x24"
        command = command[2:]
    if not command:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="quorvel-screen-") as folder:
        server, found = start_server(folder, screen)
        if server is None:
            print("the virtual X screen did not start: %s" % found, file=sys.stderr)
            return 1
        display, authority = found
        child = None
        try:
            # A stop of this script (a test's time-out) stops the command, which ends what it started.
            signal.signal(signal.SIGTERM, lambda *_: child.terminate() if child else sys.exit(1))
            # The command is told to stop, so that it ends what it started, however this script ends.
            child = subprocess.Popen(command, env=dict(os.environ, DISPLAY=display, XAUTHORITY=authority),
                                     preexec_fn=lambda: end_with_parent(signal.SIGTERM))
            status = child.wait()
            return status if status >= 0 else 128 - status
        finally:
            if child is not None and child.poll() is None:
                child.kill()
                child.wait()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
