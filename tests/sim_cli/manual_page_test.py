#!/usr/bin/python3
"""manual_page_test.py PELLIDRIFT_SIM MANUAL_PAGE: every option that
`pellidrift-sim --help` lists is described in its manual page, and man
formats the page without a warning."""
import re
import subprocess
import sys


def main():
    sim, page = sys.argv[1], sys.argv[2]
    usage = subprocess.run([sim, "--help"], stdout=subprocess.PIPE, text=True, check=True).stdout
    options = sorted(set(re.findall(r"--[a-z][a-z-]*", usage)))
    with open(page) as f:
        roff = f.read()
    missing = [option for option in options if option.replace("-", "\\-") not in roff]
    formatted = subprocess.run(["man", "--warnings", "-l", "-Tutf8", "-Z", page], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env={"LC_ALL": "C.UTF-8", "MANWIDTH": "80",
                                                                       "PATH": "/usr/bin:/bin"})
    ok = True
    if missing:
        print("FAILED: %s lacks %s" % (page, ", ".join(missing)))
        ok = False
    if formatted.returncode != 0 or formatted.stderr:
        print("FAILED: man warns about %s:\n%s" % (page, formatted.stderr))
        ok = False
    if ok:
        print("passed: %d options of --help in %s" % (len(options), page))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
