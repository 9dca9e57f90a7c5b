#!/usr/bin/env python3
"""Runs the program as a user would, on the X display it is started on, and checks what shows.

    tools/user-run-check.py PROGRAM OUT_FOLDER SOURCE_ROOT

OUT_FOLDER/home is the user's home (fresh or left by an earlier run). The check starts the
program, waits for its main window, gives every command of the frame's menu, of the
accelerator table and of the toolbar that opens no file dialog (a dialog that opens is
answered with Escape), double-clicks each clickable status pane and chooses each item of the
menu it opens, then presses Ctrl+Q. A second start in the same home is closed
through the window's close request. Then, under a window manager (openbox), two more starts
must find the frame where the one before left it, and a start with a file takes Ctrl+Z right
after the open and Ctrl+S without a change to the file, and runs File > Save As and File > Close
without an error box. A last start opens a file the reader
refuses and presses Ctrl+S: the file must be left as it was, with no window of it. It fails when an error box was shown,
when the message log holds a failed check or an error, when the program does not end, or
when the frame's placement moves. Every wait polls with a generous bound; none assumes the
machine is fast.
"""

import atexit
import ctypes
import glob
import importlib.util
import os
import re
import select
import signal
import subprocess
import sys
import time

ERROR_TITLE = "An Error Occurred"
# Commands that open a file dialog: the user would pick a file there.
FILE_DIALOG_COMMANDS = {57601, 5797, 57604}
EXIT_COMMAND = 57665
# Close ends the untitled document whose menu the rest of the run walks.
CLOSE_COMMAND = 57602
# The recent-command help rows are named at run time; they are given from the Help menu by
# position once there are entries.
LAST_COMMAND_HELP = set(range(6007, 6012))

START_BOUND = 120     # seconds for the main window to be shown
DIALOG_BOUND = 30     # seconds for a dialog to go after it was answered
SETTLE = 1.5          # seconds without a new window after a command, when the program gives no sign
EXIT_BOUND = 120      # seconds for the process to end after Ctrl+Q
# Two presses this near, the second sooner than this after the program handled the first, are a
# double click to it (Qt's 0.4 s, or the program's own 0.5 s when Qt gives none).
NEAR_PRESS = 20
DOUBLE_CLICK_GAP = 0.6


# Every program this check starts, so that each ends whatever happens to the check.
STARTED = []


def end_started_programs():
    for process in STARTED:
        if process.poll() is None:
            process.kill()
            process.wait()


def end_with_parent():
    """In the started program: it gets SIGKILL when the check itself is killed."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


atexit.register(end_started_programs)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))


def is_frame_title(title):
    """The main window: "Quorvel", or "Quorvel - [document]" while a maximised document shows."""
    return re.fullmatch(r"Quorvel( - \[.*\])?", title) is not None


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def xdotool(*args):
    args = [str(a) for a in args]
    # "mousemove --sync" to where the pointer already is waits 15 s for a motion that never comes.
    if args[:2] == ["mousemove", "--sync"] and len(args) == 4 and pointer_at() == (int(args[2]), int(args[3])):
        return ""
    return run("xdotool", *args)


# The check's own connection for looking at the pointer, opened at its first use.
POINTER_CLIENT = []


def pointer_at():
    """Where the pointer is on the screen, or None when the display cannot be reached."""
    if not POINTER_CLIENT:
        try:
            POINTER_CLIENT.append(XClient())
        except (OSError, AttributeError):
            POINTER_CLIENT.append(None)
    return POINTER_CLIENT[0].pointer() if POINTER_CLIENT[0] else None


class XClient:
    """A connection of the check's own to the X display: it finds a program's windows without
    starting a process for each look, and asks a window's program whether it has handled
    everything sent before (the _NET_WM_PING protocol of the window managers): the program
    answers only from its event loop, after the events queued ahead of the ping, so an answer
    means the command given before it was handled and whatever it showed was mapped."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                           ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise OSError("cannot open the display")
        # A window that went away between the search and the ping is no fault of the run.
        self.ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        x11.XSetErrorHandler(self.ignore_errors)
        self.root = x11.XDefaultRootWindow(self.display)
        self.protocols = x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = x11.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self.delete_atom = x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.pid_atom = x11.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self.net_name_atom = x11.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self.name_atom = x11.XInternAtom(self.display, b"WM_NAME", 0)
        self.state_atom = x11.XInternAtom(self.display, b"_NET_WM_STATE", 0)
        self.modal_atom = x11.XInternAtom(self.display, b"_NET_WM_STATE_MODAL", 0)
        # The answers are sent to the root for StructureNotify (Qt) or SubstructureNotify (the protocol's text).
        x11.XSelectInput(self.display, self.root, (1 << 17) | (1 << 19))
        self.serial = 0

    def property(self, window, atom):
        """The raw bytes and format of a window's property, (None, 0) when it has none."""
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x11.XGetWindowProperty(self.display, window, atom, 0, 1 << 16, 0, 0, ctypes.byref(actual_type),
                                       ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
                                       ctypes.byref(data)) != 0 or not data.value:
            return None, 0
        try:
            if actual_format.value == 32:  # Xlib hands 32-bit items over as longs
                return list((ctypes.c_long * count.value).from_address(data.value)), 32
            return ctypes.string_at(data.value, count.value * actual_format.value // 8), actual_format.value
        finally:
            self.x11.XFree(data)

    def windows_of(self, pid):
        """{window: title} of the mapped windows whose _NET_WM_PID is pid, in the order
        "xdotool search --onlyvisible --pid" gives them."""
        found = {}
        pending = [self.root]
        attributes = WindowAttributes()
        while pending:
            window = pending.pop(0)
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not self.x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                       ctypes.byref(children), ctypes.byref(count)):
                continue
            ids = [children[i] for i in range(count.value)]
            if children:
                self.x11.XFree(children)
            for child in ids:
                pending.append(child)
                value, _ = self.property(child, self.pid_atom)
                if not value or value[0] != pid:
                    continue
                if not self.x11.XGetWindowAttributes(self.display, child, ctypes.byref(attributes)) or \
                        attributes.map_state != 2:  # IsViewable
                    continue
                name, _ = self.property(child, self.net_name_atom)
                if not name:
                    name, _ = self.property(child, self.name_atom)
                found[str(child)] = (name or b"").decode("utf-8", errors="replace")
        return found

    def is_modal(self, window):
        """Whether the window says it is modal: the windows below it take no input meanwhile."""
        value, _ = self.property(int(window), self.state_atom)
        return isinstance(value, list) and self.modal_atom in value

    def pointer(self):
        """x, y of the pointer on the screen."""
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        x, y, window_x, window_y, mask = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint()
        self.x11.XQueryPointer(self.display, self.root, ctypes.byref(root), ctypes.byref(child), ctypes.byref(x),
                               ctypes.byref(y), ctypes.byref(window_x), ctypes.byref(window_y), ctypes.byref(mask))
        return x.value, y.value

    def pointer_burst(self, steps):
        """Pointer input sent as one batch that the server takes in at once, so that the program
        finds all of it queued together however busy the machine is: ("press", button[, ms]),
        ("release", button[, ms]), ("move", x, y), where ms is how long the server waits before
        it takes the step (and stamps it), whatever the client's load. Returns once the server
        has handled it; False when the display has no input extension."""
        if not hasattr(self, "xtest"):
            try:
                xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
                xtest.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
                xtest.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                       ctypes.c_ulong]
                self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
                self.xtest = xtest
            except OSError:
                self.xtest = None
        if not self.xtest:
            return False
        for step in steps:
            if step[0] == "move":
                self.xtest.XTestFakeMotionEvent(self.display, -1, step[1], step[2], 0)
            else:
                delay = step[2] if len(step) > 2 else 0
                self.xtest.XTestFakeButtonEvent(self.display, step[1], 1 if step[0] == "press" else 0, delay)
        self.x11.XSync(self.display, 0)
        return True

    def send_protocol(self, window, protocol, time_field):
        """A WM_PROTOCOLS message to window, as a window manager sends it."""
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(window)
        event.message_type = self.protocols
        event.format = 32
        event.data[0] = protocol
        event.data[1] = time_field
        event.data[2] = int(window)
        self.x11.XSendEvent(self.display, int(window), 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)

    def close(self, window):
        """The close request a window manager sends when the user closes the window."""
        self.send_protocol(window, self.delete_atom, 0)  # CurrentTime

    def ping(self, window, bound, alive):
        """True when the program owning window answered within bound seconds (while alive())."""
        self.serial += 1
        self.send_protocol(window, self.ping_atom, self.serial)  # the answer carries the time field back
        deadline = time.monotonic() + bound
        received = ClientMessage()
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, ctypes.byref(received))
                if (received.type == 33 and received.message_type == self.protocols and
                        received.data[0] == self.ping_atom and received.data[1] == self.serial):
                    return True
            left = deadline - time.monotonic()
            if left <= 0 or not alive():
                return False
            select.select([self.x11.XConnectionNumber(self.display)], [], [], min(left, 0.5))


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class Session:
    def __init__(self, program, out, name, files=()):
        self.out = out
        self.name = name
        self.problems = []
        self.titles_seen = []
        home = os.path.join(out, "home")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
                   XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                   LC_ALL="C", BROWSER="true", QT_QPA_PLATFORM="xcb")
        self.stderr = open(os.path.join(out, name + ".stderr.txt"), "w")
        self.process = subprocess.Popen([program, *files], env=env, stdout=self.stderr, stderr=self.stderr,
                                        preexec_fn=end_with_parent)
        STARTED.append(self.process)
        self.frame = None
        self.x = None
        self.last_press = None

    def windows(self):
        if self.connect():
            return self.x.windows_of(self.process.pid)
        ids = xdotool("search", "--onlyvisible", "--pid", self.process.pid).split()
        return {w: xdotool("getwindowname", w).strip() for w in ids}

    def connect(self):
        if self.x is None:
            try:
                self.x = XClient()
            except (OSError, AttributeError):
                self.x = False
        return self.x

    def wait_for_frame(self):
        deadline = time.monotonic() + START_BOUND
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.problems.append("the program ended at start-up with %d" % self.process.returncode)
                return False
            for w, title in self.windows().items():
                if is_frame_title(title):
                    self.frame = w
            if self.frame:
                return True
            self.look_at_windows()
            time.sleep(0.2)
        self.problems.append("no main window within %d s" % START_BOUND)
        return False

    def others(self):
        return {w: t for w, t in self.windows().items() if w != self.frame}

    def note(self, windows, what):
        for title in windows.values():
            if title and title not in self.titles_seen:
                self.titles_seen.append(title)
            if title == ERROR_TITLE:
                self.problems.append("an error box was shown after %s" % what)

    def look_at_windows(self, what="start-up"):
        others = self.others()
        self.note(others, what)
        return others

    def answer_dialogs(self, what):
        """Answers whatever opened over the frame with Escape (Return when that does not close it)."""
        for key in ("Escape", "Escape", "Return"):
            others = self.look_at_windows(what)
            if not others:
                return True
            w = self.answerable(others)
            xdotool("windowfocus", "--sync", w)
            xdotool("key", key)
            deadline = time.monotonic() + DIALOG_BOUND
            while time.monotonic() < deadline and w in self.others():
                time.sleep(0.1)
        if self.look_at_windows(what):
            self.problems.append("a window stayed open after %s: %s" % (what, list(self.others().values())))
            return False
        return True

    def answerable(self, others):
        """The window a user answers: a modal one (the windows below it take no key), else the
        one on top (others lists them from the bottom up). Which of two windows is on top
        changes with the order in which a busy machine maps them."""
        order = list(others)
        if len(order) > 1:
            order = [w for w in order if not is_tooltip(w)] or order
        modal = [w for w in order if self.connect() and self.x.is_modal(w)]
        return (modal or order)[-1]

    def handled(self):
        """True when the program said it handled what was sent before: two pings answered, so
        what the command posted for later was handled too."""
        def alive():
            return self.process.poll() is None

        return bool(self.connect() and self.frame and alive() and self.x.ping(self.frame, DIALOG_BOUND, alive) and
                    self.x.ping(self.frame, DIALOG_BOUND, alive))

    def settle(self, what):
        """Waits until the program has handled what was sent before and shows the windows it
        showed before its answer, then answers what came. A program that gives no answer is
        given SETTLE seconds without a new window instead."""
        seen = set(self.others())
        deadline = time.monotonic() + DIALOG_BOUND
        while time.monotonic() < deadline:
            if not self.handled():
                self.quiet_for(SETTLE, deadline)
                break
            now = set(self.others())
            if now == seen:
                break
            seen = now
        return self.answer_dialogs(what)

    def drawn(self):
        """Waits until the program has handled what came before, and so has drawn it."""
        if not self.handled():
            self.quiet_for(SETTLE, time.monotonic() + DIALOG_BOUND)

    def quiet_for(self, quiet, deadline):
        """Until no window came or went for quiet seconds (or the deadline)."""
        seen = set(self.others())
        quiet_since = time.monotonic()
        while time.monotonic() < deadline and time.monotonic() - quiet_since < quiet:
            time.sleep(0.1)
            now = set(self.others())
            if now != seen:
                seen = now
                quiet_since = time.monotonic()

    def focus_frame(self):
        xdotool("windowfocus", "--sync", self.frame)

    def window_titled(self, title):
        """A window over the frame whose title is title (or, given a function, passes it)."""
        test = title if callable(title) else (lambda t: t == title)
        return next((w for w, t in self.look_at_windows("waiting for %s" % title).items() if test(t)), None)

    def wait_for_window(self, title, what, bound=DIALOG_BOUND):
        """Polls for a window over the frame until bound; a problem when none came."""
        window = poll(lambda: self.process.poll() is None and self.window_titled(title), bound)
        if not window:
            self.problems.append("%s did not show within %d s" % (what, bound))
        return window or None

    def wait_for_close(self, window, what, bound=DIALOG_BOUND):
        if not poll(lambda: window not in self.others(), bound):
            self.problems.append("%s did not close within %d s" % (what, bound))
            return False
        return True

    def give(self, keys, window=None):
        """Keys to the frame (or a window), leaving whatever they open for the caller to answer."""
        xdotool("windowfocus", "--sync", window or self.frame)
        xdotool("key", *keys)

    def key(self, keys, what, brings_window=False):
        """Keys to the frame, and the windows they open answered. A step known to bring a window
        (any, or one of the title given) waits for it by what the screen shows: on a busy machine
        it may come after the program has answered the pings of the settle."""
        if self.process.poll() is not None:
            return
        self.focus_frame()
        before = set(self.others())
        xdotool("key", *keys)
        if isinstance(brings_window, str):
            # A window of that title: a short-lived untitled one may come before it.
            came = poll(lambda: self.process.poll() is None and brings_window in self.others().values())
        elif brings_window:
            came = poll(lambda: self.process.poll() is None and
                        any(not is_tooltip(w) and not is_menu(w) for w in set(self.others()) - before))
            if not came:
                self.problems.append("%s showed no window within %d s" % (what, DIALOG_BOUND))
        self.settle(what)

    def save(self, path, what):
        """Ctrl+S, then waits until the file at path was written: the program may answer the
        settle's pings before it runs the command the key gave, and a busy machine widens that."""
        before = file_state(path)
        self.key(["ctrl+s"], what)
        if self.process.poll() is None and not poll(lambda: file_state(path) != before):
            self.problems.append("%s wrote nothing to %s within %d s" % (what, os.path.basename(path), DIALOG_BOUND))

    def click(self, x, y, what):
        if self.process.poll() is not None:
            return
        self.before_press(x, y)
        self.focus_frame()
        xdotool("mousemove", "--sync", x, y)
        xdotool("click", 1)
        xdotool("mousemove", "--sync", 2, 2)
        self.settle(what)
        self.pressed(x, y)

    def before_press(self, x, y):
        """Before a press near the last one: waits until the program cannot take the two for
        one double click."""
        if self.last_press:
            last_x, last_y, handled_at = self.last_press
            if abs(x - last_x) <= NEAR_PRESS and abs(y - last_y) <= NEAR_PRESS:
                time.sleep(max(0.0, handled_at + DOUBLE_CLICK_GAP - time.monotonic()))

    def pressed(self, x, y):
        """After a press the program has handled (settled)."""
        self.last_press = (x, y, time.monotonic())

    def close_request(self):
        """The close request a window manager sends when the user closes the window."""
        if self.connect():
            self.x.close(self.frame)
        else:
            self.problems.append("no connection to the display to ask the main window to close")

    def quit(self):
        """Ctrl+Q, given as every other key but not answered with Escape: Escape would cancel a
        question that the quit asks, and the program would stay."""
        if self.process.poll() is not None:
            return
        self.answer_dialogs("the step before Ctrl+Q")
        self.focus_frame()
        xdotool("key", "ctrl+q")
        self.wait_for_end("Ctrl+Q")

    def wait_for_end(self, how):
        """Waits for the program to end. A question it asks on the way (a document the run
        changed) is a fault of the run; it is answered No, so the program still ends. A box that
        No does not close (one with OK only) is answered with Escape, then Return, once the
        program has handled the key before."""
        deadline = time.monotonic() + EXIT_BOUND
        answers = {}
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                if self.process.returncode != 0:
                    self.problems.append("the program ended with %d after %s" % (self.process.returncode, how))
                return
            for w, title in self.look_at_windows(how).items():
                if is_tooltip(w):
                    continue
                given = answers.get(w, 0)
                if given == 0:
                    self.problems.append("%s asked \"%s\" before the program ended" % (how, title))
                elif not self.handled() or w not in self.others():
                    continue
                answers[w] = given + 1
                xdotool("windowfocus", "--sync", w)
                xdotool("key", ("alt+n", "Escape", "Return")[given % 3])
            time.sleep(0.2)
        self.problems.append("the program did not end within %d s after %s" % (EXIT_BOUND, how))
        self.process.kill()
        self.process.wait()

    def finish(self):
        self.stderr.close()
        with open(os.path.join(self.out, self.name + ".stderr.txt"), errors="replace") as f:
            for line in f:
                if "error occurred" in line.lower() or "Failed to load string" in line:
                    self.problems.append("standard error: " + line.strip())


def expand_macros(text):
    """Expands the object-like and one-argument macros of a resource source, as far as needed."""
    defines = {}
    for m in re.finditer(r"#define\s+(\w+)(\((\w+)\))?\s+((?:.*\\\n)*.*)", text):
        body = m.group(4).replace("\\\n", " ")
        defines[m.group(1)] = (m.group(3), body)
    text = re.sub(r"#(define|undef).*?(?<!\\)\n", "\n", re.sub(r"\\\n", " ", text))
    for _ in range(5):
        for name, (param, body) in defines.items():
            if param:
                text = re.sub(r"\b%s\((\w+)\)" % name, lambda m: re.sub(r"\b%s\b" % param, m.group(1), body), text)
            else:
                text = re.sub(r"\b%s\b" % name, body, text)
    return text


def frame_menu(root, menu="kDocumentMenu"):
    """A menu of the frame, by default the one it shows with a document (a start without files
    opens an untitled one): (popup text, [(id, text, submenu text or None)])."""
    text = expand_macros(open(os.path.join(root, "src/res/MenuTable.cpp")).read())
    body = text[text.index(menu + "[]"):]
    body = body[:body.index("};")]
    popups, submenu = [], None
    token = re.compile(r'Popup\(u"([^"]*)"\)|MenuItemRecord\{1, kMenuPopup, 0, u"([^"]*)"\}|'
                       r'Item\((\d+), u"([^"]*)"(?:, (\d+))?\)')
    for m in token.finditer(body):
        if m.group(1) is not None:
            popups.append((m.group(1), []))
            submenu = None
        elif m.group(2) is not None:
            submenu = m.group(2)
        else:
            depth = int(m.group(5) or 1)
            popups[-1][1].append((int(m.group(3)), m.group(4), submenu if depth > 1 else None))
            if depth == 1:
                submenu = None
    return popups


KEY_NAMES = {"kKeyBack": "BackSpace", "kKeyInsert": "Insert", "kKeyDelete": "Delete", "kKeyAdd": "KP_Add",
             "kKeySubtract": "KP_Subtract", "kKeyF1": "F1", "kKeyF3": "F3", "kKeyF5": "F5", "kKeyF6": "F6"}
MODIFIERS = {"kVirt": "", "kCtrl": "ctrl+", "kShift": "shift+", "kAlt": "alt+", "kCtrlShift": "ctrl+shift+"}


def accelerators(root):
    text = open(os.path.join(root, "src/res/AcceleratorTable.cpp")).read()
    body = text[text.index("kFrameAccelerators[]"):]
    body = body[:body.index("};")]
    keys = []
    for m in re.finditer(r"\{(k\w+), ('(\w)'|k\w+), (\d+)\}", body):
        key = m.group(3).lower() if m.group(3) else KEY_NAMES[m.group(2)]
        keys.append((int(m.group(4)), MODIFIERS[m.group(1)] + key))
    return keys


def command_keys(root, command, menu="kDocumentMenu"):
    """The menu keys that give a command of the frame's menu bar, or None when no item has it.
    A popup whose letter another popup shares is reached from the first
    popup with Right: the bar takes such a letter for the next of them at each press, so what
    it opens would depend on the presses before."""
    popups = frame_menu(root, menu)
    for position, (popup_text, items) in enumerate(popups):
        for index, item in enumerate(items):
            if item[0] != command:
                continue
            keys = menu_keys(popup_text, items, index)
            letter = mnemonic(popup_text)
            if keys and sum(1 for p, _ in popups if mnemonic(p) == letter) > 1:
                keys = ["alt+" + mnemonic(popups[0][0])] + ["Right"] * position + keys[1:]
            return keys
    return None


def file_state(path):
    """What changes when a file is written or replaced, or None when there is no file."""
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return st.st_ino, st.st_mtime_ns, st.st_size


def poll(condition, bound=DIALOG_BOUND):
    """condition's first true value within bound seconds, else None."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value or None
        time.sleep(0.2)


def grab(root, path, window=None):
    """The screen (or one window) kept as a PPM picture; returns (width, height, rows)."""
    check = load_check_module(root)
    raw = path + ".xwd"
    with open(raw, "wb") as f:
        subprocess.run(["xwd", "-silent"] + (["-id", str(window)] if window else ["-root"]), stdout=f)
    width, height, rows = check.read_xwd(raw)
    check.write_ppm(path, width, height, rows)
    os.remove(raw)
    return width, height, rows


def mnemonic(text):
    m = re.search(r"&(\w)", text)
    return m.group(1).lower() if m else None


def menu_keys(popup_text, items, index):
    """The keys that choose item index of a popup: its letter, pressed again for a shared one."""
    item_id, text, submenu = items[index]
    keys = ["alt+" + mnemonic(popup_text)]
    if submenu:
        keys.append(mnemonic(submenu))
        siblings = [i for i in items if i[2] == submenu]
    else:
        siblings = [i for i in items if i[2] is None]
    letter = mnemonic(text)
    if letter is None:
        return None
    same = [i for i in siblings if mnemonic(i[1]) == letter]
    keys += [letter] * (same.index(items[index]) + 1)
    if len(same) > 1:
        keys.append("Return")
    return keys


def load_check_module(root):
    spec = importlib.util.spec_from_file_location("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def toolbar_buttons(root, out):
    """The screen centre of each toolbar button, found by its picture (normal or disabled)."""
    check = load_check_module(root)
    grab = os.path.join(out, "toolbar.xwd")
    with open(grab, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f)
    width, height, rows = check.read_xwd(grab)
    strips = [check.read_png(os.path.join(root, "resources/toolbar", name))
              for name in ("main-toolbar.png", "main-toolbar-disabled.png")]
    count = len(strips[0][0]) // check.ICON_W
    first = None
    for strip in strips:
        first = first or check.find_icon(rows, width, height, check.icon_pixels(strip, 0))
    if not first:
        return []
    x0, y = first
    centres = []
    for index in range(count):
        pictures = [check.icon_pixels(strip, index) for strip in strips]
        for x in range(x0, width - check.ICON_W):
            if any(all(check.close(rows[y + py][x + px], c) for px, py, c in pixels) for pixels in pictures):
                centres.append((x + check.ICON_W // 2, y + check.ICON_H // 2))
                x0 = x + check.ICON_W
                break
    return centres


# The clickable panes, left to right (1015, 1017, 1014, 1016): whether a double-click opens a menu.
PANE_MENUS = (True, False, True, True)


def popup_height(window):
    """The height of a window that no window manager places (a menu or a tooltip), else None."""
    info = run("xwininfo", "-id", window)
    if not re.search(r"Override Redirect State:\s+yes", info):
        return None
    m = re.search(r"Height:\s+(\d+)", info)
    return int(m.group(1)) if m else 0


def is_menu(window):
    height = popup_height(window)
    return height is not None and height >= 40


def is_tooltip(window):
    height = popup_height(window)
    return height is not None and height < 40


def frame_geometry(frame):
    """x, y, width, height of a window on the screen."""
    info = run("xwininfo", "-id", frame)
    values = [int(re.search(r"%s:\s+(-?\d+)" % key, info).group(1))
              for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(values)


def status_panes(session, root, out):
    """The status bar's framed (clickable) panes, left to right, as screen points inside each;
    the number of panes that the frame's right edge cuts off; and how wide the frame is drawn
    on the screen. A pane is found by its left and right edges, columns of the frame colour
    over the bar's height; a pane without text is so narrow that its edges touch."""
    check = load_check_module(root)
    grab = os.path.join(out, "status.xwd")
    with open(grab, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f)
    width, height, rows = check.read_xwd(grab)
    fx, fy, fw, fh = frame_geometry(session.frame)
    left, right = max(fx, 0), min(width, fx + fw)

    def edge(p):
        return all(abs(v - 184) <= 16 for v in p[:3])

    def long_run(y):
        x = left
        while x < right:
            start = x
            while x < right and edge(rows[y][x]):
                x += 1
            if x - start >= 20:
                return (start + x) // 2
            x += 1
        return None

    # The bar's bottom edge is the lowest row with a long run of the frame colour, its top edge
    # the next such row above it in the same column.
    for bottom in range(min(height, fy + fh) - 1, max(fy + fh - 40, 0), -1):
        mid = long_run(bottom)
        if mid is None:
            continue
        top = next((y for y in range(bottom - 5, max(bottom - 40, 0), -1) if edge(rows[y][mid])), None)
        if top is None:
            continue
        drawn = max((x for x in range(left, right) if any(rows[(top + bottom) // 2][x][:3])), default=left - 1) - fx + 1
        columns = [x for x in range(left, right) if all(edge(rows[y][x]) for y in range(top + 1, bottom))]
        groups = []
        for x in columns:
            if groups and x == groups[-1][1] + 1:
                groups[-1][1] = x
            else:
                groups.append([x, x])
        panes, cut, i = [], 0, 0
        middle = (top + bottom) // 2
        while i < len(groups):
            a, b = groups[i]
            if b > a:
                panes.append((a + 1, middle))  # a pane without text
                i += 1
            elif i + 1 < len(groups) and groups[i + 1][0] == groups[i + 1][1]:
                panes.append(((a + groups[i + 1][0]) // 2, middle))
                i += 2
            else:
                cut += 1
                i += 1
        return panes, cut, drawn
    return [], 0, 0


def menu_item_count(session, window, root, out):
    """The items of an open popup menu: Down is pressed until the highlight wraps to the top."""
    check = load_check_module(root)
    grab = os.path.join(out, "menu.xwd")

    def highlight():
        """The top row of the highlight once the program has handled what came before, or None."""
        session.drawn()
        with open(grab, "wb") as f:
            subprocess.run(["xwd", "-id", window, "-silent"], stdout=f)
        width, height, rows = check.read_xwd(grab)
        return next((y for y in range(height)
                     if sum(1 for x in range(0, width, 4) if rows[y][x][2] > 150 and rows[y][x][0] < 100) > width // 8),
                    None)

    tops = []
    for _ in range(120):
        xdotool("key", "Down")
        top = highlight()
        if tops and top == tops[-1]:
            # A menu of one item, or one not drawn again yet: another look tells.
            top = highlight()
        if top is None:
            return 0
        if tops and top <= tops[-1]:
            return len(tops)
        tops.append(top)
    return len(tops)


def status_pane_commands(session, root, out):
    """Double-clicks each clickable status pane, then chooses each item of the menu it opens."""
    panes, cut, drawn = status_panes(session, root, out)
    asked = frame_geometry(session.frame)[2]
    if drawn != asked:
        session.problems.append("the frame is drawn %d pixels wide on the screen, not the %d asked" % (drawn, asked))
    if len(panes) != len(PANE_MENUS) or cut:
        session.problems.append("the status bar shows %d whole clickable panes and %d cut off by the frame's edge, "
                                "not %d whole ones" % (len(panes), cut, len(PANE_MENUS)))
        return
    for index, has_menu in enumerate(PANE_MENUS):
        what = "double-clicking the status pane %d" % (index + 1)

        def open_menu():
            """The menu the double-click opened; None when nothing opened or the program ended."""
            # The panes fit their texts, which the commands change: they are found again each time,
            # once the bar is drawn again after the last menu went (a slow build takes a while).
            deadline = time.monotonic() + DIALOG_BOUND
            while True:
                current = status_panes(session, root, out)[0]
                if len(current) == len(PANE_MENUS) or session.process.poll() is not None:
                    break
                if time.monotonic() >= deadline:
                    break
                time.sleep(0.2)
            if len(current) != len(PANE_MENUS) or session.process.poll() is not None:
                session.problems.append("%s: the panes are no longer all on the screen" % what)
                return None
            x, y = current[index]
            session.focus_frame()
            # One batch the server stamps itself: two clicks that xdotool sent 60 ms apart could
            # reach the server farther apart than a double click on a busy machine.
            burst = [("move", x, y), ("press", 1), ("release", 1), ("press", 1, 60), ("release", 1)]
            if not (session.connect() and session.x.pointer_burst(burst)):
                xdotool("mousemove", "--sync", x, y)
                xdotool("click", "--repeat", 2, "--delay", 60, 1)
            # A pane without a menu: one look once the program said it handled the clicks.
            wait = DIALOG_BOUND if has_menu else (0 if session.handled() else SETTLE * 2)
            deadline = time.monotonic() + wait
            while True:
                others = session.look_at_windows(what)
                menus = [w for w in others if is_menu(w)]
                if menus:
                    return menus[0]
                dialogs = [w for w in others if not is_tooltip(w)]
                # A tooltip or the last menu that goes while it is looked at has no size to tell
                # it by: a window counts once it is still there after the program answered.
                if dialogs and session.handled():
                    still = session.others()
                    dialogs = [still[w] for w in dialogs if w in still and not is_tooltip(w) and not is_menu(w)]
                    if dialogs:
                        session.problems.append("%s opened %s instead of a menu" % (what, dialogs))
                        session.answer_dialogs(what)
                        return None
                if time.monotonic() >= deadline:
                    return None
                time.sleep(0.2)

        menu = open_menu()
        if not has_menu:
            if menu is not None:
                session.problems.append("%s opened a menu; that pane has none" % what)
                session.answer_dialogs(what)
            continue
        if menu is None:
            session.problems.append("%s opened no menu" % what)
            continue
        count = menu_item_count(session, menu, root, out)
        print("%s: %s opened a menu of %d items" % (session.name, what, count))
        session.answer_dialogs(what)
        if count == 0:
            session.problems.append("%s opened a menu without items" % what)
        for item in range(1, count + 1):
            menu = open_menu()
            if menu is None:
                session.problems.append("%s did not open its menu again" % what)
                break
            xdotool("windowfocus", "--sync", menu)
            xdotool("key", *(["Down"] * item + ["Return"]))
            xdotool("mousemove", "--sync", 2, 2)
            session.settle("item %d of the menu of the status pane %d" % (item, index + 1))


def message_log_faults(out, root):
    faults = []
    LOG_FAULTS = load_check_module(root).LOG_FAULTS
    for path in glob.glob(os.path.join(out, "home/.local/share/Solvantric/Error Logs/*.txt")):
        text = open(path, "rb").read().decode("utf-16", errors="replace")
        for fault in LOG_FAULTS:
            if fault in text:
                faults.append("%s holds \"%s\"" % (os.path.basename(path), fault))
    return faults


def last_log_text(out):
    paths = sorted(glob.glob(os.path.join(out, "home/.local/share/Solvantric/Error Logs/*.txt")), key=os.path.getmtime)
    return open(paths[-1], "rb").read().decode("utf-16", errors="replace") if paths else ""


def running_flag(out):
    path = os.path.join(out, "home/.config/Solvantric/Quorvel.reg")
    text = open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""
    m = re.search(r'"Running"=dword:([0-9a-f]+)', text)
    return int(m.group(1), 16) if m else None


def check_clean_exit(out, session, how):
    if running_flag(out) != 0:
        session.problems.append("\"Running\" is not 0 after %s" % how)
    if "The program exited normally." not in last_log_text(out):
        session.problems.append("the message log does not end with the normal exit after %s" % how)


def first_start(program, out, root):
    session = Session(program, out, "first-start")
    if not session.wait_for_frame():
        return session
    session.settle("start-up")
    # Room for the whole toolbar.
    xdotool("windowsize", "--sync", session.frame, 1270, 780)
    session.settle("resizing the frame")

    for popup_text, items in frame_menu(root):
        for index, (item_id, text, _) in enumerate(items):
            if item_id in FILE_DIALOG_COMMANDS | LAST_COMMAND_HELP or item_id in (EXIT_COMMAND, CLOSE_COMMAND):
                continue
            keys = menu_keys(popup_text, items, index)
            if keys:
                session.key(keys, "the menu item %s > %s (%d)" % (popup_text, text, item_id))
    for item_id, keys in accelerators(root):
        if item_id in FILE_DIALOG_COMMANDS or item_id == EXIT_COMMAND:
            continue
        session.key([keys], "the key %s (%d)" % (keys, item_id))
    # The toolbar's Open button (the second) opens a file dialog.
    centres = toolbar_buttons(root, out)
    if not centres:
        session.problems.append("the toolbar's buttons are not on the screen")
    for index, (x, y) in enumerate(centres):
        if index != 1:
            session.click(x, y, "the toolbar button %d" % (index + 1))
    status_pane_commands(session, root, out)
    # The recent-command help rows, now that commands have been given.
    help_popup = [p for p, _ in frame_menu(root) if p == "&Help"]
    if help_popup:
        # Without the maker's web site each help command tells so in a box (and in the log).
        tells_no_site = "built without the address of its maker's web site" in last_log_text(out)
        session.key(["alt+h", "Down", "Down", "Return"], "the first recent-command help row", tells_no_site)

    session.quit()
    session.finish()
    check_clean_exit(out, session, "Ctrl+Q")
    return session


def later_start(program, out):
    session = Session(program, out, "later-start")
    if not session.wait_for_frame():
        return session
    session.settle("the second start")
    if "Last Run was Successful" not in last_log_text(out):
        session.problems.append("the second start does not count the first run as successful")
    session.close_request()
    session.wait_for_end("closing the main window")
    session.finish()
    check_clean_exit(out, session, "closing the main window")
    return session


# A GPX 1.0 file without the GPX namespace, which the reader refuses.
REFUSED_FILE = (b'<?xml version="1.0"?>\n<gpx version="1.0" creator="an old program">\n'
                b'<wpt lat="47.5" lon="8.25"><name>Hut</name></wpt>\n</gpx>\n')


def refused_file_start(program, out):
    """Opens a file the reader refuses, then presses Ctrl+S: the file must stay as it was and
    no window of it may remain."""
    # A home of its own: the reader's report in its message log is no fault of the other runs.
    out = os.path.join(out, "refused-file")
    os.makedirs(os.path.join(out, "home"), exist_ok=True)
    path = os.path.join(out, "refused.gpx")
    with open(path, "wb") as f:
        f.write(REFUSED_FILE)
    session = Session(program, out, "refused-file", [path])
    if not session.wait_for_frame():
        return session
    # The reader's report is expected here: it is answered, not counted as a fault. It comes for
    # certain, but late on a slow build: it is waited for, then whatever follows its answer.
    answered = set()
    pending = poll(lambda: session.process.poll() is None and set(session.others()) - answered)
    while pending:
        for w in pending:
            answered.add(w)
            # Through XTEST, as the other keys go: sent to the box itself, the release is lost
            # when the press closes it, and the X server repeats Return into what follows.
            xdotool("windowfocus", "--sync", w)
            xdotool("key", "Return")
        if not session.handled():
            session.quiet_for(SETTLE, time.monotonic() + DIALOG_BOUND)
        pending = set(session.others()) - answered
    session.key(["ctrl+s"], "Ctrl+S after a refused file")
    titles = [xdotool("getwindowname", session.frame).strip()] + list(session.others().values())
    if any("refused.gpx" in title for title in titles):
        session.problems.append("a window of the refused file remains: %s" % titles)
    with open(path, "rb") as f:
        if f.read() != REFUSED_FILE:
            session.problems.append("Ctrl+S changed the file the reader refused")
    session.quit()
    session.finish()
    return session


FRAME_KEYS = ("show", "left", "top", "right", "bottom")


def frame_placement(out):
    path = os.path.join(out, "home/.config/Solvantric/Quorvel.reg")
    text = open(path, encoding="utf-8", errors="replace").read()
    section = text[text.find("\\Frame]"):]
    section = section[:section.find("\n\n")] if "\n\n" in section else section
    values = {}
    for key in FRAME_KEYS:
        m = re.search(r'"%s"=dword:([0-9a-f]+)' % key, section, re.IGNORECASE)
        values[key] = int(m.group(1), 16) if m else None
    return values


def set_frame_placement(out, values):
    path = os.path.join(out, "home/.config/Solvantric/Quorvel.reg")
    text = open(path, encoding="utf-8", errors="replace").read()
    for key, value in values.items():
        text = re.sub(r'"%s"=dword:[0-9a-f]+' % key, '"%s"=dword:%08x' % (key, value), text, flags=re.IGNORECASE)
    open(path, "w", encoding="utf-8").write(text)


def window_manager_started():
    """openbox on the run's display, once it manages the screen; None when it is not installed."""
    if not any(os.access(os.path.join(d, "openbox"), os.X_OK) for d in os.environ.get("PATH", "").split(":")):
        return None
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          preexec_fn=end_with_parent)
    STARTED.append(wm)
    deadline = time.monotonic() + START_BOUND
    while time.monotonic() < deadline and "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in run("xprop", "-root"):
        time.sleep(0.2)
    return wm


def under_window_manager(starts):
    """The starts, run in turn under one window manager; each gives its session."""
    wm = window_manager_started()
    if not wm:
        session = Session.__new__(Session)
        session.name, session.titles_seen = "window manager", []
        session.problems = ["openbox is missing (tools/install-deps.sh): the starts under it are not checked"]
        return [session]
    sessions = [start() for start in starts]
    wm.terminate()
    wm.wait()
    return sessions


def placement_starts(program, out):
    """Two starts under a window manager: each must leave the frame where it found it."""
    session = Session.__new__(Session)
    session.name, session.problems, session.titles_seen = "placement", [], []
    saved = {"show": 1, "left": 100, "top": 100, "right": 900, "bottom": 700}
    set_frame_placement(out, saved)
    for start in ("placement-1", "placement-2"):
        run_session = Session(program, out, start)
        if run_session.wait_for_frame():
            run_session.settle("a start under a window manager")
            run_session.quit()
        run_session.finish()
        session.problems += run_session.problems
        session.titles_seen += run_session.titles_seen
        now = frame_placement(out)
        if now != saved:
            session.problems.append("the frame was saved at %s after being opened at %s" % (now, saved))
            break
    return session


def undo_after_open_start(program, out, root):
    """Under a window manager: Ctrl+Z right after a file opened and Ctrl+S leave the file as it
    was (the read is no step to undo), and File > Save As and File > Close of its window show
    no error box."""
    session = Session.__new__(Session)
    session.name, session.problems, session.titles_seen = "undo-after-open", [], []
    trip = os.path.join(out, "undo-trip.gpx")
    with open(os.path.join(root, "examples/trip.gpx"), "rb") as source, open(trip, "wb") as copy:
        copy.write(source.read())
    run_session = Session(program, out, "undo-after-open", [trip])
    if run_session.wait_for_frame():
        run_session.settle("opening undo-trip.gpx")
        # A save of the file as read, to compare with.
        run_session.save(trip, "Ctrl+S after the open")
        with open(trip, "rb") as f:
            as_read = f.read()
        run_session.key(["ctrl+z"], "Ctrl+Z right after the open")
        run_session.key(["ctrl+z"], "a second Ctrl+Z")
        run_session.save(trip, "Ctrl+S after the Ctrl+Z")
        with open(trip, "rb") as f:
            if f.read() != as_read:
                run_session.problems.append("Ctrl+Z right after the open and Ctrl+S changed the file")
        for command, what in ((57604, "File > Save As"), (CLOSE_COMMAND, "File > Close")):
            keys = command_keys(root, command)
            if keys is None:
                run_session.problems.append("the frame's menu has no %s" % what)
                continue
            shown_before = len(run_session.titles_seen)
            run_session.key(keys, what, brings_window=command == 57604)
            if command == 57604 and len(run_session.titles_seen) == shown_before:
                run_session.problems.append("%s showed no dialog" % what)
        titles = [xdotool("getwindowname", run_session.frame).strip()]
        if any("undo-trip.gpx" in title for title in titles):
            run_session.problems.append("File > Close left the window of the file: %s" % titles)
        run_session.quit()
    run_session.finish()
    session.problems += run_session.problems
    session.titles_seen += run_session.titles_seen
    return session


def setting_value(out, section, key):
    """An int of the program's settings file, or None when it is not there."""
    path = os.path.join(out, "home/.config/Solvantric/Quorvel.reg")
    text = open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""
    start = text.find("\\Quorvel\\%s]" % section)
    if start < 0:
        return None
    body = text[text.index("]", start) + 1:]
    body = body[:body.find("\n[")] if "\n[" in body else body
    m = re.search(r'"%s"=dword:([0-9a-f]+)' % re.escape(key), body, re.IGNORECASE)
    return int(m.group(1), 16) if m else None


def wait_for_setting(out, section, key, value):
    deadline = time.monotonic() + DIALOG_BOUND
    while time.monotonic() < deadline:
        if setting_value(out, section, key) == value:
            return True
        time.sleep(0.2)
    return False


def map_commands_after_open(program, out, root):
    """A file opens with its list in front: the Map menu and Ctrl+P reach the map all the same,
    without a click into it first."""
    trip = os.path.join(out, "trip.gpx")
    with open(os.path.join(root, "examples/trip.gpx"), "rb") as source, open(trip, "wb") as copy:
        copy.write(source.read())
    session = Session(program, out, "map-after-open", [trip])
    if not session.wait_for_frame():
        return session
    session.settle("opening trip.gpx")
    before = setting_value(out, "Initial View", "Map View")
    if before == 5:
        session.problems.append("the street map was the initial map before it was chosen")
    popups = frame_menu(root)
    street = [(p, items, i) for p, items in popups for i, item in enumerate(items) if item[0] == 4461]
    if not street:
        session.problems.append("the Map menu has no Show Street Map")
    else:
        popup_text, items, index = street[0]
        session.key(menu_keys(popup_text, items, index), "Map > Show Street Map after the file opened")
        if not wait_for_setting(out, "Initial View", "Map View", 5):
            session.problems.append("Map > Show Street Map did not switch the map after the file opened")
    # The print-map bar shows (and is then closed with Escape, as every window that opens).
    shown_before = "Print Map" in session.titles_seen
    session.key(["ctrl+p"], "Ctrl+P after the file opened")
    if shown_before or "Print Map" not in session.titles_seen:
        session.problems.append("Ctrl+P did not open the print-map bar after the file opened")
    session.quit()
    session.finish()
    return session


def main():
    program, out, root = sys.argv[1:4]
    problems = []
    sessions = [first_start(program, out, root), later_start(program, out)]
    sessions += under_window_manager([lambda: placement_starts(program, out),
                                      lambda: undo_after_open_start(program, out, root)])
    sessions += [map_commands_after_open(program, out, root), refused_file_start(program, out)]
    for session in sessions:
        print("%s: windows seen: %s" % (session.name, ", ".join(session.titles_seen) or "none but the frame"))
        problems += ["%s: %s" % (session.name, p) for p in session.problems]
    problems += message_log_faults(out, root)
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("both starts ran every command and ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
