#!/usr/bin/env python3
"""Runs the example host (examples/host/host.c, built as example_host.exe) from its folder
and compares its output with the transcript host.out beside it. A differing output is
written to host.out.new for review; rename it to accept it.
"""
import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("folder")
    args = parser.parse_args()
    emulator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_run")
    host = os.path.join(os.path.abspath(args.build), "example_host.exe")
    proc = subprocess.run([emulator, host], capture_output=True, cwd=args.folder, timeout=120)
    got = proc.stdout.decode("latin-1").replace("\r", "") + "exit %d\n" % proc.returncode
    expected_path = os.path.join(args.folder, "host.out")
    expected = None
    if os.path.exists(expected_path):
        with open(expected_path, encoding="latin-1") as f:
            expected = f.read()
    if got == expected:
        print("example host output matches %s" % expected_path)
        return 0
    with open(expected_path + ".new", "w", encoding="latin-1") as f:
        f.write(got)
    print("%s: output differs; see %s.new" % (host, expected_path))
    sys.stdout.write(proc.stderr.decode("latin-1"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
