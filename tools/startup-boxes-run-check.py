#!/usr/bin/env python3
"""Boxes that a start shows while the command line's file opens, before the program's run loop:

    tools/startup-boxes-run-check.py PROGRAM BUILD_FOLDER ROOT

A start on a copy of examples/lists.gpx whose photos are missing asks "Photo Not Found" while
the file opens: the question must be drawn (its text on the screen, not a black or empty
window), Escape answers it and the document's window shows, drawn. This runs without a window
manager and under openbox, which maps each new window itself, a moment after the program asks,
as does a start on a file the reader refuses: its error box shows drawn, Return answers it and
no window of the file is left. Pictures go to BUILD_FOLDER/screenshot/startup-*.png.
Fails on a box that is not drawn within its bound, an error box or an error in the message log
of the photo starts, or a program that does not end.
"""

import importlib.util
import os
import shutil
import sys

PHOTO_QUESTION = "Photo Not Found"
BOUND = 30


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Run:
    def __init__(self, program, build, root):
        self.program, self.root = program, root
        self.run = load("user_run_check", os.path.join(root, "tools/user-run-check.py"))
        self.pictures = load("dialogs_screenshot_check", os.path.join(root, "tools/dialogs-screenshot-check.py"))
        self.screen = None
        self.out = os.path.join(build, "startup-boxes")
        self.shots = os.path.join(build, "screenshot")
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.shots, exist_ok=True)

    def home(self, name):
        """A fresh folder with a home of its own: one start's message log is no fault of another's."""
        out = os.path.join(self.out, name)
        os.makedirs(os.path.join(out, "home"))
        return out

    def drawn(self, window, name):
        """Whether the window's place on the screen shows a drawn face with text; keeps that
        picture under name. The screen is read straight from the server: xwd -root composes its
        picture window by window and gives some windows as black that the screen shows drawn."""
        x, y, width, height = self.run.frame_geometry(window)
        # The server reads only what lies on the screen.
        screen_width, screen_height = self.screen.size()
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, screen_width), min(y + height, screen_height)
        rows = self.screen.rows(x0, y0, x1 - x0, y1 - y0) if x1 > x0 and y1 > y0 else None
        if not rows:
            return False
        self.pictures.write_png(os.path.join(self.shots, "startup-%s.png" % name), rows)
        return self.pictures.drawn(rows)

    def wait_drawn(self, session, window, name, what):
        if self.screen is None:
            self.screen = self.pictures.Screen()
        if not self.run.poll(lambda: session.process.poll() is None and self.drawn(window, name), BOUND):
            session.problems.append("%s was not drawn within %d s (startup-%s.png)" % (what, BOUND, name))

    def photo_start(self, name):
        """lists.gpx without its photos: the question comes drawn, Escape answers it, the document shows."""
        out = self.home(name)
        lists = os.path.join(out, "lists.gpx")
        shutil.copy(os.path.join(self.root, "examples/lists.gpx"), lists)
        session = self.run.Session(self.program, out, name, [lists])
        if session.wait_for_frame():
            question = session.wait_for_window(PHOTO_QUESTION, "the question \"%s\"" % PHOTO_QUESTION, BOUND)
            if question:
                self.wait_drawn(session, question, name + "-question", "the question \"%s\"" % PHOTO_QUESTION)
                session.give(["Escape"], question)
                session.wait_for_close(question, "the question answered with Escape")
            title = "Quorvel - [lists.gpx]"
            if not self.run.poll(lambda: self.run.xdotool("getwindowname", session.frame).strip() == title, BOUND):
                session.problems.append("no window of lists.gpx within %d s of the answer" % BOUND)
            else:
                session.settle("opening lists.gpx")
                self.wait_drawn(session, session.frame, name + "-document", "the window of lists.gpx")
            session.quit()
        session.finish()
        session.problems += self.run.message_log_faults(out, self.root)
        return session

    def refused_start(self, name):
        """A file the reader refuses: its error box comes drawn and Return answers it."""
        out = self.home(name)
        path = os.path.join(out, "refused.gpx")
        with open(path, "wb") as f:
            f.write(self.run.REFUSED_FILE)
        session = self.run.Session(self.program, out, name, [path])
        if session.wait_for_frame():
            box = self.run.poll(lambda: session.process.poll() is None and next(iter(session.others()), None), BOUND)
            if not box:
                session.problems.append("the refused file showed no box within %d s" % BOUND)
            else:
                session.titles_seen.append(self.run.xdotool("getwindowname", box).strip())
                self.wait_drawn(session, box, name + "-box", "the box about the refused file")
                session.give(["Return"], box)
                session.wait_for_close(box, "the box about the refused file answered with Return")
                session.settle("the refused file")
            titles = [self.run.xdotool("getwindowname", session.frame).strip()] + list(session.others().values())
            if any("refused.gpx" in title for title in titles):
                session.problems.append("a window of the refused file remains: %s" % titles)
            session.quit()
        session.finish()
        return session


def main():
    program, build, root = sys.argv[1:4]
    run = Run(program, build, root)
    sessions = [run.photo_start("photo"), run.refused_start("refused")]
    sessions += run.run.under_window_manager([lambda: run.photo_start("photo-wm"),
                                              lambda: run.refused_start("refused-wm")])
    problems = []
    for session in sessions:
        print("%s: windows seen: %s" % (session.name, ", ".join(session.titles_seen) or "none but the frame"))
        problems += ["%s: %s" % (session.name, p) for p in session.problems]
    for problem in problems:
        print("FAULT: " + problem)
    if problems:
        return 1
    print("the boxes asked while the command line's file opened were drawn and answered, with and without a "
          "window manager, and the program ended cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
