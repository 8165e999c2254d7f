#!/usr/bin/env python3
"""Tests of the release zip of the Windows build.

    check_release.py contents --zip ZIP --saver SCR --installer EXE --license FILE
    check_release.py reproducible --zip ZIP --source DIR --rebuild DIR

contents: the zip holds Pellidrift.scr, the installer, README.txt,
LICENSE.txt and SHA256SUMS.txt, in that order, the first two the build's
own files (the installer's manifest asking for administrator rights), the texts with Windows line ends, every entry with the pinned
time and no extra fields; SHA256SUMS.txt holds the sum of each other entry
(and nothing else), as sha256sum -c reads it; ZIP.sha256 is the sum of the
zip.

reproducible: a second build of the same sources in another folder
(configured afresh for 32-bit Windows, without the tests) makes a release
zip of the same bytes; a difference is named by the entries that differ.
Exit code 0 passed, 1 failed.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import zipfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def check_contents(args):
    installer_name = os.path.basename(args.installer)
    names = ["Pellidrift.scr", installer_name, "README.txt", "LICENSE.txt", "SHA256SUMS.txt"]
    with zipfile.ZipFile(args.zip) as archive:
        infos = archive.infolist()
        check([i.filename for i in infos] == names, "the zip holds %r, not %r" % ([i.filename for i in infos], names))
        for info in infos:
            check(info.date_time == (1980, 1, 1, 0, 0, 0), "%s has the time %r" % (info.filename, info.date_time))
            check(info.extra == b"", "%s has extra fields" % info.filename)
            check(info.compress_type == zipfile.ZIP_DEFLATED, "%s is not deflated" % info.filename)
        data = {name: archive.read(name) for name in names}
    check(data["Pellidrift.scr"] == read(args.saver), "Pellidrift.scr is not the build's pellidrift.scr")
    check(data[installer_name] == read(args.installer), "%s is not the build's installer" % installer_name)
    # Windows asks for administrator rights before the installer starts.
    check(b'<requestedExecutionLevel level="requireAdministrator"' in data[installer_name],
          "the installer's manifest does not ask for administrator rights")
    license_text = read(args.license).replace(b"\r\n", b"\n")
    check(data["LICENSE.txt"] == license_text.replace(b"\n", b"\r\n"), "LICENSE.txt is not the licence with CRLF")
    version = re.match(r"pellidrift-setup-(.+)\.exe$", installer_name).group(1)
    readme = data["README.txt"]
    check(b"\n" not in readme.replace(b"\r\n", b""), "README.txt has line ends other than CRLF")
    check(readme.startswith(b"Pellidrift %s for Windows\r\n" % version.encode()), "README.txt does not name the version")
    check(b"@" not in readme, "README.txt holds a placeholder: %r" % re.findall(rb"@\w+@", readme))
    for needed in (b"Get-FileHash", b"SHA256SUMS.txt", b"/S", b"Uninstall", installer_name.encode()):
        check(needed in readme, "README.txt does not mention %s" % needed.decode())
    expected_sums = "".join("%s  %s\n" % (sha256(data[name]), name) for name in names[:-1])
    check(data["SHA256SUMS.txt"].decode("ascii") == expected_sums,
          "SHA256SUMS.txt is\n%s\nnot\n%s" % (data["SHA256SUMS.txt"].decode(errors="replace"), expected_sums))
    # As a user on Linux would check them.
    folder = args.zip + ".unpacked"
    shutil.rmtree(folder, ignore_errors=True)
    try:
        with zipfile.ZipFile(args.zip) as archive:
            archive.extractall(folder)
        checked = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS.txt"], cwd=folder,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        print(checked.stdout.decode(errors="replace"), end="")
        check(checked.returncode == 0, "sha256sum --check fails on the unpacked zip")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    zip_sum = read(args.zip + ".sha256").decode("ascii")
    check(zip_sum == "%s  %s\n" % (sha256(read(args.zip)), os.path.basename(args.zip)),
          "%s.sha256 is not the zip's sum: %r" % (os.path.basename(args.zip), zip_sum))


def entries(path):
    with zipfile.ZipFile(path) as archive:
        return [(info.filename, sha256(archive.read(info.filename))) for info in archive.infolist()]


def check_reproducible(args):
    shutil.rmtree(args.rebuild, ignore_errors=True)
    toolchain = os.path.join(args.source, "cmake", "toolchain-mingw32.cmake")
    jobs = str(min(8, os.cpu_count() or 1))
    try:
        for command in (["cmake", "-S", args.source, "-B", args.rebuild, "-G", "Ninja",
                         "-DCMAKE_TOOLCHAIN_FILE=" + toolchain, "-DCMAKE_BUILD_TYPE=Release",
                         "-DPELLIDRIFT_TESTS=OFF"],
                        ["cmake", "--build", args.rebuild, "-j", jobs, "--target", "release"]):
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1200)
            check(done.returncode == 0, "%s failed:\n%s" % (" ".join(command), done.stdout.decode(errors="replace")))
        second = os.path.join(args.rebuild, os.path.relpath(args.zip, args.build))
        check(os.path.isfile(second), "the second build made no %s" % second)
        first_bytes, second_bytes = read(args.zip), read(second)
        print("first build: %s %s\nsecond build: %s %s"
              % (sha256(first_bytes), args.zip, sha256(second_bytes), second))
        if first_bytes != second_bytes:
            first, again = entries(args.zip), entries(second)
            differ = [a[0] for a, b in zip(first, again) if a != b]
            raise Failure("the two builds' zips differ%s" % (": in " + ", ".join(differ) if differ else
                                                             " in the archive's own bytes"))
    finally:
        shutil.rmtree(args.rebuild, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=["contents", "reproducible"])
    parser.add_argument("--zip", required=True)
    parser.add_argument("--saver")
    parser.add_argument("--installer")
    parser.add_argument("--license")
    parser.add_argument("--source")
    parser.add_argument("--build", help="the first build's folder")
    parser.add_argument("--rebuild", help="a folder for the second build (removed after)")
    args = parser.parse_args()
    try:
        (check_contents if args.case == "contents" else check_reproducible)(args)
    except Failure as failure:
        print("FAILED: %s" % failure, flush=True)
        return 1
    print("%s: passed" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
