#!/usr/bin/env python3
"""The source folders are layers: an include under src/ points only down the order below
(or into its own folder). Every include that crosses upward is reported as file:line.
Where a lower layer needs a higher one, the lower layer declares an interface and the
higher one installs it (src/core/engine_hooks.h)."""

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


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = crossings(os.path.join(root, "src"))
    for relative, number, included in found:
        print(f"src/{relative}:{number}: {folder_of(relative)} may not include "
              f"\"{included}\" ({folder_of(included)} is a higher layer)")
    print(f"{len(found)} upward includes")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
