#!/usr/bin/env python3
"""The edit dialogs, the geocache page and the photo viewer of the running program as a new
user meets them, on a virtual X screen:

    tools/details-run-check.py PROGRAM BUILD_FOLDER ROOT

Opens examples/lists.gpx with its photos (copied into a fresh home). From each list it opens
the first row's edit dialog with Enter and closes it once with OK (Return) and once with
Cancel (Escape); in the waypoint's the OK pass gives Alt+C, types a comment and clicks OK, and
the saved file must hold that comment with the symbol unchanged. The first point dialog of
the fresh home asks for a GPS receiver first (Add GPS), which is cancelled. It shows the page
of the first geocache, opens File Information, its links pane's Edit (Manage Links) and Add
(Edit Link), adds a link with OK in all three and checks it in the saved file, then opens the
photo viewer, steps to the next photo and opens its Options.
Grabs of each dialog, the page and the viewer go to BUILD_FOLDER/screenshot/details-*.png.
Fails on an error box, a failed check or an error in the message log, a window that does not
come or does not go, or a program that does not end.
"""

import importlib.util
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

WINDOW_BOUND = 60  # seconds for a window to come or go
LINK = "https://www.openstreetmap.org/#map=15/47.374/8.549"
WAYPOINT_COMMENT = "by the gate"


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_png(path, width, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel[:3]) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Details:
    def __init__(self, run, check, session, root, shots):
        self.run = run
        self.check = check
        self.session = session
        self.problems = session.problems
        self.shots = shots
        self.popups = run.frame_menu(root)
        self.templates = open(os.path.join(root, "src/res/DialogTemplates.cpp")).read()
        self.scale = (1.5, 1.5)

    # ---- windows -------------------------------------------------------------------------

    def wait_for(self, title, what):
        """The window of this title, once it shows; None (and a fault) when it does not."""
        deadline = time.monotonic() + WINDOW_BOUND
        while time.monotonic() < deadline and self.session.process.poll() is None:
            for w, t in self.session.look_at_windows(what).items():
                if t == title:
                    self.session.drawn()
                    return w
            time.sleep(0.1)
        self.problems.append("no %s window after %s (windows: %s)" %
                             (title, what, list(self.session.others().values())))
        return None

    def wait_gone(self, window, what):
        deadline = time.monotonic() + WINDOW_BOUND
        while time.monotonic() < deadline and self.session.process.poll() is None:
            self.session.look_at_windows(what)
            if window not in self.session.others():
                return True
            time.sleep(0.1)
        self.problems.append("the window stayed open after %s" % what)
        return False

    def geometry(self, window):
        text = self.run.xdotool("getwindowgeometry", window)
        x, y = text.split("Position:")[1].split()[0].split(",")
        w, h = text.split("Geometry:")[1].split()[0].split("x")
        return int(x), int(y), int(w), int(h)

    def grab(self, name, window=None):
        raw = os.path.join(self.shots, "details-%s.xwd" % name)
        with open(raw, "wb") as f:
            subprocess.run(["xwd", "-root", "-silent"], stdout=f)
        width, height, rows = self.check.read_xwd(raw)
        os.remove(raw)
        if window:
            x, y, w, h = self.geometry(window)
            rows = [row[max(x, 0):min(x + w, width)] for row in rows[max(y, 0):min(y + h, height)]]
            width = len(rows[0]) if rows else 0
        write_png(os.path.join(self.shots, "details-%s.png" % name), width, rows)
        return rows

    def steady_grab(self, name, window):
        """A grab of the window once two in a row, the program's answers between them, are alike."""
        rows = self.grab(name, window)
        deadline = time.monotonic() + WINDOW_BOUND
        while time.monotonic() < deadline:
            self.session.drawn()
            again = self.grab(name, window)
            if again == rows:
                break
            rows = again
        return rows

    def key(self, window, *keys):
        self.run.xdotool("windowfocus", "--sync", window)
        self.run.xdotool("key", *keys)

    def template(self, template):
        """(width, height, control table name) of a dialog template."""
        m = re.search(r'\{%d, u"[^"]*", \w+, \d+, u"[^"]*", \d+, \d+, \d+, (\d+), (\d+), k(\w+)' % template,
                      self.templates)
        return int(m.group(1)), int(m.group(2)), m.group(3)

    def control_rect(self, table, control):
        body = self.templates[self.templates.index("constexpr DialogControl k%s[]" % table):]
        body = body[:body.index("};")]
        for m in re.finditer(r'\{u"\w+",\s*u"(?:[^"\\]|\\.)*",\s*(-?\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)', body):
            if int(m.group(1)) == control:
                return [int(m.group(i)) for i in range(2, 6)]
        raise KeyError("no control %d in k%s" % (control, table))

    def press(self, window, template, control, table=None, placeholder=None, resized=False):
        """Clicks a control of a dialog at its place in the template's dialog units. The scale is
        the window's over its template size; a window that fits itself to its content (resized)
        takes the last scale seen. A control of a pane (table) placed over the dialog's
        placeholder control counts from the placeholder."""
        size_w, size_h, own = self.template(template)
        cx, cy, cw, ch = self.control_rect(table or own, control)
        if placeholder:
            px, py = self.control_rect(own, placeholder)[:2]
            cx, cy = cx + px, cy + py
        x, y, w, h = self.geometry(window)
        if not resized:
            self.scale = (w / size_w, h / size_h)
        sx, sy = self.scale
        self.run.xdotool("mousemove", "--sync", x + round((cx + cw / 2) * sx), y + round((cy + ch / 2) * sy))
        self.run.xdotool("click", 1)
        self.run.xdotool("mousemove", "--sync", 2, 2)

    def command(self, nId, what):
        found = [(p, items, i) for p, items in self.popups for i, item in enumerate(items) if item[0] == nId]
        if not found:
            self.problems.append("no menu holds %s" % what)
            return
        popup_text, items, index = found[0]
        self.session.focus_frame()
        self.run.xdotool("key", *self.run.menu_keys(popup_text, items, index))

    # ---- steps ---------------------------------------------------------------------------

    def edit_dialog(self, list_id, kind, title, first_use=False, letter=None):
        """Enter on the first row opens the edit dialog; OK, then Enter and Cancel. With a
        letter (template, key, text), the OK pass types the text after the label's Alt key and
        clicks OK: the box the label leads to may be one that takes Return."""
        self.command(list_id, "the %s list" % kind)
        self.session.settle("the %s list" % kind)
        self.session.click(*FIRST_ROW, "a click on the first %s" % kind)
        for how, keys in (("OK", "Return"), ("Cancel", "Escape")):
            self.session.focus_frame()
            self.run.xdotool("key", "Return")
            what = "Enter on the first %s" % kind
            if first_use:
                asked = self.wait_for("Add GPS", what)
                if asked:
                    self.grab("add-gps-receiver", asked)
                    self.key(asked, "Escape")
                    self.wait_gone(asked, "Cancel in Add GPS")
                first_use = False
            dialog = self.wait_for(title, what)
            if not dialog:
                return
            if how == "OK" and letter:
                template, key, text = letter
                self.key(dialog, key)
                self.run.xdotool("type", "--delay", "10", text)
                self.session.drawn()
                self.grab(kind, dialog)
                self.press(dialog, template, 1)
                self.wait_gone(dialog, "OK in %s" % title)
                continue
            if how == "OK":
                self.grab(kind, dialog)
            self.key(dialog, keys)
            self.wait_gone(dialog, "%s in %s" % (how, title))
        self.session.settle("the %s dialog" % kind)

    def geocache_page(self):
        self.command(4594, "the geocache list")
        self.session.settle("the geocache list")
        self.session.click(*FIRST_ROW, "a click on the first geocache")
        self.session.drawn()
        self.grab("geocache-page")

    def file_information(self, document):
        self.command(4036, "File Information")
        info = self.wait_for("File Information", "File Information")
        if not info:
            return
        self.grab("file-information", info)
        # The links pane stands over the placeholder 1720; its Edit opens Manage Links.
        self.press(info, 2338, 1724, table="WebLinksPane", placeholder=1720)
        manage = self.wait_for("Manage Links", "Edit in File Information's links pane")
        if not manage:
            return
        self.press(manage, 2458, 1150)
        edit = self.wait_for("Edit Link", "Add in Manage Links")
        if edit:
            self.run.xdotool("type", "--delay", "10", LINK)
            self.grab("edit-link", edit)
            self.press(edit, 2456, 1)
            self.wait_gone(edit, "OK in Edit Link")
        self.session.drawn()
        self.grab("manage-links", manage)
        self.press(manage, 2458, 1)
        self.wait_gone(manage, "OK in Manage Links")
        self.press(info, 2338, 1)
        self.wait_gone(info, "OK in File Information")
        self.session.save(document, "Ctrl+S after File Information")
        saved = open(document, encoding="utf-8", errors="replace").read()
        metadata = saved.split("</metadata>")[0]
        if LINK.replace("&", "&amp;") not in metadata:
            self.problems.append("the link added in Manage Links is not in the saved file's metadata")
        # Alt+C in Edit Waypoint led the typing to the comment and left the type as it was.
        first = saved[saved.index("<wpt"):saved.index("</wpt>")]
        for want in ("<cmt>%s</cmt>" % WAYPOINT_COMMENT, "<sym>Parking Area</sym>"):
            if want not in first:
                self.problems.append("the first waypoint saved after Alt+C in Edit Waypoint lacks %s" % want)

    def photo_viewer(self):
        self.command(4593, "the photo list")
        self.session.settle("the photo list")
        self.session.click(*FIRST_ROW, "a click on the first photo")
        self.command(4142, "View in Photo Viewer")
        viewer = self.wait_for("Photo Viewer", "View in Photo Viewer")
        if not viewer:
            return
        first = self.steady_grab("photo-viewer", viewer)
        self.key(viewer, "Right")
        # The key posts the step and the next picture is read on a thread of its own: it shows
        # once both have been handled, which an answer to a ping alone does not tell.
        deadline = time.monotonic() + WINDOW_BOUND
        while True:
            self.session.drawn()
            if self.grab("photo-viewer-next", viewer) != first:
                self.steady_grab("photo-viewer-next", viewer)
                break
            if time.monotonic() >= deadline or self.session.process.poll() is not None:
                self.problems.append("the Right key in the photo viewer showed the same picture again")
                break
        self.press(viewer, 3055, 3158, resized=True)
        options = self.wait_for("Photo Viewer Options", "Options in the photo viewer")
        if options:
            self.grab("photo-viewer-options", options)
            self.key(options, "Escape")
            self.wait_gone(options, "Cancel in Photo Viewer Options")
        self.key(viewer, "Escape")
        self.wait_gone(viewer, "Escape in the photo viewer")


# The first row of the list pane in a frame of 1280 x 800 with the document maximised.
FIRST_ROW = (40, 629)


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    out = os.path.join(build, "details-run")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "home"))
    os.makedirs(shots, exist_ok=True)
    document = os.path.join(out, "home", "lists.gpx")
    for name in ("lists.gpx", "birch.jpg", "cedar.jpg"):
        shutil.copy(os.path.join(root, "examples", name), os.path.join(out, "home", name))

    session = run.Session(program, out, "details", [document])
    problems = session.problems
    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening lists.gpx")
        details = Details(run, check, session, root, shots)
        details.edit_dialog(4587, "waypoint", "Edit Waypoint", first_use=True, letter=(3280, "alt+c", WAYPOINT_COMMENT))
        details.edit_dialog(4588, "route", "Edit Route")
        details.edit_dialog(4589, "track", "Edit Track")
        details.edit_dialog(4594, "geocache", "Edit Geocache")
        details.edit_dialog(4593, "photo", "Edit Photo")
        details.geocache_page()
        details.file_information(document)
        details.photo_viewer()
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
    print("every edit dialog opened from its list and closed with OK and Cancel; File Information added a link; "
          "the page and the viewer showed; the program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
