#!/usr/bin/env python3
"""The lists of the running program as a new user meets them, on a virtual X screen:

    tools/lists-run-check.py PROGRAM BUILD_FOLDER ROOT

Opens examples/lists.gpx (copied into a fresh home), shows each list kind in the left pane
(a grab of each goes to BUILD_FOLDER/screenshot/list-<kind>.ppm), sorts the waypoints by a
click on the Label header, edits the first row's label in place with F2 and undoes it (each
checked in the file saved after it), opens Select Columns (grabbed before and after Space
turns its first row, BUILD_FOLDER/screenshot/select-columns*.ppm) and the print preview of
the list, then quits with Ctrl+Q. Fails on an error box, a failed check or an error in the message log,
or a program that does not end.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import time


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# Where the list sits in a frame of 1280 x 800 with the first document maximised: the header
# of the list pane and its first row (the pane sizes are the defaults of a fresh home).
LABEL_HEADER = (40, 613)
FIRST_ROW = (40, 629)
LISTS = [(4587, "waypoints"), (4588, "routes"), (4589, "tracks"), (4593, "photos"), (4594, "geocaches")]


def grab(path, check):
    raw = path + ".xwd"
    with open(raw, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f)
    width, height, rows = check.read_xwd(raw)
    check.write_ppm(path, width, height, rows)
    os.remove(raw)


def look_at_select_columns(run, session, keys, shots, check):
    """Opens Select Columns, grabs it, turns its first row with Space and grabs it again
    (BUILD_FOLDER/screenshot/select-columns-*.ppm); the check marks must change the picture."""
    if not keys:
        session.problems.append("no menu holds Select List Columns")
        return
    session.focus_frame()
    run.xdotool("key", *keys)
    deadline = time.monotonic() + 30
    dialog = None
    while time.monotonic() < deadline and dialog is None:
        dialog = next((w for w, t in session.others().items() if t == "Select Columns"), None)
        time.sleep(0.1)
    if dialog is not None:
        session.look_at_windows("Select List Columns")
        session.drawn()
        first = os.path.join(shots, "select-columns.ppm")
        grab(first, check)
        run.xdotool("windowfocus", "--sync", dialog)
        run.xdotool("key", "space")
        session.drawn()
        turned = os.path.join(shots, "select-columns-space.ppm")
        grab(turned, check)
        if open(first, "rb").read() == open(turned, "rb").read():
            session.problems.append("Space in Select Columns changed nothing on the screen")
    session.settle("Select List Columns")


def labels(path):
    """The waypoint names of a saved GPX file, in file order."""
    text = open(path, encoding="utf-8", errors="replace").read()
    names = []
    for part in text.split("<wpt")[1:]:
        start = part.find("<name>")
        if start >= 0:
            names.append(part[start + 6:part.find("</name>", start)])
    return names


def waypoints_holding(path, text):
    """The names of the waypoints of a saved GPX file whose element holds the text."""
    parts = open(path, encoding="utf-8", errors="replace").read().split("<wpt")[1:]
    return [names[0] for part in parts if text in part.split("</wpt>")[0] for names in [labels_of(part)] if names]


def labels_of(part):
    start = part.find("<name>")
    return [part[start + 6:part.find("</name>", start)]] if start >= 0 else []


def waypoint_names(names):
    """The names of the plain waypoints: the caches' codes are shown in their own list."""
    return [name for name in names if not name.startswith("GC")]


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    out = os.path.join(build, "lists-run")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "home"))
    os.makedirs(shots, exist_ok=True)
    document = os.path.join(out, "home", "lists.gpx")
    for name in ("lists.gpx", "birch.jpg", "cedar.jpg"):
        shutil.copy(os.path.join(root, "examples", name), os.path.join(out, "home", name))

    session = run.Session(program, out, "lists", [document])
    problems = session.problems
    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening lists.gpx")
        popups = run.frame_menu(root)

        def command_keys(nId):
            found = [(p, items, i) for p, items in popups for i, item in enumerate(items) if item[0] == nId]
            if not found:
                return None
            popup_text, items, index = found[0]
            return run.menu_keys(popup_text, items, index)

        def command(nId, what, brings_window=False):
            keys = command_keys(nId)
            if not keys:
                problems.append("no menu holds %s" % what)
                return
            session.key(keys, what, brings_window)

        for nId, kind in LISTS:
            command(nId, "the %s list" % kind)
            session.drawn()
            grab(os.path.join(shots, "list-%s.ppm" % kind), check)

        command(4587, "the waypoint list")
        saved = labels(document)
        # Two clicks on the header: the labels descending, the last of them in the first row.
        session.click(*LABEL_HEADER, "a click on the Label header")
        session.click(*LABEL_HEADER, "a second click on the Label header")
        session.click(*FIRST_ROW, "a click on the first row")
        session.key(["F2"], "F2 on the first row")
        # The editor opens with its text selected: typing replaces it; Enter ends the edit.
        run.xdotool("type", "--delay", "20", "Zelkova")
        run.xdotool("key", "Return")
        session.settle("Enter in the label's editor")
        session.save(document, "Ctrl+S after the edit")
        # The label is kept beside the name on the GPS, which the example gives the same text: the
        # edited waypoint is the one whose name is the first or last label.
        names = waypoint_names(saved)
        ends = {min(names, key=str.lower), max(names, key=str.lower)} if names else set()
        edited = waypoints_holding(document, "Zelkova")
        if len(edited) != 1 or edited[0] not in ends:
            problems.append("F2 on the first row after sorting by Label did not edit the first or last label of "
                            "%s but %s" % (sorted(ends), edited))
        session.key(["ctrl+z"], "Ctrl+Z after the edit")
        session.save(document, "Ctrl+S after the undo")
        if set(labels(document)) != set(saved) or waypoints_holding(document, "Zelkova"):
            problems.append("Undo did not bring the labels back: %s" % labels(document))

        before = len(session.titles_seen)
        look_at_select_columns(run, session, command_keys(4400), shots, check)
        if "Select Columns" not in session.titles_seen:
            problems.append("Select List Columns showed no Select Columns dialog")
        session.click(*FIRST_ROW, "a click on the first row")
        command(57609, "Print Preview of the list", brings_window="Print Preview")
        if len(session.titles_seen) == before + 1:
            problems.append("Print Preview of the list showed no preview")
        session.key(["ctrl+q"], "Ctrl+Q")
        session.wait_for_end("Ctrl+Q")
        run.check_clean_exit(out, session, "Ctrl+Q")
    session.finish()
    problems += run.message_log_faults(out, root)
    print("windows seen: %s" % (", ".join(session.titles_seen) or "none but the frame"))
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("every list showed, sorted, edited, undid, chose columns and previewed; the program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
