#!/usr/bin/env python3
"""Runs the program with documents, on the X display it is started on, and checks what shows.

    tools/documents-run-check.py PROGRAM BUILD_FOLDER SOURCE_ROOT

Two runs, each in a fresh home:
- windows: the program starts with an example file, Ctrl+N opens a new document beside it;
  the screen is grabbed to BUILD_FOLDER/screenshot/two-documents.ppm and must show the frame
  with the document menu, its title naming the active document, and the other document one
  Ctrl+Tab away. Ctrl+Q must end it and store the pane sizes.
- hand-over: a running copy is started without files, a second start is given two example
  files; the second start must end with 0, the running copy must open both files in windows
  of their own, and the run count must grow by one only.
Every wait polls under a generous bound; none assumes the machine is fast.
"""

import ctypes
import glob
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import time


def end_with_parent():
    """In the started program: it gets SIGKILL when this check ends without ending it."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

START_BOUND = 120
EXIT_BOUND = 120
HAND_OVER_BOUND = 120


def load(root, name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(root, path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, text=True).stdout


class Run:
    def __init__(self, program, home, name, out):
        self.program, self.home, self.name, self.out = program, home, name, out
        self.problems = []
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
                        XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                        XDG_RUNTIME_DIR=home + "/runtime", LC_ALL="C", BROWSER="true", QT_QPA_PLATFORM="xcb")
        os.makedirs(home + "/runtime", mode=0o700)
        self.stderr = open(os.path.join(out, name + ".stderr.txt"), "w")
        self.process = None
        self.frame = None

    def start(self, *files):
        self.process = subprocess.Popen([self.program, *files], env=self.env, stdout=self.stderr, stderr=self.stderr,
                                        preexec_fn=end_with_parent)

    def title(self):
        return xdotool("getwindowname", self.frame).strip() if self.frame else ""

    def wait_for_title(self, pattern, what):
        deadline = time.monotonic() + START_BOUND
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.problems.append("the program ended with %d before %s" % (self.process.returncode, what))
                return False
            for w in xdotool("search", "--onlyvisible", "--pid", self.process.pid).split():
                if re.fullmatch(pattern, xdotool("getwindowname", w).strip()):
                    self.frame = w
                    return True
            time.sleep(0.2)
        self.problems.append("no main window titled %s within %d s (%s)" % (pattern, START_BOUND, what))
        return False

    def key(self, keys):
        xdotool("windowfocus", "--sync", self.frame)
        xdotool("key", keys)

    def quit(self):
        self.key("ctrl+q")
        deadline = time.monotonic() + EXIT_BOUND
        while time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.2)
        if self.process.poll() is None:
            self.problems.append("the program did not end within %d s after Ctrl+Q" % EXIT_BOUND)
            self.process.kill()
            self.process.wait()
        elif self.process.returncode != 0:
            self.problems.append("the program ended with %d after Ctrl+Q" % self.process.returncode)
        self.stderr.close()

    def settings(self):
        path = os.path.join(self.home, ".config/Solvantric/Quorvel.reg")
        return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""

    def setting(self, section, key):
        text = self.settings()
        start = text.find("\\%s]" % section)
        if start < 0:
            return None
        block = text[start:]
        end = block.find("\n[", 1)
        block = block if end < 0 else block[:end]
        m = re.search(r'"%s"=(dword:([0-9a-f]+)|"(.*)")' % re.escape(key), block, re.IGNORECASE)
        if not m:
            return None
        return int(m.group(2), 16) if m.group(2) is not None else m.group(3)

    def wait_for_setting(self, section, key, bound):
        """The setting once it is stored, or None when it is not within bound seconds."""
        deadline = time.monotonic() + bound
        while True:
            value = self.setting(section, key)
            if value is not None or time.monotonic() >= deadline or self.process.poll() is not None:
                return value
            time.sleep(0.2)

    def log_faults(self, check):
        faults = []
        for path in glob.glob(os.path.join(self.home, ".local/share/Solvantric/Error Logs/*.txt")):
            text = open(path, "rb").read().decode("utf-16", errors="replace")
            faults += ["%s: the message log holds \"%s\"" % (self.name, f) for f in check.LOG_FAULTS if f in text]
        return faults


def examples(root, folder, names):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name in names:
        path = os.path.join(folder, name)
        shutil.copyfile(os.path.join(root, "examples", name), path)
        paths.append(path)
    return paths


def white(c):
    return all(v > 245 for v in c)


def bars(line):
    """The runs of other colours between white runs along a line of pixels: (start, length)."""
    found, start, seen_white = [], None, False
    for i, c in enumerate(line):
        if white(c):
            if start is not None and seen_white:
                found.append((start, i - start))
            start, seen_white = None, True
        elif start is None:
            start = i
    return found


def split_bars(rows, left, y):
    """The 8-pixel split bars seen across and down the child below the toolbar at y; a pane
    drawn with a border of its own (the geocache page) adds its edge to the bar."""
    across = bars(rows[y + 150][left:])
    down = bars([rows[yy][left + 100] for yy in range(y + 60, len(rows))])
    return [b for b in across if 8 <= b[1] <= 10], [b for b in down if 8 <= b[1] <= 10]


def menu_extent(check, grab, toolbar, disabled):
    """How far right the menu bar's text reaches from the frame's left edge, in pixels."""
    width, height, rows = check.read_xwd(grab)
    first = None
    for strip in (check.read_png(toolbar), check.read_png(disabled)):
        first = first or check.find_icon(rows, width, height, check.icon_pixels(strip, 0))
    if not first:
        return width, height, rows, None
    x, y = first
    left = x
    while left > 0 and rows[y][left - 1] != (0, 0, 0):
        left -= 1
    reach = 0
    for yy in range(max(y - 40, 0), y - 2):
        for xx in range(left, width):
            if check.dark(rows[yy][xx]):
                reach = max(reach, xx - left)
    return width, height, rows, (reach, split_bars(rows, left, y))


def windows_run(program, build, root, check):
    out = os.path.join(build, "screenshot")
    os.makedirs(out, exist_ok=True)
    run = Run(program, os.path.join(out, "documents-home"), "two-documents", out)
    ridge, = examples(root, os.path.join(out, "documents-files"), ["ridge.gpx"])
    run.start(ridge)
    if run.wait_for_title(r"Quorvel - \[ridge\.gpx\]", "the example file opened"):
        # Room for the panes at their first sizes.
        xdotool("windowsize", "--sync", run.frame, 1270, 780)
        run.key("ctrl+n")
        if run.wait_for_title(r"Quorvel - \[Untitled1\]", "Ctrl+N"):
            toolbar = os.path.join(root, "resources/toolbar/main-toolbar.png")
            disabled = os.path.join(root, "resources/toolbar/main-toolbar-disabled.png")
            grab = os.path.join(out, "two-documents.xwd")
            deadline = time.monotonic() + START_BOUND
            reach = None
            while time.monotonic() < deadline:
                with open(grab, "wb") as f:
                    subprocess.run(["xwd", "-root", "-silent"], stdout=f)
                width, height, rows, seen = menu_extent(check, grab, toolbar, disabled)
                # File, Edit, Map, Tools, GPS, Geocache and Help: far wider than the three
                # menus of the frame without a document; the page over the list, and the map
                # beside them, with a bar between each two.
                reach, (across, down) = seen if seen else (None, ([], []))
                if reach is not None and reach > 250 and across and down:
                    break
                time.sleep(1)
            check.write_ppm(os.path.join(out, "two-documents.ppm"), width, height, rows)
            if reach is None or reach <= 250:
                run.problems.append("the grab does not show the document menu (menu text reaches %s px)" % reach)
            if not across or not down:
                run.problems.append("the grab does not show the panes split by bars (%s, %s)" % (across, down))
            run.key("ctrl+Tab")
            if not run.wait_for_title(r"Quorvel - \[ridge\.gpx\]", "Ctrl+Tab to the other document"):
                run.problems.append("the example file's window is not one Ctrl+Tab away (title %s)" % run.title())
    run.quit()
    for key in ("Splitter 10", "Splitter 11", "Splitter 20", "Splitter 21"):
        if run.setting("Frame", key) is None:
            run.problems.append("\"Frame\"\\\"%s\" was not stored at exit" % key)
    return run.problems + run.log_faults(check)


def hand_over_run(program, build, root, check):
    out = os.path.join(build, "screenshot")
    run = Run(program, os.path.join(out, "hand-over-home"), "hand-over", out)
    ridge, caches = examples(root, os.path.join(out, "hand-over-files"), ["ridge.gpx", "caches.loc"])
    run.start()
    if run.wait_for_title(r"Quorvel - \[Untitled1\]", "the first start"):
        # The settings of the start are saved after its first event, which may come after the
        # title shows.
        runs = run.wait_for_setting("Stats", "Run", START_BOUND)
        second = subprocess.run([program, ridge, caches], env=run.env, capture_output=True, timeout=HAND_OVER_BOUND)
        if second.returncode != 0:
            run.problems.append("the second start ended with %d" % second.returncode)
        run.wait_for_title(r"Quorvel - \[caches\.loc\]", "the handed files")
        if run.setting("Stats", "Run") != runs:
            run.problems.append("the run count went from %s to %s" % (runs, run.setting("Stats", "Run")))
        if runs != 1:
            run.problems.append("the first start counted %s runs" % runs)
    run.quit()
    opened = [run.setting("Recent File List", "File%d" % i) for i in (1, 2)]
    if opened != [caches, ridge]:
        run.problems.append("the running copy opened %s, not both files" % opened)
    return run.problems + run.log_faults(check)


def main():
    program, build, root = sys.argv[1:4]
    check = load(root, "screenshot_check", "tools/screenshot-check.py")
    problems = []
    for name, step in (("windows", windows_run), ("hand-over", hand_over_run)):
        found = step(program, build, root, check)
        problems += ["%s: %s" % (name, p) for p in found]
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("two documents shown in their windows; the second start handed both files over")
    return 0


if __name__ == "__main__":
    sys.exit(main())
