#!/usr/bin/env python3
"""Makes the release zip of the Windows build, the same bytes from the same
inputs on every run:

    make_release.py --out ZIP NAME=FILE...

The zip holds each FILE under NAME, in the order given, then SHA256SUMS.txt
with the SHA-256 sum of each (the format of sha256sum). ZIP.sha256 beside
it holds the sum of the zip itself. Pinned so that nothing but the inputs
decides a byte: every entry's time is 1980-01-01 00:00 (the earliest a zip
can hold), the order is the command line's, no extra fields, the
attributes of a plain rw-r--r-- file, deflate at level 9.
"""

import argparse
import hashlib
import os
import sys
import zipfile

PINNED_TIME = (1980, 1, 1, 0, 0, 0)
SUMS_NAME = "SHA256SUMS.txt"


def sums_text(members):
    return "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in members).encode("ascii")


def entry(name):
    info = zipfile.ZipInfo(name, date_time=PINNED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    # Unix attributes rw-r--r--, so that unzip there makes readable files;
    # Windows ignores them.
    info.create_system = 3
    info.external_attr = 0o100644 << 16
    return info


def write_zip(path, members):
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", compresslevel=9) as archive:
        for name, data in members:
            archive.writestr(entry(name), data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="the zip to write")
    parser.add_argument("members", nargs="+", metavar="NAME=FILE")
    args = parser.parse_args()
    members = []
    for member in args.members:
        name, separator, path = member.partition("=")
        if not separator or not name or name == SUMS_NAME:
            parser.error("not a NAME=FILE pair: %s" % member)
        with open(path, "rb") as f:
            members.append((name, f.read()))
    members.append((SUMS_NAME, sums_text(members)))
    write_zip(args.out, members)
    with open(args.out, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(args.out + ".sha256", "w", newline="\n") as f:
        f.write("%s  %s\n" % (digest, os.path.basename(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
