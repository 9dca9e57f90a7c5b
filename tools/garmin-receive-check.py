#!/usr/bin/env python3
"""A new user's first exchange with a Garmin unit in mass-storage mode, on a virtual X screen:

    tools/garmin-receive-check.py PROGRAM BUILD_FOLDER ROOT

A folder is laid out as a unit's storage (Garmin/GarminDevice.xml of an Oregon 750t, two GPX
files in Garmin/GPX, one with a track, and a FIT activity written by gpsbabel) under a folder
that the fresh home's settings name as a removable root, so the volume list offers it as a
removable volume. The program is started; in Preferences the receiver is added (Add GPS, the
maker Garmin Outdoors, the model Oregon 750t, OK); a new document receives waypoints, routes
and tracks from the GPS menu; a grab of the map goes to BUILD_FOLDER/screenshot/garmin-receive.ppm;
Ctrl+S saves the document, whose objects quorvel_opensave counts against the unit's files.
Send to GPS then writes a new GPX file onto the unit, which gpsbabel reads with the same counts.
The status bar's message pane is held against its texts as quorvel_statustext draws them on the
same display: the idle prompt once the receive's progress has gone, the map's kept tool hint after
a menu was opened and closed, and the send's "Transfer complete" text with the document's counts.
Fails on any box, an error in the message log, a count that differs or a program that does
not end. The steps (Preferences, Add GPS, the transfer dialogs, the file dialogs) are shared
with tools/receivers-run-check.py.
"""

import glob
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import time

PREFERENCES_COMMAND = 4012
RECEIVE_COMMAND = 4050
SEND_COMMAND = 4058
NEW_COMMAND = 57600
MAKER = "Garmin Outdoors"
MODEL = "Oregon 750t"
# The Tracks box of both transfer dialogs, in the dialog, as their template places it here.
TRACKS_BOX = (32, 85)
SAVED_TRACKS_BOX = (47, 103)
COUNTED = ("waypoints", "routes", "route_points", "tracks", "track_points")
# The message pane's idle prompt, and the Move tool's hint that the map of a new document keeps
# in the pane.
IDLE_PROMPT = "Ready"
MOVE_HINT = "Drag to move the map.  Double-click to set the Active Point."

DESCRIPTION = """<?xml version="1.0" encoding="UTF-8"?>
<Device xmlns="http://www.garmin.com/xmlschemas/GarminDevice/v2">
 <Model><PartNumber>006-B2924-00</PartNumber><SoftwareVersion>740</SoftwareVersion>
  <Description>Oregon 750t</Description></Model>
 <MassStorageMode>
  <DataType><Name>GPSData</Name>
   <File><Specification><Identifier>http://www.topografix.com/GPX/1/1</Identifier></Specification>
    <Location><Path>Garmin/GPX/Current</Path><BaseName>Current</BaseName><FileExtension>GPX</FileExtension>
    </Location><TransferDirection>OutputFromUnit</TransferDirection></File>
   <File><Location><Path>Garmin/GPX</Path><FileExtension>GPX</FileExtension></Location>
    <TransferDirection>InputToUnit</TransferDirection></File>
  </DataType>
  <DataType><Name>UserDataSync</Name>
   <File><Location><Path>Garmin/GPX</Path><FileExtension>GPX</FileExtension></Location>
    <TransferDirection>InputOutput</TransferDirection></File>
  </DataType>
  <DataType><Name>FIT_TYPE_4</Name>
   <File><Location><Path>Garmin/Activities</Path><FileExtension>FIT</FileExtension></Location>
    <TransferDirection>OutputFromUnit</TransferDirection></File>
  </DataType>
 </MassStorageMode>
</Device>
"""

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="unit" ' \
       'xmlns="http://www.topografix.com/GPX/1/1">\n'

WAYPOINTS = HEAD + """<wpt lat="47.3712" lon="8.5417"><ele>408</ele><name>Bridge</name><sym>Flag, Blue</sym></wpt>
<wpt lat="47.3801" lon="8.5480"><ele>430</ele><name>Spring</name><sym>Drinking Water</sym></wpt>
<wpt lat="47.3900" lon="8.5600"><ele>455</ele><name>Summit</name><sym>Summit</sym></wpt>
</gpx>
"""

TRACK = HEAD + """<trk><name>Morning Walk</name><trkseg>
<trkpt lat="47.3712" lon="8.5417"><ele>408</ele><time>2024-05-01T07:00:00Z</time></trkpt>
<trkpt lat="47.3750" lon="8.5440"><ele>415</ele><time>2024-05-01T07:05:00Z</time></trkpt>
<trkpt lat="47.3801" lon="8.5480"><ele>430</ele><time>2024-05-01T07:10:00Z</time></trkpt>
<trkpt lat="47.3850" lon="8.5550"><ele>444</ele><time>2024-05-01T07:15:00Z</time></trkpt>
<trkpt lat="47.3900" lon="8.5600"><ele>455</ele><time>2024-05-01T07:20:00Z</time></trkpt>
</trkseg></trk>
</gpx>
"""

RIDE = HEAD + """<trk><name>Ride</name><trkseg>
<trkpt lat="47.3600" lon="8.5300"><ele>400</ele><time>2024-05-02T10:00:00Z</time></trkpt>
<trkpt lat="47.3650" lon="8.5350"><ele>405</ele><time>2024-05-02T10:05:00Z</time></trkpt>
<trkpt lat="47.3700" lon="8.5400"><ele>410</ele><time>2024-05-02T10:10:00Z</time></trkpt>
<trkpt lat="47.3750" lon="8.5450"><ele>412</ele><time>2024-05-02T10:15:00Z</time></trkpt>
</trkseg></trk>
</gpx>
"""


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def gpx_counts(text):
    """The objects of a GPX text, counted as quorvel_opensave prints them."""
    return {"waypoints": len(re.findall(r"<wpt[ >]", text)), "routes": len(re.findall(r"<rte[ >]", text)),
            "route_points": len(re.findall(r"<rtept[ >]", text)), "tracks": len(re.findall(r"<trk[ >]", text)),
            "track_points": len(re.findall(r"<trkpt[ >]", text))}


def total(counts):
    result = dict.fromkeys(COUNTED, 0)
    for found in counts:
        for key in COUNTED:
            result[key] += found[key]
    return result


def read_ppm(path):
    """(width, height, rows) of a binary PPM picture."""
    data = open(path, "rb").read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
    width, height, start = int(header.group(1)), int(header.group(2)), header.end()
    return width, height, [[tuple(data[start + (y * width + x) * 3:start + (y * width + x) * 3 + 3])
                            for x in range(width)] for y in range(height)]


def faint_as(background, rows):
    """rows with each pixel within a few levels of background taken for background: a letter's
    faintest edge may fall outside the pane where the pane begins."""
    return [[background if all(abs(a - b) <= 16 for a, b in zip(p, background)) else p for p in row] for row in rows]


def ink(picture):
    """The smallest box of a picture that holds everything not of its first pixel's colour
    (faint pixels taken for it): its rows, its left edge and that background colour; None for
    a picture of one colour."""
    width, height, rows = picture
    background = rows[0][0]
    rows = faint_as(background, rows)
    marked = [(x, y) for y in range(height) for x in range(width) if rows[y][x] != background]
    if not marked:
        return None
    x0, x1 = min(x for x, _ in marked), max(x for x, _ in marked)
    y0, y1 = min(y for _, y in marked), max(y for _, y in marked)
    return [rows[y][x0:x1 + 1] for y in range(y0, y1 + 1)], x0, background


def transfer_complete(counts, receiver):
    """The status text of a send that sent counts to receiver (no geocaches)."""
    sent = ", ".join("%d %s" % (counts[kind], kind) for kind in ("waypoints", "routes", "tracks") if counts[kind])
    return "Transfer complete: Successfully sent %s to your %s" % (sent, receiver)


def step(text):
    print(time.strftime("%H:%M:%S ") + text, flush=True)


def write_settings(home, removable_root, serial_ports=None):
    """The fresh home's common settings: the folder whose sub-folders the volume list takes
    for removable volumes, and the virtual serial ports the port list offers."""
    def quoted(text):
        return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')
    os.makedirs(os.path.join(home, ".config", "Solvantric"), exist_ok=True)
    text = ("Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Solvantric\\Common\\Removable Media]\n"
            '"Roots"=%s\n' % quoted(removable_root.rstrip("/") + "/"))
    if serial_ports:
        text += ("\n[HKEY_CURRENT_USER\\Software\\Solvantric\\Common\\Serial Ports]\n"
                 '"Virtual"=%s\n' % quoted(";".join(serial_ports)))
    open(os.path.join(home, ".config", "Solvantric", "Common.reg"), "w").write(text)


def common_settings(home):
    path = os.path.join(home, ".config", "Solvantric", "Common.reg")
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


class Steps:
    """What a user does with receivers in the running program, step by step; every wait is
    bounded and a step that does not come to its end leaves a problem in the session."""

    def __init__(self, run, session, build, root):
        self.run = run
        self.session = session
        self.root = root
        self.shots = os.path.join(build, "screenshot")
        self.opensave = os.path.join(build, "bench", "quorvel_opensave")
        self.statustext = os.path.join(build, "bench", "quorvel_statustext")
        self.scratch = os.path.join(session.out, "count-home")
        os.makedirs(self.shots, exist_ok=True)

    @property
    def problems(self):
        return self.session.problems

    def shot(self, name, window=None, folder=None):
        """A grab kept as screenshot/NAME.ppm, taken again while it is mostly black: a window
        shown on this X server is black until it has painted."""
        path = os.path.join(folder or self.shots, name + ".ppm")

        def painted():
            self.session.drawn()
            width, height, rows = self.run.grab(self.root, path, window)
            black = sum(1 for y in range(0, height, 4) for x in range(0, width, 4) if rows[y][x] == (0, 0, 0))
            return (width, height, rows) if black * 32 < width * height else None

        picture = self.run.poll(painted)
        if not picture:
            self.problems.append("the grab %s stayed black" % name)
        return picture

    def drawn_text(self, text):
        """text as quorvel_statustext draws the message pane on this display: the rows of its
        ink, their left edge in the pane and the pane's background; None when it cannot."""
        picture = os.path.join(self.session.out, "pane-text.ppm")
        # The program's own environment on this display, so that both take the same font.
        home = self.session_home()
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
                   XDG_CACHE_HOME=home + "/.cache", LC_ALL="C", QT_QPA_PLATFORM="xcb")
        result = subprocess.run([self.statustext, text, picture], capture_output=True, text=True, timeout=60, env=env)
        drawn = ink(read_ppm(picture)) if result.returncode == 0 else None
        if not drawn:
            self.problems.append("quorvel_statustext could not draw \"%s\": %s" % (text, result.stderr.strip()))
        return drawn

    def pane_shows(self, drawn):
        """Whether the frame's message pane shows the drawn text and nothing after it, found
        where the pane begins at the bottom of the frame: another letter, a longer or a shorter
        text differ."""
        lines, left, background = drawn
        width, height, rows = self.run.grab(self.root, os.path.join(self.session.out, "pane.ppm"), self.session.frame)
        bottom = max(height - 60, 0)
        rows = rows[:bottom] + faint_as(background, rows[bottom:])
        # What follows the text in its rows, as far as a few blanks reach, must be the pane's own
        # background: the pane stretches over the bar's free width.
        after = len(lines[0]) + 40
        for top in range(height - len(lines), bottom, -1):
            for x in range(left, left + 16):
                if x + after <= width and all(rows[top + j][x:x + len(line)] == line for j, line in enumerate(lines)) \
                        and all(rows[top + j][x + len(line):x + after] == [background] * (after - len(line))
                                for j, line in enumerate(lines)):
                    return True
        return False

    def pane_text(self, text, what):
        """A problem unless the message pane comes to show text; the frame's last grab is kept."""
        drawn = self.drawn_text(text)
        if drawn and not self.run.poll(lambda: self.pane_shows(drawn)):
            shutil.copy(os.path.join(self.session.out, "pane.ppm"), os.path.join(self.shots, "status-" + what + ".ppm"))
            self.problems.append("the status bar does not show \"%s\" %s (the frame: screenshot/status-%s.ppm)"
                                 % (text, what.replace("-", " "), what))

    def open_and_close_menu(self, keys, what):
        """A menu opened from the menu bar with keys, then closed with Escape (a second Escape
        leaves the menu bar)."""
        self.session.give(keys)
        menu = self.run.poll(lambda: next((w for w in self.session.others() if self.run.is_menu(w)), None))
        if not menu:
            self.problems.append("%s did not open %s" % ("+".join(keys), what))
            return
        self.run.xdotool("key", "Escape")
        self.session.wait_for_close(menu, what)
        self.run.xdotool("key", "Escape")

    def command(self, command, title, what):
        """A command from the menu bar that opens a window titled title; that window."""
        keys = self.run.command_keys(self.root, command)
        if not keys:
            self.problems.append("no menu item gives %s" % what)
            return None
        self.session.give(keys)
        window = self.session.wait_for_window(title, what)
        if not window:
            self.shot("failed-" + re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-"))
        return window

    def new_document(self):
        before = self.run.xdotool("getwindowname", self.session.frame).strip()
        self.session.key(["ctrl+n"], "Ctrl+N")
        if not self.run.poll(lambda: self.run.xdotool("getwindowname", self.session.frame).strip() != before):
            self.problems.append("Ctrl+N showed no new document (the frame stayed \"%s\")" % before)

    def preferences(self):
        return self.command(PREFERENCES_COMMAND, "Preferences", "the Preferences sheet from the Edit menu")

    def close_preferences(self, sheet):
        """OK on the sheet: Return goes to its default button."""
        self.session.give(["Return"], sheet)
        self.session.wait_for_close(sheet, "the Preferences sheet")

    def add_receiver(self, sheet, maker, model, shot=None, settings=None, then=()):
        """Add GPS on the receiver page, the maker and the model typed into their lists (then
        the keys then in the models' list), OK; settings answers the GPS Settings dialog when
        the model asks for its connection."""
        self.session.give(["alt+a"], sheet)
        add = self.session.wait_for_window(lambda t: t in ("Add GPS", "Add GPS Receiver"),
                                           "the Add GPS Receiver dialog")
        if not add:
            return False
        # The dialog opens in the makers' list; the models' list is the next tab stop. Each
        # list selects the row its typed text begins. The text goes in one burst: a list
        # starts its search anew when its keys come more than 0.4 s apart, which a busy
        # machine could otherwise make happen between two typed keys.
        for keys, text in (([], maker), (["Tab"], model)):
            self.session.give(keys, add)
            self.session.drawn()
            self.run.xdotool("type", "--delay", "0", text)
            self.session.drawn()
        if then:
            self.session.give(list(then), add)
            self.session.drawn()
        if shot:
            self.shot(shot, add)
        self.session.give(["Return"], add)
        if settings:
            window = self.session.wait_for_window("GPS Settings", "the GPS Settings dialog of %s %s" % (maker, model))
            if not window:
                return False
            settings(window)
        if not self.session.wait_for_close(add, "the Add GPS Receiver dialog"):
            return False
        return True

    def current_receiver(self, name):
        """Whether the common settings make name the current receiver."""
        return self.run.poll(lambda: '"Default GPS"="%s"' % name in common_settings(self.session_home()))

    def session_home(self):
        return os.path.join(self.session.out, "home")

    def checked(self, dialog, box):
        """Whether the check box centred at box (in the dialog) shows its mark: dark pixels
        inside its frame."""
        width, height, rows = self.run.grab(self.root, os.path.join(self.session.out, "box.ppm"), dialog)
        x0, y0 = box
        return any(sum(rows[y][x]) < 300 for y in range(y0 - 3, y0 + 4) for x in range(x0 - 3, x0 + 4))

    def transfer(self, command, title, boxes=(TRACKS_BOX,), shot=None):
        """Send to GPS or Receive from GPS: the dialog, the boxes given checked (a click on
        each that is not: their texts have no letter to press), OK. Returns whether the
        dialog came and went."""
        dialog = self.command(command, title, "the %s dialog" % title)
        if not dialog:
            return False
        self.shot("transfer", dialog, self.session.out)
        for box in boxes:
            if self.checked(dialog, box):
                continue
            self.run.xdotool("mousemove", "--window", dialog, *box)
            self.run.xdotool("click", "1")
            self.run.xdotool("mousemove", "2", "2")
            if not self.run.poll(lambda: self.checked(dialog, box)):
                self.problems.append("a click did not check the box at %s in %s" % (box, title))
        if shot:
            self.shot(shot, dialog)
        self.session.give(["Return"], dialog)
        return self.session.wait_for_close(dialog, "the %s dialog" % title)

    def file_dialog(self, path, what, known=()):
        """The file dialog that a step opens, answered with a path typed into its name box."""
        known = set(known) | {self.session.frame}
        dialog = self.run.poll(lambda: next((w for w in self.session.others() if w not in known
                                             and not self.run.is_tooltip(w)), None))
        if not dialog:
            self.problems.append("%s showed no file dialog" % what)
            return False
        self.session.drawn()
        self.session.give(["ctrl+a"], dialog)
        self.run.xdotool("type", "--delay", "10", path)
        self.session.drawn()
        self.run.xdotool("key", "Return")
        return self.session.wait_for_close(dialog, "the file dialog of %s" % what)

    def quiet(self, what, allowed=()):
        """Waits until the step shows nothing more: the program has answered and shows no window
        but its progress window, until that goes. A window that comes is a problem unless its
        title is allowed, and is answered with Return."""
        seen = []
        deadline = time.monotonic() + self.run.DIALOG_BOUND * 2
        while time.monotonic() < deadline:
            self.session.drawn()
            shown = {w: title for w, title in self.session.look_at_windows(what).items() if not self.run.is_tooltip(w)}
            if not shown:
                break
            for w, title in shown.items():
                if title.startswith("Operation in Progress"):
                    continue
                seen.append(title)
                if title not in allowed:
                    self.problems.append("%s showed \"%s\"" % (what, title))
                self.session.give(["Return"], w)
                self.session.wait_for_close(w, "\"%s\" after %s" % (title, what))
            if all(title.startswith("Operation in Progress") for title in shown.values()):
                time.sleep(0.2)
        return seen

    def save_as(self, path, what):
        self.session.give(["ctrl+s"])
        self.file_dialog(path, what)
        self.quiet(what)
        return self.run.poll(lambda: os.path.exists(path)) is not None

    def counts(self, path):
        """What quorvel_opensave finds in a file, or None when it cannot read it."""
        home = self.scratch
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
                   XDG_CACHE_HOME=home + "/.cache", LC_ALL="C")
        result = subprocess.run([self.opensave, path], capture_output=True, text=True, env=env, timeout=120)
        m = re.search(r"waypoints (\d+) routes (\d+) route_points (\d+) tracks (\d+) track_points (\d+)", result.stdout)
        if not m:
            self.problems.append("quorvel_opensave could not read %s: %s" % (path, result.stderr.strip()))
            return None
        return dict(zip(COUNTED, map(int, m.groups())))

    def babel(self, path, fmt):
        """gpsbabel's GPX reading of a file, or None when it refuses it."""
        result = subprocess.run(["gpsbabel", "-w", "-r", "-t", "-i", fmt, "-f", path, "-o", "gpx", "-F", "-"],
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            self.problems.append("gpsbabel could not read %s: %s" % (path, result.stderr.strip()))
            return None
        return result.stdout

    def finish(self, out):
        session = self.session
        if session.process.poll() is None:
            session.quit()
        session.finish()
        self.run.check_clean_exit(out, session, "Ctrl+Q")
        session.problems += self.run.message_log_faults(out, self.root)
        print("windows seen: %s" % (", ".join(session.titles_seen) or "none but the frame"))
        for problem in session.problems:
            print("FAULT: " + problem)
        return 1 if session.problems else 0


def prepare(build, name):
    """The run's folder, emptied; None when a tool the run needs is missing."""
    opensave = os.path.join(build, "bench", "quorvel_opensave")
    if not shutil.which("gpsbabel"):
        print("FAULT: gpsbabel is missing (tools/install-deps.sh)")
        return None
    if not os.access(opensave, os.X_OK):
        print("FAULT: no quorvel_opensave at %s (build the target quorvel_opensave)" % opensave)
        return None
    statustext = os.path.join(build, "bench", "quorvel_statustext")
    if not os.access(statustext, os.X_OK):
        print("FAULT: no quorvel_statustext at %s (build the target quorvel_statustext)" % statustext)
        return None
    out = os.path.join(build, name)
    shutil.rmtree(out, ignore_errors=True)
    return out


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    out = prepare(build, "garmin-receive")
    if not out:
        return 1
    home = os.path.join(out, "home")
    media = os.path.join(out, "media")
    unit = os.path.join(media, "GARMIN")
    gpx_folder = os.path.join(unit, "Garmin", "GPX")
    os.makedirs(os.path.join(gpx_folder, "Current"))
    os.makedirs(os.path.join(unit, "Garmin", "Activities"))
    open(os.path.join(unit, "Garmin", "GarminDevice.xml"), "w").write(DESCRIPTION)
    open(os.path.join(gpx_folder, "Waypoints_01-MAY-24.gpx"), "w").write(WAYPOINTS)
    open(os.path.join(gpx_folder, "Track_2024-05-01 070000.gpx"), "w").write(TRACK)
    ride = os.path.join(out, "ride.gpx")
    open(ride, "w").write(RIDE)
    fit = os.path.join(unit, "Garmin", "Activities", "2024-05-02-10-00-00.fit")
    subprocess.run(["gpsbabel", "-t", "-i", "gpx", "-f", ride, "-o", "garmin_fit", "-F", fit], check=True, timeout=60)
    write_settings(home, media)

    session = run.Session(program, out, "garmin")
    steps = Steps(run, session, build, root)
    problems = session.problems
    # What the program's readers make of each file (the FIT activity gives its laps as
    # waypoints beside its track).
    unit_files = sorted(glob.glob(os.path.join(gpx_folder, "*.gpx"))) + [fit]
    expected = total(steps.counts(path) or dict.fromkeys(COUNTED, 0) for path in unit_files)
    if not session.wait_for_frame():
        return steps.finish(out)
    run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
    run.xdotool("windowmove", "--sync", session.frame, 0, 0)
    session.settle("start-up")
    step("started")

    sheet = steps.preferences()
    if sheet:
        steps.add_receiver(sheet, MAKER, MODEL, shot="garmin-add-gps")
        steps.close_preferences(sheet)
    if not steps.current_receiver("Garmin " + MODEL):
        problems.append("the receiver Garmin %s was not added and made current" % MODEL)
        return steps.finish(out)
    step("receiver added")

    steps.new_document()
    # The unit's GPX files hold saved tracks, received when Saved Tracks is checked.
    if steps.transfer(RECEIVE_COMMAND, "Receive from GPS", (TRACKS_BOX, SAVED_TRACKS_BOX), "garmin-receive-dialog"):
        steps.quiet("Receive from GPS")
    step("received")
    # The receive shows its progress in the message pane; the pane's idle prompt is back when it
    # ends, and the map's hint, which the frame keeps, stands for the idle prompt again once a
    # menu was opened and closed.
    steps.pane_text(IDLE_PROMPT, "after-the-receive")
    steps.open_and_close_menu(["alt+f"], "the File menu")
    steps.pane_text(MOVE_HINT, "after-a-menu-closed")
    steps.shot("garmin-receive")

    saved = os.path.join(out, "received.gpx")
    if not steps.save_as(saved, "Ctrl+S after the receive"):
        problems.append("Ctrl+S did not save the received document")
        return steps.finish(out)
    found = steps.counts(saved)
    if found != expected:
        problems.append("the saved document holds %s, the unit %s" % (found, expected))
    else:
        print("received and saved: %s" % found)
    step("saved")

    before = set(glob.glob(os.path.join(gpx_folder, "*")))
    if steps.transfer(SEND_COMMAND, "Send to GPS", shot="garmin-send-dialog"):
        steps.quiet("Send to GPS")
    written = sorted(set(glob.glob(os.path.join(gpx_folder, "*"))) - before)
    if not written:
        problems.append("Send to GPS wrote no file on the unit")
    elif any(not path.upper().endswith(".GPX") for path in written):
        problems.append("Send to GPS left other files on the unit: %s" % [os.path.basename(p) for p in written])
    else:
        sent = total(gpx_counts(steps.babel(path, "gpx") or "") for path in written)
        if sent != found:
            problems.append("gpsbabel reads %s in %s, the document holds %s" % (sent, written, found))
        else:
            print("sent %d file(s), gpsbabel reads %s" % (len(written), sent))
    if found:
        steps.pane_text(transfer_complete(found, "Garmin " + MODEL), "after-the-send")
    step("sent")
    status = steps.finish(out)
    if status == 0:
        print("the unit's objects were received, saved and sent back; the program ended cleanly")
    return status


if __name__ == "__main__":
    sys.exit(main())
