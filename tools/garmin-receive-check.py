#!/usr/bin/env python3
"""A new user's first exchange with a Garmin unit in mass-storage mode, on a virtual X screen:

    tools/garmin-receive-check.py PROGRAM BUILD_FOLDER ROOT

A folder is laid out as a unit's storage (Garmin/GarminDevice.xml of an Oregon 750t, two GPX
files in Garmin/GPX, one with a track, and a FIT activity written by gpsbabel) under a folder
that the fresh home's settings name as a removable root, so the volume list offers it as a
removable volume. The program is started; in Preferences the receiver is added (Add GPS, the
Garmin maker, the model Oregon 750t, OK); a new document receives waypoints, routes and tracks
from the GPS menu; a grab of the map goes to BUILD_FOLDER/screenshot/garmin-receive.ppm;
Ctrl+S saves the document, whose objects quorvel_opensave counts against the unit's files.
Send to GPS then writes new GPX files onto the unit, which gpsbabel reads with the same counts.
Fails on an error box, an error in the message log, a count that differs or a program that does
not end.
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
MODEL = "Oregon 750t"
BOUND = 30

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


def grab(path, check):
    raw = path + ".xwd"
    with open(raw, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f)
    width, height, rows = check.read_xwd(raw)
    check.write_ppm(path, width, height, rows)
    os.remove(raw)


def counts(opensave, path, home):
    """What quorvel_opensave finds in a file: {"waypoints": n, "tracks": n, ...}."""
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", LC_ALL="C")
    result = subprocess.run([opensave, path], capture_output=True, text=True, env=env, timeout=120)
    m = re.search(r"waypoints (\d+) routes (\d+) route_points (\d+) tracks (\d+) track_points (\d+)", result.stdout)
    if not m:
        return None
    return dict(zip(["waypoints", "routes", "route_points", "tracks", "track_points"], map(int, m.groups())))


def gpx_counts(text):
    return {"waypoints": text.count("<wpt "), "routes": text.count("<rte>"), "tracks": text.count("<trk>"),
            "track_points": text.count("<trkpt ")}


def step(text):
    print(time.strftime("%H:%M:%S ") + text, flush=True)


def wait(what, condition, problems):
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    problems.append("%s did not happen within %d s" % (what, BOUND))
    return None


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    opensave = os.path.join(build, "bench", "quorvel_opensave")
    problems = []
    if not shutil.which("gpsbabel"):
        print("FAULT: gpsbabel is missing (tools/install-deps.sh)")
        return 1
    if not os.access(opensave, os.X_OK):
        print("FAULT: no quorvel_opensave at %s (build the target quorvel_opensave)" % opensave)
        return 1

    out = os.path.join(build, "garmin-receive")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    home = os.path.join(out, "home")
    media = os.path.join(out, "media")
    unit = os.path.join(media, "GARMIN")
    os.makedirs(os.path.join(home, ".config", "Solvantric"))
    os.makedirs(shots, exist_ok=True)
    os.makedirs(os.path.join(unit, "Garmin", "GPX", "Current"))
    os.makedirs(os.path.join(unit, "Garmin", "Activities"))
    open(os.path.join(unit, "Garmin", "GarminDevice.xml"), "w").write(DESCRIPTION)
    open(os.path.join(unit, "Garmin", "GPX", "Waypoints_01-MAY-24.gpx"), "w").write(WAYPOINTS)
    open(os.path.join(unit, "Garmin", "GPX", "Track_2024-05-01 070000.gpx"), "w").write(TRACK)
    ride = os.path.join(out, "ride.gpx")
    open(ride, "w").write(RIDE)
    fit = os.path.join(unit, "Garmin", "Activities", "2024-05-02-10-00-00.fit")
    subprocess.run(["gpsbabel", "-t", "-i", "gpx", "-f", ride, "-o", "garmin_fit", "-F", fit], check=True, timeout=60)
    # The settings of the volume list: the folder that holds the unit is a removable root.
    open(os.path.join(home, ".config", "Solvantric", "Common.reg"), "w").write(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Solvantric\\Common\\Removable Media]\n"
        '"Roots"="%s/"\n' % media.replace("\\", "\\\\").replace('"', '\\"'))

    expected = {"waypoints": 0, "routes": 0, "tracks": 0, "track_points": 0}
    scratch = os.path.join(out, "count-home")
    for path in sorted(glob.glob(os.path.join(unit, "Garmin", "GPX", "*.gpx")) + [fit]):
        found = counts(opensave, path, scratch)
        if found is None:
            problems.append("quorvel_opensave could not read the unit's file %s" % path)
            continue
        for key in expected:
            expected[key] += found[key]

    session = run.Session(program, out, "garmin")
    problems += session.problems
    session.problems = problems
    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("start-up")

        def command(nId, what):
            """The menu item by its popup's mnemonic and then Up from the bottom, one step per
            entry below it (a submenu is one entry): mnemonics depend on what is greyed now."""
            popups = run.frame_menu(root)
            found = [(p, items, i) for p, items in popups for i, item in enumerate(items) if item[0] == nId]
            if not found:
                problems.append("no menu holds %s" % what)
                return False
            popup_text, items, index = found[0]
            below = []
            for _, _, submenu in items[index + 1:]:
                if submenu is None or submenu not in below:
                    below.append(submenu or len(below))
            session.focus_frame()
            run.xdotool("key", "alt+" + run.mnemonic(popup_text))
            if not wait("the %s menu" % popup_text.replace("&", ""), popup, problems):
                return False
            for key in ["Up"] * (len(below) + 1) + ["Return"]:
                run.xdotool("key", key)
            return True

        def popup():
            for w, title in session.windows().items():
                if w != session.frame and title.lower() in ("", "quorvel"):
                    return w
            return None

        def window_titled(title):
            return next((w for w, t in session.others().items() if t == title), None)

        def keys(window, *names):
            run.xdotool("windowfocus", "--sync", window)
            time.sleep(0.3)
            run.xdotool("key", *names)

        def gone(window, what):
            wait(what, lambda: window not in session.others(), problems)

        step("start-up done")
        # A new document first, so the menu bar is the document's, whose items the keys name.
        session.key(["ctrl+n"], "Ctrl+N")
        step("new document")
        # Preferences: the receiver page comes first; Add GPS, the model, OK.
        if command(PREFERENCES_COMMAND, "Preferences"):
            sheet = wait("the Preferences sheet", lambda: window_titled("Preferences"), problems)
            if sheet:
                keys(sheet, "alt+a")
                add = wait("the Add GPS Receiver dialog", lambda: window_titled("Add GPS Receiver"), problems)
                if add:
                    keys(add, "alt+d")
                    run.xdotool("type", "--delay", "30", MODEL)
                    time.sleep(0.5)
                    run.xdotool("key", "Return")
                    gone(add, "the Add GPS Receiver dialog to close")
                keys(sheet, "Escape")
                gone(sheet, "the Preferences sheet to close")
        session.settle("adding the receiver")
        common = open(os.path.join(home, ".config", "Solvantric", "Common.reg"), errors="replace").read()
        if '"Default GPS"="Garmin %s"' % MODEL not in common:
            problems.append("the receiver Garmin %s was not added and made current" % MODEL)

        step("receiver added")
        if command(RECEIVE_COMMAND, "Receive from GPS"):
            dialog = wait("the Receive from GPS dialog",
                          lambda: next((w for w, t in session.others().items() if "Receive" in t), None), problems)
            if dialog:
                keys(dialog, "alt+t")
                time.sleep(0.3)
                run.xdotool("key", "Return")
                gone(dialog, "the Receive from GPS dialog to close")
        session.settle("Receive from GPS")
        time.sleep(1)
        step("received")
        grab(os.path.join(shots, "garmin-receive.ppm"), check)

        saved = os.path.join(home, "received.gpx")
        session.focus_frame()
        run.xdotool("key", "ctrl+s")
        dialog = wait("the Save As dialog", lambda: next(iter(session.others()), None), problems)
        if dialog:
            run.xdotool("windowfocus", "--sync", dialog)
            time.sleep(0.5)
            run.xdotool("key", "ctrl+a")
            run.xdotool("type", "--delay", "10", saved)
            run.xdotool("key", "Return")
            gone(dialog, "the Save As dialog to close")
        session.settle("Ctrl+S")
        if wait("the received document to be saved", lambda: os.path.exists(saved), problems):
            found = counts(opensave, saved, scratch)
            wanted = {k: expected[k] for k in ("waypoints", "tracks", "track_points")}
            if found is None or {k: found[k] for k in wanted} != wanted:
                problems.append("the saved document holds %s, the unit %s" % (found, wanted))
            else:
                print("received and saved: %s" % wanted)

        step("saved")
        before = set(glob.glob(os.path.join(unit, "Garmin", "GPX", "*")))
        if command(SEND_COMMAND, "Send to GPS"):
            dialog = wait("the Send to GPS dialog",
                          lambda: next((w for w, t in session.others().items() if "Send" in t), None), problems)
            if dialog:
                keys(dialog, "alt+t")
                time.sleep(0.3)
                run.xdotool("key", "Return")
                gone(dialog, "the Send to GPS dialog to close")
        session.settle("Send to GPS")
        written = sorted(set(glob.glob(os.path.join(unit, "Garmin", "GPX", "*"))) - before)
        if not written:
            problems.append("Send to GPS wrote no file on the unit")
        else:
            total = {"waypoints": 0, "routes": 0, "tracks": 0, "track_points": 0}
            for path in written:
                if not path.upper().endswith(".GPX"):
                    problems.append("Send to GPS left %s on the unit" % os.path.basename(path))
                    continue
                result = subprocess.run(["gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", path, "-o", "gpx", "-F", "-"],
                                        capture_output=True, text=True, timeout=60)
                if result.returncode != 0:
                    problems.append("gpsbabel could not read %s: %s" % (path, result.stderr.strip()))
                for key, value in gpx_counts(result.stdout).items():
                    total[key] += value
            found = counts(opensave, saved, scratch) if os.path.exists(saved) else None
            wanted = {k: found[k] for k in ("waypoints", "tracks", "track_points")} if found else None
            if wanted is None or {k: total[k] for k in wanted} != wanted:
                problems.append("gpsbabel reads %s in the files sent, the document holds %s" % (total, wanted))
            else:
                print("sent %d files, gpsbabel reads %s" % (len(written), wanted))

        step("sent")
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
    print("the unit's objects were received, saved and sent back; the program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
