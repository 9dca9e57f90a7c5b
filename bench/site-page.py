#!/usr/bin/env python3
"""The geocaching site's log form in the geocache pane: its time and memory, run by hand.

    bench/site-page.py [--build DIR] [--before DIR] [--runs N] [--leave SECONDS]

Plays the site over https on 127.0.0.1 as tools/site-run-check.py does (a certificate made here
and trusted in a fresh home), on a virtual X screen of its own. Each run starts the program on
examples/caches.loc, shows the geocache list, selects the first cache and then:

- first: Log Your Geocache Find! until the form's page has loaded (its load event asks the site
  for /loaded), and the memory once the program is quiet;
- again: the cache's page shown, at once the form again (the engine's page kept);
- after: the cache's page shown for --leave seconds (35: past the time the page is kept), the
  memory then, and the form once more.

Memory is the resident size of the program (and of it the anonymous memory, which is not the
engine's mapped files) and the sum of its helper processes' (the web engine's), in MiB. With --before, a second build's program runs in turn with this one, run by
run, and the ratios are printed. Pin it to two cores with taskset -c A,B.
"""

import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
import http.server
import ssl

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FORM = """<html><head><title>Post a log</title></head><body>
<form method="post" action="/seek/log.aspx?ID=%s">
<textarea name="LogBookPanel1:tbLogInfo"></textarea>
<input type="submit" id="send" name="LogBookPanel1$btnSubmitLog" value="Submit Log Entry">
</form><script>addEventListener('load', function () { fetch('/loaded'); });</script></body></html>"""


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Site(http.server.BaseHTTPRequestHandler):
    loaded = []

    def reply(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.startswith("/seek/log.aspx"):
            self.reply(FORM % "1")
        elif self.path.startswith("/loaded"):
            Site.loaded.append(time.monotonic())
            self.reply("")
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def rss_mib(pid, field="Rss:"):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def ticks(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def memory(pid):
    """(program, helpers) in MiB once the program and its helpers have been quiet for 2 s."""
    last, quiet, deadline = None, 0, time.monotonic() + 60
    while time.monotonic() < deadline:
        pids = [pid] + descendants(pid)
        now = (tuple(pids), sum(ticks(p) for p in pids))
        quiet = quiet + 1 if now == last else 0
        last = now
        if quiet >= 10:
            break
        time.sleep(0.2)
    helpers = descendants(pid)
    return rss_mib(pid), rss_mib(pid, "Anonymous:"), sum(rss_mib(p) for p in helpers), len(helpers)


def until_loaded(before, bound=120):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if len(Site.loaded) > before:
            return Site.loaded[before]
        time.sleep(0.01)
    return None


def one_run(build, leave, label):
    run = load("user_run_check", os.path.join(ROOT, "tools/user-run-check.py"))
    details = load("details_run_check", os.path.join(ROOT, "tools/details-run-check.py"))
    check = load("screenshot_check", os.path.join(ROOT, "tools/screenshot-check.py"))
    siterun = load("site_run_check", os.path.join(ROOT, "tools/site-run-check.py"))
    out = os.path.join(build, "site-page-bench")
    shutil.rmtree(out, ignore_errors=True)
    home = os.path.join(out, "home")
    os.makedirs(home)
    server, site = trusted_site(siterun, out, home)
    siterun.write_settings(home, site)
    document = os.path.join(home, "caches.loc")
    shutil.copy(os.path.join(ROOT, "examples", "caches.loc"), document)
    session = run.Session(os.path.join(build, "src", "quorvel"), out, "bench", [document])
    figures = {}
    try:
        if not session.wait_for_frame():
            raise RuntimeError("no window: %s" % session.problems)
        run.xdotool("windowsize", "--sync", session.frame, 1280, 800)
        run.xdotool("windowmove", "--sync", session.frame, 0, 0)
        session.settle("opening")
        steps = details.Details(run, check, session, ROOT, out)
        steps.command(4594, "the geocache list")
        session.settle("the geocache list")
        session.click(*siterun.FIRST_ROW, "the first geocache")
        session.drawn()
        pid = session.process.pid
        figures["idle"], figures["idle anon"], _, _ = memory(pid)

        def form(what):
            before = len(Site.loaded)
            start = time.monotonic()
            steps.command(5681, what)
            end = until_loaded(before)
            if end is None:
                raise RuntimeError("%s: the form did not load" % what)
            siterun.refind_frame(session, run)
            return end - start

        def cache_page():
            steps.command(5661, "View Geocache Page")
            session.settle("View Geocache Page")
            session.click(siterun.FIRST_ROW[0], siterun.FIRST_ROW[1] + 24, "the second geocache")
            session.click(*siterun.FIRST_ROW, "the first geocache")
            session.drawn()

        figures["first"] = form("the first form")
        figures["program"], figures["anon"], figures["helpers"], figures["nhelpers"] = memory(pid)
        cache_page()
        figures["again"] = form("the form again")
        cache_page()
        time.sleep(leave)
        (figures["left program"], figures["left anon"], figures["left helpers"],
         figures["left nhelpers"]) = memory(pid)
        figures["after"] = form("the form after the page was left")
        session.focus_frame()
        run.xdotool("key", "ctrl+q")
        session.wait_for_end("Ctrl+Q")
    finally:
        if session.process.poll() is None:
            session.process.kill()
            session.process.wait()
        session.finish()
        server.shutdown()
    print("%-7s first %.2f s, again %.2f s, after leaving %.2f s | program (anonymous) + helpers, MiB: idle %.0f "
          "(%.0f), with the page %.0f (%.0f) + %.0f in %d, left %.0f (%.0f) + %.0f in %d" %
          (label, figures["first"], figures["again"], figures["after"], figures["idle"], figures["idle anon"],
           figures["program"], figures["anon"], figures["helpers"], figures["nhelpers"], figures["left program"],
           figures["left anon"], figures["left helpers"], figures["left nhelpers"]), flush=True)
    return figures


def trusted_site(siterun, out, home):
    cert, key = os.path.join(out, "cert.pem"), os.path.join(out, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    store = os.path.join(home, ".pki", "nssdb")
    os.makedirs(store)
    subprocess.run(["certutil", "-N", "-d", "sql:" + store, "--empty-password"], check=True)
    subprocess.run(["certutil", "-A", "-d", "sql:" + store, "-n", "bench", "-t", "C,,", "-i", cert], check=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "https://127.0.0.1:%d" % server.server_address[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--before")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--leave", type=float, default=35)
    args = parser.parse_args()
    if not os.environ.get("QUORVEL_SITE_BENCH_SCREEN"):
        os.environ["QUORVEL_SITE_BENCH_SCREEN"] = "1"
        os.execvp("python3", ["python3", os.path.join(ROOT, "tools/virtual-screen.py"), "python3",
                              os.path.abspath(__file__), *sys.argv[1:]])
    builds = [("this", os.path.abspath(args.build))]
    if args.before:
        builds.insert(0, ("before", os.path.abspath(args.before)))
    results = {label: [] for label, _ in builds}
    for _ in range(args.runs):
        for label, build in builds:
            results[label].append(one_run(build, args.leave, label))
    keys = ["first", "again", "after", "idle", "program", "anon", "helpers", "left program", "left anon",
            "left helpers"]
    for label, runs in results.items():
        print("median %-7s %s" % (label, ", ".join("%s %.2f" % (k, statistics.median(r[k] for r in runs))
                                                   for k in keys)))
    if args.before:
        for k in keys:
            ratios = [a[k] / b[k] for a, b in zip(results["this"], results["before"]) if b[k]]
            if ratios:
                print("ratio this/before %-13s median %.2f (%.2f-%.2f)" %
                      (k, statistics.median(ratios), min(ratios), max(ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
