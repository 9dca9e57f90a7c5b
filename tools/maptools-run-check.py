#!/usr/bin/env python3
"""The map's tools in the running program as a user meets them, on a virtual X screen:

    tools/maptools-run-check.py PROGRAM BUILD_FOLDER ROOT

Opens a copy of examples/trip.gpx in a fresh home and uses the tools on the map: Waypoint
places two waypoints (Shift without the dialog, one with it answered), Route links them and a
double-click ends it, Track draws a drag and ends with a double-click; each of these is undone
by one Ctrl+Z, checked in the file Ctrl+S saves. Select takes one waypoint by a click and two
by a rubber band (checked in the clipboard's GPX after Ctrl+C), Move Map pans by a drag and
selects by a click, Zoom zooms by a click and a box, Move Selected drags the print frame after
Print Map and File > Print Preview shows the page's north arrow and segmented scale bar with
its caption, a Route click and a pointer move show the rubber line from the waypoint to the
pointer, a swallowed Alt press of the Zoom tool leaves the menu bar alone, and hovering a
waypoint shows its tip. A change left unsaved makes Ctrl+Q ask whether to save it: Cancel
keeps the program, No quits and leaves the file as it was. Grabs go to BUILD_FOLDER/screenshot/maptools-*.ppm. Fails on an error
box, a failed check or an error in the message log, or a program that does not end.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import time


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The map pane of a 1280 x 800 frame with the document maximised (a fresh home's pane sizes),
# and spots on it that hold nothing of the example file.
MAP = (690, 110, 1260, 760)
FIRST, SECOND, THIRD = (800, 250), (950, 660), (1150, 660)
LOOKOUT = (1022, 424)
LOOKOUT_HOVER = "Bench with a view over the water."
TOOLS = {"move map": 4180, "zoom": 4206, "select": 4194, "waypoint": 4204, "route": 4188, "track": 4202}
BOUND = 30
ZOOM_OUT_STEPS = 2


def normalized(text):
    """The saved file without what each save writes anew: the metadata (its time and bounds)
    and the times of the last change."""
    text = re.sub(r"<metadata>.*?</metadata>", "", text, flags=re.S)
    return re.sub(r'<time xmlns="[^"]*gpx_modified[^"]*">[^<]*</time>\s*', "", text)


def count(text, element):
    return len(re.findall(r"<%s[ >]" % element, text))


def yellow(c):
    return c[0] > 200 and c[1] > 200 and c[2] < 90


def frame_edges(rows):
    """The vertical edges of the yellow print frame on the map: (x, the rows it covers),
    one per run of neighbouring columns."""
    x0, y0, x1, y1 = MAP
    edges = []
    for x in range(x0, x1):
        covered = [y for y in range(y0, y1) if yellow(rows[y][x])]
        if len(covered) > 40 and not (edges and x - edges[-1][0] <= 3):
            edges.append((x, covered))
    return edges


def red_near(rows, point, reach=60):
    x, y = point
    return sum(1 for py in range(y - reach, y + reach) for px in range(x - reach, x + reach)
               if rows[py][px][0] > 180 and rows[py][px][1] < 90 and rows[py][px][2] < 90)


def waypoint_names(text):
    return [m for part in text.split("<wpt")[1:] for m in re.findall(r"<name>(.*?)</name>", part.split("</wpt>")[0])]


def grab_screen(check, out, shots, name):
    """The screen's pixels, kept as shots/maptools-NAME.ppm."""
    raw = os.path.join(out, name + ".xwd")
    with open(raw, "wb") as f:
        subprocess.run(["xwd", "-root", "-silent"], stdout=f)
    width, height, rows = check.read_xwd(raw)
    check.write_ppm(os.path.join(shots, "maptools-%s.ppm" % name), width, height, rows)
    os.remove(raw)
    return rows


def magenta_count(rows):
    """The pixels of the example's route (drawn magenta) on the map."""
    x0, y0, x1, y1 = MAP
    return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
               if rows[y][x][0] > 200 and rows[y][x][1] < 80 and rows[y][x][2] > 200)


def white(c):
    return c[0] > 245 and c[1] > 245 and c[2] > 245


def page_box(rows, area):
    """The printed page inside the preview: the longest runs of white rows and columns
    within area (x0, y0, x1, y1), the grey around the page excluded."""
    x0, y0, x1, y1 = area

    def longest(flags, base):
        best, start = (0, 0), None
        for i, f in enumerate(flags + [False]):
            if f and start is None:
                start = i
            elif not f and start is not None:
                best = max(best, (i - start, start))
                start = None
        return base + best[1], base + best[1] + best[0]

    left, right = longest([any(white(rows[y][x]) for y in range(y0, y1, 5)) for x in range(x0, x1)], x0)
    top, bottom = longest([any(white(rows[y][x]) for x in range(left, right, 5)) for y in range(y0, y1)], y0)
    return left, top, right, bottom


def ink(c):
    """Anything but the paper's white: thin printed lines show light grey when scaled down."""
    return sum(c) < 700


def ink_runs(row, x0, x1):
    """The runs of inked pixels along a row between x0 and x1, as (start, end) pairs."""
    runs, start = [], None
    for x in range(x0, x1 + 1):
        inked = x < x1 and ink(row[x])
        if inked and start is None:
            start = x
        elif not inked and start is not None:
            runs.append((start, x))
            start = None
    return runs


def check_print_preview(rows, page, scale):
    """The legend under the printed map: the segmented scale bar with its caption under it
    and the north arrow at the right. Returns what is missing."""
    left, top, right, bottom = page
    width, height = right - left, bottom - top
    if width < 200 or height < 200:
        return ["the print preview shows no page (page box %s)" % (page,)]
    # The map's frame: its lowest row of ink across most of the page; the legend lies below.
    frame = [y for y in range(top, bottom) if any(b - a > 0.7 * width for a, b in ink_runs(rows[y], left, right))]
    if not frame:
        return ["the printed page shows no map frame"]
    legend = (frame[-1] + 12, bottom - 2)
    problems = []
    # The bar: the upper edge of its box, one run across a good part of the page, with a row
    # of at least six runs (its segments' halves between the ticks) just under it.
    bar = None
    for y in range(*legend):
        for a, b in ink_runs(rows[y], left + 2, right - 2):
            if b - a > 0.3 * width:
                inside = max(len(ink_runs(rows[y + d], a + 2, b - 2)) for d in range(1, 6))
                if inside >= 6:
                    bar = (y, a, b, inside)
                    break
        if bar:
            break
    expected = "Scale: 1 : %d." % scale if scale else "Scale: 1 : ..."
    if not bar:
        problems.append("the printed page shows no segmented scale bar in its legend")
    else:
        y, a, b, segments = bar
        # The caption, "Scale: 1 : N." and whatever follows, is a line of text centred under
        # the bar, below the box's lower edge.
        below = y + 2
        while below < legend[1] and not any(rb - ra > 0.8 * (b - a) for ra, rb in ink_runs(rows[below], a, b)):
            below += 1
        below += 1
        band = []
        for yy in range(below, min(legend[1], below + 12)):
            if ink_runs(rows[yy], a, b):
                band.append(yy)
            elif band:
                break
        columns = [x for x in range(a, b) if any(ink(rows[yy][x]) for yy in band)]
        print("print preview: page %s, scale bar at row %d from %d to %d in %d runs, caption rows %s, columns %s, "
              "its text at least %r" % (page, y, a, b, segments, band and (band[0], band[-1]),
                                        columns and (columns[0], columns[-1]), expected),
              flush=True)
        if not columns:
            problems.append("the printed scale bar has no caption under it (expected %r)" % expected)
        else:
            text_height = band[-1] - band[0] + 1
            text_width = columns[-1] - columns[0] + 1
            centre = (columns[0] + columns[-1]) / 2
            # A proportional face sets a character in about half its height or more.
            if text_width < 0.25 * text_height * len(expected) or abs(centre - (a + b) / 2) > 0.1 * width:
                problems.append("the caption under the printed scale bar is not a centred line as long as %r "
                                "(%d x %d pixels centred at %.0f, the bar at %.0f)" %
                                (expected, text_width, text_height, centre, (a + b) / 2))
    # The north arrow: a line up the legend's right end with its letters.
    x0 = right - width // 6
    inked_rows = [yy for yy in range(*legend) if any(ink(rows[yy][x]) for x in range(x0, right - 2))]
    inked = sum(1 for yy in range(*legend) for x in range(x0, right - 2) if ink(rows[yy][x]))
    print("print preview: the arrow's corner has %d inked pixels on %d of %d rows" %
          (inked, len(inked_rows), legend[1] - legend[0]), flush=True)
    if inked < 30 or not inked_rows or inked_rows[-1] - inked_rows[0] < 0.5 * (legend[1] - legend[0]):
        problems.append("the printed page shows no north arrow at the right of its legend (%d inked pixels on %d "
                        "rows)" % (inked, len(inked_rows)))
    return problems


def zoom_out_start(run, check, program, out, shots, document):
    """Zoom Out has no menu item, button or key: it comes back from the letter z stored as the
    last tool. A start with it stored zooms out at a click."""
    settings = os.path.join(out, "home/.config/Solvantric/Quorvel.reg")
    text = open(settings, encoding="utf-8").read()
    start = text.index("\\Quorvel\\Map]")
    end = text.find("\n[", start)
    end = len(text) if end < 0 else end
    section = re.sub(r'"Tool"=dword:[0-9a-f]+', '"Tool"=dword:0000007a', text[start:end])
    if '"Tool"' not in section:
        return ["no stored tool in the settings after the first start"]
    open(settings, "w", encoding="utf-8").write(text[:start] + section + text[end:])
    session = run.Session(program, out, "maptools-zoom-out", [document])
    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening trip.gpx with Zoom Out stored")

        def grab(name):
            return grab_screen(check, out, shots, name)

        # The map is drawn a while after the frame shows.
        deadline = time.monotonic() + BOUND
        before = grab("before-zoom-out")
        while time.monotonic() < deadline and not magenta_count(before):
            time.sleep(0.5)
            before = grab("before-zoom-out")
        session.click(1000, 500, "a Zoom Out click")
        after = grab("after-zoom-out")
        # Zoomed out, the example's route gets shorter: fewer of its magenta pixels show.
        magenta = [magenta_count(before), magenta_count(after)]
        if not magenta[1] < magenta[0] * 0.8:
            session.problems.append("a click with the stored Zoom Out tool did not zoom out (route pixels %s)" % magenta)
        session.quit()
    session.finish()
    return ["zoom out start: " + p for p in session.problems]


def rubber_line(session, grab, tool, click, pointer, problems):
    """A Route click on a waypoint and a pointer move: the line from the waypoint to the
    pointer shows inverted on the map. Two Escapes end the drawing, which leaves a route of
    one point; Ctrl+Z takes it back and Ctrl+S leaves the file as it was, so that quitting
    has nothing to ask."""
    tool("route")
    click(FIRST, "a Route click on the first new waypoint")
    before = grab("before-rubber-line")
    end = (1150, 420)
    session.focus_frame()
    pointer("mousemove", "--sync", *end)
    after = grab("rubber-line")

    def inverted(x, y):
        return any(all(abs((255 - b) - a) < 40 for a, b in zip(after[y + dy][x + dx], before[y + dy][x + dx]))
                   for dy in (-1, 0, 1) for dx in (-1, 0, 1))

    fractions = [i / 10 for i in range(2, 9)]
    shown = [f for f in fractions if inverted(int(FIRST[0] + (end[0] - FIRST[0]) * f),
                                              int(FIRST[1] + (end[1] - FIRST[1]) * f))]
    print("rubber line: inverted at %s of %s along the segment" % (shown, fractions), flush=True)
    if len(shown) < len(fractions) - 1:
        problems.append("no rubber line followed the pointer from the route's first waypoint (inverted at %s)" % shown)
    session.key(["Escape"], "the first Escape of the route drawing")
    session.key(["Escape"], "the second Escape of the route drawing")
    session.key(["ctrl+z"], "Ctrl+Z after the route drawing")
    session.key(["ctrl+s"], "Ctrl+S after the route drawing")


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    # Nothing here opens a window late: a shorter quiet time keeps the run short.
    run.SETTLE = 0.8
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    out = os.path.join(build, "maptools-run")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "home"))
    os.makedirs(shots, exist_ok=True)
    document = os.path.join(out, "home", "trip.gpx")
    shutil.copy(os.path.join(root, "examples/trip.gpx"), document)

    session = run.Session(program, out, "maptools", [document])
    problems = session.problems
    popups = run.frame_menu(root)
    began = time.monotonic()
    settle = session.settle

    def timed_settle(what):
        answered_all = settle(what)
        print("%6.1f s  %s" % (time.monotonic() - began, what), flush=True)
        return answered_all

    session.settle = timed_settle

    def command(nId, what):
        found = [(p, items, i) for p, items in popups for i, item in enumerate(items) if item[0] == nId]
        if not found:
            problems.append("no menu holds %s" % what)
            return
        popup_text, items, index = found[0]
        session.key(run.menu_keys(popup_text, items, index), what)

    def tool(name):
        command(TOOLS[name], "the %s tool" % name)

    def grab(name):
        return grab_screen(check, out, shots, name)

    saves = []

    def saved(what):
        session.save(document, "Ctrl+S " + what)
        saves.append(what)
        shutil.copy(document, os.path.join(out, "saved-%02d.gpx" % len(saves)))
        return open(document, encoding="utf-8", errors="replace").read()

    def pointer(*args):
        run.xdotool(*args)
        session.drawn()

    def click(point, what, modifier=None, answer=None):
        """A click on the map; answer is the key for a dialog the click opens (Escape when None)."""
        session.before_press(*point)
        session.focus_frame()
        pointer("mousemove", "--sync", *point)
        if modifier:
            pointer("keydown", modifier)
        pointer("click", 1)
        if modifier:
            pointer("keyup", modifier)
        answered(what, answer)
        session.pressed(*point)

    def burst(steps, xdotool_args):
        """Pointer input the program must find queued together: the two clicks of a double
        click that a busy machine must not pull apart, a press and the move that makes it a drag
        before the press-and-hold second runs out."""
        if not (session.connect() and session.x.pointer_burst(steps)):
            run.xdotool(*xdotool_args)
        session.drawn()

    def double_click(point, what, answer=None):
        # The server takes and stamps the second press 60 ms after the first: a gap the server
        # keeps, not a client process that the load can hold back (and not the same
        # millisecond, which no hand makes and the window system does not pair).
        session.before_press(*point)
        session.focus_frame()
        pointer("mousemove", "--sync", *point)
        burst([("press", 1), ("release", 1), ("press", 1, 60), ("release", 1)], ["click", "--repeat", 2, "--delay", 80, 1])
        answered(what, answer)
        session.pressed(*point)

    def drag(start, end, what, steps=8, modifier=None, settle=True):
        session.before_press(*start)
        session.focus_frame()
        pointer("mousemove", "--sync", *start)
        if modifier:
            pointer("keydown", modifier)
        for i in range(1, steps + 1):
            x, y = start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps
            if i == 1:
                burst([("press", 1), ("move", x, y)], ["mousedown", 1, "mousemove", "--sync", x, y])
            else:
                pointer("mousemove", "--sync", x, y)
        pointer("mouseup", 1)
        if modifier:
            pointer("keyup", modifier)
        if settle:
            answered(what, None)
        session.pressed(*start)

    def answered(what, key):
        """Answers a dialog that opened with key (as a user would), then settles."""
        if key:
            # The first point dialog of a fresh home asks for a GPS receiver first: a new
            # user cancels that and answers the dialog that follows.
            for _ in range(2):
                deadline = time.monotonic() + BOUND
                while time.monotonic() < deadline and not session.others():
                    time.sleep(0.1)
                others = session.look_at_windows(what)
                if not others:
                    problems.append("no dialog opened after %s" % what)
                    break
                asked = [w for w, title in others.items() if title == "Add GPS"]
                for w in asked or others:
                    run.xdotool("windowfocus", "--sync", w)
                    run.xdotool("key", "Escape" if asked else key)
                if not asked:
                    break
                deadline = time.monotonic() + BOUND
                while time.monotonic() < deadline and any(w in session.others() for w in asked):
                    time.sleep(0.1)
        pointer("mousemove", "--sync", MAP[0] + 5, MAP[3] - 5)
        session.settle(what)

    def clipboard_gpx(what):
        session.key(["ctrl+c"], "Ctrl+C " + what)
        data = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "application/gpx+xml"],
                              capture_output=True, timeout=BOUND).stdout
        for encoding in ("utf-16-le", "utf-8"):
            text = data.decode(encoding, errors="replace")
            if "<gpx" in text:
                return text
        return ""

    def empty_clipboard():
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], timeout=BOUND)

    def undone(what, before):
        session.key(["ctrl+z"], "Ctrl+Z after " + what)
        after = saved("after undoing " + what)
        if normalized(after) != normalized(before):
            problems.append("one Ctrl+Z did not take back %s: the saved file differs from the one before" % what)

    def map_changed(before, after):
        x0, y0, x1, y1 = MAP
        return sum(1 for y in range(y0, y1, 3) for x in range(x0, x1, 3) if not check.close(before[y][x], after[y][x]))

    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening trip.gpx")
        # The grid: dark vertical lines across the map, their labels on the white frame above,
        # and the scale bracket with its label at the bottom left.
        x0, y0, x1, y1 = MAP

        def map_faults(rows):
            faults = []
            lines = [x for x in range(x0, x1) if sum(1 for y in range(y0, y1, 4) if sum(rows[y][x]) < 450) > 0.7 *
                     (y1 - y0) / 4]
            if not lines:
                faults.append("the screen map shows no grid line")
            if check.text_in(rows, x0, x1, 88, 100) < 20:
                faults.append("the grid has no labels on the white frame above the map")
            if check.text_in(rows, x0, x0 + 120, y1 - 30, y1 + 10) < 20:
                faults.append("the map shows no scale bracket with its label")
            return faults

        # The program answers the window manager's pings before it paints a new document's
        # window: the map is judged once the screen shows the document (its route), or when
        # it still does not at the bound.
        deadline = time.monotonic() + BOUND
        start = grab("start")
        while time.monotonic() < deadline and (not magenta_count(start) or map_faults(start)):
            time.sleep(0.5)
            start = grab("start")
        if not magenta_count(start):
            problems.append("the screen does not show the example's route within %d s" % BOUND)
        problems.extend(map_faults(start))

        original = saved("after opening")
        waypoints = count(original, "wpt")

        tool("waypoint")
        click(FIRST, "a Shift+click of the Waypoint tool", modifier="shift")
        text = saved("after a Shift+click of the Waypoint tool")
        if count(text, "wpt") != waypoints + 1:
            problems.append("a Shift+click of the Waypoint tool did not add one waypoint")
        undone("the Shift+click waypoint", original)
        click(FIRST, "a Shift+click of the Waypoint tool", modifier="shift")
        click(SECOND, "a click of the Waypoint tool", answer="Return")
        placed = saved("after placing two waypoints")
        if count(placed, "wpt") != waypoints + 2:
            problems.append("two clicks of the Waypoint tool did not add two waypoints")

        tool("route")
        click(FIRST, "a Route click on the first new waypoint")
        double_click(SECOND, "a Route double-click on the second new waypoint", answer="Return")
        text = saved("after drawing a route")
        routes = [r for r in re.findall(r"<rte>.*?</rte>", text, flags=re.S)]
        if count(text, "rte") != count(placed, "rte") + 1 or count(routes[-1] if routes else "", "rtept") != 2:
            problems.append("the Route tool did not add one route of two points")
        undone("the drawn route", placed)

        tool("track")
        drag((760, 700), (900, 720), "a Track drag")
        double_click((1000, 700), "a Track double-click", answer="Escape")
        text = saved("after drawing a track")
        if count(text, "trk") != count(placed, "trk") + 1:
            problems.append("the Track tool did not add one track")
        undone("the drawn track", placed)

        new_names = [n for n in waypoint_names(placed) if n not in waypoint_names(original)]
        tool("select")
        empty_clipboard()
        click(FIRST, "a Select click on the first new waypoint")
        copied = clipboard_gpx("after a Select click")
        if count(copied, "wpt") != 1:
            problems.append("a Select click and Ctrl+C placed %d waypoints on the clipboard" % count(copied, "wpt"))
        empty_clipboard()
        drag((FIRST[0] - 30, FIRST[1] - 30), (SECOND[0] + 30, SECOND[1] + 30), "a Select rubber band")
        copied = clipboard_gpx("after a Select rubber band")
        if count(copied, "wpt") < 2 or any(n not in copied for n in new_names):
            problems.append("a rubber band around both new waypoints did not copy both of them (%s)" % new_names)
        session.key(["Escape"], "Escape after selecting")

        tool("move map")
        before = grab("before-pan")
        drag((1100, 700), (1000, 600), "a Move Map drag")
        if map_changed(before, grab("after-pan")) < 100:
            problems.append("a Move Map drag did not move the map")
        empty_clipboard()
        click((FIRST[0] - 100, FIRST[1] - 100), "a Move Map click on the moved waypoint")
        if count(clipboard_gpx("after a Move Map click"), "wpt") != 1:
            problems.append("a Move Map click on the waypoint where the drag took it did not select it")
        drag((1000, 600), (1100, 700), "a Move Map drag back")
        session.key(["Escape"], "Escape after the Move Map click")

        # Hover: the title tip over a waypoint is a window titled with its hover text.
        session.focus_frame()
        pointer("mousemove", "--sync", LOOKOUT[0] - 3, LOOKOUT[1])
        pointer("mousemove", "--sync", *LOOKOUT)
        deadline = time.monotonic() + BOUND
        tip = None
        while time.monotonic() < deadline and not tip:
            tip = next((t for t in session.others().values() if LOOKOUT_HOVER in t), None)
            time.sleep(0.2)
        if not tip:
            problems.append("hovering over Lookout showed no tip with its hover text")
        pointer("mousemove", "--sync", MAP[0] + 5, MAP[3] - 5)
        session.settle("hovering")

        # Move Selected: Print Map selects the print frame around the map shown, drawn in yellow;
        # zoomed out, the whole frame shows, and a drag of its edge moves it. The print-map
        # bar that opens stays until the frame has been dragged.
        session.focus_frame()
        run.xdotool("key", "ctrl+p")
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline and "Print Map" not in session.others().values():
            time.sleep(0.1)
        for _ in range(ZOOM_OUT_STEPS):
            session.focus_frame()
            run.xdotool("key", "Next")
            session.drawn()
        edges = frame_edges(grab("print-frame"))
        if len(edges) < 2:
            problems.append("Print Map drew no whole print frame on the map (edges at %s)" % edges)
        else:
            # The right edge: the print-map bar lies over the left part of the map.
            right, rows = edges[-1]
            middle = rows[len(rows) // 2]
            drag((right, middle), (right - 60, middle), "a Move Selected drag of the print frame", settle=False)
            session.drawn()
            moved = frame_edges(grab("print-frame-moved"))
            if not moved or not 40 <= right - moved[-1][0] <= 80:
                problems.append("a drag of the print frame's right edge by 60 pixels moved it from %d to %s" %
                                (right, moved[-1][0] if moved else "nowhere"))
        session.settle("moving the print frame")

        # File > Print Preview shows the printed page: its north arrow and its segmented scale
        # bar with the caption, whose scale the program wrote into its settings.
        found = [(p, items, i) for p, items in popups for i, item in enumerate(items) if item[0] == 57609]
        if not found:
            problems.append("no menu holds Print Preview")
        else:
            session.focus_frame()
            run.xdotool("key", *run.menu_keys(*found[0]))
            deadline = time.monotonic() + BOUND
            preview = None
            while time.monotonic() < deadline and not preview:
                preview = next((w for w, t in session.others().items() if t == "Print Preview"), None)
                time.sleep(0.2)
            if not preview:
                problems.append("File > Print Preview opened no preview: %s" % list(session.others().values()))
            else:
                session.note(session.others(), "Print Preview")
                run.xdotool("windowmove", "--sync", preview, 0, 0)
                run.xdotool("windowsize", "--sync", preview, 1280, 800)
                area = run.frame_geometry(preview)
                inside = (area[0] + 10, area[1] + 10, area[0] + area[2] - 10, area[1] + area[3] - 60)
                # The page is drawn a while after the window shows: until the arrow's corner
                # holds something, within the bound.
                deadline = time.monotonic() + BOUND
                while True:
                    session.drawn()
                    shown = grab("print-preview")
                    found_problems = check_print_preview(shown, page_box(shown, inside),
                                                         run.setting_value(out, "Print", "Scale"))
                    if not found_problems or time.monotonic() > deadline:
                        break
                problems.extend(found_problems)
                run.xdotool("windowfocus", "--sync", preview)
                run.xdotool("key", "Escape")
                deadline = time.monotonic() + BOUND
                while time.monotonic() < deadline and preview in session.others():
                    time.sleep(0.1)
                if preview in session.others():
                    problems.append("Escape did not close the print preview")
            session.settle("closing the print preview")
        for _ in range(ZOOM_OUT_STEPS):
            session.key(["Prior"], "Page Up on the map")

        # The active point: a Shift+double-click with Move Map makes Lookout the active point,
        # circled red; Escape clears the selection, the next Escape the active point.
        tool("move map")
        plain = grab("before-active-point")
        session.focus_frame()
        pointer("mousemove", "--sync", *LOOKOUT)
        pointer("keydown", "shift")
        burst([("press", 1), ("release", 1), ("press", 1, 60), ("release", 1)], ["click", "--repeat", 2, "--delay", 80, 1])
        pointer("keyup", "shift")
        answered("a Shift+double-click on Lookout", None)
        circled = red_near(grab("active-point"), LOOKOUT) - red_near(plain, LOOKOUT)
        if circled < 30:
            problems.append("a Shift+double-click on Lookout drew no red active-point circle (%d red pixels)" % circled)
        session.key(["Escape"], "the first Escape")
        if red_near(grab("active-point-after-escape"), LOOKOUT) - red_near(plain, LOOKOUT) < circled // 2:
            problems.append("the first Escape cleared the active point before the selection")
        session.key(["Escape"], "the second Escape")
        if red_near(grab("active-point-cleared"), LOOKOUT) - red_near(plain, LOOKOUT) > circled // 4:
            problems.append("the second Escape left the active point's circle")

        rubber_line(session, grab, tool, click, pointer, problems)

        tool("zoom")
        # A lone Alt press flips the Zoom tool and is swallowed: the menu bar stays inactive,
        # so Down opens no menu.
        session.focus_frame()
        pointer("mousemove", "--sync", 1000, 500)
        run.xdotool("key", "alt")
        run.xdotool("key", "Down")
        session.drawn()
        if session.others():
            problems.append("an Alt press with the Zoom tool activated the menu bar: %s" %
                            list(session.others().values()))
            run.xdotool("key", "Escape")
            run.xdotool("key", "Escape")
        session.settle("Alt with the Zoom tool")
        before = grab("before-zoom")
        click((1000, 500), "a Zoom click")
        zoomed = grab("after-zoom-click")
        if map_changed(before, zoomed) < 100:
            problems.append("a Zoom click did not zoom the map")
        drag((900, 400), (1100, 600), "a Zoom box")
        if map_changed(zoomed, grab("after-zoom-box")) < 100:
            problems.append("a Zoom box did not zoom the map")

        # A change left unsaved: Ctrl+Q asks whether to save it. Cancel keeps the program and
        # the change, No quits and leaves the file as the last save wrote it. The keys go
        # without settling, which would answer the question with Escape.
        kept = open(document, encoding="utf-8", errors="replace").read()
        tool("waypoint")
        click(THIRD, "a Shift+click of the Waypoint tool before quitting", modifier="shift")
        for answer in ("Escape", "n"):
            session.give(["ctrl+q"])
            question = run.poll(lambda: session.process.poll() is None and
                                [w for w in session.others() if not run.is_tooltip(w)], BOUND)
            if not question:
                problems.append("Ctrl+Q with the file changed asked nothing (answer %s)" % answer)
                break
            session.note({w: session.others().get(w, "") for w in question}, "Ctrl+Q")
            run.xdotool("windowfocus", "--sync", question[0])
            run.xdotool("key", answer)
            session.wait_for_close(question[0], "the save question answered with %s" % answer)
            if answer == "Escape":
                if not session.handled():
                    problems.append("Cancel of the save question did not keep the program running")
                    break
        session.wait_for_end("Ctrl+Q")
        if open(document, encoding="utf-8", errors="replace").read() != kept:
            problems.append("quitting with No to the save question changed the file")
        run.check_clean_exit(out, session, "Ctrl+Q")
    session.finish()
    if not problems:
        problems += zoom_out_start(run, check, program, out, shots, document)
    problems += run.message_log_faults(out, root)
    print("windows seen: %s" % (", ".join(session.titles_seen) or "none but the frame"))
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("every map tool worked on the running program, each edit undone by one Ctrl+Z; it ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
