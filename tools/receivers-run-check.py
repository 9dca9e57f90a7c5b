#!/usr/bin/env python3
"""Receivers set up and used in the running program as a user would, on a virtual X screen:

    tools/receivers-run-check.py PROGRAM BUILD_FOLDER ROOT

A fresh home names a folder as a removable root (its sub-folders are the units' cards) and a
pseudo-terminal that this check holds open as a virtual serial port. In Preferences, My GPS
Receivers, Add GPS adds a Lowrance HDS-10, which is listed and current, and whose Settings
offer the memory card without a baud rate row. In a new document Receive from GPS of a file
on the card that cannot be opened shows the Import File box with Retry, and Retry the file
dialog again, where the good file is chosen. Then Receive from GPS reads a USR
file that gpsbabel wrote from a small GPX fixture onto the card; the document saved with Ctrl+S
holds the fixture's objects (counted by quorvel_opensave). Send to GPS saves a USR file back,
which gpsbabel reads with the fixture's waypoints and track at their positions; the only box
allowed is the warning naming the route the file cannot hold. The same round trip follows for
a Magellan eXplorist through GPX files. A Garmin nüvi 200 on its storage holds no routes nor
tracks: Send Selected to GPS of everything in the same document's map shows one box naming the
routes and tracks it leaves out, and writes a GPX file on the unit that gpsbabel reads with the fixture's waypoints alone.
After each send the status bar's message pane must show the send's "Transfer complete" text
with what was sent (read as the Garmin run reads it). Last,
the generic NMEA receiver is added on the virtual port at 4800 baud and its Receive from GPS
dialog is opened and cancelled.
Pictures of Add GPS Receiver, GPS Settings, Send and Receive go to BUILD_FOLDER/screenshot/.
Fails on any other box, an error in the message log, a count or position that differs, or a
program that does not end.
"""

import importlib.util
import os
import re
import shutil
import socket
import subprocess
import sys

FIXTURE = """<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="fixture" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="45.500000" lon="-73.600000"><ele>50</ele><name>Oak</name><cmt>by the gate</cmt></wpt>
<wpt lat="45.510000" lon="-73.610000"><name>Elm</name></wpt>
<wpt lat="45.520000" lon="-73.590000"><name>Pine</name></wpt>
<rte><name>Loop</name>
<rtept lat="45.500000" lon="-73.600000"><name>Oak</name></rtept>
<rtept lat="45.510000" lon="-73.610000"><name>Elm</name></rtept>
</rte>
<trk><name>Walk</name><trkseg>
<trkpt lat="45.500000" lon="-73.600000"><time>2024-06-01T08:00:00Z</time></trkpt>
<trkpt lat="45.501000" lon="-73.601000"><time>2024-06-01T08:01:00Z</time></trkpt>
<trkpt lat="45.502000" lon="-73.602500"><time>2024-06-01T08:02:00Z</time></trkpt>
<trkpt lat="45.503500" lon="-73.603000"><time>2024-06-01T08:03:00Z</time></trkpt>
<trkpt lat="45.505000" lon="-73.604000"><time>2024-06-01T08:04:00Z</time></trkpt>
</trkseg></trk>
</gpx>
"""
ROUTE = "Loop"
NUVI = "nüvi 200"
SEND_SELECTED_COMMAND = 4059
NUVI_DESCRIPTION = """<?xml version="1.0" encoding="UTF-8"?>
<Device xmlns="http://www.garmin.com/xmlschemas/GarminDevice/v2">
 <Model><PartNumber>006-B0000-00</PartNumber><SoftwareVersion>500</SoftwareVersion>
  <Description>nüvi 200</Description></Model>
 <MassStorageMode>
  <DataType><Name>GPSData</Name>
   <File><Location><Path>Garmin/GPX</Path><FileExtension>GPX</FileExtension></Location>
    <TransferDirection>InputToUnit</TransferDirection></File>
  </DataType>
 </MassStorageMode>
</Device>
"""
NUVI_LEFT_OUT = ("Your Garmin nüvi 200 cannot be sent routes and tracks from a computer. "
                 "Only the other data will be sent.")
# Within a metre: a metre is about 9e-6 degrees of latitude, 1.3e-5 of longitude here.
NEAR = (9e-6, 1.3e-5)
NMEA_BAUD = 4800


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class VirtualPort:
    """A pseudo-terminal pair held open for the run; the program knows the slave end only by
    its path, listed in the settings as a virtual serial port. Nothing is sent on it: the run
    goes as far as the Receive dialog, which opens no port."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)

    def close(self):
        for fd in (self.master, self.slave):
            os.close(fd)


def positions(text):
    """The waypoints by name and the track points in order of a GPX text, as (lat, lon)."""
    waypoints = {}
    for m in re.finditer(r'<wpt lat="([-\d.]+)" lon="([-\d.]+)">(.*?)</wpt>', text, re.S):
        name = re.search(r"<name>(.*?)</name>", m.group(3))
        waypoints[name.group(1) if name else ""] = (float(m.group(1)), float(m.group(2)))
    points = [(float(a), float(b)) for a, b in re.findall(r'<trkpt lat="([-\d.]+)" lon="([-\d.]+)"', text)]
    return waypoints, points


def far(a, b):
    return abs(a[0] - b[0]) > NEAR[0] or abs(a[1] - b[1]) > NEAR[1]


def compare_positions(got, what, problems):
    waypoints, points = positions(got)
    wanted_waypoints, wanted_points = positions(FIXTURE)
    if set(waypoints) != set(wanted_waypoints):
        problems.append("%s holds the waypoints %s, the fixture %s"
                        % (what, sorted(waypoints), sorted(wanted_waypoints)))
    for name in set(waypoints) & set(wanted_waypoints):
        if far(waypoints[name], wanted_waypoints[name]):
            problems.append("%s has %s at %s, the fixture at %s"
                            % (what, name, waypoints[name], wanted_waypoints[name]))
    if len(points) != len(wanted_points) or any(far(a, b) for a, b in zip(points, wanted_points)):
        problems.append("%s has the track points %s, the fixture %s" % (what, points, wanted_points))


def label_bands(rows, width, height):
    """Counts the bands of text down the left quarter of the GPS Settings dialog: the prompt,
    Connect via and, when shown, Baud Rate (the combo boxes and buttons lie further right)."""
    bands, inside = 0, False
    for y in range(height):
        dark = any(sum(rows[y][x]) < 240 for x in range(4, width // 4))
        if dark and not inside:
            bands += 1
        inside = dark
    return bands


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    garmin = load("garmin_receive_check", os.path.join(root, "tools/garmin-receive-check.py"))
    out = garmin.prepare(build, "receivers-run")
    if not out:
        return 1
    home = os.path.join(out, "home")
    media = os.path.join(out, "media")
    lowrance_card = os.path.join(media, "LOWRANCE")
    magellan_card = os.path.join(media, "MAGELLAN")
    nuvi_unit = os.path.join(media, "NUVI")
    for folder in (os.path.join(lowrance_card, "Data"), os.path.join(magellan_card, "Geocaches"),
                   os.path.join(nuvi_unit, "Garmin", "GPX")):
        os.makedirs(folder)
    open(os.path.join(nuvi_unit, "Garmin", "GarminDevice.xml"), "w", encoding="utf-8").write(NUVI_DESCRIPTION)
    fixture = os.path.join(out, "fixture.gpx")
    open(fixture, "w").write(FIXTURE)
    babel_usr = os.path.join(lowrance_card, "Data", "Trip.usr")
    subprocess.run(["gpsbabel", "-w", "-r", "-t", "-i", "gpx", "-f", fixture, "-o", "lowranceusr,wversion=4",
                    "-F", babel_usr], check=True, timeout=60)
    shutil.copy(fixture, os.path.join(magellan_card, "Trip.GPX"))
    port = VirtualPort()
    garmin.write_settings(home, media, [port.path])
    expected = garmin.gpx_counts(FIXTURE)

    session = run.Session(program, out, "receivers")
    steps = garmin.Steps(run, session, build, root)
    problems = session.problems
    try:
        if session.wait_for_frame():
            run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
            run.xdotool("windowmove", "--sync", session.frame, 0, 0)
            session.settle("start-up")
            exchanges(run, garmin, steps, out, expected, lowrance_card, magellan_card, babel_usr, port, nuvi_unit)
        status = steps.finish(out)
        if status == 0:
            print("the receivers were added, received from and sent to; the program ended cleanly")
        return status
    finally:
        port.close()


def add(garmin, steps, maker, model, shot=None, settings=None):
    """The receiver added on the receiver page and made current; the page's sheet is left open."""
    sheet = steps.preferences()
    if not sheet:
        return None
    steps.add_receiver(sheet, maker, model, shot, settings)
    if not steps.current_receiver("%s %s" % (maker, model)):
        steps.problems.append("Add GPS did not make %s %s the current receiver" % (maker, model))
    return sheet


def round_trip(garmin, steps, out, name, receive_path, send_path, expected, shots, send_box=None):
    """A new document receives from the card's file, is saved and counted, and is sent to a
    new file on the card; the counts of what was saved."""
    problems = steps.problems
    steps.new_document()
    boxes = (garmin.TRACKS_BOX, garmin.SAVED_TRACKS_BOX)
    if steps.transfer(garmin.RECEIVE_COMMAND, "Receive from GPS", boxes, shots and "receivers-receive-" + name):
        steps.file_dialog(receive_path, "Receive from GPS of the %s receiver" % name)
        steps.quiet("Receive from GPS of the %s receiver" % name)
    saved = os.path.join(out, "%s-received.gpx" % name)
    if not steps.save_as(saved, "Ctrl+S after the %s receive" % name):
        problems.append("Ctrl+S did not save the document the %s receiver filled" % name)
        return None
    found = steps.counts(saved)
    if found != expected:
        problems.append("the %s receive saved %s, the fixture holds %s" % (name, found, expected))
    else:
        print("%s: received and saved %s" % (name, found))
    seen = []
    if steps.transfer(garmin.SEND_COMMAND, "Send to GPS", (garmin.TRACKS_BOX,), shots and "receivers-send-" + name):
        steps.file_dialog(send_path, "Send to GPS of the %s receiver" % name)
        if send_box:
            steps.session.wait_for_window(send_box, "the box of Send to GPS of the %s receiver" % name)
        seen = steps.quiet("Send to GPS of the %s receiver" % name, allowed=("GPS",))
    if not os.path.exists(send_path):
        problems.append("Send to GPS of the %s receiver wrote no %s" % (name, send_path))
    return seen


def receive_after_retry(garmin, steps, out, card, good_usr, expected):
    """A chosen file that cannot be opened (a socket: its open fails) shows the Import File
    box with its reason, Retry and Cancel; Retry shows the file dialog again, and the good
    file chosen there is received."""
    problems = steps.problems
    session = steps.session
    locked = os.path.join(card, "Data", "Locked.usr")
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(locked)
    try:
        steps.new_document()
        if not steps.transfer(garmin.RECEIVE_COMMAND, "Receive from GPS", (garmin.TRACKS_BOX, garmin.SAVED_TRACKS_BOX)):
            return
        steps.file_dialog(locked, "Receive from GPS of a file that cannot be opened")
        box = session.wait_for_window("Import File Error", "the Import File box for a file that cannot be opened")
        if not box:
            return
        steps.shot("receivers-import-file-retry", box)
        # Return goes to the box's first button, Retry.
        session.give(["Return"], box)
        session.wait_for_close(box, "the Import File box answered with Retry")
        if steps.file_dialog(good_usr, "Retry of the Import File box"):
            steps.quiet("the receive after Retry")
            saved = os.path.join(out, "retry-received.gpx")
            if steps.save_as(saved, "Ctrl+S after the receive after Retry"):
                found = steps.counts(saved)
                if found != expected:
                    problems.append("the receive after Retry saved %s, the file holds %s" % (found, expected))
    finally:
        listener.close()
        os.remove(locked)


def rows_after(root, family, first, wanted):
    """How many rows below first the models' list of Add GPS shows wanted, for the makers'
    family: the list holds the family's models of the model table sorted without regard to
    case, with "!" shown as a blank."""
    text = open(os.path.join(root, "src/receivers/GPSModelTableRows.cpp"), encoding="utf-8").read()
    head, rows = text.split("const GPSModelRow kRows", 1)
    profiles = re.findall(r"\{(0x[0-9A-Fa-f]+|\d+), [^{}]+\}", head.split("kProfiles", 1)[1])
    names = sorted((name.replace("!", " ") for name, profile in re.findall(r'\{"([^"]+)", (\d+)\}', rows)
                    if int(profiles[int(profile)], 0) == family), key=str.lower)
    return names.index(wanted) - names.index(first)


def send_to_nuvi(run, garmin, steps, out, expected, nuvi_unit):
    problems = steps.problems
    sheet = steps.preferences()
    if not sheet:
        return
    # The model's name cannot be typed whole: a character outside the keyboard's map takes the
    # typing longer than the list's search waits. "n" selects the first of its "n" models.
    below = rows_after(steps.root, 1, "nüLink 1695", "nüvi  200")
    steps.add_receiver(sheet, "Garmin Automotive", "n", shot="receivers-add-nuvi", then=["Down"] * below)
    steps.close_preferences(sheet)
    if not steps.current_receiver("Garmin " + NUVI):
        problems.append("Add GPS did not make Garmin %s the current receiver" % NUVI)
        return
    folder = os.path.join(nuvi_unit, "Garmin", "GPX")
    before = set(os.listdir(folder))
    # The Send dialog offers no kind the model cannot take: Send Selected to GPS of everything
    # the map selects hands it them all.
    # The map takes the keys once clicked (the Move tool's click changes nothing); it lies
    # right of the list in the frame of 1280 by 800.
    steps.session.click(1100, 300, "a click into the map")
    steps.session.key(["ctrl+a"], "Ctrl+A in the map")
    seen = []
    keys = run.command_keys(steps.root, SEND_SELECTED_COMMAND)
    if not keys:
        problems.append("no menu item gives Send Selected to GPS")
    else:
        steps.session.give(keys)
        # The send answers the run's pings while it reads the unit's description, before its
        # box shows: the box is waited for, within its bound, before the step is judged quiet.
        steps.session.wait_for_window("GPS Error", "the box of Send Selected to GPS of the %s" % NUVI)
        seen = steps.quiet("Send Selected to GPS of the %s" % NUVI, allowed=("GPS Error",))
    if seen != ["GPS Error"] or NUVI_LEFT_OUT not in run.last_log_text(out):
        problems.append("Send to the %s showed %s, not the one box \"%s\"" % (NUVI, seen, NUVI_LEFT_OUT))
    written = sorted(set(os.listdir(folder)) - before)
    wanted = dict(expected, routes=0, route_points=0, tracks=0, track_points=0)
    if len(written) != 1:
        problems.append("Send to the %s wrote %s on the unit, not one GPX file" % (NUVI, written))
        return
    text = steps.babel(os.path.join(folder, written[0]), "gpx") or ""
    if garmin.gpx_counts(text) != wanted:
        problems.append("gpsbabel reads %s in the file sent to the %s, not %s" % (garmin.gpx_counts(text), NUVI, wanted))
    waypoints, _ = positions(text)
    fixture_waypoints, _ = positions(FIXTURE)
    if set(waypoints) != set(fixture_waypoints) or any(far(waypoints[n], fixture_waypoints[n]) for n in waypoints):
        problems.append("the file sent to the %s holds the waypoints %s, the fixture %s"
                        % (NUVI, waypoints, fixture_waypoints))
    else:
        print("%s: the waypoints arrived, the routes and tracks were named and left out" % NUVI)
    steps.pane_text(garmin.transfer_complete(wanted, "Garmin " + NUVI), "after-the-nuvi-send")


def exchanges(run, garmin, steps, out, expected, lowrance_card, magellan_card, babel_usr, port, nuvi_unit):
    problems = steps.problems
    home = os.path.join(out, "home")

    # Lowrance: USR files on its card.
    sheet = add(garmin, steps, "Lowrance", "HDS-10", shot="receivers-add-gps")
    if not sheet:
        return
    settings = None
    steps.session.give(["alt+s"], sheet)
    window = steps.session.wait_for_window("GPS Settings", "Settings of the Lowrance HDS-10")
    if window:
        settings = steps.shot("receivers-gps-settings-lowrance", window)
        steps.session.give(["Escape"], window)
        steps.session.wait_for_close(window, "the Lowrance GPS Settings")
    steps.close_preferences(sheet)

    receive_after_retry(garmin, steps, out, lowrance_card, babel_usr, expected)
    sent_usr = os.path.join(lowrance_card, "Data", "Sent.usr")
    seen = round_trip(garmin, steps, out, "lowrance", babel_usr, sent_usr, expected, True, send_box="GPS")
    log = run.last_log_text(out)
    if seen is not None and (seen != ["GPS"] or not re.search(r"\b%s\b" % ROUTE, log)):
        problems.append("Send to the Lowrance showed %s, not the one warning naming the route %s" % (seen, ROUTE))
    if os.path.exists(sent_usr):
        text = steps.babel(sent_usr, "lowranceusr") or ""
        counts = garmin.gpx_counts(text)
        wanted = dict(expected, routes=0, route_points=0)
        if counts != wanted:
            problems.append("gpsbabel reads %s in the USR file sent, not %s" % (counts, wanted))
        compare_positions(text, "the USR file sent", problems)
        # The route the file cannot hold is not counted as sent.
        steps.pane_text(garmin.transfer_complete(wanted, "Lowrance HDS-10"), "after-the-lowrance-send")

    # Magellan eXplorist: GPX files on its card.
    sheet = add(garmin, steps, "Magellan", "eXplorist 710")
    if sheet:
        steps.close_preferences(sheet)
        sent_gpx = os.path.join(magellan_card, "Sent.gpx")
        seen = round_trip(garmin, steps, out, "magellan", os.path.join(magellan_card, "Trip.GPX"), sent_gpx, expected,
                          False)
        if seen:
            problems.append("Send to the Magellan showed %s" % seen)
        if os.path.exists(sent_gpx):
            text = steps.babel(sent_gpx, "gpx") or ""
            if garmin.gpx_counts(text) != expected:
                problems.append("gpsbabel reads %s in the GPX file sent, not %s" % (garmin.gpx_counts(text), expected))
            compare_positions(text, "the GPX file sent", problems)
            steps.pane_text(garmin.transfer_complete(expected, "Magellan eXplorist 710"), "after-the-magellan-send")

    # A model that holds no routes nor tracks gets the document's waypoints and one box naming
    # what was left out.
    send_to_nuvi(run, garmin, steps, out, expected, nuvi_unit)

    # The generic NMEA receiver on the virtual port: its connection chosen when it is added.
    nmea_settings = []

    def choose_port(window):
        # The dialog opens in the connections, where the virtual ports come last; the rates
        # are the next tab stop, where the rate is typed.
        steps.session.give(["End"], window)
        steps.session.drawn()
        steps.session.give(["Tab"], window)
        run.xdotool("type", "--delay", "0", str(NMEA_BAUD))
        nmea_settings.append(steps.shot("receivers-gps-settings-nmea", window))
        steps.session.give(["Return"], window)
        steps.session.wait_for_close(window, "the NMEA receiver's GPS Settings")

    sheet = add(garmin, steps, "Windows", "Generic NMEA GPS Receiver", settings=choose_port)
    if sheet:
        steps.close_preferences(sheet)
    common = garmin.common_settings(home)
    numbers = re.findall(r'"COM (\d+)"="%s"' % re.escape(port.path), common)
    if not numbers:
        problems.append("the virtual port %s was given no COM number in the common settings" % port.path)
    else:
        head = "\\GPS Receivers\\Windows Generic NMEA GPS Receiver]"
        section = common.split(head, 1)[1].split("\n[", 1)[0] if head in common else ""
        for value in ('"COM Port"="%s"' % numbers[0], '"Baud Rate"="%d"' % NMEA_BAUD):
            if value not in section:
                problems.append("the NMEA receiver's settings do not hold %s" % value)
    dialog = steps.command(garmin.RECEIVE_COMMAND, "Receive from GPS", "Receive from GPS of the NMEA receiver")
    if dialog:
        steps.shot("receivers-receive-nmea", dialog)
        steps.session.give(["Escape"], dialog)
        steps.session.wait_for_close(dialog, "the NMEA receiver's Receive from GPS")
    steps.quiet("cancelling Receive from GPS")
    if numbers:
        print("the NMEA receiver is on COM %s (%s) at %d baud" % (numbers[0], port.path, NMEA_BAUD))

    # Memory Card has no rate: the Lowrance settings show one band of text fewer than the NMEA's.
    if settings and nmea_settings:
        bands = [label_bands(rows, width, height) for width, height, rows in (settings, nmea_settings[0])]
        if bands[0] != bands[1] - 1:
            problems.append("the GPS Settings show %d labels for the memory card and %d for a serial port, "
                            "not one fewer" % tuple(bands))


if __name__ == "__main__":
    sys.exit(main())
