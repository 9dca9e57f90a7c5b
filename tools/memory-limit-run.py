#!/usr/bin/env python3
"""Starts the program with many files under address-space limits and tells how each run ended.

    tools/virtual-screen.py tools/memory-limit-run.py PROGRAM FOLDER LIMIT_MB [LIMIT_MB...]

FOLDER holds the files (track*.gpx, opened in the order of their numbers). For each limit the
program starts in a fresh home with RLIMIT_AS set to LIMIT_MB megabytes and every file on its
command line. The run waits until the last file's window is active, a box shows or the program
ends; each box is answered with Enter and the run waits for the next; then Ctrl+Q ends the
program. A line per limit gives the documents open, the boxes, the memory messages and the exit
status; a run that ended by a signal, a box that is not the memory message, a fault report in
the message log or a program that does not end is marked FAULT. Logs stay under FOLDER/runs/
(a program that shows nothing new for START_BOUND seconds has its threads' stacks written to
stuck.txt there). With UNDER_GDB=1 the program runs under gdb, which prints where a fault or
std::terminate stopped it; UNDER_GDB may also name a gdb script to run first.
This is a check made by hand (it depends on the machine's memory use), never a test.
"""

import ctypes
import glob
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time

START_BOUND = 40  # seconds with no new window or title before the run is taken as stuck
SETTLE = 4  # seconds with no new box before the run is taken as quiet
EXIT_BOUND = 60


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, text=True).stdout


def press(window, keys):
    """Focuses the window and types the keys through XTEST. A key sent to the window itself
    (key --window) loses its release when the press closes that window, and the X server then
    repeats the key into every later run."""
    xdotool("windowfocus", "--sync", window)
    xdotool("key", keys)


def windows(pid):
    found = {}
    for w in xdotool("search", "--onlyvisible", "--pid", pid).split():
        found[w] = xdotool("getwindowname", w).strip()
    return found


def inferior(pid):
    try:
        children = open("/proc/%d/task/%d/children" % (pid, pid)).read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def is_frame(window):
    """The main frame is the one large window (a box is smaller)."""
    m = re.search(r"Geometry: (\d+)x(\d+)", xdotool("getwindowgeometry", window))
    return bool(m) and int(m.group(1)) >= 700 and int(m.group(2)) >= 500


def message_log(home):
    text = ""
    for path in sorted(glob.glob(os.path.join(home, ".local/share/Solvantric/Error Logs/*.txt"))):
        text += open(path, "rb").read().decode("utf-16", errors="replace")
    return text


def run(program, files, folder, limit_mb):
    home = os.path.join(folder, "runs", "%d" % limit_mb)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home + "/runtime", mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home + "/runtime", LC_ALL="C", BROWSER="true",
               QT_QPA_PLATFORM="xcb")
    limit = limit_mb * 1024 * 1024

    def child():
        ctypes.CDLL("libc.so.6").prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    err = open(os.path.join(home, "stderr.txt"), "w")
    started = time.monotonic()
    command = [program, *files]
    script = os.environ.get("UNDER_GDB")
    if script:
        # gdb stops at the fault before the program's own handler ends it, and prints where;
        # UNDER_GDB may name a gdb script of more to do first.
        more = ["-x", script] if os.path.isfile(script) else []
        command = ["gdb", "-q", "-batch", "-ex", "set pagination off", "-ex", "handle SIGPIPE nostop noprint",
                   "-ex", "break CSolvantricApp::OnTerminate", *more, "-ex", "run", "-ex", "bt 60", "-ex", "bt -40",
                   "--args", *command]
    process = subprocess.Popen(command, env=env, stdout=err, stderr=err, preexec_fn=child)
    last = os.path.basename(files[-1])
    first_window = None
    boxes = []
    frame = None
    progress = started
    seen_title = ""
    quiet_since = None
    pid = process.pid
    while process.poll() is None:
        now = time.monotonic()
        if command[0] == "gdb":
            pid = inferior(process.pid) or pid
        shown = windows(pid)
        if frame is None:
            frame = next((w for w in shown if is_frame(w)), None)
        if shown and first_window is None:
            first_window = now - started
        others = {w: t for w, t in shown.items() if w != frame and t}
        title = shown.get(frame, "")
        if title != seen_title:
            seen_title, progress = title, now
        if others:
            for w, t in others.items():
                boxes.append(t)
                press(w, "Return")
            quiet_since = None
            progress = now
            time.sleep(0.5)
            continue
        done = ("[%s]" % last) in title or bool(boxes)
        if done:
            quiet_since = quiet_since or now
            if now - quiet_since >= SETTLE:
                break
        elif now - progress > START_BOUND:
            if command[0] != "gdb":
                # Where a program that shows nothing more stands.
                with open(os.path.join(home, "stuck.txt"), "w") as out:
                    subprocess.run(["gdb", "-q", "-batch", "-p", str(pid), "-ex", "thread apply all bt 25"],
                                   stdout=out, stderr=subprocess.STDOUT)
            break
        time.sleep(0.3)
    status = process.poll()
    ended_alone = status is not None
    peak = ""
    if not ended_alone:
        try:
            peak = re.search(r"VmPeak:\s+(\d+)", open("/proc/%d/status" % pid).read()).group(1)
        except (OSError, AttributeError):
            pass
        if frame:
            press(frame, "ctrl+q")
        try:
            status = process.wait(EXIT_BOUND)
        except subprocess.TimeoutExpired:
            process.kill()
            status = "hung at exit"
            process.wait()
    err.close()
    log = message_log(home)
    not_opened = 0
    memory_messages = log.count("There is not enough memory")
    m = re.search(r"These files were not opened:\r?\n(.*?)\r?\nClose some windows", log, re.S)
    if m:
        not_opened = len([line for line in m.group(1).splitlines() if line.strip()])
    faults = [f for f in ("A program error occurred", "Check for Solution", "Segmentation", "exception")
              if f in log]
    opened = len(files) - not_opened if ended_alone is False and status == 0 else None
    verdict = []
    if ended_alone:
        verdict.append("ended by itself with %s" % status)
    elif status != 0:
        verdict.append("exit %s" % status)
    if faults:
        verdict.append("log: " + ", ".join(faults))
    if any(not b.startswith("Quorvel") for b in boxes):
        verdict.append("odd box")
    if not boxes and "[%s]" % last not in seen_title:
        verdict.append("stuck at %r" % seen_title)
    return {
        "limit": limit_mb, "opened": opened, "boxes": len(boxes), "memory": memory_messages,
        "first": first_window, "peak": peak, "status": status, "verdict": verdict,
        "seconds": time.monotonic() - started, "titles": boxes,
    }


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    files = sorted(glob.glob(os.path.join(folder, "track*.gpx")),
                   key=lambda p: int(re.search(r"(\d+)\.gpx$", p).group(1)))
    faults = 0
    print("%8s %8s %6s %7s %9s %8s %7s  %s" % ("limit MB", "opened", "boxes", "memory", "1st win s", "total s",
                                                "exit", "outcome"))
    for limit in sys.argv[3:]:
        r = run(program, files, folder, int(limit))
        fault = bool(r["verdict"])
        faults += fault
        print("%8d %8s %6d %7d %9s %8.1f %7s  %s" % (
            r["limit"], "-" if r["opened"] is None else r["opened"], r["boxes"], r["memory"],
            "-" if r["first"] is None else "%.1f" % r["first"], r["seconds"], r["status"],
            "FAULT: " + "; ".join(r["verdict"]) if fault else "ok"), flush=True)
        if r["titles"]:
            print("%8s boxes: %s" % ("", ", ".join(repr(t) for t in r["titles"])), flush=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
