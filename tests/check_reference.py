#!/usr/bin/env python3
"""The language reference in docs/reference/ is generated from the engine's tables by
qvdocs.exe. This check generates it afresh into a scratch folder and compares file by
file; on any difference it prints the difference and the one command that brings the
tree's files up to date. A builtin row without a description fails here too, by name.
"""
import argparse
import difflib
import os
import subprocess
import sys
import tempfile

REGENERATE = "./qvb docs"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("reference")
    args = parser.parse_args()
    emulator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_run")
    qvdocs = os.path.join(os.path.abspath(args.build), "qvdocs.exe")
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.build)) as scratch:
        proc = subprocess.run([emulator, qvdocs, "Z:" + scratch], capture_output=True,
                              timeout=120)
        if proc.returncode != 0:
            sys.stdout.write(proc.stderr.decode("utf-8", "replace"))
            print("qvdocs failed (exit %d)" % proc.returncode)
            return 1
        fresh = sorted(os.listdir(scratch))
        tree = sorted(os.listdir(args.reference)) if os.path.isdir(args.reference) else []
        stale = 0
        for name in sorted(set(fresh) | set(tree)):
            old = read(os.path.join(args.reference, name))
            new = read(os.path.join(scratch, name))
            if old == new:
                continue
            stale += 1
            label = os.path.join(args.reference, name)
            sys.stdout.writelines(difflib.unified_diff(
                old, new, label + " (in the tree)", label + " (from the tables)", n=1))
        if stale:
            print("\n%d reference file(s) differ from the engine's tables; regenerate them"
                  " with:\n    %s" % (stale, REGENERATE))
            return 1
    print("reference up to date (%d files)" % len(fresh))
    return 0


def read(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return f.readlines()


if __name__ == "__main__":
    sys.exit(main())
