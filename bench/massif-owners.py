#!/usr/bin/env python3
"""Sums a massif snapshot's heap by the program's own function that asked for it:

    bench/massif-owners.py MASSIF_FILE [--frames N] [--top N] [--snapshot N]

For every allocation path of the snapshot (the last detailed one unless --snapshot names
one) it takes the first N frames (2 by default) of the program's own code, counting from the
allocation outwards, and prints the bytes of each such owner, largest first. Paths that reach
no frame of the program (Qt's own start, the libraries' static data) are summed by their
first frame outside the allocation functions.
"""

import argparse
import re
import sys
from collections import defaultdict

NODE = re.compile(r"^( *)n(\d+): (\d+) (.*)$")
OWN_CODE = re.compile(r"\(in [^)]*/(quorvel|libquorvel_[a-z]+\.so)\)$")


def frame_name(text):
    text = re.sub(r"^0x[0-9A-F]+: ", "", text)
    return re.sub(r" \((in [^)]*|[^()]*:\d+)\)$", "", text)


def snapshots(lines):
    number, tree = None, None
    for line in lines:
        if line.startswith("snapshot="):
            if tree:
                yield number, tree
            number, tree = int(line.split("=")[1]), None
        elif line.startswith(("heap_tree=detailed", "heap_tree=peak")):
            tree = []
        elif tree is not None and NODE.match(line):
            tree.append(line.rstrip("\n"))
    if tree:
        yield number, tree


def owners(tree, frames):
    totals = defaultdict(int)
    stack = []  # (depth, text, bytes, children left)

    def close_leaf(path, size):
        own = [frame_name(t) for t in path if OWN_CODE.search(t)]
        if own:
            key = " < ".join(own[:frames])
        else:
            outside = [frame_name(t) for t in path[1:] if "below" not in t]
            key = "(outside the program) " + (outside[0] if outside else "below the threshold")
        totals[key] += size

    path = []
    for line in tree:
        m = NODE.match(line)
        depth, children, size, text = len(m.group(1)), int(m.group(2)), int(m.group(3)), m.group(4)
        del path[depth:]
        path.append(text)
        if children == 0:
            close_leaf(path, size)
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("massif_file")
    parser.add_argument("--frames", type=int, default=2)
    parser.add_argument("--top", type=int, default=40)
    parser.add_argument("--snapshot", type=int)
    args = parser.parse_args()
    with open(args.massif_file) as f:
        found = [(n, t) for n, t in snapshots(f) if args.snapshot is None or n == args.snapshot]
    if not found:
        print("no detailed snapshot in %s" % args.massif_file, file=sys.stderr)
        return 1
    number, tree = found[-1]
    totals = owners(tree, args.frames)
    total = int(NODE.match(tree[0]).group(3))
    print("snapshot %d: %.1f MiB on the heap" % (number, total / 2**20))
    for key, size in sorted(totals.items(), key=lambda kv: -kv[1])[:args.top]:
        print("%8.2f MiB  %s" % (size / 2**20, key))
    return 0


if __name__ == "__main__":
    sys.exit(main())
