#!/usr/bin/env python3
"""End-to-end tests of the Windows installer and uninstaller under Wine.

Each case runs pellidrift-setup-<version>.exe and the uninstaller it leaves
in a Wine prefix and on an Xvfb display of their own (run_e2e.py's Session:
a copy of the template prefix), as a user or an administrator's script
would, and looks at what they leave: the files, the "Apps & features" entry
in the 32-bit and the 64-bit view of the registry, the user's screen-saver
choice and settings.

    installer_e2e.py --saver SCR --driver EXE --template DIR --installer EXE
                     --older-installer EXE [--pictures DIR] CASE

--older-installer is an installer of an earlier version whose saver differs
from SCR. With --pictures, installer-first-page leaves a picture of the
installer's first page there, installer-welcome.png. Exit code 0 passed,
1 failed.
"""

import math
import os
import re
import subprocess
import sys
import time

import run_e2e
from run_e2e import REG_SZ, SETTINGS_KEY, STORED, Session, check, log, read_registry_key

UNINSTALL_PARENT = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
UNINSTALL_KEY = UNINSTALL_PARENT + "\\Pellidrift"
DESKTOP_KEY = "Control Panel\\Desktop"
MEMORY_KEY = "Software\\Quelmir\\Pellidrift Installer"
POLICY_KEY = "Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop"
# Where a 32-bit program's system folder really is in Wine's 64-bit prefix,
# as Wine names it; the installer's own view calls it system32.
REAL_SAVER = "C:\\windows\\syswow64\\Pellidrift.scr"
SYSTEM32_SAVER = "C:\\windows\\system32\\Pellidrift.scr"
INSTALL_DIR = "C:\\Program Files (x86)\\Pellidrift"
UNINSTALLER = INSTALL_DIR + "\\uninstall.exe"

PREVIOUS = "C:\\windows\\system32\\scrnsave.scr"
OTHER = "C:\\Savers\\other saver.scr"
# The user's own screen-saver settings, which nothing here may change but
# the choice of saver and, on installing with the choice, the "on" switch.
USER_DESKTOP = {"SCRNSAVE.EXE": PREVIOUS, "ScreenSaveActive": "0", "ScreenSaveTimeOut": "420",
                "ScreenSaverIsSecure": "1"}
WINDOW_DEADLINE = 60.0


def version_of(installer):
    match = re.match(r"pellidrift-setup-(\d+\.\d+\.\d+)\.exe$", os.path.basename(installer))
    check(match is not None, "not an installer's name: %s" % installer)
    return match.group(1)


def unix_path(s, windows_path):
    check(windows_path[:3].upper() == "C:\\", "not a path on drive C: %s" % windows_path)
    return os.path.join(s.prefix, "drive_c", *windows_path[3:].split("\\"))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# ------------------------------------------------------------------ actions

def set_desktop(s, values):
    """The user's screen-saver settings: values {name: text or None}."""
    s.write_values(DESKTOP_KEY, values)


def prepare_user(s, desktop=USER_DESKTOP):
    """A user with screen-saver settings of their own and saver settings."""
    set_desktop(s, desktop)
    s.store_values(STORED)


def install(s, installer, *options):
    log("installing: %s /S %s" % (os.path.basename(installer), " ".join(options)))
    code = s.run(installer, "/S", *options, timeout=300)
    s.settle_registry()
    check(code == 0, "the silent installer ended with code %d" % code)


def uninstall(s, *options):
    """Runs the entry's QuietUninstallString, as a script would, and waits
    until every Wine program has ended: the uninstaller runs a copy of
    itself from the temporary folder and ends at once."""
    entry = s.query_key(UNINSTALL_KEY, 32)
    check(entry is not None, "no entry to uninstall")
    match = re.match(r'^"([^"]+)" /S$', entry["QuietUninstallString"][1])
    check(match is not None, "QuietUninstallString is %r" % entry["QuietUninstallString"][1])
    log("uninstalling: %s %s" % (entry["QuietUninstallString"][1], " ".join(options)))
    code = s.run(match.group(1), "/S", *options, timeout=300)
    s.settle_registry()
    check(code == 0, "the silent uninstaller ended with code %d" % code)


# ------------------------------------------------------------------- checks

def user_key(s, key):
    s.settle_registry()
    return read_registry_key(os.path.join(s.prefix, "user.reg"), key)


def check_desktop(s, expected, what):
    """The user's screen-saver settings are expected {name: text or None
    for no such value}."""
    desktop = user_key(s, DESKTOP_KEY) or {}
    for name, text in expected.items():
        value = desktop.get(name)
        if text is None:
            check(value is None, "%s: %s is %r, and should not be there" % (what, name, value))
        else:
            check(value == (REG_SZ, text), "%s: %s is %r, not %r" % (what, name, value, text))
    for reg in ("user.reg", "system.reg"):
        check(read_registry_key(os.path.join(s.prefix, reg), POLICY_KEY) is None,
              "%s: a screen-saver policy in %s" % (what, reg))


def check_memory(s, previous, what):
    """The installer's own key remembers previous (None: no saver, and so
    nothing to remember)."""
    memory = user_key(s, MEMORY_KEY)
    if previous is None:
        check(not memory, "%s: the installer remembered %r" % (what, memory))
        return
    expected = {"PreviousScreenSaver": (REG_SZ, previous)}
    check(memory == expected, "%s: the installer's key holds %r, not %r" % (what, memory, expected))


def check_settings_kept(s, what):
    stored = user_key(s, SETTINGS_KEY)
    check(stored is not None, "%s: the saver's settings are gone" % what)
    run_e2e.check_settings(stored, STORED, what)


def count_entries(s):
    """The number of "Apps & features" entries called Pellidrift, in each view."""
    counts = []
    for view in (32, 64):
        code, text = s.capture("reg", "query", UNINSTALL_PARENT, "/s", "/reg:%d" % view, timeout=120)
        check(code == 0, "reg query %s /s /reg:%d failed" % (UNINSTALL_PARENT, view))
        counts.append(len(re.findall(r"^\s+DisplayName\s+REG_SZ\s+Pellidrift\r?$", text, re.M)))
    return tuple(counts)


def check_installed(s, saver, version, what):
    """saver (its bytes) is Pellidrift.scr in the 32-bit system folder, the
    uninstaller under Program Files, and the entry of version in the 32-bit
    view only, with every value."""
    installed = unix_path(s, REAL_SAVER)
    check(os.path.isfile(installed), "%s: no %s" % (what, REAL_SAVER))
    check(read_bytes(installed) == saver, "%s: %s is not the saver of this build" % (what, REAL_SAVER))
    check(not os.path.exists(os.path.join(s.prefix, "drive_c", "windows", "system32", "Pellidrift.scr")),
          "%s: a saver in the 64-bit system folder" % what)
    uninstaller = unix_path(s, UNINSTALLER)
    check(os.path.isfile(uninstaller), "%s: no %s" % (what, UNINSTALLER))
    size_kib = math.ceil((len(saver) + os.path.getsize(uninstaller)) / 1024)
    expected = {
        "DisplayName": ("REG_SZ", "Pellidrift"),
        "DisplayVersion": ("REG_SZ", version),
        "Publisher": ("REG_SZ", "Quelmir"),
        "DisplayIcon": ("REG_SZ", REAL_SAVER + ",0"),
        "InstallLocation": ("REG_SZ", INSTALL_DIR),
        "UninstallString": ("REG_SZ", '"%s"' % UNINSTALLER),
        "QuietUninstallString": ("REG_SZ", '"%s" /S' % UNINSTALLER),
        "EstimatedSize": ("REG_DWORD", "0x%x" % size_kib),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    entry = s.query_key(UNINSTALL_KEY, 32)
    check(entry is not None, "%s: no entry in the 32-bit view" % what)
    wrong = {name: (entry.get(name), value) for name, value in expected.items() if entry.get(name) != value}
    wrong.update({name: (value, None) for name, value in entry.items() if name not in expected})
    check(not wrong, "%s: values of the entry (found, expected): %r" % (what, wrong))
    check(s.query_key(UNINSTALL_KEY, 64) is None, "%s: an entry in the 64-bit view" % what)
    check(count_entries(s) == (1, 0), "%s: Pellidrift entries (32-bit, 64-bit view): %r" % (what, count_entries(s)))


def check_removed(s, what):
    """Nothing of the installation is left: saver, uninstaller, its folder,
    the entry in either view, the installer's own key."""
    for path in (REAL_SAVER, SYSTEM32_SAVER, UNINSTALLER, INSTALL_DIR):
        check(not os.path.exists(unix_path(s, path)), "%s: %s is still there" % (what, path))
    for view in (32, 64):
        check(s.query_key(UNINSTALL_KEY, view) is None, "%s: the entry is still there (/reg:%d)" % (what, view))
    check(user_key(s, MEMORY_KEY) is None, "%s: the installer's key is still there" % what)


# -------------------------------------------------------------------- cases

def case_install_silent(args):
    """/S installs the saver and the entry, makes the saver the user's
    (by its real path), turns the screen saver on, remembers the saver it
    replaced and leaves the user's other settings; the saver runs from there
    and ends on input with code 0."""
    saver, version = read_bytes(args.saver), version_of(args.installer)
    with Session(args) as s:
        prepare_user(s)
        install(s, args.installer)
        check_installed(s, saver, version, "after /S")
        check_desktop(s, dict(USER_DESKTOP, **{"SCRNSAVE.EXE": REAL_SAVER, "ScreenSaveActive": "1"}), "after /S")
        check_memory(s, PREVIOUS, "after /S")
        check_settings_kept(s, "after /S")
        # As the screen-saver host starts it: the path in SCRNSAVE.EXE, /s.
        run = s.start(REAL_SAVER, "/s")
        s.wait_for_dots(run)
        s.pass_grace_period()
        s.end_by_mouse(run)


def case_install_option_off(args):
    """/S /SETSAVER=0 installs the saver and the entry and leaves the
    user's screen-saver settings exactly as they were."""
    saver, version = read_bytes(args.saver), version_of(args.installer)
    with Session(args) as s:
        prepare_user(s)
        install(s, args.installer, "/SETSAVER=0")
        check_installed(s, saver, version, "after /S /SETSAVER=0")
        check_desktop(s, USER_DESKTOP, "after /S /SETSAVER=0")
        check(user_key(s, MEMORY_KEY) is None, "the installer remembered a saver it did not replace")


# Rounds of install and uninstall in one prefix: the saver chosen before,
# the one chosen between install and uninstall (None: the installer's
# choice stays; "short": this saver by its short path), the choice
# expected after the uninstall.
UNINSTALL_ROUNDS = [
    ("the saver replaced comes back", PREVIOUS, None, PREVIOUS),
    ("no saver before: the choice goes", None, None, None),
    ("another saver chosen meanwhile stays", PREVIOUS, OTHER, OTHER),
    ("this saver named in other letters' case", PREVIOUS, REAL_SAVER.upper(), PREVIOUS),
    ("this saver named by its short path", PREVIOUS, "short", PREVIOUS),
]


def case_uninstall_silent(args):
    """The silent uninstaller removes the saver, the entry and its own key;
    the user's choice of saver changes only while it names this saver, to
    the one it replaced or to none; the saver's settings stay, and so do
    the user's other screen-saver settings."""
    with Session(args) as s:
        prepare_user(s)
        for what, before, meanwhile, after in UNINSTALL_ROUNDS:
            log("--- %s" % what)
            set_desktop(s, dict(USER_DESKTOP, **{"SCRNSAVE.EXE": before}))
            install(s, args.installer)
            check_memory(s, before, what)
            if meanwhile == "short":
                code, text = s.capture(args.driver, "short-path", REAL_SAVER)
                check(code == 0, "no short path of %s" % REAL_SAVER)
                meanwhile = text.strip()
                check(meanwhile.lower() != REAL_SAVER.lower(), "the short path is the long one: %s" % meanwhile)
                log("short path: %s" % meanwhile)
            if meanwhile is not None:
                set_desktop(s, {"SCRNSAVE.EXE": meanwhile})
            uninstall(s)
            check_removed(s, what)
            check_desktop(s, dict(USER_DESKTOP, **{"SCRNSAVE.EXE": after, "ScreenSaveActive": "1"}), what)
            check_settings_kept(s, what)


def case_uninstall_remove_settings(args):
    """/REMOVESETTINGS (the uninstaller's box ticked) removes the saver's
    settings too, and the publisher's key that held only them."""
    with Session(args) as s:
        prepare_user(s)
        install(s, args.installer)
        uninstall(s, "/REMOVESETTINGS")
        check_removed(s, "after uninstalling with /REMOVESETTINGS")
        check_desktop(s, dict(USER_DESKTOP, ScreenSaveActive="1"), "after uninstalling with /REMOVESETTINGS")
        check(user_key(s, SETTINGS_KEY) is None, "the saver's settings are still there")
        check(user_key(s, "Software\\Quelmir") is None, "an empty Software\\Quelmir is left")


def case_upgrade(args):
    """Installing over an earlier version replaces its saver and entry
    (one entry, the new version), keeps the saver's settings and the saver
    the user chose meanwhile, and what the first installation remembered."""
    saver, version = read_bytes(args.saver), version_of(args.installer)
    older = args.older_installer
    with Session(args) as s:
        prepare_user(s)
        install(s, older)
        installed = read_bytes(unix_path(s, REAL_SAVER))
        check(installed != saver, "the earlier version's saver is this build's: the test shows nothing")
        check(s.query_key(UNINSTALL_KEY, 32)["DisplayVersion"] == ("REG_SZ", version_of(older)),
              "the earlier version's entry is not its own")
        set_desktop(s, {"SCRNSAVE.EXE": OTHER})
        install(s, args.installer)
        check_installed(s, saver, version, "after the upgrade")
        check_desktop(s, dict(USER_DESKTOP, **{"SCRNSAVE.EXE": OTHER, "ScreenSaveActive": "1"}), "after the upgrade")
        check_memory(s, PREVIOUS, "after the upgrade")
        check_settings_kept(s, "after the upgrade")


def case_install_twice(args):
    """A second installation, with or without the choice, leaves one entry
    and keeps the saver the first one replaced, which the uninstaller then
    puts back."""
    saver, version = read_bytes(args.saver), version_of(args.installer)
    with Session(args) as s:
        prepare_user(s)
        chosen = dict(USER_DESKTOP, **{"SCRNSAVE.EXE": REAL_SAVER, "ScreenSaveActive": "1"})
        for options in ((), (), ("/SETSAVER=1",)):
            install(s, args.installer, *options)
            what = "after installing with %s" % (" ".join(options) or "the defaults")
            check_installed(s, saver, version, what)
            check_desktop(s, chosen, what)
            check_memory(s, PREVIOUS, what)
        uninstall(s)
        check_removed(s, "after the uninstall")
        check_desktop(s, dict(USER_DESKTOP, ScreenSaveActive="1"), "after the uninstall")


def window_rect(s, title):
    """Waits for a top-level window called title; returns its rectangle."""
    deadline = time.monotonic() + WINDOW_DEADLINE
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                               env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        windows = found.stdout.split()
        if windows:
            break
        check(time.monotonic() < deadline, "no window %r within %d s" % (title, WINDOW_DEADLINE))
        time.sleep(0.25)
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", windows[0]], env=s.env,
                           stdout=subprocess.PIPE, timeout=60, check=True).stdout.decode()
    geometry = dict(line.split("=", 1) for line in shell.split())
    x, y, width, height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    log("window %r at %d,%d, %d x %d" % (title, x, y, width, height))
    return x, y, x + width, y + height


def case_installer_first_page(args):
    """The installer without /S shows its first page, titled with the
    version, and installs nothing while it waits there. With --pictures its
    picture is left there as installer-welcome.png."""
    version = version_of(args.installer)
    with Session(args) as s:
        setup = s.start(args.installer)
        rect = window_rect(s, "Pellidrift %s Setup" % version)
        check(rect[2] - rect[0] >= 300 and rect[3] - rect[1] >= 200, "the window is too small: %r" % (rect,))
        # The page is drawn when a picture of the window shows its white
        # text panel and the next picture is the same.
        deadline = time.monotonic() + WINDOW_DEADLINE
        last = None
        while True:
            check(setup.poll() is None, "the installer ended (code %s)" % setup.poll())
            page = s.screenshot().crop(rect)
            white = page.colours_in((0, 0, page.width, page.height)).get((255, 255, 255), 0)
            if white >= 0.3 * page.width * page.height and last is not None and page.rgb == last.rgb:
                break
            check(time.monotonic() < deadline, "the first page was not drawn within %d s" % WINDOW_DEADLINE)
            last = page
            time.sleep(0.25)
        if args.pictures:
            path = os.path.join(args.pictures, "installer-welcome.png")
            page.save_png(path)
            log("picture of the first page: %s" % path)
        for path in (REAL_SAVER, UNINSTALLER):
            check(not os.path.exists(unix_path(s, path)), "%s is there before the first page is passed" % path)
        check(s.query_key(UNINSTALL_KEY, 32) is None, "an entry before the first page is passed")


CASES = {
    "make-template": run_e2e.case_make_template,
    "remove-template": run_e2e.case_remove_template,
    "install-silent": case_install_silent,
    "install-option-off": case_install_option_off,
    "uninstall-silent": case_uninstall_silent,
    "uninstall-remove-settings": case_uninstall_remove_settings,
    "upgrade": case_upgrade,
    "install-twice": case_install_twice,
    "installer-first-page": case_installer_first_page,
}

if __name__ == "__main__":
    sys.exit(run_e2e.main(CASES, __doc__, [("--installer", "pellidrift-setup-<version>.exe"),
                                          ("--older-installer", "an installer of an earlier version")]))
