#!/usr/bin/env python3
"""Golden macro tests: runs every tests/macros/**/NAME.qvb through qvbrun under Wine
and compares what it prints with the expectation comments inside the macro.

Markers (anywhere on a line, after the code):
  ' expect: text               the next line of Debug.Print output
  ' expect error N: message    an unhandled run-time error N raised on this line
  ' expect compile error N     a compile error N reported for this line
  ' skip: reason               the case is not run

Files whose names start with "_" are support modules (for '#Uses) and not cases, nor
are macros with a debugger session beside them (NAME.in), which run_debugger_tests.py
runs.
Every case also runs with its lines ended by a bare CR; the results must not change.
Many cases share one qvbrun process (--batch): starting Wine costs about a second.

Cases in a folder named for a locale (de-DE/) run under that user locale, in a Wine
prefix of their own (build/wineprefix-de-DE), so that the registry's locale settings of
the main prefix never change under the other tests. The locale's data is compiled into
build/locales/ from the system's locale sources.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXPECT = re.compile(r"'\s*expect:\s?(.*)$")
EXPECT_ERROR = re.compile(r"'\s*expect error (\d+):\s?(.*)$")
EXPECT_COMPILE = re.compile(r"'\s*expect compile error (\d+)")
SKIP = re.compile(r"'\s*skip:\s*(.*)$")
REPORT = re.compile(r"^(.*)\((\d+)\): error (\d+): (.*)$")
LOCALE_FOLDER = re.compile(r"^[a-z]{2,3}-[A-Z]{2}$")
CASES_PER_PROCESS = 12
BATCH_SECONDS = 300


class Case:
    def __init__(self, path, display):
        self.path = path
        self.display = display
        self.output = []          # (line number, text)
        self.errors = []          # (line number, number, message or None, kind)
        self.skip = None
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        for number, line in enumerate(re.split(r"\r\n|\r|\n", text), start=1):
            m = SKIP.search(line)
            if m:
                self.skip = m.group(1).strip()
            m = EXPECT_ERROR.search(line)
            if m:
                self.errors.append((number, int(m.group(1)), m.group(2).rstrip(), "run"))
                continue
            m = EXPECT_COMPILE.search(line)
            if m:
                self.errors.append((number, int(m.group(1)), None, "compile"))
                continue
            m = EXPECT.search(line)
            if m:
                self.output.append((number, m.group(1).rstrip()))

    def expected_exit(self):
        kinds = {kind for _, _, _, kind in self.errors}
        return 1 if "compile" in kinds else 2 if "run" in kinds else 0


def collect(roots):
    found = []
    for root in roots:
        if os.path.isfile(root):
            found.append(os.path.abspath(root))
            continue
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                session = os.path.join(folder, name[:-4] + ".in")
                if name.endswith(".qvb") and not name.startswith("_") and not os.path.exists(session):
                    found.append(os.path.abspath(os.path.join(folder, name)))
    return sorted(found)


def cr_copy(roots, scratch):
    """Copies every macro file of the roots into scratch with bare-CR line ends and
    answers a map from original path to copy."""
    mapping = {}
    for index, root in enumerate(roots):
        base = os.path.abspath(root if os.path.isdir(root) else os.path.dirname(root))
        # The root keeps its own name, so that a locale folder given as a root still
        # names the locale of its copies.
        target = os.path.join(scratch, str(index), os.path.basename(base))
        for folder, _, files in os.walk(base):
            for name in files:
                if not name.endswith(".qvb"):
                    continue
                source = os.path.join(folder, name)
                copy = os.path.join(target, os.path.relpath(source, base))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                with open(source, "rb") as f:
                    data = f.read().replace(b"\r\n", b"\r").replace(b"\n", b"\r")
                with open(copy, "wb") as f:
                    f.write(data)
                mapping[source] = copy
    return mapping


def locale_of(path):
    """The locale folder a case lies in, or None."""
    for part in reversed(os.path.dirname(path).split(os.sep)):
        if LOCALE_FOLDER.match(part):
            return part
    return None


def locale_environment(build, locale):
    """The environment that runs Wine under locale: the locale's data compiled once into
    the build tree, and a prefix of its own, created before the cases share it."""
    unix_name = locale.replace("-", "_") + ".UTF-8"
    build = os.path.abspath(build)
    locales = os.path.join(build, "locales")
    if not os.path.isdir(os.path.join(locales, unix_name)):
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", locale.replace("-", "_"), "-f", "UTF-8",
                        os.path.join(locales, unix_name)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return prefix_environment(build, locale, LOCPATH=locales, LC_ALL=unix_name)


def prefix_environment(build, name, **settings):
    """The environment of a Wine prefix of its own (build/wineprefix-NAME) with the given
    extra variables, the prefix created before anything shares it."""
    env = dict(os.environ, WINEPREFIX=os.path.join(os.path.abspath(build), "wineprefix-" + name),
               WINEDEBUG="-all", WINEARCH="win32", WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d",
               **settings)
    marker = os.path.join(env["WINEPREFIX"], ".qvb-ready")
    if not os.path.exists(marker):
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
        open(marker, "w").close()
    return env


def end_locale_servers(envs):
    """Ends the wineservers of the locale prefixes this run started."""
    for env in envs:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def run_all(build, paths):
    """Runs the paths, each group of one locale in its own environment."""
    groups = {}
    for path in paths:
        groups.setdefault(locale_of(path), []).append(path)
    results = {}
    envs = []
    try:
        for locale, group in sorted(groups.items(), key=lambda g: g[0] or ""):
            env = locale_environment(build, locale) if locale else None
            if env:
                envs.append(env)
            results.update(run_batches(build, group, env))
    finally:
        end_locale_servers(envs)
    return results


def run_batches(build, paths, env=None):
    """Runs the paths through qvbrun --batch in parallel processes and answers, per
    path, (exit code, output lines, error reports)."""
    qvbrun = os.path.join(build, "qvbrun.exe")
    emulator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_run")
    shards = [paths[i:i + CASES_PER_PROCESS] for i in range(0, len(paths), CASES_PER_PROCESS)]

    def run(shard):
        # A case that waits for ever (a window nobody answers) fails its batch instead of
        # holding the whole suite.
        try:
            proc = subprocess.run([emulator, qvbrun, "--batch"], capture_output=True, env=env,
                                  input=("\n".join(shard) + "\n").encode("latin-1"),
                                  timeout=BATCH_SECONDS)
        except subprocess.TimeoutExpired as expired:
            out = (expired.stdout or b"").decode("latin-1")
            return parse_batch(out, shard, -1, "the batch did not end in %d s" % BATCH_SECONDS)
        return parse_batch(proc.stdout.decode("latin-1"), shard, proc.returncode,
                           proc.stderr.decode("latin-1"))

    results = {}
    jobs = max(1, min(len(shards), os.cpu_count() or 2))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for part in pool.map(run, shards):
            results.update(part)
    return results


def parse_batch(out, shard, rc, err):
    results = {}
    current = None
    for line in re.split(r"\r\n|\n", out):
        if line.startswith("##qvb## begin "):
            current = line[len("##qvb## begin "):]
            results[current] = [None, [], []]
        elif current is None:
            continue
        elif line.startswith("##qvb## exit "):
            results[current][0] = int(line[len("##qvb## exit "):])
            current = None
        elif line.startswith("##qvb## error "):
            results[current][2].append(line[len("##qvb## error "):])
        else:
            results[current][1].append(line.rstrip("\r"))
    for path in shard:
        entry = results.setdefault(path, [None, [], []])
        if entry[0] is None:
            reason = err.strip() or "qvbrun ended with code %d" % rc
            entry[0] = rc if rc == 3 else -1
            entry[2].append("(0): error 0: " + reason)
        while entry[1] and entry[1][-1] == "":
            entry[1].pop()
    return results


def check(case, result, variant):
    """Answers the list of failure lines for one case."""
    rc, lines, reports = result
    failures = []
    where = case.display
    suffix = " [CR line ends]" if variant else ""
    for i, (number, want) in enumerate(case.output):
        got = lines[i] if i < len(lines) else None
        if got != want:
            failures.append('%s:%d: expected "%s", got %s%s' % (
                where, number, want, '"%s"' % got if got is not None else "no more output", suffix))
            break
    else:
        if len(lines) > len(case.output):
            failures.append('%s: unexpected output "%s"%s' % (where, lines[len(case.output)], suffix))
    got_errors = []
    for report in reports:
        m = REPORT.match(report)
        got_errors.append((int(m.group(2)), int(m.group(3)), m.group(4)) if m else (0, 0, report))
    for number, code, message, kind in case.errors:
        match = [g for g in got_errors if g[0] == number and g[1] == code]
        if not match:
            failures.append('%s:%d: expected %s error %d, got %s%s' % (
                where, number, kind, code, "; ".join(reports) or "none", suffix))
        elif message is not None and match[0][2] != message:
            failures.append('%s:%d: expected "%s", got "%s"%s' % (
                where, number, message, match[0][2], suffix))
    expected_lines = {(n, c) for n, c, _, _ in case.errors}
    for g in got_errors:
        if (g[0], g[1]) not in expected_lines:
            failures.append('%s:%d: unexpected error %d: %s%s' % (where, g[0], g[1], g[2], suffix))
    if rc != case.expected_exit() and not failures:
        failures.append("%s: expected exit %d, got %d%s" % (where, case.expected_exit(), rc, suffix))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("roots", nargs="+")
    args = parser.parse_args()

    paths = collect(args.roots)
    cases = {}
    for path in paths:
        cases[path] = Case(path, os.path.relpath(path))
    runnable = [p for p in paths if cases[p].skip is None]
    scratch = tempfile.mkdtemp(prefix="qvb-cr-")
    try:
        copies = cr_copy(args.roots, scratch)
        cr_paths = [copies[p] for p in runnable if p in copies]
        results = run_all(args.build, runnable + cr_paths)
        passed = failed = skipped = 0
        for path in paths:
            case = cases[path]
            if case.skip is not None:
                skipped += 1
                continue
            failures = check(case, results[path], False)
            if not failures and path in copies:
                failures = check(case, results[copies[path]], True)
            if failures:
                failed += 1
                for line in failures:
                    print(line)
            else:
                passed += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
