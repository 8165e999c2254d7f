#!/usr/bin/python3
"""pellidrift-sim's outputs, by kind of name, for each writer:

  outputs_test.py PELLIDRIFT_SIM

Each case runs the tool on one kind of output (a new name, a private file, a
read-only file, a symbolic link, a dangling link, a FIFO with a reader, a
full device, standard output, a 255-byte name) and checks the exit status,
what it said, and what is left on disk: the file's contents, its mode and
owner, links still links, devices and FIFOs still what they were, and no
temporary file beside them. As root the tool runs as an unprivileged user, so
that modes mean what they mean to a user.

Outputs that cannot be written (a closed or read-only descriptor, a FIFO the
user may not write, a WebP on a device with no room) are given to runs of
more steps than a test could wait for: each must fail before its first step,
with one line.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bounded_run import ENDLESS, UNCHECKED_WITHIN, bounded_run  # noqa: E402
from recorded_checks import check, failures, verdict  # noqa: E402

NOBODY = 65534
PNG = b"\x89PNG\r\n\x1a\n"
GIF = b"GIF89a"
FULL = "/dev/full"


class Tool:
    def __init__(self, program, scratch):
        self.as_root = os.geteuid() == 0
        if self.as_root:
            # The unprivileged user must reach the program and the folders.
            os.chmod(scratch, 0o755)
            installed = os.path.join(scratch, "pellidrift-sim")
            shutil.copy(program, installed)
            os.chmod(installed, 0o755)
            program = installed
        self.program = program
        self.uid = NOBODY if self.as_root else os.geteuid()

    def command(self, arguments, as_user=True):
        prefix = []
        if self.as_root and as_user:
            prefix = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
        return prefix + [self.program] + arguments

    def run(self, arguments, stdout=subprocess.PIPE, as_user=True):
        done = subprocess.run(self.command(arguments, as_user), stdout=stdout, stderr=subprocess.PIPE,
                              timeout=300, env=dict(os.environ, CI="true"))
        return done.returncode, done.stdout or b"", done.stderr.decode(errors="replace")

    def own(self, path):
        if self.as_root:
            os.lchown(path, NOBODY, NOBODY)


def writer_arguments(writer, name):
    if writer == "png":
        return ["run", "--seed", "3", "--size", "40x30", "--steps", "2", "--png", name]
    return ["run", "--seed", "3", "--size", "40x30", "--frames", "3", "--video", name]


def signature(writer):
    return PNG if writer == "png" else GIF


def read(path):
    """The file's bytes; empty when there is no such file."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def entries(folder):
    return sorted(os.listdir(folder))


def case(tool, work, writer, kind):
    """One kind of output for one writer; returns nothing, records failures."""
    label = "%s to %s" % (writer, kind)
    folder = tempfile.mkdtemp(dir=work)
    os.chmod(folder, 0o755)
    tool.own(folder)
    ext = ".png" if writer == "png" else ".gif"
    old = b"old contents\n"
    name = os.path.join(folder, "out" + ext)
    reader_got = []
    reader = None
    expect_status, expect_text = 0, "wrote "

    if kind == "a new name":
        pass
    elif kind == "a private file":
        with open(name, "wb") as f:
            f.write(old)
        os.chmod(name, 0o600)
        tool.own(name)
    elif kind == "a read-only file of another owner":
        with open(name, "wb") as f:
            f.write(old)
        os.chmod(name, 0o444)  # as root it belongs to root, not to the tool's user
        expect_status, expect_text = 2, "Permission denied"
    elif kind == "a symbolic link":
        os.mkdir(os.path.join(folder, "real"))
        tool.own(os.path.join(folder, "real"))
        target = os.path.join(folder, "real", "target" + ext)
        with open(target, "wb") as f:
            f.write(old)
        os.chmod(target, 0o640)
        tool.own(target)
        os.symlink("real/target" + ext, name)
        tool.own(name)
    elif kind == "a dangling link":
        os.mkdir(os.path.join(folder, "real"))
        tool.own(os.path.join(folder, "real"))
        os.symlink("real/later" + ext, name)
        tool.own(name)
    elif kind == "a FIFO with a reader":
        os.mkfifo(name, 0o644)
        tool.own(name)

        def drain():
            with open(name, "rb") as f:
                reader_got.append(f.read())
        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
    elif kind == "the full device":
        os.symlink(FULL, name)  # through a link, so that the name has the writer's extension
        tool.own(name)
        expect_status, expect_text = 1, "No space left on device"
    elif kind == "standard output":
        name = "-" if writer == "png" else None
    elif kind == "/dev/stdout":
        name = "/dev/stdout" if writer == "png" else None
    elif kind == "a 255-byte name":
        name = os.path.join(folder, "n" * (255 - len(ext)) + ext)
    if name is None:
        shutil.rmtree(folder)
        return

    before = set(entries(folder))
    failed_before = len(failures)
    status, out, err = tool.run(writer_arguments(writer, name))
    lines = err.splitlines()
    check(status == expect_status, "%s: exit status %d, not %d (%r)" % (label, status, expect_status, err))
    check(len(lines) == 1 and expect_text in lines[0], "%s: said %r, not one line with %r" % (label, err, expect_text))
    if reader is not None:
        reader.join(60)
        check(not reader.is_alive(), "%s: the reader never saw the end of the file" % label)
    after = set(entries(folder))
    check(after == before | ({os.path.basename(name)} if kind in ("a new name", "a 255-byte name") else set()),
          "%s: the folder holds %s, not %s" % (label, sorted(after), sorted(before)))

    if kind in ("a new name", "a 255-byte name"):
        check(read(name).startswith(signature(writer)), "%s: the file is not the picture" % label)
        info = os.stat(name) if os.path.exists(name) else os.stat(folder)
        check(stat.S_IMODE(info.st_mode) == 0o644, "%s: mode %o, not 644" % (label, stat.S_IMODE(info.st_mode)))
        check(info.st_uid == tool.uid, "%s: owner %d, not %d" % (label, info.st_uid, tool.uid))
    elif kind == "a private file":
        check(read(name).startswith(signature(writer)), "%s: the file was not replaced" % label)
        mode = stat.S_IMODE(os.stat(name).st_mode)
        check(mode == 0o600, "%s: mode %o, not 600" % (label, mode))
    elif kind == "a read-only file of another owner":
        check(read(name) == old, "%s: the read-only file was changed" % label)
        check(stat.S_IMODE(os.stat(name).st_mode) == 0o444, "%s: the file's mode changed" % label)
    elif kind == "a symbolic link":
        check(os.path.islink(name) and os.readlink(name) == "real/target" + ext, "%s: the link is gone" % label)
        target = os.path.join(folder, "real", "target" + ext)
        check(read(target).startswith(signature(writer)), "%s: the link's target was not replaced" % label)
        mode = stat.S_IMODE(os.stat(target).st_mode) if os.path.exists(target) else None
        check(mode == 0o640, "%s: the target's mode is %s, not 640" % (label, mode and "%o" % mode))
        check(entries(os.path.join(folder, "real")) == ["target" + ext],
              "%s: the target's folder holds %s" % (label, entries(os.path.join(folder, "real"))))
    elif kind == "a dangling link":
        check(os.path.islink(name) and os.readlink(name) == "real/later" + ext, "%s: the link is gone" % label)
        target = os.path.join(folder, "real", "later" + ext)
        check(os.path.isfile(target) and read(target).startswith(signature(writer)),
              "%s: the link's target was not made" % label)
        check(entries(os.path.join(folder, "real")) == ["later" + ext],
              "%s: the target's folder holds %s" % (label, entries(os.path.join(folder, "real"))))
    elif kind == "a FIFO with a reader":
        check(stat.S_ISFIFO(os.lstat(name).st_mode), "%s: the FIFO is no longer a FIFO" % label)
        check(reader_got and reader_got[0].startswith(signature(writer)), "%s: the reader got no picture" % label)
    elif kind == "the full device":
        check(os.path.islink(name), "%s: the link is gone" % label)
        check(stat.S_ISCHR(os.stat(FULL).st_mode), "%s: %s is no longer a device" % (label, FULL))
    elif kind in ("standard output", "/dev/stdout"):
        check(out.startswith(signature(writer)), "%s: standard output got %r" % (label, out[:16]))
    if len(failures) == failed_before:
        print("  %s: exit %d, %s" % (label, status, lines[0] if lines else "nothing said"), flush=True)
    shutil.rmtree(folder)


def text_cases(tool, work):
    """The dump and the settings printed to standard output: every write is checked."""
    for label, arguments in (("--help", ["--help"]), ("defaults", ["defaults", "100x100"]),
                             ("the dump", ["run", "--seed", "1", "--steps", "1", "--dump"]),
                             ("a dump beyond 64 KiB", ["run", "--seed", "1", "--steps", "0", "--size", "64x64",
                                                       "--set", "dot_num=5000", "--dump"])):
        with open(FULL, "wb") as full:
            status, _, err = tool.run(arguments, stdout=full)
        check(status == 1 and err.count("\n") == 1 and "No space left on device" in err,
              "%s to %s: exit %d and %r, not 1 and one line" % (label, FULL, status, err))
        path = os.path.join(work, "text")
        with open(path, "wb") as f:
            status, _, err = tool.run(arguments, stdout=f)
        check(status == 0 and os.path.getsize(path) > 0, "%s to a file: exit %d, %r" % (label, status, err))
        print("  %s: exit 1 on %s, 0 on a file" % (label, FULL), flush=True)


def endless_run(tool, arguments, stdout=subprocess.PIPE, pass_fds=(), close_stdout=False):
    """Runs the tool on an output it cannot write; (status, stdout, stderr), or None when it was still running
    at the deadline, having begun the run before it looked at its output."""
    return bounded_run(tool.command(arguments), stdout=stdout, pass_fds=pass_fds,
                       preexec_fn=(lambda: os.close(1)) if close_stdout else None)


def unwritable_outputs(tool, work):
    """Each output that cannot be written fails before the first of endless steps, with one line."""
    folder = tempfile.mkdtemp(dir=work)
    os.chmod(folder, 0o755)
    tool.own(folder)
    png = ["run", "--seed", "3", "--size", "40x30", "--steps", ENDLESS, "--png"]
    video = ["run", "--seed", "3", "--size", "40x30", "--frames", ENDLESS, "--video"]
    fifo = os.path.join(folder, "read-only-fifo.png")
    os.mkfifo(fifo, 0o444)
    tool.own(fifo)
    links = {"closed.webp": "/dev/fd/9", "full.webp": FULL, "stdout.webp": "/dev/stdout"}
    for name, target in links.items():
        os.symlink(target, os.path.join(folder, name))
        tool.own(os.path.join(folder, name))
    readable = os.open("/dev/null", os.O_RDONLY)
    # (label, arguments, what the run gets: "closed 9", "read-only 9", "closed stdout", "full stdout", or
    # nothing; status, what the one line says)
    cases = (
        ("a PNG to a closed /dev/fd/9", png + ["/dev/fd/9"], None, 2, "'/dev/fd/9': Bad file descriptor"),
        ("a PNG to /proc/self/fd/9, open only for reading", png + ["/proc/self/fd/9"], "read-only 9", 2,
         "Bad file descriptor"),
        ("a PNG to a closed standard output", png + ["-"], "closed stdout", 2, "'-': Bad file descriptor"),
        ("the dump to a closed standard output", ["run", "--seed", "3", "--steps", ENDLESS, "--dump"],
         "closed stdout", 2, "cannot write to standard output: Bad file descriptor"),
        ("a PNG to a FIFO the user may not write", png + [fifo], None, 2, "Permission denied"),
        ("a WebP to a link to a closed /dev/fd/9", video + [os.path.join(folder, "closed.webp")], None, 2,
         "closed.webp': Bad file descriptor"),
        ("a WebP to a link to %s" % FULL, video + [os.path.join(folder, "full.webp")], None, 1,
         "No space left on device"),
        ("a WebP to standard output on %s" % FULL, video + [os.path.join(folder, "stdout.webp")], "full stdout", 1,
         "No space left on device"),
    )
    for label, arguments, given, expect_status, expect_text in cases:
        stdout, pass_fds = subprocess.PIPE, ()
        if given == "read-only 9":
            os.dup2(readable, 9)
            pass_fds = (9,)
        full = open(FULL, "wb") if given == "full stdout" else None
        if full is not None:
            stdout = full
        before = entries(folder)
        result = endless_run(tool, arguments, stdout=stdout, pass_fds=pass_fds, close_stdout=given == "closed stdout")
        if full is not None:
            full.close()
        if given == "read-only 9":
            os.close(9)
        if not check(result is not None, "%s: still running after %d s: the run began before its output was "
                     "checked" % (label, UNCHECKED_WITHIN)):
            continue
        status, out, err = result
        lines = err.splitlines()
        check(status == expect_status, "%s: exit status %d, not %d (%r)" % (label, status, expect_status, err))
        check(len(lines) == 1 and expect_text in lines[0],
              "%s: said %r, not one line with %r" % (label, err, expect_text))
        check(not out, "%s: wrote %r to standard output" % (label, out[:16]))
        check(entries(folder) == before, "%s: the folder holds %s, not %s" % (label, entries(folder), before))
        print("  %s: exit %d before the first step, %s" % (label, status, lines[0] if lines else "nothing said"),
              flush=True)
    os.close(readable)
    shutil.rmtree(folder)


def full_disk(tool, work):
    """A file system that fills up during the write: exit 1, the old file as it was, no temporary file."""
    disk = os.path.join(work, "small-disk")
    os.mkdir(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk],
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("  a full disk: not tried, no tmpfs can be mounted here", flush=True)
        return
    try:
        name = os.path.join(disk, "big.png")
        with open(name, "wb") as f:
            f.write(b"old")
        big = ["run", "--seed", "1", "--size", "2000x2000", "--set", "dot_num=20000", "--set", "dot_size=3",
               "--png", name]
        status, _, err = tool.run(big, as_user=False)
        check(status == 1 and err.count("\n") == 1 and "No space left on device" in err,
              "a PNG on a full disk: exit %d and %r, not 1 and one line" % (status, err))
        check(entries(disk) == ["big.png"] and read(name) == b"old",
              "a PNG on a full disk: the disk holds %s, the old file %r" % (entries(disk), read(name)[:8]))
        with open(os.path.join(disk, "dump"), "wb") as f:
            status, _, err = tool.run(["run", "--seed", "1", "--steps", "0", "--size", "64x64", "--set",
                                       "dot_num=20000", "--dump"], stdout=f, as_user=False)
        check(status == 1 and "No space left on device" in err, "a dump on a full disk: exit %d, %r" % (status, err))
        print("  a full disk: the PNG and the dump fail with 1, the old file stays", flush=True)
    finally:
        subprocess.run(["umount", disk])


def main():
    program = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="pellidrift-outputs-")
    try:
        tool = Tool(program, scratch)
        work = os.path.join(scratch, "work")
        os.mkdir(work)
        os.chmod(work, 0o755)
        old_mask = os.umask(0o022)
        try:
            for writer in ("png", "video"):
                for kind in ("a new name", "a private file", "a read-only file of another owner", "a symbolic link",
                             "a dangling link", "a FIFO with a reader", "the full device", "standard output",
                             "/dev/stdout", "a 255-byte name"):
                    case(tool, work, writer, kind)
            text_cases(tool, work)
            unwritable_outputs(tool, work)
            if tool.as_root:
                # Root, who may replace anything, writes through the device itself.
                status, _, err = tool.run(writer_arguments("png", FULL), as_user=False)
                check(status == 1 and "No space left on device" in err and stat.S_ISCHR(os.stat(FULL).st_mode),
                      "root writing a PNG to %s: exit %d, %r, still a device: %s" %
                      (FULL, status, err, stat.S_ISCHR(os.stat(FULL).st_mode)))
                full_disk(tool, work)
                # Root replaces a user's file as that user's, with its mode.
                name = os.path.join(work, "theirs.png")
                with open(name, "wb") as f:
                    f.write(b"old")
                os.chown(name, NOBODY, NOBODY)
                os.chmod(name, 0o640)
                status, _, err = tool.run(writer_arguments("png", name), as_user=False)
                info = os.stat(name)
                check(status == 0 and info.st_uid == NOBODY and info.st_gid == NOBODY and
                      stat.S_IMODE(info.st_mode) == 0o640,
                      "root replacing a user's file: exit %d, owner %d:%d, mode %o (%r)" %
                      (status, info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode), err))
        finally:
            os.umask(old_mask)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
