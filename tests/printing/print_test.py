#!/usr/bin/env python3
"""Prints sheets on a PDF printer of the test's own and checks the pages that come out.

Starts a private CUPS daemon (its own configuration, spool and socket under the build
tree) with a cups-pdf queue "PDF", runs the PrintJobPrinter tests of qv_editor_unit_tests
under Wine against it, reads the PDFs back with pdftotext/pdfinfo and ends the daemon by
its process id. Exits 77 (reported as skipped) when the printer cannot be set up here.

Usage: print_test.py BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
BACKEND = "/usr/lib/cups/backend/cups-pdf"
TOOLS = ["cupsd", "lpadmin", "pdftotext", "pdfinfo"]
TEST_TITLE_LINES = 150


def skip(reason):
    print(f"printing: skipped: {reason}")
    sys.exit(SKIP)


def layout_sheet():
    lines = [f"Line {i:03d} of the layout sheet" for i in range(1, TEST_TITLE_LINES + 1)]
    words = []
    while len(" ".join(words)) < 300:
        words.append(f"word{len(words):02d}")
    lines.insert(40, " ".join(words))
    lines.insert(10, "\tTabbed\tline")
    return lines


def write_config(root):
    for sub in ("conf/ppd", "spool", "cache", "state", "log", "run", "tmp", "sheets"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for sub in ("", "spool", "tmp"):
        os.chmod(os.path.join(root, sub), 0o755)
    socket = os.path.join(root, "run", "cups.sock")
    with open(os.path.join(root, "conf", "cupsd.conf"), "w") as f:
        f.write(f"Listen {socket}\nBrowsing No\nLogLevel warn\nDefaultAuthType None\n"
                "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
    with open(os.path.join(root, "conf", "cups-files.conf"), "w") as f:
        f.write(f"ServerRoot {root}/conf\nRequestRoot {root}/spool\nCacheDir {root}/cache\n"
                f"StateDir {root}/state\nTempDir {root}/tmp\nErrorLog {root}/log/error_log\n"
                f"AccessLog {root}/log/access_log\nPageLog {root}/log/page_log\n"
                "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
    return socket


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def page_text(path, page):
    out = subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), path, "-"],
                         capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def main():
    build, source = sys.argv[1], sys.argv[2]
    for tool in TOOLS:
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if not (os.path.exists(PPD) and os.path.exists(BACKEND)):
        skip("printer-driver-cups-pdf is not installed")
    if os.geteuid() != 0:
        skip("the cups-pdf backend runs only for a daemon started as root")
    root = os.path.join(build, "cups")
    shutil.rmtree(root, ignore_errors=True)
    socket = write_config(root)
    env = dict(os.environ, CUPS_SERVER=socket)
    daemon = subprocess.Popen(["cupsd", "-f", "-c", f"{root}/conf/cupsd.conf",
                               "-s", f"{root}/conf/cups-files.conf"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(socket) or daemon.poll() is not None:
                break
            time.sleep(0.1)
        if not os.path.exists(socket):
            skip("cupsd did not start")
        added = subprocess.run(["lpadmin", "-p", "PDF", "-E", "-v", "cups-pdf:/",
                                "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"], env=env,
                               capture_output=True, text=True)
        if added.returncode != 0:
            skip("lpadmin could not add the PDF printer: " + added.stderr.strip())
        subprocess.run(["lpadmin", "-d", "PDF"], env=env, capture_output=True)
        return run_and_check(build, source, root, env)
    finally:
        daemon.send_signal(signal.SIGTERM)
        try:
            daemon.wait(10)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()


def run_and_check(build, source, root, env):
    sheets = {"LayoutSheet": layout_sheet(), "EmptySheet": []}
    for name, lines in sheets.items():
        with open(os.path.join(root, "sheets", name + ".txt"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
    out_dir = os.path.expanduser("~/PDF")
    # Job numbers start again with every daemon, so file names repeat: what is new is
    # what was written after the jobs began.
    started = time.time() - 1

    def new_files():
        if not os.path.isdir(out_dir):
            return []
        return sorted(n for n in os.listdir(out_dir)
                      if os.path.getmtime(os.path.join(out_dir, n)) >= started)

    wine_sheets = "Z:" + os.path.join(root, "sheets").replace("/", "\\")
    run_env = dict(env, QV_PRINT_SHEETS=wine_sheets, QV_PRINTER="PDF")
    result = subprocess.run([os.path.join(source, "tests", "wine_run"),
                             os.path.join(build, "qv_editor_unit_tests.exe"),
                             "--gtest_filter=PrintJob*", "--gtest_brief=1"],
                            env=run_env, timeout=240)
    if result.returncode != 0:
        print("printing: the print job tests failed")
        return 1
    # Two documents come out; the cancelled one never does.
    found = {}
    deadline = time.time() + 60
    while time.time() < deadline and len(found) < 2:
        time.sleep(1)
        for name in new_files():
            path = os.path.join(out_dir, name)
            if name in found.values() or not name.endswith(".pdf") or pdf_pages(path) == 0:
                continue
            first = page_text(path, 1)
            for sheet in sheets:
                if first and first[0].startswith(sheet + " (page #1)"):
                    found[sheet] = name
    failures = []
    if set(found) != set(sheets):
        failures.append(f"documents found: {sorted(found)}")
    for name in new_files():
        path = os.path.join(out_dir, name)
        if any("CancelledSheet" in line for line in page_text(path, 1)):
            failures.append("the cancelled job was printed")
    if "EmptySheet" in found:
        path = os.path.join(out_dir, found["EmptySheet"])
        if pdf_pages(path) != 1 or page_text(path, 1) != ["EmptySheet (page #1)"]:
            failures.append(f"EmptySheet: {pdf_pages(path)} pages {page_text(path, 1)}")
    if "LayoutSheet" in found:
        path = os.path.join(out_dir, found["LayoutSheet"])
        failures += check_layout(path, sheets["LayoutSheet"])
        # The first printed page as an image beside the window screenshots.
        shots = os.path.join(build, "screenshots")
        os.makedirs(shots, exist_ok=True)
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile",
                        path, os.path.join(shots, "printed_layout_page1")])
        print(f"printing: LayoutSheet came out on {pdf_pages(path)} pages")
    for name in new_files():
        os.remove(os.path.join(out_dir, name))
    for failure in failures:
        print("printing: " + failure)
    if not failures:
        print(f"printing: {len(found)} documents checked")
    return 1 if failures else 0


def check_layout(path, lines):
    failures = []
    pages = pdf_pages(path)
    if pages < 2:
        failures.append(f"LayoutSheet: {pages} pages, expected several")
    body = []
    for page in range(1, pages + 1):
        text = page_text(path, page)
        header = f"LayoutSheet (page #{page})"
        if not text or text[0] != header:
            failures.append(f"page {page} starts with {text[:1]}, expected {header!r}")
        body += text[1:]
    # Tabs expand to multiples of four columns; a line keeps at most 255 characters.
    expected = [" ".join(line.expandtabs(4)[:255].split()) for line in lines]
    printed = [" ".join(line.split()) for line in body]
    # The long line comes out as several printed lines, broken between words.
    long_line = next(line for line in expected if len(line) >= 250)
    at = expected.index(long_line)
    pieces = []
    while at + len(pieces) < len(printed) and " ".join(pieces) != long_line and \
            len(" ".join(pieces)) < len(long_line):
        pieces.append(printed[at + len(pieces)])
    if len(pieces) < 2 or " ".join(pieces) != long_line:
        failures.append(f"the long line printed as {pieces}")
    else:
        printed[at:at + len(pieces)] = [long_line]
    if printed != expected:
        diff = next((i for i, (a, b) in enumerate(zip(printed, expected)) if a != b),
                    min(len(printed), len(expected)))
        failures.append(f"LayoutSheet text differs at line {diff}: "
                        f"{printed[diff:diff + 2]} vs {expected[diff:diff + 2]}")
    return failures


if __name__ == "__main__":
    sys.exit(main())
