#!/usr/bin/python3
"""The X11 program's settings file end to end:

  settings_file_e2e.py PELLIDRIFT PELLIDRIFT_SIM

Each case gives the program, run as an unprivileged user with a settings
folder of its own, a settings file (or a link to one), runs `--window` on an
Xvfb until it draws and ends it with SIGTERM, then checks the file's bytes
and its metadata: links stay links, the mode and owner stay, a read-only
file is read but not rewritten, settings after 70,000 other values are
read, an empty file or one lacking settings gets the screen's defaults (not
the window's), other lines stay byte for byte (zero bytes, CRLF), and
color1/color2 read #RRGGBB. Needs root (to run the program as another user).
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_x11_e2e import (DEADLINE, NOBODY, SKIPPED, Failure, check, defaults_text, log, own_window,  # noqa: E402
                         ramp_dots, screenshot, wait_until)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from xvfb import Xvfb  # noqa: E402

SCREEN = (1024, 768)  # the window is 800 x 600: its defaults differ from the screen's
RED = (255, 0, 0)
OVERLAY = (128, 255, 128)


def with_texts(lines, changes):
    """The "name=text\\n" lines with the named ones given other texts."""
    out = []
    for line in lines.splitlines(keepends=True):
        name = line.split(b"=", 1)[0]
        out.append(name + b"=" + changes[name] + b"\n" if name in changes else line)
    return b"".join(out)


def without(lines, name):
    return b"".join(line for line in lines.splitlines(keepends=True) if not line.startswith(name + b"="))


def crlf(lines):
    return lines.replace(b"\n", b"\r\n")


def red_dots(display, window):
    """A screenshot once it shows dots, every one of them red; None before."""
    picture = screenshot(display, window)
    coloured = picture.coloured()
    if len(coloured) < 200:
        return None
    for x, y in coloured:
        pixel = picture.at(x, y)
        check(pixel in (RED, OVERLAY), "pixel %s at %d,%d is not red" % (pixel, x, y))
    return picture


def cases(defaults):
    """(name, files, path checked, expected bytes, mode, dots): `files` maps a
    path under the settings folder's parent to bytes or ("link", target);
    `path checked` is the file that must hold `expected` with `mode`."""
    many = b"".join(b"other_%d=%d\n" % (i, i) for i in range(70000))
    mine = b"# mine\n" + with_texts(defaults, {b"dot_num": b"12px"})
    rewritten = b"# mine\n" + with_texts(defaults, {b"dot_num": b"12"})
    hash_red = with_texts(defaults, {b"color1": b"#ff0000", b"color2": b"#FF0000"})
    number_red = with_texts(defaults, {b"color1": b"255", b"color2": b"255"})
    nul = b"# a\0b\n%sx\0y=1\n\0\n"
    return [
        ("symlink", {"config/pellidrift/settings": ("link", "../../dotfiles/pellidrift"),
                     "dotfiles/pellidrift": mine}, "dotfiles/pellidrift", rewritten, 0o644, ramp_dots),
        ("dangling-link", {"config/pellidrift/settings": ("link", "../../dotfiles/pellidrift")},
         "dotfiles/pellidrift", defaults, 0o644, ramp_dots),
        ("mode-0600", {"config/pellidrift/settings": with_texts(defaults, {b"radius1": b"10"})},
         "config/pellidrift/settings", with_texts(defaults, {b"radius1": b"10.000000"}), 0o600, ramp_dots),
        ("read-only-0444", {"config/pellidrift/settings": b"# mine\n" + hash_red}, "config/pellidrift/settings",
         b"# mine\n" + hash_red, 0o444, red_dots),
        ("70000-values-before", {"config/pellidrift/settings": many + number_red}, "config/pellidrift/settings",
         many + number_red, 0o644, red_dots),
        ("empty", {"config/pellidrift/settings": b""}, "config/pellidrift/settings", defaults, 0o644, ramp_dots),
        ("only-comments", {"config/pellidrift/settings": b"# mine\n\n"}, "config/pellidrift/settings",
         b"# mine\n\n" + defaults, 0o644, ramp_dots),
        ("one-setting", {"config/pellidrift/settings": b"dot_num=120\n"}, "config/pellidrift/settings",
         b"dot_num=120\n" + without(defaults, b"dot_num"), 0o644, ramp_dots),
        ("nul-bytes", {"config/pellidrift/settings": nul % with_texts(defaults, {b"radius1": b"10"})},
         "config/pellidrift/settings", nul % with_texts(defaults, {b"radius1": b"10.000000"}), 0o644, ramp_dots),
        ("crlf", {"config/pellidrift/settings": crlf(b"# mine\n" + with_texts(defaults, {b"radius1": b"10"}))},
         "config/pellidrift/settings", crlf(b"# mine\n" + with_texts(defaults, {b"radius1": b"10.000000"})),
         0o644, ramp_dots),
        ("hash-colours", {"config/pellidrift/settings": hash_red}, "config/pellidrift/settings", number_red, 0o644,
         red_dots),
    ]


def make_files(home, files, mode):
    for folder in ("config/pellidrift", "dotfiles"):
        os.makedirs(os.path.join(home, folder))
    for path, content in files.items():
        full = os.path.join(home, path)
        if isinstance(content, tuple):
            os.symlink(content[1], full)
        else:
            with open(full, "wb") as f:
                f.write(content)
            os.chmod(full, mode)
    for folder, subfolders, names in os.walk(home):
        for name in [folder] + [os.path.join(folder, n) for n in subfolders + names]:
            os.chown(name, NOBODY, NOBODY, follow_symlinks=False)


def run_case(program, display, home, name):
    """Runs the program as the unprivileged user until it draws, then ends it."""
    config = os.path.join(home, "config")
    process = subprocess.Popen(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "env",
                                "-i", "DISPLAY=" + display, "XDG_CONFIG_HOME=" + config, "HOME=" + home,
                                "PATH=/usr/bin:/bin", program, "--window"], stderr=subprocess.PIPE)
    try:
        return process, own_window(display)
    except Failure:
        process.kill()
        process.wait()
        raise Failure("%s: no window; stderr: %s" % (name, process.stderr.read().decode(errors="replace")))


def folder_names(folder):
    return sorted(os.listdir(folder))


def main():
    if os.geteuid() != 0:
        print("skipped: the program runs as another user, which needs root", flush=True)
        return SKIPPED
    program, sim = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="pellidrift-settings-")
    failed = []
    os.umask(0o022)
    try:
        os.chmod(scratch, 0o755)
        installed = os.path.join(scratch, "pellidrift")
        shutil.copy(program, installed)
        os.chmod(installed, 0o755)
        defaults = defaults_text(sim, *SCREEN).encode()
        with Xvfb("%dx%dx24" % SCREEN) as x:
            for name, files, checked, expected, mode, dots in cases(defaults):
                print("settings file e2e %s" % name, flush=True)
                try:
                    home = os.path.join(scratch, name)
                    make_files(home, files, mode)
                    process, window = run_case(installed, x.display, home, name)
                    try:
                        wait_until(lambda: dots(x.display, window), "%s: dots in the window" % name)
                    finally:
                        process.send_signal(signal.SIGTERM)
                        try:
                            code = process.wait(DEADLINE)
                        except subprocess.TimeoutExpired:
                            process.kill()
                            process.wait()
                            code = "still running"
                    error = process.stderr.read().decode(errors="replace")
                    check(code == 0, "%s: SIGTERM gave %s; stderr: %s" % (name, code, error))
                    for path, content in files.items():
                        if isinstance(content, tuple):
                            full = os.path.join(home, path)
                            check(os.path.islink(full) and os.readlink(full) == content[1],
                                  "%s: %s is no longer the link to %s" % (name, path, content[1]))
                    full = os.path.join(home, checked)
                    status = os.lstat(full)
                    check(stat.S_ISREG(status.st_mode), "%s: %s is not a regular file" % (name, checked))
                    with open(full, "rb") as f:
                        held = f.read()
                    check(held == expected, "%s: the file holds %r..., not %r..." % (name, held[-300:],
                                                                                     expected[-300:]))
                    check(stat.S_IMODE(status.st_mode) == mode,
                          "%s: mode %o, not %o" % (name, stat.S_IMODE(status.st_mode), mode))
                    check(status.st_uid == NOBODY and status.st_gid == NOBODY,
                          "%s: owned by %d:%d" % (name, status.st_uid, status.st_gid))
                    for folder in ("config/pellidrift", "dotfiles"):
                        names = folder_names(os.path.join(home, folder))
                        wanted = sorted(os.path.basename(p) for p in list(files) + [checked]
                                        if os.path.dirname(p) == folder)
                        check(names == sorted(set(wanted)), "%s: %s holds %s" % (name, folder, names))
                    log("%s: drawn, the file as it should be (%d bytes, mode %o, owner %d)" %
                        (name, len(held), mode, NOBODY))
                except Failure as failure:
                    print("  FAILED: %s" % failure, flush=True)
                    failed.append(name)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print("FAILED: settings file e2e cases %s" % ", ".join(failed), flush=True)
        return 1
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
