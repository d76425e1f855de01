#!/usr/bin/env python3
"""Scripted debugger sessions: for every NAME.in beside a NAME.qvb in the given folders,
runs `qvbrun --debug NAME.qvb < NAME.in` under Wine (from the macro's folder, so that
names stay short) and compares standard output with the transcript NAME.out.

A session whose output differs fails and leaves NAME.out.new beside the transcript;
review it and rename it to accept it. Ends with one line: `N passed, N failed`.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys


def sessions(folders):
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith(".in"):
                    macro = os.path.join(root, name[:-3] + ".qvb")
                    if os.path.exists(macro):
                        yield macro


def run_session(emulator, qvbrun, macro):
    folder, name = os.path.split(macro)
    with open(macro[:-4] + ".in", "rb") as commands:
        proc = subprocess.run([emulator, qvbrun, "--debug", name], stdin=commands,
                              capture_output=True, cwd=folder, timeout=120)
    out = proc.stdout.decode("latin-1").replace("\r\n", "\n")
    return out + "exit %d\n" % proc.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    emulator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_run")
    qvbrun = os.path.join(os.path.abspath(args.build), "qvbrun.exe")
    macros = list(sessions(args.folders))
    passed = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda m: (m, run_session(emulator, qvbrun, m)), macros)
        for macro, got in results:
            expected_path = macro[:-4] + ".out"
            expected = None
            if os.path.exists(expected_path):
                with open(expected_path, "rb") as f:
                    expected = f.read().decode("latin-1")
            if got == expected:
                passed += 1
                continue
            failed += 1
            with open(expected_path + ".new", "wb") as f:
                f.write(got.encode("latin-1"))
            print("%s: transcript differs; see %s.new" % (macro, expected_path))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not macros else 0


if __name__ == "__main__":
    sys.exit(main())
