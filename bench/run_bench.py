#!/usr/bin/env python3
"""Runs each benchmark program under every host that has a version of it and prints, per
program, the median wall time of each host less that host's start-up, the engine's ratio to
the faster peer, its ratio to the C++ version and its peak memory.

Usage: run_bench.py BUILD_DIR [--runs N] [NAME ...]

Hosts: the engine (bench/NAME.qvb through qvbrun), Wine's VBScript (bench/NAME.vbs through
cscript.exe), LibreOffice Basic (bench/lo/NAME.bas in headless soffice, when installed) and
C++ (bench/cpp/NAME.cpp, or bench/cpp/BASE.cpp given SIZE*1000 for a NAME of BASE_SIZEk,
built with the project's mingw-w64 toolchain and run under Wine). The compile_* programs are
generated into the build tree. Runs are interleaved across hosts so that a noisy moment
spreads over all of them.
"""
import argparse
import html
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "tests", "wine_run")
CXX = "i686-w64-mingw32-g++-posix"
TIME_LIMIT = 600


class Outcome:
    def __init__(self):
        self.samples = []
        self.peak_kib = 0
        self.problem = None

    def median(self):
        return statistics.median(self.samples) if self.samples and not self.problem else None


def run_once(command, outcome, check=None, prints=True):
    """Times one run; the peak resident size comes from wait4, which covers the process tree
    the command waited for (the Wine process of a Windows program). A program that prints
    its result (prints) and printed nothing did not run to the end: a script host may stop
    at a function it lacks and still exit 0."""
    if outcome.problem:
        return
    # stdout and stderr go to files, not pipes: a Wine service started by the run inherits
    # a pipe and would hold its end open long after the program has finished.
    with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        proc = RusagePopen(["timeout", str(TIME_LIMIT)] + command, stdout=output,
                           stderr=errors)
        proc.wait()
        elapsed = time.perf_counter() - start
        errors.seek(0)
        err = errors.read()
        output.seek(0)
        printed = output.read().strip()
    usage = getattr(proc, "rusage", None)
    if usage:
        outcome.peak_kib = max(outcome.peak_kib, usage.ru_maxrss)
    if proc.returncode == 124:
        outcome.problem = "over %d s" % TIME_LIMIT
        return
    if proc.returncode != 0:
        lines = err.decode("latin-1").strip().splitlines()
        outcome.problem = lines[-1] if lines else "exit %d" % proc.returncode
        return
    if (check and not check()) or (prints and not printed):
        outcome.problem = "no result"
        return
    outcome.samples.append(elapsed)


class RusagePopen(subprocess.Popen):
    """Popen that keeps the child's resource usage from wait4."""

    def _try_wait(self, wait_flags):
        try:
            pid, status, self.rusage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            pid, status = self.pid, 0
        return pid, status



def windows_path(path):
    """cscript reads a leading "/" as an option, so scripts are named by drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def has_cscript():
    proc = subprocess.run([WINE_RUN, "cscript.exe", "//nologo", "//?"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    return proc.returncode in (0, 1)


# ---------------------------------------------------------------------------------------------
# Generated compile programs: 10,000 procedures of 22 lines, and one procedure of 100,000 lines.

PROCEDURE = """Function F{n}(a As Long, b As Long) As Long
    Dim t As Long, i As Long
    t = a + b * 2
    If t > 100 Then
        t = t - 100
    Else
        t = t + 1
    End If
    For i = 1 To 3
        t = t + i * a
    Next i
    Select Case t Mod 4
        Case 0
            t = t + 1
        Case 1
            t = t - 1
        Case Else
            t = t * 2
    End Select
    ' the text of the number joins in
    t = t + Len("n" & CStr(b))
    F{n} = t
End Function
"""

LONG_LINES = ["    t = t + 1", "    If t > 50 Then t = t - 47", "    s = \"x\" & CStr(t)",
              "    u = u + Len(s) * 2"]


def untyped(text):
    """The VBScript form of a generated program: no types, WScript.Echo for output."""
    text = re.sub(r"\((a) As Long, (b) As Long\) As Long", r"(\1, \2)", text)
    text = re.sub(r" As (Long|String)", "", text)
    text = re.sub(r"Next \w+", "Next", text)
    return text


def compile_procs(kind):
    count = 10000
    body = "".join(PROCEDURE.format(n=n) for n in range(count))
    main = "Sub Main\n    Dim total As Long\n    total = F0(1, 2) + F%d(3, 4)\n    %s total\nEnd Sub\n"
    return body, main % (count - 1, OUTPUT[kind])


def compile_lines(kind):
    count = 100000
    lines = [LONG_LINES[n % len(LONG_LINES)] for n in range(count - 4)]
    main = ("Sub Main\n    Dim t As Long, u As Long, s As String\n" + "\n".join(lines) +
            "\n    %s t + u\nEnd Sub\n" % OUTPUT[kind])
    return "", main


OUTPUT = {"qvb": "Debug.Print", "bas": "Report", "vbs": "WScript.Echo"}
GENERATED = {"compile_procs": compile_procs, "compile_lines": compile_lines}


def write_generated(name, directory):
    paths = {}
    for kind in ("qvb", "bas", "vbs"):
        body, main = GENERATED[name](kind)
        text = body + main
        if kind == "vbs":
            text = untyped(text) + "Main\n"
        path = os.path.join(directory, "%s.%s" % (name, kind))
        with open(path, "w", newline="\r\n") as f:
            f.write(text)
        paths[kind] = path
    return paths


# ---------------------------------------------------------------------------------------------
# Hosts

class Engine:
    label = "qvb"

    def __init__(self, build):
        self.qvbrun = os.path.join(build, "qvbrun.exe")

    def available(self):
        return os.path.exists(self.qvbrun)

    def run(self, program, outcome):
        run_once([WINE_RUN, self.qvbrun, program["qvb"]], outcome)


class VBScript:
    label = "vbscript"

    def available(self):
        return has_cscript()

    def run(self, program, outcome):
        if "vbs" in program:
            run_once([WINE_RUN, "cscript.exe", "//nologo", windows_path(program["vbs"])], outcome)


# Report and BenchDir are what the .bas programs call in place of Debug.Print and TEMP.
LO_PRELUDE = """Sub Report(text)
    Dim f As Integer
    f = FreeFile
    Open BenchDir() & "/result.txt" For Output As #f
    Print #f, text
    Close #f
End Sub

Function BenchDir() As String
    BenchDir = "{dir}"
End Function

"""


class LibreOfficeBasic:
    label = "lo basic"

    def __init__(self, build):
        self.directory = os.path.join(build, "bench", "lo")
        self.profile = os.path.join(self.directory, "profile")
        self.soffice = shutil.which("soffice")

    def available(self):
        if not self.soffice:
            return False
        module = os.path.join(self.profile, "user", "basic", "Standard", "Module1.xba")
        if not os.path.exists(module):
            os.makedirs(self.directory, exist_ok=True)
            subprocess.run(self.command("--terminate_after_init"), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=TIME_LIMIT)
        return os.path.exists(module)

    def command(self, action):
        return [self.soffice, "--headless", "--norestore", "--nologo", "--nolockcheck",
                "-env:UserInstallation=file://" + self.profile, action]

    def install(self, source):
        with open(source) as f:
            code = LO_PRELUDE.replace("{dir}", self.directory) + f.read()
        xml = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN"'
               ' "module.dtd">\n<script:module xmlns:script="http://openoffice.org/2000/script"'
               ' script:name="Module1" script:language="StarBasic">' +
               html.escape(code, quote=False) + "</script:module>\n")
        path = os.path.join(self.profile, "user", "basic", "Standard", "Module1.xba")
        with open(path, "w") as f:
            f.write(xml)

    def run(self, program, outcome):
        if "bas" not in program:
            return
        self.install(program["bas"])
        result = os.path.join(self.directory, "result.txt")
        if os.path.exists(result):
            os.remove(result)
        run_once(self.command("macro:///Standard.Module1.Main"), outcome, prints=False,
                 check=lambda: os.path.exists(result))



class Cpp:
    label = "c++"

    def __init__(self, build):
        self.directory = os.path.join(build, "bench", "cpp")

    def available(self):
        return shutil.which(CXX) is not None

    def executable(self, source):
        os.makedirs(self.directory, exist_ok=True)
        exe = os.path.join(self.directory, os.path.basename(source)[:-4] + ".exe")
        if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(source):
            subprocess.run([CXX, "-std=c++20", "-O2", "-static", "-o", exe, source], check=True)
        return exe

    def run(self, program, outcome):
        if "cpp" in program:
            exe = self.executable(program["cpp"])
            run_once([WINE_RUN, exe] + program.get("cpp_args", []), outcome)


def program_files(name, scratch):
    """The versions of one program that exist, keyed by host."""
    if name in GENERATED:
        return write_generated(name, scratch)
    files = {"qvb": os.path.join(HERE, name + ".qvb"), "vbs": os.path.join(HERE, name + ".vbs"),
             "bas": os.path.join(HERE, "lo", name + ".bas"),
             "cpp": os.path.join(HERE, "cpp", name + ".cpp")}
    sized = re.fullmatch(r"(\w+)_(\d+)k", name)
    if sized and not os.path.exists(files["cpp"]):
        files["cpp"] = os.path.join(HERE, "cpp", sized.group(1) + ".cpp")
        files["cpp_args"] = [str(int(sized.group(2)) * 1000)]
    return {k: v for k, v in files.items() if k == "cpp_args" or os.path.exists(v)}


def startup_programs(scratch):
    # Each prints a result, as every program must.
    paths = {"qvb": "Sub Main\r\n    Debug.Print 0\r\nEnd Sub\r\n", "vbs": "WScript.Echo 0\r\n",
             "bas": "Sub Main\n    Report 0\nEnd Sub\n",
             "cpp": "#include <cstdio>\nint main() { std::puts(\"0\"); }\n"}
    program = {}
    for kind, text in paths.items():
        path = os.path.join(scratch, "startup." + kind)
        with open(path, "w") as f:
            f.write(text)
        program[kind] = path
    return program


def line_count(program):
    with open(program["qvb"]) as f:
        return sum(1 for _ in f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("names", nargs="*")
    args = parser.parse_intermixed_args()
    args.build = os.path.abspath(args.build)

    # One wineserver for the whole run: otherwise each Wine process after a pause starts
    # its own, and that start-up lands in the times. The display wrapper ends it.
    subprocess.run(["wineserver", "-p"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([WINE_RUN, "cmd.exe", "/c", "exit"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # And one window for the whole run: Wine's desktop process ends a moment after the last
    # window closes, and the next Wine program (after a second of soffice, say) would pay
    # for starting it again, about 0.14 s.
    keeper = subprocess.Popen([WINE_RUN, "notepad.exe"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        return measure_all(args)
    finally:
        keeper.terminate()
        keeper.wait()


def measure_all(args):
    scratch = os.path.join(args.build, "bench", "programs")
    os.makedirs(scratch, exist_ok=True)
    names = args.names or (sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".qvb")) +
                           sorted(GENERATED))
    hosts = [h for h in (Engine(args.build), VBScript(), LibreOfficeBasic(args.build), Cpp(args.build))
             if h.available()]
    print("hosts: " + ", ".join(h.label for h in hosts) + "; times in seconds less each host's start-up")
    print("%-15s" % "benchmark" + "".join("%10s" % h.label for h in hosts) +
          "%9s %9s %9s" % ("vs peer", "vs c++", "qvb MiB"))

    baseline = {}
    rows = [("startup", startup_programs(scratch))] + [(n, program_files(n, scratch)) for n in names]
    for name, program in rows:
        outcomes = {h.label: Outcome() for h in hosts}
        for _ in range(args.runs):
            for host in hosts:
                host.run(program, outcomes[host.label])
        report(name, program, hosts, outcomes, baseline)
        sys.stdout.flush()
    return 0


def report(name, program, hosts, outcomes, baseline):
    net = {}
    cells = []
    for host in hosts:
        outcome = outcomes[host.label]
        median = outcome.median()
        if name == "startup":
            baseline[host.label] = median or 0.0
        if median is None:
            cells.append("%10s" % ("failed" if outcome.problem else "-"))
            continue
        net[host.label] = median if name == "startup" else max(median - baseline[host.label], 0.001)
        cells.append("%10.3f" % net[host.label])
    peers = [net[p] for p in ("vbscript", "lo basic") if p in net]
    ours = net.get("qvb")
    vs_peer = "%9.2f" % (ours / min(peers)) if ours and peers and name != "startup" else "%9s" % "-"
    vs_cpp = "%9.1f" % (ours / net["c++"]) if ours and "c++" in net and name != "startup" else "%9s" % "-"
    peak = outcomes["qvb"].peak_kib / 1024 if "qvb" in outcomes else 0
    line = "%-15s" % name + "".join(cells) + vs_peer + vs_cpp + "%9.0f" % peak
    if name in GENERATED and ours:
        line += "  (%d lines/s)" % (line_count(program) / ours)
    problems = ["%s: %s" % (h.label, outcomes[h.label].problem) for h in hosts if outcomes[h.label].problem]
    print(line + ("  [" + "; ".join(problems) + "]" if problems else ""))


if __name__ == "__main__":
    sys.exit(main())
