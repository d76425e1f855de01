#!/usr/bin/env python3
"""Macro fuzzing: generated and mutated macros run through qvbrun --batch under Wine.

Every case is made from a seed alone, so `fuzz.py --replay SEED` writes the same macro
again. Two kinds of case:
  generated  a random module from a small grammar of the language (declarations,
             procedures, every control-flow construct, expressions over all operators
             and a set of builtins, error handling, arrays). Its loops are bounded and
             its recursion has a depth parameter, so it always ends.
  mutated    a macro of the test corpus with lines dropped, doubled or swapped, tokens
             replaced, text spliced in, or the text cut short. It may loop for ever, so
             a time-out of a mutated case alone is not a failure.

A case fails when qvbrun ends abnormally (a crash: no exit record, or an exit code other
than 0, 1 or 2), when a generated case does not end in time, or when an error report
lacks its number or line. Failing cases are kept under the output folder with the seed in
their names.

  fuzz.py --build BUILD [--seconds S] [--cases N] [--seed K] [--out DIR]
  fuzz.py --replay SEED [--out DIR]
"""
import argparse
import glob
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import run_tests  # noqa: E402  (the shared Wine prefix set-up)
REPORT = re.compile(r"^(.*)\((\d+)\): error (\d+): (.+)$")
BATCH = 16
BATCH_SECONDS = 20
ALONE_SECONDS = 8

# ---- The generator. ----

BUILTINS_1 = ["Len", "CStr", "CInt", "CLng", "CDbl", "Abs", "Sgn", "Int", "Fix", "Sqr",
              "UCase", "LCase", "Trim", "LTrim", "RTrim", "Asc", "Chr", "Str", "Val",
              "IsNull", "IsEmpty", "IsNumeric", "VarType", "TypeName", "Hex", "Oct",
              "CBool", "CSng", "CCur", "CVar", "Exp", "Log", "Sin", "Cos", "Atn", "Space"]
BUILTINS_2 = ["Left", "Right", "InStr", "String", "StrComp"]
OPERATORS = ["+", "-", "*", "/", "\\", "Mod", "^", "&", "=", "<>", "<", ">", "<=", ">=",
             "And", "Or", "Xor", "Eqv", "Imp", "Like"]
TYPES = ["Integer", "Long", "Single", "Double", "Currency", "String", "Variant", "Boolean",
         "Date", "Byte"]
LITERALS = ["0", "1", "-1", "2", "32767", "-32768", "2147483647", "1.5", "1E+300", "0.1",
            '""', '"a"', '"abc"', '"12"', "True", "False", "Null", "Empty", "&HFFFF",
            "&O17", "#1/2/2000#", "1@", "3!", "7#", "65535"]


class Generator:
    def __init__(self, rng):
        self.rng = rng
        self.variables = ["a", "b", "c"]
        self.procedures = []
        self.labels = 0

    def literal(self):
        return self.rng.choice(LITERALS)

    def expression(self, depth=0):
        r = self.rng.random()
        if depth > 3 or r < 0.3:
            return self.literal() if self.rng.random() < 0.5 else self.rng.choice(self.variables)
        if r < 0.55:
            return "%s %s %s" % (self.expression(depth + 1), self.rng.choice(OPERATORS),
                                 self.expression(depth + 1))
        if r < 0.7:
            return "%s(%s)" % (self.rng.choice(BUILTINS_1), self.expression(depth + 1))
        if r < 0.78:
            return "%s(%s, %s)" % (self.rng.choice(BUILTINS_2), self.expression(depth + 1),
                                   self.expression(depth + 1))
        if r < 0.85:
            return "Not " + self.expression(depth + 1)
        if r < 0.9:
            return "-(%s)" % self.expression(depth + 1)
        if r < 0.95 and self.procedures:
            name = self.rng.choice(self.procedures)
            return "%s(%s, %s)" % (name, self.expression(depth + 1), "depth + 1")
        return "(%s)" % self.expression(depth + 1)

    def block(self, indent, depth):
        lines = []
        for _ in range(self.rng.randint(1, 4)):
            lines += self.statement(indent, depth)
        return lines

    def statement(self, indent, depth):
        pad = "    " * indent
        r = self.rng.random()
        if depth > 3 or r < 0.3:
            return [pad + "%s = %s" % (self.rng.choice(self.variables), self.expression())]
        if r < 0.4:
            return [pad + "Debug.Print %s" % self.expression()]
        if r < 0.5:
            lines = [pad + "If %s Then" % self.expression()]
            lines += self.block(indent + 1, depth + 1)
            if self.rng.random() < 0.5:
                lines += [pad + "ElseIf %s Then" % self.expression()] + self.block(indent + 1, depth + 1)
            if self.rng.random() < 0.5:
                lines += [pad + "Else"] + self.block(indent + 1, depth + 1)
            return lines + [pad + "End If"]
        if r < 0.58:
            counter = "i%d" % depth
            lines = [pad + "For %s = %d To %d Step %d" % (counter, self.rng.randint(-3, 3),
                                                        self.rng.randint(-3, 6),
                                                        self.rng.choice([1, 2, -1]))]
            return lines + self.block(indent + 1, depth + 1) + [pad + "Next %s" % counter]
        if r < 0.64:
            guard = "g%d" % depth
            lines = [pad + "%s = 0" % guard, pad + "Do While %s < %d" % (guard, self.rng.randint(0, 4)),
                     pad + "    %s = %s + 1" % (guard, guard)]
            if self.rng.random() < 0.3:
                lines.append(pad + "    If %s Then Exit Do" % self.expression())
            return lines + self.block(indent + 1, depth + 1) + [pad + "Loop"]
        if r < 0.72:
            lines = [pad + "Select Case %s" % self.expression()]
            for _ in range(self.rng.randint(1, 3)):
                item = self.rng.choice([self.literal(), "Is > %s" % self.literal(),
                                        "%s To %s" % (self.literal(), self.literal())])
                lines += [pad + "Case %s" % item] + self.block(indent + 1, depth + 1)
            if self.rng.random() < 0.5:
                lines += [pad + "Case Else"] + self.block(indent + 1, depth + 1)
            return lines + [pad + "End Select"]
        if r < 0.78:
            return [pad + "On Error Resume Next"] + self.block(indent, depth + 1) + [pad + "On Error GoTo 0"]
        if r < 0.84:
            size = self.rng.randint(0, 5)
            name = "arr%d" % depth
            return [pad + "Dim %s(%d)" % (name, size),
                    pad + "%s(%d) = %s" % (name, self.rng.randint(0, size + 1), self.expression()),
                    pad + "ReDim Preserve %s(%d)" % (name, self.rng.randint(0, 6)),
                    pad + "Debug.Print UBound(%s); %s(0)" % (name, name)]
        if r < 0.9 and self.procedures:
            return [pad + "If depth < 3 Then x = %s(%s, depth + 1)" % (self.rng.choice(self.procedures),
                                                                    self.expression())]
        if r < 0.95:
            return [pad + "Error %s" % self.rng.choice(["5", "10061", "10080", "1000"])]
        return [pad + "%s = %s & %s" % (self.rng.choice(self.variables), self.expression(), self.expression())]

    def module(self):
        lines = []
        for v in self.variables:
            lines.append("Dim %s As %s" % (v, self.rng.choice(TYPES)))
        for n in range(self.rng.randint(0, 3)):
            name = "F%d" % n
            self.procedures.append(name)
            lines.append("Function %s(p, depth)" % name)
            lines.append("    If depth > 3 Then Exit Function")
            lines += self.block(1, 1)
            lines.append("    %s = %s" % (name, self.expression()))
            lines.append("End Function")
        lines.append("Sub Main")
        lines.append("    depth = 0")
        lines += self.block(1, 0)
        lines.append("End Sub")
        return "\r\n".join(lines) + "\r\n"


# ---- The mutator. ----

VOCABULARY = ["If", "Then", "Else", "End", "Sub", "Function", "For", "Next", "Do", "Loop",
              "(", ")", ",", ".", "=", "&", "+", "_", "\"", "'", ":", "#", "Dim", "As",
              "ReDim", "Preserve", "Set", "Nothing", "New", "Exit", "GoTo", "Resume", "On",
              "Error", "Select", "Case", "With", "Call", "Static", "Const", "Type", "Declare",
              "Lib", "ByVal", "ByRef", "Optional", "ParamArray", "Property", "Get", "Let",
              "Begin", "Dialog", "Open", "Close", "Print", "Input", "#1", "Line", "9" * 40,
              "((((((((((", "\"" + "x" * 300, "Chr(0)", "'#Uses \"nothing\"", "\x1a"]


def mutate(rng, text):
    lines = re.split(r"\r\n|\r|\n", text)
    for _ in range(rng.randint(1, 4)):
        if not lines:
            lines = [""]
        kind = rng.random()
        i = rng.randrange(len(lines))
        if kind < 0.2:
            del lines[i]
        elif kind < 0.35:
            lines.insert(i, lines[i])
        elif kind < 0.5:
            j = rng.randrange(len(lines))
            lines[i], lines[j] = lines[j], lines[i]
        elif kind < 0.8:
            words = re.split(r"(\W)", lines[i])
            if words:
                k = rng.randrange(len(words))
                words[k] = rng.choice(VOCABULARY)
            lines[i] = "".join(words)
        elif kind < 0.95:
            at = rng.randrange(len(lines[i]) + 1)
            lines[i] = lines[i][:at] + rng.choice(VOCABULARY) + lines[i][at:]
        else:
            lines = lines[:i]
    return "\r\n".join(lines) + "\r\n"


def corpus():
    files = sorted(glob.glob(os.path.join(ROOT, "tests", "macros", "**", "*.qvb"), recursive=True))
    files += sorted(glob.glob(os.path.join(ROOT, "examples", "*.qvb")))
    # Cases that wait for windows or input would only time out here, and a mutated Declare
    # call may write anywhere in the process, which no engine can survive.
    skipped = ("boxes", "sendkeys", "userdialog", "dialog")
    kept = []
    for f in files:
        if any(s in f for s in skipped):
            continue
        with open(f, "rb") as source:
            if b"Declare" in source.read():
                continue
        kept.append(f)
    return kept


def make_case(seed, files):
    """Answers (kind, text) of the case of this seed."""
    rng = random.Random(seed)
    if rng.random() < 0.5 or not files:
        return "generated", Generator(rng).module()
    with open(rng.choice(files), "rb") as f:
        text = f.read().decode("latin-1")
    return "mutated", mutate(rng, text)


# ---- Running. ----

def fuzz_environment(build):
    """A Wine prefix of the fuzzer's own: a case that hangs is ended with its whole process
    group, which may hold the prefix's server, and no other test may share that."""
    return run_tests.prefix_environment(build, "fuzz")


def run_batch(build, paths, seconds, env=None):
    """Answers {path: (exit code or None, reports)} and whether the batch timed out."""
    qvbrun = os.path.join(build, "qvbrun.exe")
    emulator = os.path.join(ROOT, "tests", "wine_run")
    proc = subprocess.Popen([emulator, qvbrun, "--batch"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            start_new_session=True, env=env)
    try:
        out, _ = proc.communicate(("\n".join(paths) + "\n").encode("latin-1"), timeout=seconds)
        timed_out = False
    except subprocess.TimeoutExpired:
        # Only the process group this run started is ended.
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        timed_out = True
    results, current = {}, None
    for line in re.split(r"\r\n|\n", out.decode("latin-1")):
        if line.startswith("##qvb## begin "):
            current = line[len("##qvb## begin "):]
            results[current] = [None, []]
        elif current is None:
            continue
        elif line.startswith("##qvb## exit "):
            results[current][0] = int(line[len("##qvb## exit "):])
            current = None
        elif line.startswith("##qvb## error "):
            results[current][1].append(line[len("##qvb## error "):])
    return results, timed_out


def verdict(kind, result, timed_out):
    """Answers a failure text, or None for a run that ended as the rules allow."""
    if result is None or result[0] is None:
        if timed_out:
            return None if kind == "mutated" else "did not end in time"
        return "ended abnormally (no exit record)"
    rc, reports = result
    if rc not in (0, 1, 2):
        return "exit code %d" % rc
    for report in reports:
        m = REPORT.match(report)
        if not m:
            if report.startswith("    "):   # the line text of the report before it
                continue
            return "malformed error report: " + report
        if int(m.group(3)) == 0:
            return "error report without a number: " + report
    return None


def keep(out, seed, kind, text, why):
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, "fuzz-%d-%s.qvb" % (seed, kind))
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
        f.write(("' fuzz seed %d: %s\r\n" % (seed, why)).encode("latin-1"))
    return path


def campaign(build, seconds, cases, first_seed, out):
    files = corpus()
    env = fuzz_environment(build)
    work = tempfile.mkdtemp(prefix="qvbfuzz")
    deadline = time.time() + seconds
    seed, ran, failures = first_seed, 0, []
    while time.time() < deadline and (cases is None or ran < cases):
        batch = []
        for _ in range(BATCH):
            kind, text = make_case(seed, files)
            path = os.path.join(work, "case%d.qvb" % seed)
            with open(path, "wb") as f:
                f.write(text.encode("latin-1"))
            batch.append((seed, kind, text, path))
            seed += 1
        results, timed_out = run_batch(build, [b[3] for b in batch], BATCH_SECONDS, env)
        if timed_out or any(results.get(b[3], [None])[0] is None for b in batch):
            # Something hung or died: every case whose fate is unknown runs alone.
            for entry in batch:
                if results.get(entry[3], [None])[0] is None:
                    alone, alone_timed_out = run_batch(build, [entry[3]], ALONE_SECONDS, env)
                    results[entry[3]] = alone.get(entry[3])
                    entry_timed = alone_timed_out
                    why = verdict(entry[1], results[entry[3]], entry_timed)
                    if why:
                        failures.append((entry[0], keep(out, entry[0], entry[1], entry[2], why), why))
            batch = [b for b in batch if results.get(b[3]) and results[b[3]][0] is not None]
        for s, kind, text, path in batch:
            why = verdict(kind, results.get(path), False)
            if why:
                failures.append((s, keep(out, s, kind, text, why), why))
        ran += BATCH
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    os.rmdir(work)
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return ran, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--cases", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out")
    parser.add_argument("--replay", type=int)
    args = parser.parse_args()
    out = args.out or os.path.join(args.build or ".", "fuzz-failures")
    if args.replay is not None:
        kind, text = make_case(args.replay, corpus())
        print(keep(out, args.replay, kind, text, "replayed"))
        return 0
    ran, failures = campaign(args.build, args.seconds, args.cases, args.seed, out)
    for seed, path, why in failures:
        print("%s: seed %d: %s" % (path, seed, why))
    print("%d passed, %d failed" % (ran - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
