#!/usr/bin/env python3
"""Runs every bench/NAME.qvb through qvbrun and, when Wine's VBScript host is present,
bench/NAME.vbs through cscript.exe; prints the median wall time of each and the ratio.

Usage: run_bench.py BUILD_DIR [--runs N] [NAME ...]
Times include starting a Wine process; the "startup" row (an empty macro and an empty
script) shows that share so the rest can be read against it.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "tests", "wine_run")


def timed(command, runs):
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        samples.append(time.perf_counter() - start)
        if proc.returncode != 0:
            return None, proc.stderr.decode("latin-1").strip().splitlines()[-1:] or ["exit %d" % proc.returncode]
    return statistics.median(samples), None


def windows_path(path):
    """cscript reads a leading "/" as an option, so scripts are named by drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def has_cscript():
    proc = subprocess.run([WINE_RUN, "cscript.exe", "//nologo", "//?"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    return proc.returncode in (0, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()

    qvbrun = os.path.join(args.build, "qvbrun.exe")
    names = args.names or sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".qvb"))
    cscript = has_cscript()
    scratch = tempfile.mkdtemp(prefix="qvb-bench-")
    empty_qvb = os.path.join(scratch, "startup.qvb")
    empty_vbs = os.path.join(scratch, "startup.vbs")
    with open(empty_qvb, "w") as f:
        f.write("Sub Main\r\nEnd Sub\r\n")
    with open(empty_vbs, "w") as f:
        f.write("\r\n")

    rows = [("startup", empty_qvb, empty_vbs)]
    rows += [(n, os.path.join(HERE, n + ".qvb"), os.path.join(HERE, n + ".vbs")) for n in names]
    print("%-16s %12s %12s %8s" % ("benchmark", "qvb (s)", "vbscript (s)", "ratio"))
    for name, qvb, vbs in rows:
        qvb_time, problem = timed([WINE_RUN, qvbrun, qvb], args.runs)
        vbs_time = None
        if cscript and os.path.exists(vbs):
            vbs_time, _ = timed([WINE_RUN, "cscript.exe", "//nologo", windows_path(vbs)], args.runs)
        ratio = "%8.2f" % (qvb_time / vbs_time) if qvb_time and vbs_time else "%8s" % "-"
        print("%-16s %12s %12s %s%s" % (
            name, "%.3f" % qvb_time if qvb_time is not None else "failed",
            "%.3f" % vbs_time if vbs_time is not None else "-", ratio,
            "  (%s)" % problem[0] if problem else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
