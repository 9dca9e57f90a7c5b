#!/usr/bin/env python3
"""Opens the Preferences sheet, the Add Coordinate Format dialog and the Print Map bar in the
running program, on the X display it is started on, and checks their pictures.

    tools/dialogs-screenshot-check.py PROGRAM BUILD_FOLDER SOURCE_ROOT

In a fresh home the program starts without files. Edit > Preferences is chosen from the menu
bar with its keys; every page of the sheet is grabbed (Ctrl+Tab turns to the next one) to
BUILD_FOLDER/screenshot/preferences-N.png. Each page must be drawn (not the black of a window
that has not painted, with text on it) and differ from the page before, and as many Ctrl+Tab
as the sheet has pages (the pages the program adds to it) must come back to the first page.
Escape closes the sheet. Then a double click on the coordinate format pane of the status bar
(its panes answer double clicks) opens its menu, whose last item opens the Add Coordinate Format dialog, grabbed to
add-coordinate-format.png and checked the same way. Ctrl+Q must end the program; no error box
may show and the message log may hold no failed check.
A second start, under a window manager (openbox), which frames the windows as a desktop does,
opens the Print Map bar with Ctrl+P and grabs its client area to print-bar.png: the bar's push
buttons, found where its template places them, give the dialog units it was laid out in, and
every control of the template must lie inside that area, which must be the template's size.
Every wait polls under a generous bound; none assumes the machine is fast.
"""

import ctypes
import importlib.util
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib


def end_with_parent():
    """In the started program: it gets SIGKILL when this check ends without ending it."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

START_BOUND = 120  # seconds for the main window to show
WINDOW_BOUND = 60  # seconds for a dialog or a menu to show, be drawn, change or go
EXIT_BOUND = 120
ERROR_TITLE = "An Error Occurred"
PREFERENCES_TITLE = "Preferences"
ADD_FORMAT_TITLE = "Add Coordinate Format"
PREFERENCES_COMMAND = 4012
PRINT_BAR_TITLE = "Print Map"
PRINT_BAR_TEMPLATE = 2532
# The fixed panes of the status bar, left to right (after the stretching message pane).
PANES = (1015, 1017, 1014, 1016)
FORMAT_PANE = 1014


def load(root, name, path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(root, path))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def xdotool(*args):
    return subprocess.run(["xdotool", *[str(a) for a in args]], capture_output=True, text=True).stdout


def geometry(window):
    text = xdotool("getwindowgeometry", window)
    m = re.search(r"Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+)", text.replace("\n", " "))
    return tuple(int(v) for v in m.groups()) if m else None


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Pictures of screen rectangles read straight from the X server: polling with xwd, which
    holds the whole server while it reads, kept a newly shown dialog from ever painting."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def size(self):
        self.x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        self.x11.XDisplayWidth.argtypes = self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        number = self.x11.XDefaultScreen(self.display)
        return self.x11.XDisplayWidth(self.display, number), self.x11.XDisplayHeight(self.display, number)

    def rows(self, x, y, w, h):
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        img = image.contents
        if img.bits_per_pixel != 32:
            raise SystemExit("unsupported screen depth %d" % img.bits_per_pixel)
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        rows = []
        for row in range(img.height):
            line = data[row * img.bytes_per_line:row * img.bytes_per_line + 4 * img.width]
            # Least significant byte first: blue, green, red.
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)])
        self.x11.XFree(img.data)
        self.x11.XFree(image)
        return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for c in row for v in c) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def drawn(rows):
    """A painted dialog: mostly not black, with some dark text on a light face."""
    pixels = [c for row in rows for c in row]
    black = sum(1 for c in pixels if c == (0, 0, 0))
    dark = sum(1 for c in pixels if sum(c) < 300)
    light = sum(1 for c in pixels if sum(c) > 600)
    return black < len(pixels) // 4 and dark > 200 and light > len(pixels) // 3


def describe(rows):
    pixels = [c for row in rows for c in row]
    return "%d x %d, black %d, dark %d, light %d" % (
        len(rows[0]), len(rows), sum(1 for c in pixels if c == (0, 0, 0)), sum(1 for c in pixels if sum(c) < 300),
        sum(1 for c in pixels if sum(c) > 600))


def difference(a, b):
    """The share of pixels that differ. A sheet grows to fit its tallest page, so pictures of
    two heights are compared above the lower one's buttons."""
    if len(a[0]) != len(b[0]):
        return 1.0
    height = len(a) if len(a) == len(b) else min(len(a), len(b)) - 60
    changed = sum(1 for ra, rb in zip(a[:height], b[:height]) for ca, cb in zip(ra, rb) if ca != cb)
    return changed / float(height * len(a[0]))


def dialog_template(root, number):
    """A dialog template's size and its controls, in dialog units, as src/res/DialogTemplates.cpp
    holds them: ((cx, cy), [(class, text, style, (x, y, cx, cy)), ...])."""
    source = open(os.path.join(root, "src/res/DialogTemplates.cpp")).read()
    entry = re.search(r"\{%d, u\"[^\"]*\", [^;]*?, (\d+),\s+(\d+), (k\w+), std::size" % number, source)
    table = source[source.index("DialogControl %s[] = {" % entry.group(3)):]
    table = table[:table.index("};")]
    controls = [(m.group(1), m.group(2), m.group(8), tuple(int(m.group(i)) for i in range(4, 8)))
                for m in re.finditer(r'\{u"(\w+)", u"((?:[^"\\]|\\.)*)", (-?\d+), (\d+), (\d+), (\d+), (\d+), ([^,]*),',
                                     table)]
    return (int(entry.group(1)), int(entry.group(2))), controls


def mul_div(a, b, c):
    """Windows' MulDiv of non-negative numbers: a * b / c, rounded half up."""
    return (2 * a * b + c) // (2 * c)


def in_pixels(units, box):
    """A box in dialog units as the program lays it out with the base units (x, y): left, top,
    right and bottom, the last two outside it."""
    x, y, cx, cy = box
    return (mul_div(x, units[0], 4), mul_div(y, units[1], 8), mul_div(x + cx, units[0], 4),
            mul_div(y + cy, units[1], 8))


def face_colour(rows):
    """The colour most of a dialog's pixels have."""
    counts = {}
    for row in rows:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    return max(counts, key=counts.get)


def outlined(rows, rect, face):
    """Whether a push button's outline runs along the edges of rect: each edge (its rounded
    corners left out) one colour, unlike the dialog's face and the button's inside."""
    left, top, right, bottom = rect
    if left < 0 or top < 0 or right > len(rows[0]) or bottom > len(rows) or right - left < 12 or bottom - top < 12:
        return False
    edges = [[rows[top][x] for x in range(left + 4, right - 4)], [rows[bottom - 1][x] for x in range(left + 4, right - 4)],
             [rows[y][left] for y in range(top + 4, bottom - 4)], [rows[y][right - 1] for y in range(top + 4, bottom - 4)]]
    inside = rows[(top + bottom) // 2][left + 2]
    return all(len(set(edge)) == 1 and edge[0] not in (inside, face) for edge in edges)


def dialog_base_units(rows, boxes):
    """The base units that put an outlined push button on each box (in dialog units), or None."""
    face = face_colour(rows)
    found = [(x, y) for x in range(3, 30) for y in range(6, 60)
             if all(outlined(rows, in_pixels((x, y), box), face) for box in boxes)]
    return found[0] if len(found) == 1 else None


class Run:
    def __init__(self, program, build, root, name="dialogs"):
        self.out = os.path.join(build, "screenshot")
        self.check = load(root, "screenshot_check", "tools/screenshot-check.py")
        self.user = load(root, "user_run_check", "tools/user-run-check.py")
        self.root = root
        self.home = os.path.join(self.out, name + "-home")
        self.problems = []
        self.titles = []
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                   XDG_DATA_HOME=self.home + "/.local/share", XDG_CACHE_HOME=self.home + "/.cache",
                   LC_ALL="C", BROWSER="true", QT_QPA_PLATFORM="xcb")
        os.makedirs(self.home + "/runtime", mode=0o700)
        self.stderr = open(os.path.join(self.out, name + ".stderr.txt"), "w")
        self.process = subprocess.Popen([program], env=env, stdout=self.stderr, stderr=self.stderr,
                                        preexec_fn=end_with_parent)
        self.frame = None
        self.screen = Screen()
        self.screen_size = self.screen.size()

    def windows(self):
        found = {}
        for w in xdotool("search", "--onlyvisible", "--pid", self.process.pid).split():
            title = xdotool("getwindowname", w).strip()
            found[w] = title
            if title and title not in self.titles:
                self.titles.append(title)
            if title == ERROR_TITLE and "an error box was shown" not in self.problems:
                self.problems.append("an error box was shown")
        return found

    def wait(self, what, condition, bound=WINDOW_BOUND):
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.problems.append("the program ended with %d while waiting for %s" % (self.process.returncode, what))
                return None
            result = condition()
            if result:
                return result
            time.sleep(0.2)
        self.problems.append("no %s within %d s" % (what, bound))
        return None

    def window_titled(self, title):
        return next((w for w, t in self.windows().items() if t == title), None)

    def popup(self):
        """A window of the program, larger than a helper window, that is not the frame and has
        no title of its own: an open menu."""
        for w, title in self.windows().items():
            place = geometry(w)
            if w != self.frame and title.lower() in ("", "quorvel") and place and place[2] > 8 and place[3] > 8:
                return w
        return None

    def grab(self, x=0, y=0, w=None, h=None):
        if w is None:
            w, h = self.screen_size
        return self.screen.rows(x, y, w, h)

    def picture(self, window):
        place = geometry(window)
        if not place:
            return None
        x, y, w, h = place
        # The part on the screen.
        w, h = min(w, self.screen_size[0] - max(x, 0)), min(h, self.screen_size[1] - max(y, 0))
        return self.grab(max(x, 0), max(y, 0), w, h) if w > 0 and h > 0 else None

    def drawn_picture(self, window, what, unlike=None):
        """The window's picture once it is drawn (and, when given, no longer the picture unlike)."""

        last = []

        def ready():
            rows = self.picture(window)
            last[:] = [rows]
            if rows and drawn(rows) and (unlike is None or difference(rows, unlike) > 0.02):
                return rows
            return None

        rows = self.wait(what, ready)
        if rows is None and last and last[0]:
            # What the window showed instead, for the one who reads the failure.
            name = re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-")
            write_png(os.path.join(self.out, "failed-%s.png" % name), last[0])
            print("last picture: %s %s" % (name, describe(last[0])))
        return rows

    def key(self, window, *keys):
        xdotool("windowfocus", "--sync", window)
        xdotool("key", *keys)

    def close(self, window, what):
        self.key(window, "Escape")
        self.wait("%s to close" % what, lambda: window not in self.windows())

    def preferences(self):
        popup_text, items = next((p, i) for p, i in self.user.frame_menu(self.root)
                                 if any(item[0] == PREFERENCES_COMMAND for item in i))
        index = next(n for n, item in enumerate(items) if item[0] == PREFERENCES_COMMAND)
        # Up from the bottom of the popup, one step per entry below the item (a submenu is one
        # entry): mnemonics would depend on which items are greyed now.
        below = []
        for _, _, submenu in items[index + 1:]:
            if submenu is None or submenu not in below:
                below.append(submenu or len(below))
        self.key(self.frame, "alt+" + self.user.mnemonic(popup_text))
        menu = self.wait("the %s menu" % popup_text.replace("&", ""), self.popup)
        if not menu:
            return
        for key in ["Up"] * (len(below) + 1) + ["Return"]:
            xdotool("key", key)
        sheet = self.wait("Preferences sheet", lambda: self.window_titled(PREFERENCES_TITLE))
        if not sheet:
            return
        source = open(os.path.join(self.root, "src/shell/QuorvelAppCommands.cpp")).read()
        body = source[source.index("::OnAppPreferences()"):]
        pages = body[:body.index("RunPreferencesSheet")].count("->AddPage(")
        # A window shown on this X server is black until it paints over an earlier picture,
        # so the pages are taken as Ctrl+Tab brings each one: 2, 3, ..., the last, then 1.
        previous = self.picture(sheet)
        shots = {}
        for step in range(1, pages + 1):
            page = step % pages + 1
            self.key(sheet, "ctrl+Tab")
            previous = self.drawn_picture(sheet, "page %d of the Preferences sheet" % page, previous)
            if previous is None:
                return
            shots[page] = previous
            write_png(os.path.join(self.out, "preferences-%d.png" % page), previous)
        alike = [(a, b) for a in shots for b in shots if a < b and difference(shots[a], shots[b]) < 0.02]
        if alike:
            self.problems.append("Preferences pages that look alike: %s" % alike)
        # One more brings the second page again: the sheet has no page beyond these.
        self.key(sheet, "ctrl+Tab")
        if self.wait("page 2 again after %d pages" % pages,
                     lambda: (lambda rows: rows is not None and difference(rows, shots[2]) < 0.02)(self.picture(sheet))):
            print("Preferences: %d pages, each drawn and unlike the others, then page 2 again" % pages)
        self.close(sheet, "the Preferences sheet")

    def status_panes(self):
        """The fixed status panes, found by their borders along the frame's bottom: the row of
        their lower edges and each pane's left and right end."""
        x0, y0, w, h = geometry(self.frame)
        rows = self.grab()
        for y in range(min(y0 + h, len(rows)) - 1, max(y0 + h - 60, 0), -1):
            row, runs, x = rows[y], [], x0
            while x < x0 + w:
                start, colour = x, row[x]
                while x < x0 + w and row[x] == colour:
                    x += 1
                if x - start >= 30 and 300 < sum(colour) < 650:
                    runs.append((start, x))
            if len(runs) == len(PANES):
                return y, runs
        return None

    def add_coordinate_format(self):
        y, runs = self.status_panes()
        left, right = runs[PANES.index(FORMAT_PANE)]
        # The pane answers a double click, as the frame sets its panes up.
        xdotool("mousemove", "--sync", (left + right) // 2, y - 6)
        xdotool("click", "--repeat", 2, 1)
        if not self.wait("coordinate format menu", self.popup):
            return
        # Its last item, after the formats and a separator.
        xdotool("key", "Up")
        xdotool("key", "Return")
        dialog = self.wait("Add Coordinate Format dialog", lambda: self.window_titled(ADD_FORMAT_TITLE))
        if not dialog:
            return
        rows = self.drawn_picture(dialog, "Add Coordinate Format dialog drawn")
        if rows:
            write_png(os.path.join(self.out, "add-coordinate-format.png"), rows)
            print("Add Coordinate Format: %d x %d, drawn" % (len(rows[0]), len(rows)))
        self.close(dialog, "the Add Coordinate Format dialog")

    def print_bar(self):
        """The Print Map bar that Ctrl+P shows over the map: its client area, as the window
        manager frames it, holds every control of its template."""
        self.key(self.frame, "ctrl+p")
        bar = self.wait("Print Map bar", lambda: self.window_titled(PRINT_BAR_TITLE))
        if not bar:
            return
        # The program fits the bar to its frame once it has heard of the frame: the bar is
        # taken when the window manager has framed it and the program has answered what came
        # after that.
        x = self.user.XClient()
        extents = x.x11.XInternAtom(x.display, b"_NET_FRAME_EXTENTS", 0)
        if not self.wait("Print Map bar framed by the window manager", lambda: x.property(int(bar), extents)[0]):
            return
        alive = lambda: self.process.poll() is None
        if not (x.ping(int(bar), WINDOW_BOUND, alive) and x.ping(int(bar), WINDOW_BOUND, alive)):
            self.problems.append("the program did not answer the window manager's ping with the Print Map bar shown")
            return

        def client():
            x, y, w, h = self.user.frame_geometry(bar)
            rows = self.grab(x, y, w, h) if w > 0 and h > 0 else None
            return rows if rows and drawn(rows) else None

        rows = self.wait("Print Map bar drawn", client)
        if not rows:
            return
        write_png(os.path.join(self.out, "print-bar.png"), rows)
        (width, height), controls = dialog_template(self.root, PRINT_BAR_TEMPLATE)
        buttons = [box for kind, _, style, box in controls if kind == "Button" and "BS_PUSHBUTTON" in style]
        # The first button lies in the bar's top rows, which any bar shows.
        units = dialog_base_units(rows, buttons[:1])
        if not units:
            self.problems.append("no push button of the Print Map bar where its template places the first one")
            return
        outside = [text or kind for kind, text, _, box in controls
                   if in_pixels(units, box)[2] > len(rows[0]) or in_pixels(units, box)[3] > len(rows)]
        if outside:
            self.problems.append("the Print Map bar's %d x %d client area cuts off %s" %
                                 (len(rows[0]), len(rows), ", ".join(outside)))
        unoutlined = [box for box in buttons if not outlined(rows, in_pixels(units, box), face_colour(rows))]
        if unoutlined:
            self.problems.append("the Print Map bar shows no whole push button at %s (dialog units)" % unoutlined)
        expected = (mul_div(width, units[0], 4), mul_div(height, units[1], 8))
        if (len(rows[0]), len(rows)) != expected:
            self.problems.append("the Print Map bar's client area is %d x %d, not the %d x %d of its template" %
                                 (len(rows[0]), len(rows), expected[0], expected[1]))
        if not outside and not unoutlined and (len(rows[0]), len(rows)) == expected:
            print("Print Map bar: %d x %d with base units %s, every control of its template inside" %
                  (len(rows[0]), len(rows), units))

    def dialogs(self):
        if self.wait("status bar panes", self.status_panes):
            self.preferences()
            self.add_coordinate_format()

    def run(self, steps):
        # A start without files opens an untitled document; until its window is there and the
        # frame is drawn, the menu bar is still being replaced.
        titled = lambda: next((w for w, t in self.windows().items() if re.fullmatch(r"Quorvel - \[.*\]", t)), None)
        self.frame = self.wait("main window with its document", titled, START_BOUND)
        if self.frame:
            for step in steps:
                step(self)
            self.key(self.frame, "ctrl+q")
        deadline = time.monotonic() + EXIT_BOUND
        while time.monotonic() < deadline and self.process.poll() is None:
            self.windows()
            time.sleep(0.2)
        if self.process.poll() is None:
            self.problems.append("the program did not end within %d s after Ctrl+Q" % EXIT_BOUND)
            self.process.kill()
            self.process.wait()
        elif self.process.returncode != 0:
            self.problems.append("the program ended with %d" % self.process.returncode)
        self.stderr.close()
        for path in [os.path.join(d, f) for d, _, fs in os.walk(self.home + "/.local/share/Solvantric/Error Logs")
                     for f in fs]:
            text = open(path, "rb").read().decode("utf-16", errors="replace")
            self.problems += ["the message log holds \"%s\"" % f for f in self.check.LOG_FAULTS if f in text]
        print("windows seen: %s" % ", ".join(self.titles))
        for problem in self.problems:
            print("FAULT: " + problem)
        return 1 if self.problems else 0


def main():
    program, build, root = sys.argv[1:4]
    out = os.path.join(build, "screenshot")
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        if re.fullmatch(r"(preferences-\d+|add-coordinate-format|print-bar|failed-.*)\.png|(dialogs|print-bar)\..*", name):
            os.remove(os.path.join(out, name))
    status = Run(program, build, root).run([Run.dialogs])
    user = load(root, "user_run_check", "tools/user-run-check.py")
    wm = user.window_manager_started()
    if not wm:
        print("FAULT: openbox is missing (tools/install-deps.sh): the Print Map bar is not checked")
        return 1
    try:
        status = Run(program, build, root, "print-bar").run([Run.print_bar]) or status
    finally:
        wm.terminate()
        wm.wait()
    return status


if __name__ == "__main__":
    sys.exit(main())
