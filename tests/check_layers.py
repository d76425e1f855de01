#!/usr/bin/env python3
"""The source folders are layers: an include under src/ points only down the order below
(or into its own folder). Every include that crosses upward is reported as
file:line, except the crossings still listed in layer_crossings.txt; a listed crossing
that is gone is reported too, so the list only shrinks (--prune drops those lines)."""

import os
import re
import sys

# Lowest first. A folder may include itself and every folder before it; the two editors
# sit side by side at the top and do not include each other.
LAYERS = [
    ("automation",),
    ("core",),
    ("values",),
    ("engine",),
    ("language",),
    ("language/statements",),
    ("builtins",),
    ("macros",),
    ("userdialog",),
    ("host",),
    ("editor", "dialog_editor"),
]

RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer folder of a path relative to src/ (None for one outside the layers)."""
    parts = path.split("/")
    if len(parts) > 2 and parts[0] == "language" and parts[1] == "statements":
        return "language/statements"
    return parts[0] if len(parts) > 1 and parts[0] in RANK else None


def allowed(source, target):
    if source == target:
        return True
    return RANK[target] < RANK[source]


def crossings(src):
    """(file, line number, included path) for every include that breaks the order."""
    found = []
    for directory, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(directory, name)
            relative = os.path.relpath(full, src).replace(os.sep, "/")
            source = folder_of(relative)
            if source is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = folder_of(match.group(1))
                    if target is not None and not allowed(source, target):
                        found.append((relative, number, match.group(1)))
    return found


def read_listed(path):
    listed = set()
    if not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.split("#", 1)[0].strip()
            if line:
                source, included = line.split()
                listed.add((source, included))
    return listed


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    listed_path = os.path.join(root, "tests", "layer_crossings.txt")
    listed = read_listed(listed_path)
    failures = 0
    present = set()
    for relative, number, included in crossings(src):
        present.add((relative, included))
        if (relative, included) in listed:
            continue
        failures += 1
        print(f"src/{relative}:{number}: {folder_of(relative)} may not include "
              f"\"{included}\" ({folder_of(included)} is a higher layer)")
    for relative, included in sorted(listed - present):
        failures += 1
        print(f"tests/layer_crossings.txt: src/{relative} no longer includes \"{included}\": "
              f"remove the line")
    if "--prune" in sys.argv[1:]:
        prune(listed_path, present)
    print(f"{len(present)} listed crossings left, {failures} failures")
    return 1 if failures else 0


def prune(path, present):
    """Drops the listed crossings that are gone; never adds one."""
    with open(path, encoding="utf-8") as text:
        lines = text.readlines()
    kept = []
    for line in lines:
        entry = line.split("#", 1)[0].split()
        if len(entry) == 2 and tuple(entry) not in present:
            continue
        kept.append(line)
    with open(path, "w", encoding="utf-8") as text:
        text.writelines(kept)


if __name__ == "__main__":
    sys.exit(main())
