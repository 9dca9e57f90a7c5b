#!/usr/bin/env python3
"""The running program under a window manager, as a new user meets it on a desktop:

    tools/desktop-run-check.py PROGRAM BUILD_FOLDER ROOT

Starts openbox on the virtual X screen (the main window undecorated, so that it fills the
screen as in the other runs), then opens a copy of examples/trip.gpx in a fresh home. After the
first click on the map the status bar follows the pointer over it, and hovering a waypoint shows
its tip, which stays. A later start hands examples/lists.gpx over; a click on its first row and
Ctrl+C, a start with trip.gpx (which brings its window back), a click on its first row and Ctrl+V
paste the waypoint there (checked in the file Ctrl+S saves). Text typed into Find filters the
list and a click on Clear empties Find and brings every row back. With a row selected, Ctrl+A
and Ctrl+X in Find cut Find's text, not the rows, and Ctrl+Z brings the text back (the saved
file keeps its waypoints). Closing the maximised trip leaves lists.gpx maximised, named once in
the frame's title. A start with trip.gpx opens it again; with both windows restored side by
side, a row of lists.gpx dragged onto the list of trip.gpx adds one waypoint there (checked in
the file Ctrl+S saves). A last start with trip.gpx in a fresh home: a photo with its own position, dragged
from a file manager's window (tests/filedrag, an XDND drag source) onto the map, is added to
the document, and one Ctrl+Z takes it away (checked in the files Ctrl+S saves). Grabs go to
BUILD_FOLDER/screenshot/desktop-*.ppm. Fails on an error box, a failed check or an error in the
message log, or a program that does not end.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import threading
import time


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# Spots of the 1280 x 800 frame with the document maximised (a fresh home's pane sizes): the map
# pane, a waypoint on the trip's map with its hover text, two empty spots of the map, the status
# bar, and the list form of the examples, the same in each window (its first row, Find and Clear,
# under the geocache page's 480 pixels).
MAP = (690, 110, 1260, 760)
LOOKOUT = (1022, 424)
LOOKOUT_HOVER = "Bench with a view over the water."
EMPTY_SPOTS = ((900, 650), (1100, 200))
STATUS = (0, 778, 1280, 798)
TRIP_ROW, TRIP_FIND, TRIP_CLEAR = (40, 631), (420, 590), (633, 589)
# The text of Find, and the fourth row of the trip's list once a waypoint was pasted (x0, x1, y0, y1).
FIND_TEXT = (244, 600, 584, 597)
LAST_ROW = (0, 240, 678, 693)
LISTS_ROW = (40, 631)
CHILD_CLOSE = (1269, 9)
# The restore box at the menu bar's end; then the restored trip's left edge and the title of
# lists.gpx behind it, and the right edge of lists.gpx, each dragged to the middle; then the
# second row of lists.gpx and an empty spot of the trip's list beside it.
CHILD_RESTORE = (1249, 9)
TRIP_LEFT_EDGE, LISTS_TITLE, LISTS_RIGHT_EDGE, MIDDLE = (1, 400), (300, 99), (1279, 400), (640, 400)
LISTS_SECOND_ROW, TRIP_LIST_BESIDE, TRIP_TITLE = (40, 673), (800, 740), (940, 100)
# Where the file manager's window (filedrag, 240 x 120) is put, over the list pane.
DRAG_SOURCE = (60, 300)
BOUND = 30

# Openbox as a desktop has it, but for the main window's decoration: the frame fills the screen
# at the place and size the other runs use.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application class="*" type="normal"><decor>no</decor></application>
  </applications>
</openbox_config>
"""


def count(text, element):
    return len(re.findall(r"<%s[ >]" % element, text))


def start_window_manager(run, out, problems):
    config = os.path.join(out, "openbox-rc.xml")
    with open(config, "w") as f:
        f.write(OPENBOX_CONFIG)
    wm = subprocess.Popen(["openbox", "--config-file", config], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, preexec_fn=run.end_with_parent)
    run.STARTED.append(wm)
    deadline = time.monotonic() + run.START_BOUND
    while time.monotonic() < deadline and "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in run.run("xprop", "-root"):
        time.sleep(0.2)
    if "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in run.run("xprop", "-root"):
        problems.append("openbox did not start within %d s" % run.START_BOUND)
    return wm


class DragSource:
    """tests/filedrag started on the files, as a file manager shows them, with what it said."""

    def __init__(self, run, build, files, out):
        self.lines = []
        self.process = subprocess.Popen([os.path.join(build, "tests", "filedrag"), *files], stdout=subprocess.PIPE,
                                        stderr=open(os.path.join(out, "filedrag.stderr.txt"), "w"), text=True,
                                        env=dict(os.environ, QT_QPA_PLATFORM="xcb"), preexec_fn=run.end_with_parent)
        run.STARTED.append(self.process)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def last_action(self):
        actions = [line.split()[1] for line in self.lines if line.startswith("action ")]
        return actions[-1] if actions else None

    def said(self, run, text):
        run.poll(lambda: text in self.lines or self.process.poll() is not None, BOUND)
        return text in self.lines


def photo_drop_start(run, program, build, root, out):
    """A photo with its own position dragged from a file manager's window onto the map is added
    as a photo of the document; one Ctrl+Z takes it away again. A home of its own gives the
    fresh home's layout, with trip.gpx maximised."""
    out = os.path.join(out, "photo-drop")
    os.makedirs(os.path.join(out, "home"))
    trip, photo = os.path.join(out, "home", "trip.gpx"), os.path.join(out, "home", "cedar.jpg")
    for path in (trip, photo):
        shutil.copy(os.path.join(root, "examples", os.path.basename(path)), path)
    session = run.Session(program, out, "desktop-photo-drop", [trip])
    problems = session.problems
    name = os.path.basename(photo)

    def saved(what):
        session.save(trip, "Ctrl+S " + what)
        return open(trip, encoding="utf-8", errors="replace").read()

    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening trip.gpx for the photo drop")
        if name in saved("before the photo drop"):
            problems.append("trip.gpx holds %s before it was dropped" % name)
        source = DragSource(run, build, [photo], out)
        window = None
        if source.said(run, "shown"):
            window = run.poll(lambda: run.xdotool("search", "--onlyvisible", "--pid", source.process.pid).split(), BOUND)
        if not window:
            problems.append("the file manager's window (filedrag) did not show: %s" % source.lines)
        else:
            run.xdotool("windowmove", "--sync", window[0], *DRAG_SOURCE)
            start, end = (DRAG_SOURCE[0] + 60, DRAG_SOURCE[1] + 60), EMPTY_SPOTS[0]
            run.xdotool("mousemove", "--sync", *start)
            run.xdotool("mousedown", "1")
            # The drag starts past the press; then the pointer goes to the map in steps, the last
            # few within the map, so that the map is the window under the drag whichever of
            # the moves the drag source told it of.
            for step in range(1, 9):
                run.xdotool("mousemove", "--sync", start[0] + (end[0] - start[0]) * step // 8 - 12,
                            start[1] + (end[1] - start[1]) * step // 8)
            for dx in (-8, -4, 0):
                run.xdotool("mousemove", "--sync", end[0] + dx, end[1])
            # The button comes up once the window under the drag has answered that it takes the
            # files (the frame around the map takes them too, the map itself refused them).
            taken = run.poll(lambda: source.last_action() == "copy", BOUND)
            run.xdotool("mouseup", "1")
            if not taken:
                problems.append("the map did not take the photo dragged from the file manager: %s" % source.lines)
            if not source.said(run, "dropped copy"):
                problems.append("the drag from the file manager did not end in a drop: %s" % source.lines)
            run.xdotool("mousemove", "--sync", 2, 2)
            session.settle("dropping %s on the map" % name)
            if name not in saved("after the photo drop"):
                problems.append("%s dragged from the file manager onto the map was not added to trip.gpx" % name)
            session.key(["ctrl+z"], "Ctrl+Z after the photo drop")
            if name in saved("after undoing the photo drop"):
                problems.append("one Ctrl+Z did not take away the photo dropped on the map")
        source.process.terminate()
        source.process.wait()
        session.quit()
    session.finish()
    return problems + run.message_log_faults(out, root)


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    out = os.path.join(build, "desktop-run")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "home"))
    os.makedirs(shots, exist_ok=True)
    trip = os.path.join(out, "home", "trip.gpx")
    lists = os.path.join(out, "home", "lists.gpx")
    for name in ("trip.gpx", "lists.gpx", "birch.jpg", "cedar.jpg"):
        shutil.copy(os.path.join(root, "examples", name), os.path.join(out, "home", name))

    early = []
    wm = start_window_manager(run, out, early)
    session = run.Session(program, out, "desktop", [trip])
    problems = session.problems
    problems += early
    popups = run.frame_menu(root)

    def grab(name):
        return run.grab(root, os.path.join(shots, "desktop-%s.ppm" % name))[2]

    def pointer(*args):
        run.xdotool(*args)
        session.drawn()

    def differing(a, b, box):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if not check.close(a[y][x], b[y][x]))

    def saved_waypoints(path, what):
        session.save(path, "Ctrl+S " + what)
        return count(open(path, encoding="utf-8", errors="replace").read(), "wpt")

    def drag(start, end, what):
        """The left button pressed at start, moved in steps to end and released there."""
        session.focus_frame()
        run.xdotool("mousemove", "--sync", *start)
        run.xdotool("mousedown", "1")
        for step in range(1, 6):
            run.xdotool("mousemove", "--sync", start[0] + (end[0] - start[0]) * step // 5,
                        start[1] + (end[1] - start[1]) * step // 5)
            # As a hand does: the program has seen the press and the first moves (and so begun
            # the drag) before the pointer goes on, and has followed it before the release.
            if step in (1, 5):
                session.handled()
        run.xdotool("mouseup", "1")
        run.xdotool("mousemove", "--sync", 2, 2)
        session.settle(what)

    # Each session's display connection sets the process's X error handler: the sessions stay
    # until the end, so that the handler in force is never one that went with its session.
    later_starts = []

    def hand_over(path):
        name = os.path.basename(path)
        later = run.Session(program, out, "desktop-%s-%d" % (name, len(later_starts)), [path])
        later_starts.append(later)
        later.wait_for_end("handing %s over" % name)
        later.finish()
        problems.extend(later.problems)
        session.settle("%s handed over" % name)

    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening trip.gpx")
        grab("trip")

        # After the first click on the map its status panes follow the pointer.
        session.click(*EMPTY_SPOTS[0], "the first click on the map")
        shown = []
        for spot in EMPTY_SPOTS:
            session.focus_frame()
            pointer("mousemove", "--sync", spot[0] - 2, spot[1])
            pointer("mousemove", "--sync", *spot)
            shown.append(grab("status-%d-%d" % spot))
        if not differing(shown[0], shown[1], STATUS):
            problems.append("after the first click on the map the status bar did not follow the pointer")
        pointer("mousemove", "--sync", MAP[0] + 5, MAP[3] - 5)
        session.settle("moving over the map")

        # The tip over a waypoint is a window titled with its hover text; it must stay shown.
        session.focus_frame()
        pointer("mousemove", "--sync", LOOKOUT[0] - 3, LOOKOUT[1])
        pointer("mousemove", "--sync", *LOOKOUT)
        tip = run.poll(lambda: next((w for w, t in session.others().items() if LOOKOUT_HOVER in t), None), BOUND)
        if not tip:
            problems.append("hovering over Lookout showed no tip with its hover text under a window manager")
        else:
            session.drawn()
            if tip not in session.others():
                problems.append("the tip over Lookout went at once under a window manager")
        pointer("mousemove", "--sync", MAP[0] + 5, MAP[3] - 5)
        session.settle("hovering over Lookout")

        trip_waypoints = saved_waypoints(trip, "of trip.gpx")
        hand_over(lists)
        grab("lists")

        # Rows clicked in two documents: Copy in the one, Paste in the other.
        session.click(*LISTS_ROW, "a click on the first row of lists.gpx")
        session.key(["ctrl+c"], "Ctrl+C on the first row of lists.gpx")
        # A start with a file that is open already brings its window to the front.
        hand_over(trip)
        grab("trip-again")
        session.click(*TRIP_ROW, "a click on the first row of trip.gpx")
        session.key(["ctrl+v"], "Ctrl+V on the first row of trip.gpx")
        pasted = saved_waypoints(trip, "after the paste")
        if pasted != trip_waypoints + 1:
            problems.append("Copy of a clicked row of lists.gpx and Paste on a clicked row of trip.gpx left %d waypoints "
                            "in trip.gpx, not %d" % (pasted, trip_waypoints + 1))

        # Find filters the list; Clear beside it empties Find and brings every row back.
        session.click(*TRIP_FIND, "a click into Find")
        run.xdotool("type", "--delay", "20", "zzq")
        session.settle("typing into Find")
        found = grab("find-typed")
        session.click(*TRIP_CLEAR, "a click on Clear")
        cleared = grab("find-cleared")
        if check.text_in(found, *FIND_TEXT) < 30 or check.text_in(found, *LAST_ROW) > 0:
            problems.append("typing into Find did not show in it or did not filter the list")
        elif check.text_in(cleared, *FIND_TEXT) > 20 or check.text_in(cleared, *LAST_ROW) < 20:
            problems.append("a click on Clear did not empty Find and bring every row back")

        # The editing keys in Find edit its text while a row is selected, and leave the rows.
        session.click(*TRIP_ROW, "a click on the first row of trip.gpx")
        session.click(*TRIP_FIND, "a click into Find")
        run.xdotool("type", "--delay", "20", "zq")
        session.settle("typing into Find")
        session.key(["ctrl+a", "ctrl+x"], "Ctrl+A and Ctrl+X in Find")
        cut = grab("find-cut")
        after_cut = saved_waypoints(trip, "after Ctrl+X in Find")
        session.key(["ctrl+z", "End"], "Ctrl+Z and End in Find")
        undone = grab("find-undone")
        after_undo = saved_waypoints(trip, "after Ctrl+Z in Find")
        if (after_cut, after_undo) != (pasted, pasted):
            problems.append("Ctrl+A, Ctrl+X and Ctrl+Z in Find with a row selected left %d and then %d waypoints in "
                            "trip.gpx, not %d" % (after_cut, after_undo, pasted))
        elif check.text_in(cut, *FIND_TEXT) > 10 or check.text_in(undone, *FIND_TEXT) < 20:
            problems.append("Ctrl+X in Find did not cut its text, or Ctrl+Z did not bring it back")
        session.click(*TRIP_CLEAR, "a click on Clear")

        # The maximised document's close box at the menu bar's end: the other document takes
        # its place maximised, and the frame names it once.
        session.click(*CHILD_CLOSE, "the close box of trip.gpx")
        title = run.xdotool("getwindowname", session.frame).strip()
        if title != "Quorvel - [lists.gpx]":
            problems.append("after closing the maximised trip.gpx the frame is titled \"%s\", not \"Quorvel - "
                            "[lists.gpx]\" with lists.gpx maximised" % title)
        grab("closed")

        # The two documents side by side: a row of lists.gpx dragged onto the list of trip.gpx.
        hand_over(trip)
        session.click(*CHILD_RESTORE, "the restore box of trip.gpx")
        drag(TRIP_LEFT_EDGE, MIDDLE, "narrowing trip.gpx")
        session.click(*LISTS_TITLE, "the title of lists.gpx")
        drag(LISTS_RIGHT_EDGE, MIDDLE, "narrowing lists.gpx")
        grab("side-by-side")
        before_drag = count(open(trip, encoding="utf-8", errors="replace").read(), "wpt")
        drag(LISTS_SECOND_ROW, TRIP_LIST_BESIDE, "dragging the second row of lists.gpx onto trip.gpx")
        grab("dragged")
        session.click(*TRIP_TITLE, "the title of trip.gpx")
        dragged = saved_waypoints(trip, "after the drag")
        if dragged != before_drag + 1:
            problems.append("a row of lists.gpx dragged onto the list of trip.gpx left %d waypoints in trip.gpx, not %d"
                            % (dragged, before_drag + 1))
        session.quit()
    session.finish()
    problems += photo_drop_start(run, program, build, root, out)
    wm.terminate()
    wm.wait()
    problems += run.message_log_faults(out, root)
    print("windows seen: %s" % (", ".join(session.titles_seen) or "none but the frame"))
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("under a window manager the tip showed, the status bar followed the pointer, rows were copied and "
          "pasted between documents, Clear cleared the Find, Cut and Undo in Find edited its text only and a row "
          "was dragged between documents, a photo dragged from a file manager onto the map was added and undone; the "
          "program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
