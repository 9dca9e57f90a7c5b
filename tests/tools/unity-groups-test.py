#!/usr/bin/env python3
"""The unity grouping keeps apart the test sources that would clash or change a call when
compiled as one file, and groups the others."""
import importlib.util
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
spec = importlib.util.spec_from_file_location("unity_groups", os.path.join(root, "tools/unity-groups.py"))
groups = importlib.util.module_from_spec(spec)
spec.loader.exec_module(groups)

SOURCES = {
    # name: (text, may it share a group with "Plain.cpp")
    "Plain.cpp": ('#include "common/Shared.h"\n#include "foundation/Util.h"\nnamespace {\nint Twice(int n) { return 2 * n; }\n}\n'
                  "TEST(Plain, Twice) { EXPECT_EQ(Twice(2), 4); }\n", True),
    "SameHelper.cpp": ("namespace {\nint Twice(int n) { return n + n; }\n}\n", False),
    "Enumerators.cpp": ("namespace {\nenum : int { kFirst = 1, Twice };\n}\n", False),
    "ScopedEnum.cpp": ("namespace {\nenum class Kind { Twice };\n}\n", True),
    "AfterMessageMap.cpp": ("BEGIN_MESSAGE_MAP(CView, CWnd)\nEND_MESSAGE_MAP()\nclass Twice {};\n", False),
    "EarlyMacro.cpp": ('#define QUORVEL_TESTING 1\n#include "common/Shared.h"\n', False),
    # A helper named as a function of a header that Plain.cpp includes could take its calls.
    "HeaderName.cpp": ("namespace {\nstd::string Describe(int) { return \"\"; }\n}\n", False),
    "ProgramName.cpp": ("namespace {\nint Parse(int n) { return n; }\n}\n", False),
    "Other.cpp": ("namespace {\nconst char* kName = \"x\";\n// int Twice;\nconst char* s = \"Twice(\";\n}\n", True),
}


def main():
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        tests = os.path.join(scratch, "tests")
        os.makedirs(os.path.join(tests, "common"))
        os.makedirs(os.path.join(tests, "folder"))
        with open(os.path.join(tests, "common/Shared.h"), "w") as f:
            f.write("#pragma once\nstd::string Describe(double value);\n")
        os.makedirs(os.path.join(scratch, "src/foundation"))
        with open(os.path.join(scratch, "src/foundation/Util.h"), "w") as f:
            f.write("#pragma once\nint Parse(const char* text);\n")
        for name, (text, _) in SOURCES.items():
            with open(os.path.join(tests, "folder", name), "w") as f:
                f.write(text)
        groups.TESTS, groups.SRC = tests, os.path.join(scratch, "src")
        plain = groups.Source("folder/Plain.cpp")
        for name, (_, together) in SOURCES.items():
            if name == "Plain.cpp":
                continue
            source = groups.Source("folder/" + name)
            apart = bool(source.clashes(plain)) or source.early_macro
            if apart == together:
                faults.append("%s %s be grouped with Plain.cpp" % (name, "should" if together else "should not"))
        made = groups.make_groups(8).get("folder", [])
        for group in made:
            members = [groups.Source(rel) for rel in group]
            for i, a in enumerate(members):
                for b in members[i + 1:]:
                    if a.clashes(b):
                        faults.append("%s and %s were grouped though both declare %s" % (a.rel, b.rel, a.clashes(b)))
        if not any("folder/Other.cpp" in g and "folder/ScopedEnum.cpp" in g for g in made):
            faults.append("Other.cpp and ScopedEnum.cpp, which share no name, are not grouped: %s" % made)
        if any("folder/EarlyMacro.cpp" in g for g in made):
            faults.append("a source that defines a macro before its includes was grouped")
    for fault in faults:
        print("unity-groups-test: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
