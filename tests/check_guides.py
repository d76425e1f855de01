#!/usr/bin/env python3
"""Keeps the examples of the guides in docs/ correct.

Every fenced block of a guide is one of:
  - ```vb with a first line "' From PATH:" or ```c with "/* From PATH: */": an excerpt,
    which must appear word for word (blank-insensitive at line ends) in PATH, a file
    the tests build or run;
  - ```vb otherwise: a macro, run through tests/run_tests.py with its inline
    "' expect:" lines; a first line "' File: _NAME.qvb" makes it a support module
    of that name for '#Uses instead of a case;
  - any block right after a line "<!-- excerpt of PATH -->" (a comment the reader does
    not see): an excerpt of PATH, whatever its tag;
  - any other block (```text, ```sh, untagged): not checked.
A failure names the guide and the line of the block.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")
FROM = re.compile(r"^(?:'|/\*)\s*From (\S+):\s*(?:\*/)?\s*$")
FILE = re.compile(r"^'\s*File: (_\w+\.qvb)\s*$")
HIDDEN_FROM = re.compile(r"^<!-- excerpt of (\S+) -->\s*$")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def blocks(path):
    """(line number of the opening fence, tag, lines, hidden excerpt source or None) for
    every fenced block."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        hidden = HIDDEN_FROM.match(lines[i - 1]) if i else None
        start, tag, body = i + 1, m.group(1), []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        found.append((start, tag, body, hidden.group(1) if hidden else None))
        i += 1
    return found


def normalised(lines):
    return "\n".join(line.rstrip() for line in lines)


def check_excerpt(guide, start, body, source):
    path = os.path.join(ROOT, source)
    if not os.path.exists(path):
        return ["%s:%d: the excerpt's source %s does not exist" % (guide, start, source)]
    with open(path, encoding="latin-1") as f:
        text = normalised(f.read().replace("\r\n", "\n").split("\n"))
    if normalised(body) not in text:
        return ["%s:%d: the excerpt differs from %s" % (guide, start, source)]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("guides", nargs="+")
    args = parser.parse_args()
    failures, macros, excerpts = [], 0, 0
    with tempfile.TemporaryDirectory(dir=os.path.abspath(args.build)) as scratch:
        for guide in args.guides:
            stem = os.path.splitext(os.path.basename(guide))[0]
            for start, tag, body, hidden in blocks(guide):
                if hidden:
                    excerpts += 1
                    failures += check_excerpt(guide, start, body, hidden)
                    continue
                if tag not in ("vb", "c") or not body:
                    continue
                m = FROM.match(body[0])
                if m:
                    excerpts += 1
                    failures += check_excerpt(guide, start, body[1:], m.group(1))
                    continue
                if tag == "c":
                    failures.append("%s:%d: a C block must be an excerpt (/* From PATH: */)"
                                    % (guide, start))
                    continue
                f = FILE.match(body[0])
                name = f.group(1) if f else "%s_line%d.qvb" % (stem, start)
                with open(os.path.join(scratch, name), "w", encoding="latin-1") as out:
                    out.write("\n".join(body) + "\n")
                macros += 0 if f else 1
        for line in failures:
            print(line)
        rc = 0
        if macros:
            runner = os.path.join(ROOT, "tests", "run_tests.py")
            rc = subprocess.run([sys.executable, runner, "--build", args.build, scratch]).returncode
    print("%d excerpts checked, %d macros run" % (excerpts, macros))
    return 1 if failures or rc else 0


if __name__ == "__main__":
    sys.exit(main())
