#!/usr/bin/env python3
"""Groups the sources of each folder of src/ and tests/ into unity files whose sources share no name.

    tools/unity-groups.py --write [--size N]     writes cmake/SourceUnityGroups.cmake and
                                                 cmake/TestUnityGroups.cmake
    tools/unity-groups.py --check                 checks both lists against the sources
    tools/unity-groups.py [--size N]              prints the test groups only

For each folder it makes groups of at most N sources (8 by default) that may be compiled as one
file. Two sources may share a group only when no name declared at file scope (in an anonymous
or named namespace, static or not: functions, classes, variables, aliases, using-declarations,
macros) appears in both, none of them is declared by a header of the program or of the tests
that the other includes (a helper could silently take a call meant for the header's function),
neither leaves defined a macro whose name appears in the other or its headers, neither has a
using-directive whose namespace declares a name the other sees outside that namespace (or a
namespace whose names the scan cannot see, as the standard library's), and neither defines a
macro before its first include (that macro would not reach headers another source already
included). Two aliases of one name for the same namespace are no clash. A definition of a
member of a class ("C::Name") or of what an included header declares is no new name. The grouping is then verified by the build itself; a source that
still clashes is written to EXCLUDED below.

With --check it reports the sources of a group that now share a name (an edit since the list
was made), naming the source and the name; it fails then. A source in no group, as a new
one, is compiled alone.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS = os.path.join(ROOT, "tests")
LIST = os.path.join(ROOT, "cmake", "TestUnityGroups.cmake")
SKIPPED_DIRS = ("common", "fixtures", "garminsim", "simulators")
# Sources that the scan let through but that do not compile together with others, and the
# sources of the modules opened on use, which are not part of the program's libraries.
EXCLUDED = {"platform/imaging/ImgSourceExifModule.cpp", "platform/webengine/SiteViewModule.cpp"}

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


class Scan:
    """What one file declares at file scope and what it could change in the files after it."""

    def __init__(self, path):
        text = strip(open(path, encoding="utf-8", errors="replace").read())
        self.names = set()          # every name declared at file scope, in any namespace; macros as "#NAME"
        self.internal = set()       # declared static or in an anonymous namespace
        self.global_names = set()   # declared outside every named namespace
        self.by_namespace = {}      # named namespace: the names declared in it
        self.directives = set()     # namespaces of its file-scope using-directives
        self.macros = set()         # macros it defines and leaves defined
        self.early_macro = False    # a macro defined before its first include
        self.aliases = {}           # namespace alias: the namespace it names
        self.tokens = set(re.findall(r"[A-Za-z_]\w*", text))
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
                    self.names.add("#" + m.group(1))
                    self.global_names.add("#" + m.group(1))
                    self.macros.add(m.group(1))
                    if not seen_include:
                        self.early_macro = True
                m = re.match(r"undef\s+(\w+)", directive)
                if m:
                    self.macros.discard(m.group(1))
                body_lines.append("")
            else:
                body_lines.append(line)
        self._walk("\n".join(body_lines))

    def _declare(self, statement, namespaces):
        if statement[:2] == ["using", "namespace"]:
            self.directives.add("".join(statement[2:]))
            return
        if statement[:1] == ["namespace"] and statement[2:3] == ["="]:
            self.aliases[statement[1]] = "".join(statement[3:]).lstrip(":")
            self._add({statement[1]}, namespaces, False)
            return
        found = set()
        record(statement, found)
        self._add(found, namespaces, "static" in statement)

    def _add(self, found, namespaces, static):
        named = "::".join(n for n in namespaces if n)
        self.names |= found
        if named:
            self.by_namespace.setdefault(named, set()).update(found)
        else:
            self.global_names |= found
        if static or "" in namespaces:
            self.internal |= found

    def _walk(self, body):
        # Namespaces open a scope that still is file scope.
        tokens = re.findall(r"[A-Za-z_]\w*|::|->|\S", body)
        depth = 0          # braces other than namespaces'
        declarators_follow = False
        enumerators = False
        enum_statement = []
        namespaces = []    # the open namespaces' names, "" for an anonymous one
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
                        namespaces.append("".join(tokens[i + 1:j]))
                        statement = []
                        i = j + 1
                        continue
                if t == "{":
                    self._declare(statement, namespaces)
                    # After a class body or an initialiser, declarators or the ";" follow.
                    declarators_follow = (statement[-1:] == ["="] or
                                          any(x in ("class", "struct", "union", "enum") for x in outside_parentheses(statement)))
                    # An unscoped enumeration's enumerators are file-scope names.
                    k = statement.index("enum") if "enum" in statement else -1
                    enumerators = k >= 0 and (k + 1 >= len(statement) or statement[k + 1] not in ("class", "struct"))
                    enum_statement = statement
                    depth += 1
                    statement = []
                elif t == "}":
                    if namespaces:
                        namespaces.pop()
                    statement = []
                elif t == ";":
                    self._declare(statement, namespaces)
                    statement = []
                else:
                    statement.append(t)
            else:
                if enumerators and depth == 1 and tokens[i - 1] in ("{", ",") and re.match(r"[A-Za-z_]\w*$", t):
                    self._add({t}, namespaces, "static" in enum_statement)
                if t == "{":
                    depth += 1
                elif t == "}":
                    depth -= 1
                    if depth == 0:
                        statement = ["}"] if declarators_follow else []
            i += 1


def outside_parentheses(statement):
    depth, kept = 0, []
    for t in statement:
        depth += {"(": 1, ")": -1}.get(t, 0)
        if depth == 0 and t != ")":
            kept.append(t)
    return kept


def file_scope_names(path):
    """The names a source declares at file scope, and whether it defines a macro before an include."""
    scan = Scan(path)
    return scan.names, scan.early_macro


def record(statement, names):
    """Adds the name a file-scope statement declares, if any."""
    if not statement or statement[0] in ("using", "extern") and "=" not in statement:
        # A using-declaration brings its name into this scope.
        if statement[:1] == ["using"] and statement[1:2] != ["namespace"]:
            idents = [t for t in statement if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
            if idents:
                names.add(idents[-1])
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
            # "struct std::hash<C>" specialises another namespace's template: no name of its own.
            if j < len(statement) and re.match(r"[A-Za-z_]\w*$", statement[j]) and statement[j + 1:j + 2] != ["::"]:
                names.add(statement[j])
            if "(" not in statement[:k]:
                return
    # A function or variable: the last identifier before the first "(", "=", "[" or "{".
    # An out-of-line definition of a class's member (a name after "::") declares nothing new.
    name = None
    for k, t in enumerate(statement):
        if t in ("(", "=", "[", "{", ":"):
            break
        if t == "operator":
            name = None if k and statement[k - 1] == "::" else "operator" + "".join(statement[k + 1:k + 3])
            break
        if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS:
            name = None if k and statement[k - 1] == "::" else t
    if name:
        names.add(name)


SRC = os.path.join(ROOT, "src")
SCANS = {}


def scan(path):
    if path not in SCANS:
        SCANS[path] = Scan(path)
    return SCANS[path]


def include_bases(path):
    """Where the build looks for a quoted include of this file."""
    return (os.path.dirname(path), TESTS, SRC, os.path.join(SRC, "platform"), os.path.join(TESTS, "garminsim"))


DIRECT_INCLUDES = {}


def direct_includes(path):
    if path not in DIRECT_INCLUDES:
        found = []
        text = open(path, encoding="utf-8", errors="replace").read()
        for m in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
            for base in include_bases(path):
                header = os.path.normpath(os.path.join(base, m.group(1)))
                if os.path.isfile(header):
                    found.append(header)
                    break
        DIRECT_INCLUDES[path] = found
    return DIRECT_INCLUDES[path]


def included_headers(path, seen=None):
    """The headers of tests/ and src/ that a source includes, directly or through another one."""
    seen = set() if seen is None else seen
    for header in direct_includes(path):
        if header not in seen:
            seen.add(header)
            included_headers(header, seen)
    return seen


def header_names(header):
    return scan(header).names


NAMESPACES = {}


def namespace_names(namespace):
    """The names the headers of src/ and tests/ declare in a namespace; None for one they never open."""
    if not NAMESPACES:
        NAMESPACES[None] = set()
        for top in (SRC, TESTS):
            for dirpath, _, files in os.walk(top):
                for f in files:
                    if f.endswith(".h"):
                        for name, names in scan(os.path.join(dirpath, f)).by_namespace.items():
                            NAMESPACES.setdefault(name, set()).update(names)
    return NAMESPACES.get(namespace)


class Source:
    """A source's own file-scope names and those of the headers it includes."""

    def __init__(self, rel, top=None):
        top = TESTS if top is None else top
        path = os.path.join(top, rel)
        self.rel = rel
        own = scan(path)
        self.own = set(own.names)
        self.early_macro = own.early_macro
        self.macros = own.macros
        self.directives = own.directives
        self.headers = {}  # name: the test headers that declare it
        self.program_names = set()  # declared by the program's headers it includes
        self.visible = set(own.global_names)  # names it sees outside every named namespace
        self.tokens = set(own.tokens)  # every identifier of it and its headers, which a macro could replace
        self.aliases = dict(own.aliases)
        stem = os.path.splitext(os.path.basename(rel))[0]
        declared = set()
        for header in included_headers(path):
            names = header_names(header)
            declared |= names
            self.visible |= scan(header).global_names
            self.tokens |= scan(header).tokens
            self.aliases.update(scan(header).aliases)
            if header.startswith(TESTS + os.sep):
                for name in names:
                    self.headers.setdefault(name, set()).add(header)
            else:
                self.program_names |= names
            # A source that defines what its own header declares declares nothing twice.
            if os.path.splitext(os.path.basename(header))[0] == stem:
                self.own -= names
        # Nor does one that defines, with external linkage, what another of its headers declares.
        self.own -= declared - own.internal

    def clashes(self, other):
        """The names that would be declared twice if both were one file (a header's are once)."""
        # A helper named as something the other source calls from a header could take the call.
        shared = (self.own & (other.own | other.headers.keys() | other.program_names)) | \
                 (other.own & (self.headers.keys() | self.program_names))
        # The same name from two different headers.
        shared |= {n for n in self.headers.keys() & other.headers.keys() if len(self.headers[n] | other.headers[n]) > 1}
        # A macro one of them leaves defined would rewrite the other's text or headers.
        shared |= {"#" + m for m in (self.macros & other.tokens) | (other.macros & self.tokens)}
        # A using-directive reaches every source after it in the unity file.
        for a, b in ((self, other), (other, self)):
            for namespace in a.directives - b.directives:
                if namespace.endswith("literals"):
                    continue  # literal operators only, whose names no identifier can take
                names = namespace_names(namespace)
                if names is None:
                    shared.add("using namespace " + namespace)  # its names cannot be seen here
                else:
                    shared |= names & b.visible
        # A namespace alias may be declared again for the namespace it already names.
        return {n for n in shared if n not in self.aliases or self.aliases[n] != other.aliases.get(n)}


# The trees whose folders are grouped: the program's and the tests'.
TREES = {
    "src": {"list": os.path.join(ROOT, "cmake", "SourceUnityGroups.cmake"), "function": "quorvel_unity_group",
            "skipped": ("app",), "what": "program sources"},
    "tests": {"list": os.path.join(ROOT, "cmake", "TestUnityGroups.cmake"), "function": "quorvel_unity_group",
              "skipped": SKIPPED_DIRS, "what": "test sources"},
}


def tree_top(tree):
    return SRC if tree == "src" else TESTS


def folders(tree="tests"):
    top = tree_top(tree)
    result = {}
    for dirpath, _, files in os.walk(top):
        rel = os.path.relpath(dirpath, top)
        if rel == "." or rel.split(os.sep)[0] in TREES[tree]["skipped"]:
            continue
        sources = sorted(f for f in files if f.endswith(".cpp"))
        if sources:
            result[rel] = [os.path.join(rel, f) for f in sources]
    return dict(sorted(result.items()))


def make_groups(size, tree="tests"):
    groups = {}
    for folder, sources in folders(tree).items():
        chosen = []
        for rel in sources:
            if rel in EXCLUDED:
                continue
            source = Source(rel, tree_top(tree))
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


def write(groups, tree, out):
    out.write("# Written by tools/unity-groups.py: %s that are compiled together, one unity file a\n"
              % TREES[tree]["what"])
    out.write("# group. A source in no group (a new one, or one that clashes) is compiled alone.\n")
    for folder, folder_groups in groups.items():
        for index, sources in enumerate(folder_groups, 1):
            name = "%s_%d" % (folder.replace("/", "_"), index)
            out.write("%s(%s\n" % (TREES[tree]["function"], name))
            for source in sources:
                out.write("  %s\n" % source)
            out.write(")\n")


def read_groups(tree="tests"):
    text = open(TREES[tree]["list"]).read()
    pattern = r"%s\((\w+)\s+([^)]*)\)" % TREES[tree]["function"]
    return {m.group(1): m.group(2).split() for m in re.finditer(pattern, text)}


def check():
    faults = []
    for tree in TREES:
        top = tree_top(tree)
        for name, sources in read_groups(tree).items():
            seen = []
            for rel in sources:
                if not os.path.exists(os.path.join(top, rel)):
                    continue
                source = Source(rel, top)
                if source.early_macro:
                    faults.append("%s (group %s) defines a macro before its first include" % (rel, name))
                for other in seen:
                    for shared in sorted(source.clashes(other)):
                        faults.append("%s and %s (group %s) both declare %s" % (rel, other.rel, name, shared))
                seen.append(source)
    for fault in faults:
        print("unity group: " + fault)
    if faults:
        print("Rename the helper, or run tools/unity-groups.py --write")
    return 1 if faults else 0


def main():
    args = sys.argv[1:]
    if "--check" in args:
        return check()
    size = int(args[args.index("--size") + 1]) if "--size" in args else 8
    if "--write" in args:
        for tree in TREES:
            with open(TREES[tree]["list"], "w") as out:
                write(make_groups(size, tree), tree, out)
        return 0
    # The older form: the test groups on standard output.
    write(make_groups(size, "tests"), "tests", sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
