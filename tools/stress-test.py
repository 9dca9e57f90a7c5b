#!/usr/bin/env python3
"""Runs the test suite, or the tests a ctest regex chooses, again and again on a few cores that
busy loops keep loaded, and reports every failure with its run and the log that holds it.

    tools/stress-test.py [--runs N] [--busy K] [--cores LIST] [--jobs J] [--build FOLDER]
                         [-R REGEX] [-E REGEX] [--logs FOLDER]

Defaults: 5 runs, 4 busy loops, cores 0,1 (for taskset), ctest --parallel 2, build/, logs in
FOLDER/stress/. ctest and everything it starts, and the busy loops, share the cores. Each
run's ctest output goes to run-NN.log and ctest's full record of it (every test's output) to
run-NN-tests.log. Exits 0 when no run failed, 1 when one did, 2 on a wrong call.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_busy_loops(count, cores):
    return [subprocess.Popen(["taskset", "-c", cores, "sh", "-c", "while :; do :; done"],
                             preexec_fn=die_with_parent) for _ in range(count)]


def end(processes):
    for process in processes:
        if process.poll() is None:
            process.kill()
    for process in processes:
        process.wait()


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def stop_on_signal(number, _frame):
    raise SystemExit(128 + number)


def failed_tests(build):
    """The tests ctest's last run recorded as failed ("N:name" lines)."""
    path = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as record:
        return [line.strip().split(":", 1)[1] for line in record if ":" in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--busy", type=int, default=4, help="busy loops on the cores")
    parser.add_argument("--cores", default="0,1", help="taskset's list of cores")
    parser.add_argument("--jobs", type=int, default=2, help="ctest --parallel")
    parser.add_argument("--build", default="build")
    parser.add_argument("-R", dest="include", help="ctest -R: the tests to run")
    parser.add_argument("-E", dest="exclude", help="ctest -E: tests to leave out")
    parser.add_argument("--logs", help="where the logs go (default BUILD/stress)")
    args = parser.parse_args()
    if args.runs < 1 or args.busy < 0 or args.jobs < 1:
        parser.error("--runs and --jobs take a number from 1, --busy one from 0")
    for tool in ("ctest", "taskset"):
        if not shutil.which(tool):
            print("stress-test: %s is missing" % tool, file=sys.stderr)
            return 2
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "CTestTestfile.cmake")):
        print("stress-test: no ctest build folder at %s" % build, file=sys.stderr)
        return 2
    logs = os.path.abspath(args.logs or os.path.join(build, "stress"))
    os.makedirs(logs, exist_ok=True)
    command = ["taskset", "-c", args.cores, "ctest", "--output-on-failure", "--parallel", str(args.jobs)]
    if args.include:
        command += ["-R", args.include]
    if args.exclude:
        command += ["-E", args.exclude]

    failures = []
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGHUP, stop_on_signal)
    busy = start_busy_loops(args.busy, args.cores)
    try:
        for number in range(1, args.runs + 1):
            log = os.path.join(logs, "run-%02d.log" % number)
            stale = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
            if os.path.exists(stale):
                os.remove(stale)
            began = time.monotonic()
            with open(log, "w", encoding="utf-8") as out:
                # A group of its own, so that whatever the tests started ends with the run.
                tests = subprocess.Popen(command, cwd=build, stdout=out, stderr=subprocess.STDOUT,
                                         preexec_fn=die_with_parent, start_new_session=True)
                try:
                    code = tests.wait()
                finally:
                    end_group(tests)
            seconds = time.monotonic() - began
            record = os.path.join(build, "Testing", "Temporary", "LastTest.log")
            if os.path.exists(record):
                shutil.copy(record, os.path.join(logs, "run-%02d-tests.log" % number))
            with open(log, encoding="utf-8", errors="replace") as out:
                text = out.read()
            ran = re.search(r"(\d+)% tests passed, (\d+) tests failed out of (\d+)", text)
            names = failed_tests(build)
            if code != 0 and not names:
                names = ["(ctest ended with %d; see the log)" % code]
            if ran is None and code == 0:
                names = ["(no test ran; see the log)"]
            for name in names:
                failures.append((name, number, log))
            print("run %d of %d: %s in %.0f s%s" % (number, args.runs, "failed" if names else "passed", seconds,
                                                  "" if not ran else " (%s tests)" % ran.group(3)), flush=True)
            for name in names:
                print("  FAILED %s  (run %d, %s)" % (name, number, log), flush=True)
    finally:
        end(busy)

    print("%d run(s) on cores %s beside %d busy loop(s): %s" %
          (args.runs, args.cores, args.busy, "no failure" if not failures else "%d failure(s)" % len(failures)))
    for name, number, log in failures:
        print("  %s  run %d  %s" % (name, number, log))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
