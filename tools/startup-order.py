#!/usr/bin/env python3
"""Writes cmake/StartedProgramOrder.ld: the functions of the program that a start of the
program to its idle first window runs (on a virtual X screen, bench/idle-memory.sh), then
those that a start of the open-and-save driver runs (with the open and save of
examples/trip.gpx), in one output section placed before the rest of the code, so that a start
maps a few pages of the program's code instead of a page here and there all over it. GNU ld
reads the script with -ffunction-sections objects (quorvel_started_program in CMakeLists.txt).

  tools/startup-order.py [BUILD]     (BUILD defaults to build/; needs valgrind, Xvfb, xdotool)

The list only places code: a function missing from it, or named in it but gone, changes
nothing but where the code lies. Run it again after large changes to what a start does.
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPT = os.path.join(ROOT, "cmake", "StartedProgramOrder.ld")


def defined_functions(binary):
    listing = subprocess.run(["nm", "--defined-only", binary], check=True, capture_output=True, text=True).stdout
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "tTwW"}


def functions_in_profile(profile, binary):
    """The symbols of the binary's own code that ran, in the order the profile first names them.
    Valgrind names no object for the code of a section that a linker script placed (the list
    this writes), so those functions are known by being the binary's own."""
    own = defined_functions(binary)
    objects, names, order, seen = {}, {}, [], set()
    current = None
    with open(profile) as f:
        for line in f:
            m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if not m:
                continue
            kind, number, name = m.groups()
            table = objects if kind.endswith("ob") else names
            if name:
                table[number] = name
            if kind == "ob":
                current = objects[number]
            elif kind == "fn" and current in (binary, "???") and names[number] in own and names[number] not in seen:
                seen.add(names[number])
                order.append(names[number])
    return order


def driver_functions_run(driver, sample):
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile, driver,
                        sample, "--save-gpx", os.path.join(folder, "saved.gpx")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return functions_in_profile(profile, driver)


def program_functions_run(build, program):
    """What the program runs from its start to its idle first window, ended with Ctrl+Q."""
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "callgrind.out")
        subprocess.run([os.path.join(ROOT, "bench", "idle-memory.sh"), "--build", build, "--callgrind", profile],
                       check=True, stdout=subprocess.DEVNULL)
        return functions_in_profile(profile, program)


def section_names(symbol):
    """The input sections that may hold the function: a complete constructor or destructor
    (C1, D1) is usually an alias of the base one (C2, D2), whose name its section carries."""
    if symbol.startswith("_GLOBAL__sub_I_"):
        return [".text.startup." + symbol]
    result = [".text." + symbol]
    alias = re.sub(r"([CD])1(E|I)", r"\g<1>2\2", symbol)
    if alias != symbol:
        result.append(".text." + alias)
    return result


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    driver = os.path.join(build, "bench", "quorvel_opensave")
    program = os.path.join(build, "src", "quorvel")
    sample = os.path.join(ROOT, "examples", "trip.gpx")
    symbols = program_functions_run(build, program)
    known = set(symbols)
    symbols += [s for s in driver_functions_run(driver, sample) if s not in known]
    sections = []
    for symbol in symbols:
        if re.fullmatch(r"[A-Za-z0-9_.$]+", symbol):
            sections.extend(section_names(symbol))
    with open(SCRIPT, "w") as out:
        out.write("/* The functions a start runs, side by side before the rest of the code; written by\n"
                  "   tools/startup-order.py. */\n")
        out.write("SECTIONS\n{\n  .text.started :\n  {\n")
        for name in sections:
            out.write("    *(%s)\n" % name)
        out.write("  }\n}\nINSERT BEFORE .text;\n")
    print("%s: %d sections" % (os.path.relpath(SCRIPT, ROOT), len(sections)))


if __name__ == "__main__":
    main()
