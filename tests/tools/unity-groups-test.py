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
    "Plain.cpp": ('#include "common/Shared.h"\n#include "foundation/Util.h"\nnamespace fs = std::filesystem;\n'
                  'namespace {\nint Twice(int n) { return 2 * n; }\n}\n'
                  "TEST(Plain, Twice) { EXPECT_EQ(Twice(2), 4); }\n", True),
    "SameHelper.cpp": ("namespace {\nint Twice(int n) { return n + n; }\n}\n", False),
    "Enumerators.cpp": ("namespace {\nenum : int { kFirst = 1, Twice };\n}\n", False),
    "ScopedEnum.cpp": ("namespace {\nenum class Kind { Twice };\n}\n", True),
    "AfterMacroCall.cpp": ("IMPLEMENT_DYNAMIC(CThing, CObject)\nnamespace {\nint Twice(int n) { return n; }\n}\n", False),
    "AfterMessageMap.cpp": ("BEGIN_MESSAGE_MAP(CView, CWnd)\nEND_MESSAGE_MAP()\nclass Twice {};\n", False),
    "EarlyMacro.cpp": ('#define QUORVEL_TESTING 1\n#include "common/Shared.h"\n', False),
    # A helper named as a function of a header that Plain.cpp includes could take its calls.
    "HeaderName.cpp": ("namespace {\nstd::string Describe(int) { return \"\"; }\n}\n", False),
    "ProgramName.cpp": ("namespace {\nint Parse(int n) { return n; }\n}\n", False),
    # A using-directive reaches the sources after it: Plain.cpp's calls of Parse would meet nsx::Parse.
    "UsingDirective.cpp": ('#include "foundation/Ns.h"\nusing namespace nsx;\n', False),
    "UnseenNamespace.cpp": ("using namespace std::chrono;\n", False),
    "Literals.cpp": ("using namespace std::string_view_literals;\n", True),
    "UsingDeclaration.cpp": ("using other::Twice;\n", False),
    # A macro left defined rewrites what follows it.
    "LeftMacro.cpp": ('#include "common/Shared.h"\n#define Twice(n) ((n) * 2)\n', False),
    "UndefinedMacro.cpp": ('#include "common/Shared.h"\n#define Twice(n) ((n) * 2)\nint kFour = Twice(2);\n#undef Twice\n',
                           True),
    "MemberDefinition.cpp": ("int CThing::Twice(int n) { return n * 2; }\n", True),
    # An alias may be declared twice in one file only for the same namespace.
    "SameAlias.cpp": ("namespace fs = ::std::filesystem;\n", True),
    "OtherAlias.cpp": ("namespace fs = std::chrono;\n", False),
    "Other.cpp": ("namespace {\nconst char* kName = \"x\";\n// int Twice;\nconst char* s = \"Twice(\";\n}\n", True),
}

# What the scan takes for declared names: a default argument is no initialiser, a specialisation
# of a template of std no name of its own, a member definition no new name.
NAMES = [
    ("inline int Add(int a, int b = 1) { return a + b; }\ninline std::string Sub(int a) { return {}; }\n", {"Add", "Sub"}),
    ("template <>\nstruct std::hash<Thing> {\n  size_t operator()(const Thing&) const;\n};\n", set()),
    ("const int kTable[] = {1, 2};\nstruct Row { int n; } g_row;\nvoid CThing::Draw() {}\n", {"kTable", "Row", "g_row"}),
]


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
        with open(os.path.join(scratch, "src/foundation/Ns.h"), "w") as f:
            f.write("#pragma once\nnamespace nsx {\nint Parse(int n);\n}\n")
        for name, (text, _) in SOURCES.items():
            with open(os.path.join(tests, "folder", name), "w") as f:
                f.write(text)
        groups.TESTS, groups.SRC = tests, os.path.join(scratch, "src")
        for index, (text, expected) in enumerate(NAMES):
            path = os.path.join(scratch, "names%d.cpp" % index)
            with open(path, "w") as f:
                f.write(text)
            if groups.Scan(path).names != expected:
                faults.append("the scan found %s in %r, not %s" % (groups.Scan(path).names, text, expected))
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
        # The program's folders are grouped by the same rules, into their own list.
        for name, text in (("A.cpp", "namespace {\nint Helper() { return 1; }\n}\n"),
                           ("B.cpp", "static int Helper() { return 2; }\n"), ("C.cpp", "void CThing::Helper() {}\n")):
            os.makedirs(os.path.join(scratch, "src/sub"), exist_ok=True)
            with open(os.path.join(scratch, "src/sub", name), "w") as f:
                f.write(text)
        made = groups.make_groups(8, "src").get("sub", [])
        if made != [["sub/A.cpp", "sub/C.cpp"]]:
            faults.append("the program folder was grouped as %s, not A.cpp with C.cpp apart from B.cpp" % made)
        listed = os.path.join(scratch, "SourceUnityGroups.cmake")
        groups.TREES["src"]["list"] = listed
        with open(listed, "w") as f:
            groups.write({"sub": made}, "src", f)
        if groups.read_groups("src") != {"sub_1": ["sub/A.cpp", "sub/C.cpp"]}:
            faults.append("the written program groups read back as %s" % groups.read_groups("src"))
    for fault in faults:
        print("unity-groups-test: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
