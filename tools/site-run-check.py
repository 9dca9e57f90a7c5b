#!/usr/bin/env python3
"""The geocaching site's log form in the geocache pane of the running program, as a user
meets it, on a virtual X screen:

    tools/site-run-check.py PROGRAM BUILD_FOLDER ROOT

Plays the site over https on 127.0.0.1 with a certificate made here and trusted in the fresh
home's certificate store, as a desktop trusts one, and points the program's "Geocaching" "Site"
setting at it. Opens examples/caches.loc, shows the geocache list, selects the first cache,
runs Log Your Geocache Find!, types a log into the site's form in the pane and sends it with
Tab and Return. While the site holds the form's answer, the X server must show the wait
cursor over the pane, and another once the form has come; while it holds the answer to the sent
form, the pane still shows the form. The site must receive the typed log, its answer shows in the pane, and the
window's title must say the document changed; the cache shown again shows its page with the
new log. The form shown once more, File > Close closes the window as from any other pane: the
changed document asks to be saved, and No leaves the file as it was. Grabs go to
BUILD_FOLDER/screenshot/details-site-*.png. Fails on an error box, a failed check or an error
in the message log, a step that does not come, or a program that does not end.
"""

import glob
import ctypes
import http.server
import importlib.util
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

BOUND = 90  # seconds for the engine's first page on a busy machine
LOG_TEXT = "Found it under the old oak"

FORM = """<html><head><title>Post a log</title>
<style>textarea { position: fixed; left: 0; top: 0; width: 100%%; height: 85%%; }
#send { position: fixed; left: 0; bottom: 0; }</style></head><body>
<form method="post" action="/seek/log.aspx?ID=%s">
<input type="hidden" name="LogBookPanel1:ddLogType" value="2">
<input type="hidden" name="LogBookPanel1:DateTimeLogged_month" value="6">
<input type="hidden" name="LogBookPanel1:DateTimeLogged_day" value="21">
<input type="hidden" name="LogBookPanel1:DateTimeLogged_year" value="2024">
<textarea name="LogBookPanel1:tbLogInfo" autofocus></textarea>
<input type="submit" id="send" name="LogBookPanel1$btnSubmitLog" value="Submit Log Entry">
</form></body></html>"""

ANSWER = "<html><body><h1>Thank you: your log is posted.</h1></body></html>"


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Site(http.server.BaseHTTPRequestHandler):
    requests = []
    # While set, the log form's request waits until it is cleared (held) before it is answered.
    held = None

    def reply(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        Site.requests.append(("GET", self.path, b""))
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        if self.path.startswith("/seek/log.aspx"):
            held = Site.held
            if held is not None:
                held.wait(BOUND)
            self.reply(FORM % query.get("ID", [""])[0])
        else:
            self.send_error(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        Site.requests.append(("POST", self.path, body))
        held = Site.held
        if held is not None:
            held.wait(BOUND)
        self.reply(ANSWER)

    def log_message(self, *args):
        pass


def trusted_site(out, home):
    """The https site on a port of its own, its certificate trusted in the home's store."""
    cert, key = os.path.join(out, "cert.pem"), os.path.join(out, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    store = os.path.join(home, ".pki", "nssdb")
    os.makedirs(store)
    subprocess.run(["certutil", "-N", "-d", "sql:" + store, "--empty-password"], check=True)
    subprocess.run(["certutil", "-A", "-d", "sql:" + store, "-n", "site-run", "-t", "C,,", "-i", cert], check=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "https://127.0.0.1:%d" % server.server_address[1]


def write_settings(home, site):
    os.makedirs(os.path.join(home, ".config", "Solvantric"), exist_ok=True)
    with open(os.path.join(home, ".config", "Solvantric", "Quorvel.reg"), "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Solvantric\\Quorvel\\Geocaching]\n"
                '"Site"="%s"\n' % site)


def preload_for_program(build):
    """What the program is started with preloaded. A build with AddressSanitizer keeps the
    system's software GL driver, which draws the engine's pages on the virtual screen, loaded
    to the end: the GL library unloads it before the leak check, and the blocks its globals
    held would be reported as leaks of no known module."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            sanitized = "fsanitize=address" in f.read()
    except OSError:
        sanitized = False
    drivers = glob.glob("/usr/lib/*/dri/swrast_dri.so")
    return drivers[0] if sanitized and drivers else None


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)), ("atom", ctypes.c_ulong),
                ("name", ctypes.c_char_p)]


class ScreenCursor:
    """The cursor the X server shows, as the XFIXES extension gives it: its name when the
    program loaded it from a cursor theme, and its picture."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xfixes = ctypes.cdll.LoadLibrary("libXfixes.so.3")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)

    def shown(self):
        image = self.xfixes.XFixesGetCursorImage(self.display)
        if not image:
            return ("", b"")
        c = image.contents
        name = (c.name or b"").decode("ascii", errors="replace")
        pixels = bytes(memoryview((ctypes.c_ulong * (c.width * c.height)).from_address(
            ctypes.addressof(c.pixels.contents))).cast("B")) if c.pixels else b""
        self.x11.XFree(image)
        return (name, pixels)


WAIT_NAMES = {"wait", "watch"}


def is_wait_cursor(cursor, arrow):
    """The wait cursor by its name, or, where the cursor theme names the arrow but has no wait
    cursor (Qt then draws one of its own, animated, without a name), by having no name."""
    return cursor[0] in WAIT_NAMES or (cursor[0] == "" and arrow[0] != "")


def cursor_over_page(run, screen):
    """The cursor shown once the pointer has come to the page pane."""
    run.xdotool("mousemove", "--sync", PAGE_POINT[0] + 8, PAGE_POINT[1] + 8)
    run.xdotool("mousemove", "--sync", *PAGE_POINT)
    time.sleep(0.3)
    return screen.shown()


def same_page_pane(before, after):
    """Whether two grabs show nearly the same page pane (a focus frame moved aside)."""
    points = [(x, y) for y in range(PAGE_TOP, PAGE_BOTTOM, 3) for x in range(0, PAGE_RIGHT, 3)]
    if not before or not after or len(before) < PAGE_BOTTOM or len(after) < PAGE_BOTTOM:
        return False
    same = sum(1 for x, y in points if before[y][x] == after[y][x])
    return same >= 0.97 * len(points)


def refind_frame(session, run):
    """True once the one main window of the program is known again, wherever Qt moved it."""
    frames = [w for w, t in session.windows().items() if run.is_frame_title(t)]
    if len(frames) != 1:
        return False
    session.frame = frames[0]
    return True


def wait(condition, bound=BOUND):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return False


# In a frame of 1280 x 800 with the document maximised: the first row of the list pane, and a
# point of the page pane above it.
FIRST_ROW = (40, 629)
PAGE_POINT = (200, 300)
# The page pane's area.
PAGE_TOP, PAGE_BOTTOM, PAGE_RIGHT = 95, 560, 650


def main():
    program, build, root = sys.argv[1:4]
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    details = load("details_run_check", os.path.join(root, "tools/details-run-check.py"))
    check = load("screenshot_check", os.path.join(root, "tools/screenshot-check.py"))
    out = os.path.join(build, "site-run")
    shots = os.path.join(build, "screenshot")
    shutil.rmtree(out, ignore_errors=True)
    home = os.path.join(out, "home")
    os.makedirs(home)
    os.makedirs(shots, exist_ok=True)
    server, site = trusted_site(out, home)
    write_settings(home, site)
    document = os.path.join(home, "caches.loc")
    shutil.copy(os.path.join(root, "examples", "caches.loc"), document)

    preload = preload_for_program(build)
    if preload:
        os.environ["LD_PRELOAD"] = preload
    session = run.Session(program, out, "site", [document])
    os.environ.pop("LD_PRELOAD", None)
    problems = session.problems
    closed = False
    if session.wait_for_frame():
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening caches.loc")
        steps = details.Details(run, check, session, root, shots)
        steps.command(4594, "the geocache list")
        session.settle("the geocache list")
        session.click(*FIRST_ROW, "a click on the first geocache")
        screen = ScreenCursor()
        written_cursor = cursor_over_page(run, screen)
        # The form's answer is held until the wait cursor has been seen over the pane.
        Site.held = threading.Event()
        steps.command(5681, "Log Your Geocache Find!")
        asked = wait(lambda: any(r[0] == "GET" and r[1].startswith("/seek/log.aspx?ID=") for r in Site.requests))
        if asked:
            waiting_cursor = cursor_over_page(run, screen)
            print("cursor over the pane: \"%s\" before, \"%s\" while the form is on its way" %
                  (written_cursor[0], waiting_cursor[0]))
            if not is_wait_cursor(waiting_cursor, written_cursor):
                problems.append("the cursor over the pane while the site's form is on its way is \"%s\", not the "
                                "wait cursor" % waiting_cursor[0])
        Site.held.set()
        Site.held = None
        if not asked:
            problems.append("Log Your Geocache Find! did not ask the site for its log form")
        else:
            # The first web page makes Qt put the main window on a new native window, drawn
            # through OpenGL for the engine's view.
            if not wait(lambda: refind_frame(session, run)):
                problems.append("the main window is gone once the site's form came")
            # The text area fills the form, so a click in the pane lands in it.
            session.drawn()
            if session.process.poll() is not None:
                problems.append("the program ended with %d once the site's form came" % session.process.returncode)
                return report(session, out, root, problems)
            steps.grab("site-form")
            if asked and not wait(lambda: not is_wait_cursor(cursor_over_page(run, screen), written_cursor), 30):
                problems.append("the wait cursor stays over the pane once the site's form has come")
            session.click(*PAGE_POINT, "a click in the site's log form")
            run.xdotool("type", "--delay", "20", LOG_TEXT)
            filled = steps.grab("site-form-filled")
            session.focus_frame()
            # The answer is held while the pane is looked at: the form stays, under the wait cursor.
            Site.held = threading.Event()
            run.xdotool("key", "Tab")
            run.xdotool("key", "Return")
            sent = wait(lambda: any(r[0] == "POST" for r in Site.requests))
            if sent:
                session.drawn()
                sending = steps.grab("site-form-sending")
                if not same_page_pane(filled, sending):
                    problems.append("the pane does not show the form while its answer is on its way "
                                    "(details-site-form-sending.png)")
                if asked and not is_wait_cursor(cursor_over_page(run, screen), written_cursor):
                    problems.append("the cursor over the pane while the sent form's answer is on its way is not "
                                    "the wait cursor")
            Site.held.set()
            Site.held = None
            if not sent:
                problems.append("the form sent with Return did not reach the site (requests: %s)" %
                                [r[:2] for r in Site.requests])
            else:
                posted = next(r for r in Site.requests if r[0] == "POST")
                fields = urllib.parse.parse_qs(posted[2].decode("ascii", errors="replace"))
                if fields.get("LogBookPanel1:tbLogInfo") != [LOG_TEXT]:
                    problems.append("the site received %r, not the typed log" % posted[2])
                session.settle("the form sent")
                steps.grab("site-answer")
                title = run.xdotool("getwindowname", session.frame).strip()
                if "*" not in title:
                    problems.append("the window title \"%s\" does not mark the document changed" % title)
                # Showing the cache again leaves the site and shows its page with the new log.
                steps.command(5661, "View Geocache Page")
                session.settle("View Geocache Page")
                session.click(FIRST_ROW[0], FIRST_ROW[1] + 24, "a click on the second geocache")
                session.click(*FIRST_ROW, "a click on the first geocache again")
                steps.grab("site-log-on-page")
                closed = close_beside_site_form(run, session, steps)
        # Otherwise the changed document asks to be saved at Ctrl+Q: No leaves the file as it was.
        session.focus_frame()
        run.xdotool("key", "ctrl+q")
        if not closed:
            answer_save_question(run, session, "Ctrl+Q")
        session.wait_for_end("Ctrl+Q")
        run.check_clean_exit(out, session, "Ctrl+Q")
        if open(document, "rb").read() != open(os.path.join(root, "examples", "caches.loc"), "rb").read():
            problems.append("No to the save question changed the file")
    server.shutdown()
    return report(session, out, root, problems)


def answer_save_question(run, session, what):
    """No to the question to save the changed document, which must come."""
    save = session.wait_for_window("Quorvel", "the question to save the changed document at %s" % what)
    if save:
        run.xdotool("windowfocus", "--sync", save)
        run.xdotool("key", "n")
        session.wait_for_close(save, "the save question answered with No")


def close_beside_site_form(run, session, steps):
    """The site's log form shown again and worked in, then File > Close: True once the window
    has closed after No to the save question."""
    asked = len(Site.requests)
    steps.command(5681, "Log Your Geocache Find! once more")
    if not wait(lambda: any(r[0] == "GET" and r[1].startswith("/seek/log.aspx?ID=") for r in Site.requests[asked:])):
        session.problems.append("Log Your Geocache Find! once more did not ask the site for its log form")
        return False
    session.drawn()
    session.click(*PAGE_POINT, "a click in the site's log form shown once more")
    steps.command(57602, "File > Close")
    answer_save_question(run, session, "File > Close")
    if not wait(lambda: refind_frame(session, run) and
                run.xdotool("getwindowname", session.frame).strip() == "Quorvel"):
        session.problems.append("File > Close beside the site's form left the window open")
        return False
    steps.grab("site-form-closed")
    return True


def report(session, out, root, problems):
    run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
    session.finish()
    problems += run.message_log_faults(out, root)
    print("windows seen: %s" % (", ".join(session.titles_seen) or "none but the frame"))
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("the site's log form opened in the pane, the typed log reached the site, its answer showed, the document "
          "changed, File > Close beside the form closed its window, and the program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
