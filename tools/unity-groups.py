#!/usr/bin/env python3
"""Groups the test sources of each test folder into unity files whose sources share no name.

    tools/unity-groups.py [--check] [--size N]

Without --check it prints cmake/TestUnityGroups.cmake: for each folder of tests/, groups of at
most N sources (8 by default) that may be compiled as one file. Two sources may share a group
only when no name declared at file scope (in an anonymous or named namespace, static or not:
functions, classes, variables, aliases, macros) appears in both, none of them is declared by
a header of the program or of the tests that the other includes (a helper could silently take
a call meant for the header's function), and neither defines a macro
before its first include (that macro would not reach headers another source already
included). The grouping is then verified by the build itself; a source that still clashes is
written to EXCLUDED below.

With --check it reads cmake/TestUnityGroups.cmake and reports the sources of a group that now
share a name (an edit since the list was made), naming the source and the name; it fails then.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS = os.path.join(ROOT, "tests")
LIST = os.path.join(ROOT, "cmake", "TestUnityGroups.cmake")
SKIPPED_DIRS = ("common", "fixtures", "garminsim", "simulators")
# Sources that the scan let through but that do not compile together with others.
EXCLUDED = set()

KEYWORDS = {"const", "constexpr", "static", "inline", "extern", "volatile", "unsigned", "signed", "struct", "class",
            "enum", "union", "typename", "template", "using", "typedef", "auto", "return", "final", "override",
            "noexcept", "operator", "decltype", "thread_local", "mutable", "virtual", "explicit", "friend"}
# Macro calls at file scope whose generated names the linker already keeps unique.
TEST_MACROS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_SUITE|TYPED_TEST_P|REGISTER_TYPED_TEST_SUITE_P|"
                         r"INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|GTEST_ALLOW_\w+|"
                         r"IMPLEMENT_\w+|DECLARE_\w+|BEGIN_MESSAGE_MAP|END_MESSAGE_MAP|ON_\w+)$")


def strip(text):
    """The source without comments, string and character literals (kept as empty quotes)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()) and i + 1 < n and text[i + 1].isalnum():
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def file_scope_names(path):
    """The names a source declares at file scope, and whether it defines a macro before an include."""
    text = strip(open(path, encoding="utf-8", errors="replace").read())
    names = set()
    early_macro = False
    seen_include = False
    body_lines = []
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("#"):
            directive = s[1:].strip()
            if directive.startswith("include"):
                seen_include = True
            m = re.match(r"define\s+(\w+)", directive)
            if m:
                names.add("#" + m.group(1))
                if not seen_include:
                    early_macro = True
            body_lines.append("")
        else:
            body_lines.append(line)
    body = "\n".join(body_lines)

    # Walk the statements at file scope: namespaces open a scope that still is file scope.
    tokens = re.findall(r"[A-Za-z_]\w*|::|->|\S", body)
    depth = 0          # braces other than namespaces'
    declarators_follow = False
    enumerators = False
    scope_stack = []   # True for a namespace's brace
    statement = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if depth == 0:
            if t == "namespace":
                j = i + 1
                while j < len(tokens) and tokens[j] not in ("{", ";", "="):
                    j += 1
                if j < len(tokens) and tokens[j] == "{":
                    scope_stack.append(True)
                    statement = []
                    i = j + 1
                    continue
            if t == "{":
                record(statement, names)
                # After a class body or an initialiser, declarators or the ";" follow.
                declarators_follow = any(x in ("class", "struct", "union", "enum", "=") for x in statement)
                # An unscoped enumeration's enumerators are file-scope names.
                k = statement.index("enum") if "enum" in statement else -1
                enumerators = k >= 0 and (k + 1 >= len(statement) or statement[k + 1] not in ("class", "struct"))
                scope_stack.append(False)
                depth += 1
                statement = []
            elif t == "}":
                if scope_stack:
                    scope_stack.pop()
                statement = []
            elif t == ";":
                record(statement, names)
                statement = []
            else:
                statement.append(t)
        else:
            if enumerators and depth == 1 and tokens[i - 1] in ("{", ",") and re.match(r"[A-Za-z_]\w*$", t):
                names.add(t)
            if t == "{":
                scope_stack.append(False)
                depth += 1
            elif t == "}":
                scope_stack.pop()
                depth -= 1
                if depth == 0:
                    statement = ["}"] if declarators_follow else []
        i += 1
    return names, early_macro


def record(statement, names):
    """Adds the name a file-scope statement declares, if any."""
    if not statement or statement[0] in ("using", "extern") and "=" not in statement:
        if statement[:2] == ["using", "namespace"]:
            names.add("using namespace " + "".join(statement[2:]))
        return
    while statement and statement[0] == "template":
        depth, j = 0, 1
        while j < len(statement):
            if statement[j] == "<":
                depth += 1
            elif statement[j] == ">":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        statement = statement[j + 1:]
    if not statement:
        return
    if statement[0] == "}":
        # The declarators after a class body.
        rest = [t for t in statement[1:] if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
        if rest:
            names.add(rest[0])
        return
    if statement[0] == "using" and "=" in statement:
        names.add(statement[1])
        return
    if statement[0] == "typedef":
        idents = [t for t in statement if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
        if idents:
            names.add(idents[-1])
        return
    # Macro calls lead the statement ("END_MESSAGE_MAP()" has no ";" after it); one that
    # declares something names it first.
    while statement and re.match(r"[A-Z][A-Z0-9_]+$", statement[0]):
        macro = statement[0]
        if len(statement) > 1 and statement[1] == "(":
            depth, j = 0, 1
            while j < len(statement):
                depth += {"(": 1, ")": -1}.get(statement[j], 0)
                if depth == 0:
                    break
                j += 1
            if not TEST_MACROS.match(macro) and len(statement) > 2:
                names.add(macro + "(" + statement[2])
            statement = statement[j + 1:]
        else:
            statement = statement[1:]
    if not statement or statement[0] == "static_assert":
        return
    for k, t in enumerate(statement):
        if t in ("class", "struct", "union", "enum") and (k == 0 or statement[k - 1] not in ("(", ",", "<")):
            j = k + 1
            while j < len(statement) and statement[j] in ("class", "struct", "[", "]", "alignas"):
                j += 1
            if j < len(statement) and re.match(r"[A-Za-z_]\w*$", statement[j]):
                names.add(statement[j])
            if "(" not in statement[:k]:
                return
    # A function or variable: the last identifier before the first "(", "=", "[" or "{".
    name = None
    for k, t in enumerate(statement):
        if t in ("(", "=", "[", "{", ":"):
            break
        if t == "operator":
            name = "operator" + "".join(statement[k + 1:k + 3])
            break
        if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS:
            name = t
    if name:
        names.add(name)


SRC = os.path.join(ROOT, "src")
HEADER_NAMES = {}


def included_headers(path, seen=None):
    """The headers of tests/ and src/ that a source includes, directly or through another one."""
    seen = set() if seen is None else seen
    for m in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', open(path, encoding="utf-8", errors="replace").read(), re.M):
        for base in (os.path.dirname(path), TESTS, SRC, os.path.join(SRC, "platform")):
            header = os.path.normpath(os.path.join(base, m.group(1)))
            if os.path.isfile(header):
                if header not in seen:
                    seen.add(header)
                    included_headers(header, seen)
                break
    return seen


def header_names(header):
    if header not in HEADER_NAMES:
        HEADER_NAMES[header] = file_scope_names(header)[0]
    return HEADER_NAMES[header]


class Source:
    """A source's own file-scope names and those of the test headers it includes."""

    def __init__(self, rel):
        path = os.path.join(TESTS, rel)
        self.rel = rel
        self.own, self.early_macro = file_scope_names(path)
        self.headers = {}  # name: the test headers that declare it
        self.program_names = set()  # declared by the program's headers it includes
        stem = os.path.splitext(os.path.basename(rel))[0]
        for header in included_headers(path):
            names = header_names(header)
            if header.startswith(TESTS + os.sep):
                for name in names:
                    self.headers.setdefault(name, set()).add(header)
            else:
                self.program_names |= names
            # A source that defines what its own header declares declares nothing twice.
            if os.path.splitext(os.path.basename(header))[0] == stem:
                self.own -= names

    def clashes(self, other):
        """The names that would be declared twice if both were one file (a header's are once)."""
        # A helper named as something the other source calls from a header could take the call.
        shared = (self.own & (other.own | other.headers.keys() | other.program_names)) | \
                 (other.own & (self.headers.keys() | self.program_names))
        # The same name from two different headers.
        shared |= {n for n in self.headers.keys() & other.headers.keys() if len(self.headers[n] | other.headers[n]) > 1}
        return {n for n in shared if not n.startswith("using namespace ")}


def folders():
    result = {}
    for dirpath, _, files in os.walk(TESTS):
        rel = os.path.relpath(dirpath, TESTS)
        if rel == "." or rel.split(os.sep)[0] in SKIPPED_DIRS:
            continue
        sources = sorted(f for f in files if f.endswith(".cpp"))
        if sources:
            result[rel] = [os.path.join(rel, f) for f in sources]
    return dict(sorted(result.items()))


def make_groups(size):
    groups = {}
    for folder, sources in folders().items():
        chosen = []
        for rel in sources:
            if rel in EXCLUDED:
                continue
            source = Source(rel)
            if source.early_macro:
                continue
            for group in chosen:
                if len(group) < size and not any(source.clashes(member) for member in group):
                    group.append(source)
                    break
            else:
                chosen.append([source])
        kept = [[s.rel for s in g] for g in chosen if len(g) > 1]
        if kept:
            groups[folder] = kept
    return groups


def write(groups):
    print("# Written by tools/unity-groups.py: test sources that are compiled together, one unity file a")
    print("# group. A source in no group (a new one, or one that clashes) is compiled alone.")
    for folder, folder_groups in groups.items():
        for index, sources in enumerate(folder_groups, 1):
            name = "%s_%d" % (folder.replace("/", "_"), index)
            print("quorvel_test_unity_group(%s" % name)
            for source in sources:
                print("  %s" % source)
            print(")")


def read_groups():
    text = open(LIST).read()
    return {m.group(1): m.group(2).split() for m in re.finditer(r"quorvel_test_unity_group\((\w+)\s+([^)]*)\)", text)}


def check():
    faults = []
    for name, sources in read_groups().items():
        seen = []
        for rel in sources:
            if not os.path.exists(os.path.join(TESTS, rel)):
                continue
            source = Source(rel)
            if source.early_macro:
                faults.append("%s (group %s) defines a macro before its first include" % (rel, name))
            for other in seen:
                for shared in sorted(source.clashes(other)):
                    faults.append("%s and %s (group %s) both declare %s" % (rel, other.rel, name, shared))
            seen.append(source)
    for fault in faults:
        print("unity group: " + fault)
    if faults:
        print("Rename the helper, or run tools/unity-groups.py > cmake/TestUnityGroups.cmake")
    return 1 if faults else 0


def main():
    args = sys.argv[1:]
    if "--check" in args:
        return check()
    size = int(args[args.index("--size") + 1]) if "--size" in args else 8
    write(make_groups(size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
