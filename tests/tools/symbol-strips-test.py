#!/usr/bin/env python3
"""The symbol strip draws each name with the picture of a whole word of it, and the strips and
their C++ source in the tree are what the script makes of the symbol table now."""
import importlib.util
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is left in the source tree

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
spec = importlib.util.spec_from_file_location("symbol_strips", os.path.join(root, "tools/make-symbol-strips.py"))
strips = importlib.util.module_from_spec(spec)
spec.loader.exec_module(strips)


def drawn(draw):
    cell = strips.Cell()
    draw(cell)
    return cell.px


def badge_of(name):
    return lambda p: strips.badge(p, strips.initials(name), strips.name_colour(name))


# name: how its cell is drawn
PICTURES = {
    "Park": strips.tree,
    "Amusement Park": strips.tree,
    "Parking Area": strips.parking,
    "House": strips.house,
    "Lighthouse": strips.lighthouse,
    "Anchor": strips.anchor,
    "Marina": strips.anchor,
    "Tree Stand": strips.tree,
    "Treed Quarry": badge_of("Treed Quarry"),
    "Fishing Area": strips.fish,
    "Hunt/Fish": strips.fish,
    "bigfish": strips.fish,
    "Boating": strips.boat,
    "swimmer": strips.water,
    "Drinking Water": strips.water,
    "Waterfowl": badge_of("Waterfowl"),
    "Truck Stop": strips.car,
    "Scarf": badge_of("Scarf"),
    "Paws": badge_of("Paws"),
    "Predator Paw": strips.tracks,
}


def main():
    faults = []
    for name, draw in PICTURES.items():
        if drawn(lambda p: strips.draw_symbol(p, name)) != drawn(draw):
            faults.append("%r is not drawn with its own picture" % name)

    anchor = drawn(strips.anchor)
    prohibited = drawn(lambda p: strips.draw_symbol(p, "Anchor Prohibited"))
    if prohibited == anchor or not any(strips.RED in row for row in prohibited):
        faults.append("'Anchor Prohibited' is drawn as a plain anchor")

    with tempfile.TemporaryDirectory() as folder:
        strips.OUT_IMAGES = folder
        strips.OUT_SOURCE = os.path.join(folder, "SymbolStripData.cpp")
        strips.main()
        made = [(strips.OUT_SOURCE, os.path.join(root, "src", "styles", "SymbolStripData.cpp"))]
        made += [(os.path.join(folder, f), os.path.join(root, "resources", "symbols", f)) for f in os.listdir(folder)
                 if f.endswith(".png")]
        for new, kept in made:
            with open(new, "rb") as a, open(kept, "rb") as b:
                if a.read() != b.read():
                    faults.append("%s is not what tools/make-symbol-strips.py makes" % os.path.relpath(kept, root))

    for fault in faults:
        print("symbol-strips-test: " + fault)
    if faults:
        sys.exit(1)
    print("symbol-strips-test: ok")


main()
