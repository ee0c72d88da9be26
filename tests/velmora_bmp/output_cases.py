#!/usr/bin/python3
"""velmora-bmp writing OUT: swaps made between its check and its write, and the cases where
it must do what cp does. One case a run.

    output_cases.py --tool TOOL --pictures DIR --scratch DIR --texture-ppm HEX CASE
    output_cases.py --list                    names the cases

A swap case holds the tool on a FIFO input: it feeds a first part of the picture, waits
until the tool has read it (so it is past its check of OUT), swaps what OUT names, and then
feeds the rest. Every other file must then hold what it held, byte for byte.

A cp case prepares the same setup twice, runs cp in one and the tool in the other, and
expects the same outcome of both (the file written or not, its mode, owner, group and links,
the exit status). Exit status 77 is a skipped case (one that needs root, run without it).
"""

import argparse
import contextlib
import errno
import select
import fcntl
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "harness"))
from checks import Failure, WaitFor, check  # noqa: E402

Skipped = 77
Nobody = 65534  # an ordinary user that exists everywhere
# What the guards wait for, at most; ctest's TIMEOUT of a case lies above it.
Guard = 20.0
# A pipe this small is full long before the 64 x 64 picture is written.
SmallPipeBytes = 4096
F_SETPIPE_SZ = 1031  # fcntl.F_SETPIPE_SZ exists from Python 3.10 on
CopyProgram = "cp"
OldText = b"an old picture, longer than the new one: it shows a write in place\n"
ChangedReason = "it changed after it was checked"
SameFileReason = "input and output are the same file"
MissingReason = "No such file or directory"
TemporaryPrefix = ".velmora-bmp-"
BrokenPipeLine = "velmora-bmp: cannot write standard output: Broken pipe\n"


Options = None
Started = []  # every process this run started, ended by pid if still running at the end


def Start(command, **options):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               **options)
    Started.append(process)
    return process


def Finish(process):
    try:
        out, err = process.communicate(timeout=Guard)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not end within %d s" % (process.args[0], Guard))
    return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def Contents(path):
    with open(path, "rb") as file:
        return file.read()


def Picture(name):
    return os.path.join(os.path.abspath(Options.pictures), name)


def TexturePpm():
    return bytes.fromhex(Options.texture_ppm)


def Tool():
    return os.path.realpath(Options.tool)


def Unread(descriptor):
    buffer = bytearray(4)
    fcntl.ioctl(descriptor, termios.FIONREAD, buffer)
    return int.from_bytes(buffer, sys.byteorder)


def OpenFifoWriter(fifo, process):
    """The FIFO's writing end, once PROCESS has opened it for reading."""
    opened = []

    def open_writer():
        try:
            opened.append(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError as error:
            check(error.errno == errno.ENXIO, "cannot open %s: %s" % (fifo, error))  # no reader yet
        return opened

    WaitFor("reader of the input FIFO", open_writer, process)
    os.set_blocking(opened[0], True)
    return opened[0]


# --- swaps between the check and the write -------------------------------------------------

def LinkTo(folder, target, name):
    """Points the link NAME at TARGET in one step, as another program could."""
    made = os.path.join(folder, name + ".new")
    os.symlink(target, made)
    os.rename(made, os.path.join(folder, name))


def ReplaceBy(folder, content, name):
    made = os.path.join(folder, name + ".new")
    with open(made, "wb") as file:
        file.write(content)
    os.rename(made, os.path.join(folder, name))


# Each row: what OUT is at the check, the swap made while the tool waits on its input, and
# whether the tool writes to what it checked (None) or refuses with the reason. The folder
# holds picture.bmp (the picture the FIFO is fed from) and other.ppm (another file).
def MakeNullLink(folder):
    os.symlink("/dev/null", os.path.join(folder, "out.ppm"))


def MakeFifo(folder):
    os.mkfifo(os.path.join(folder, "out.ppm"))


def MakeOld(folder):
    with open(os.path.join(folder, "out.ppm"), "wb") as file:
        file.write(OldText)


def MakeNothing(folder):
    pass


def MoveAsideAndReplace(folder):
    os.rename(os.path.join(folder, "out.ppm"), os.path.join(folder, "moved.ppm"))
    ReplaceBy(folder, b"another picture\n", "out.ppm")


SwapRows = {
    # A link checked as /dev/null and re-pointed before the write: an unchecked write would
    # land on the picture the input comes from, or on another file.
    "swap_null_link_to_the_picture": (MakeNullLink, lambda d: LinkTo(d, "picture.bmp", "out.ppm"),
                                      None),
    "swap_null_link_to_another_file": (MakeNullLink, lambda d: LinkTo(d, "other.ppm", "out.ppm"),
                                       None),
    "swap_fifo_for_a_regular_file": (MakeFifo, lambda d: ReplaceBy(d, OldText, "out.ppm"),
                                     ChangedReason),
    # The checked file moved aside and another put in its place: neither is replaced.
    "swap_regular_file_for_another": (MakeOld, MoveAsideAndReplace, ChangedReason),
    # A file put where the new one was to go stays.
    "swap_nothing_for_a_new_file": (MakeNothing, lambda d: ReplaceBy(d, OldText, "out.ppm"),
                                    ChangedReason),
}


def Snapshot(folder):
    """Every file of FOLDER but the tool's temporary one, with its bytes (a link by its
    target)."""
    files = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(TemporaryPrefix):
            continue
        path = os.path.join(folder, name)
        if os.path.islink(path):
            files[name] = ("link", os.readlink(path))
        elif stat.S_ISREG(os.lstat(path).st_mode):
            files[name] = ("file", Contents(path))
        else:
            files[name] = ("other", stat.S_IFMT(os.lstat(path).st_mode))
    return files


def RunSwap(name, folder):
    make, swap, refusal = SwapRows[name]
    picture = Contents(Picture("texture_2x2_24.bmp"))
    with open(os.path.join(folder, "picture.bmp"), "wb") as file:
        file.write(picture)
    with open(os.path.join(folder, "other.ppm"), "wb") as file:
        file.write(OldText)
    make(folder)
    fifo = os.path.join(folder, "input.fifo")
    os.mkfifo(fifo)
    out = os.path.join(folder, "out.ppm")
    process = Start([Tool(), fifo, out])
    writer = OpenFifoWriter(fifo, process)
    try:
        os.write(writer, picture[:10])
        WaitFor("read of the first part of the picture", lambda: Unread(writer) == 0, process)
        swap(folder)
        before = Snapshot(folder)
        os.write(writer, picture[10:])
    finally:
        os.close(writer)
    code, out_text, err_text = Finish(process)
    left = [name for name in os.listdir(folder) if name.startswith(TemporaryPrefix)]
    check(not left, "left behind: %s" % left)
    after = Snapshot(folder)
    for file in sorted(set(before) | set(after)):
        check(before.get(file) == after.get(file),
              "%s changed: %r, now %r" % (file, before.get(file), after.get(file)))
    if refusal is None:
        check(code == 0 and err_text == "" and out_text.endswith("wrote %s\n" % out),
              "exit %d, expected 0 and the picture written: %s%s" % (code, out_text, err_text))
    else:
        expected = "velmora-bmp: cannot write %s: %s\n" % (out, refusal)
        check(code == 1 and err_text == expected,
              "exit %d, standard error [%s], expected 1 and [%s]" % (code, err_text, expected))


# --- what cp does ------------------------------------------------------------------------

def RunAs(user):
    """The subprocess options that run a command as USER (None: as this run's user)."""
    if user is None:
        return {}
    return {"user": user, "group": user, "extra_groups": []}


def InFolder(descriptor, options):
    """OPTIONS, with the command started in the folder DESCRIPTOR (of any depth)."""
    return dict(options, pass_fds=(descriptor,), preexec_fn=lambda: os.fchdir(descriptor))


def Outcome(code, setup, expected):
    """What a run left: its exit status, whether OUT holds EXPECTED, OUT's mode, owner, group
    and number of names, its extended attributes (an access-control list among them), and
    whether its other names still are that same file."""
    folder, out = setup["folder"], setup["out"]
    info = os.stat(out, dir_fd=folder)
    fd = os.open(out, os.O_RDONLY, dir_fd=folder)
    with os.fdopen(fd, "rb") as file:
        written = file.read()
        attributes = {name: os.getxattr(file.fileno(), name)
                      for name in sorted(os.listxattr(file.fileno()))}
    names = [os.stat(name, dir_fd=folder) for name in setup.get("names", [])]
    return {"exit": code, "written": written == expected, "attributes": attributes,
            "mode": oct(stat.S_IMODE(info.st_mode)), "owner": info.st_uid,
            "group": info.st_gid, "names": info.st_nlink,
            "other names are the same file": all(os.path.samestat(n, info) for n in names)}


def CompareWithCopy(make, user=None, inputs=None):
    """Runs cp and the tool, each in a setup that MAKE(who) prepares, and expects cp
    to write and the tool to do as cp did."""
    outcomes = {}
    for who in (CopyProgram, "velmora-bmp"):
        setup = make(who)
        picture = (inputs or {}).get(who, Picture("texture_2x2_24.bmp"))
        if who == CopyProgram:
            command, expected = [CopyProgram, picture, setup["out"]], Contents(picture)
        else:
            command, expected = [setup.get("tool", Tool()), picture, setup["out"]], TexturePpm()
        code, out, err = Finish(Start(command, **InFolder(setup["folder"], RunAs(user))))
        outcomes[who] = Outcome(code, setup, expected)
        print("%s: %s\n%s%s" % (who, outcomes[who], out, err), end="")
    copied = outcomes[CopyProgram]
    check(copied["exit"] == 0 and copied["written"], "the setup is wrong: cp did not write")
    check(outcomes["velmora-bmp"] == copied,
          "velmora-bmp did otherwise than cp:\n  %s\n  cp: %s" % (outcomes["velmora-bmp"], copied))


def NeedRoot():
    if os.geteuid() != 0:
        print("skipped: this case needs root")
        sys.exit(Skipped)


@contextlib.contextmanager
def PrivateFolder(scratch):
    """A folder of root's that NOBODY can enter, in the temporary folder (the build tree may
    lie where only its owner may enter), holding copies of the tool and the picture. Its name
    is noted in the case's scratch folder, so that a run killed outright has it removed by the
    case's next run."""
    note = scratch + ".private_folder"
    with contextlib.suppress(OSError):
        stale = open(note).read()
        if os.path.basename(stale).startswith("velmora-bmp-case.") and not os.path.islink(stale):
            shutil.rmtree(stale, ignore_errors=True)
    folder = tempfile.mkdtemp(prefix="velmora-bmp-case.", dir="/tmp")
    try:
        with open(note, "w") as file:
            file.write(folder)
        os.chmod(folder, 0o755)
        for source, name, mode in ((Tool(), "velmora-bmp", 0o755),
                                   (Picture("texture_2x2_24.bmp"), "in.bmp", 0o644)):
            shutil.copyfile(source, os.path.join(folder, name))
            os.chmod(os.path.join(folder, name), mode)
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        with contextlib.suppress(OSError):
            os.remove(note)


Folders = []  # descriptors of the setups' folders, closed at the end


def Place(path, owner=-1, group=-1, old=None, old_owner=None, old_group=None, old_mode=0o644):
    """Makes the folder PATH of mode 755 (and in it out.ppm holding OLD, when given), of the
    owners given (-1: this run's); returns the setup."""
    os.mkdir(path)
    os.chmod(path, 0o755)
    os.chown(path, owner, group)
    if old is not None:
        out = os.path.join(path, "out.ppm")
        with open(out, "wb") as file:
            file.write(old)
        os.chmod(out, old_mode)
        os.chown(out, owner if old_owner is None else old_owner,
                 group if old_group is None else old_group)
    folder = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    Folders.append(folder)
    return {"folder": folder, "out": "out.ppm"}


def CompareAsNobody(scratch, **place):
    """CompareWithCopy run as user NOBODY, on copies in a private folder, in the Place that
    PLACE describes."""
    NeedRoot()
    with PrivateFolder(scratch) as private:
        picture = os.path.join(private, "in.bmp")
        CompareWithCopy(lambda who: dict(Place(os.path.join(private, "for_" + who), **place),
                                         tool=os.path.join(private, "velmora-bmp")),
                        user=Nobody, inputs={CopyProgram: picture, "velmora-bmp": picture})


def WritableFileInAnUnwritableFolder(scratch):
    # The user's file in root's folder: cp opens the file and writes it; the folder takes no
    # temporary file.
    CompareAsNobody(scratch, old=OldText, old_owner=Nobody, old_group=Nobody)


def OwnFileWithAnotherGroup(scratch):
    # The user's own file of group root, mode 664, in the user's own folder: a new file could
    # not be given that group; cp writes the file itself and the group stays.
    CompareAsNobody(scratch, owner=Nobody, group=Nobody, old=OldText, old_group=0,
                    old_mode=0o664)


def AnotherUsersWritableFile(scratch):
    # Root's file of mode 666 in the user's own folder: the user may write it but cannot give
    # a new file root as its owner; cp writes the file itself, and it stays root's.
    CompareAsNobody(scratch, owner=Nobody, group=Nobody, old=OldText, old_owner=0,
                    old_group=0, old_mode=0o666)


def CurrentFolderDeeperThanPathMax(scratch):
    # Folder names of 255 bytes, nested past PATH_MAX (4096); OUT is named from there.
    levels = 4096 // 256 + 1

    def make(who):
        os.mkdir(os.path.join(scratch, who))
        folder = os.open(os.path.join(scratch, who), os.O_RDONLY | os.O_DIRECTORY)
        for _ in range(levels):
            os.mkdir("d" * 255, dir_fd=folder)
            deeper = os.open("d" * 255, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder = deeper
        Folders.append(folder)
        fd = os.open("out.ppm", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(fd, OldText)
        os.close(fd)
        return {"folder": folder, "out": "out.ppm"}

    CompareWithCopy(make)


def HardLinkedOutput(scratch):
    # cp writes the file itself, so its other name holds the new picture too.
    def make(who):
        setup = Place(os.path.join(scratch, who), old=OldText)
        os.link("out.ppm", "other.ppm", src_dir_fd=setup["folder"], dst_dir_fd=setup["folder"])
        return dict(setup, names=["other.ppm"])

    CompareWithCopy(make)


def AccessListKept(scratch):
    # Another user may write the file by its access-control list; a new file would not let
    # them, and would let the group write by the plain mode that the list's mask makes.
    def make(who):
        setup = Place(os.path.join(scratch, who), old=OldText, old_mode=0o640)
        out = os.path.join(scratch, who, setup["out"])
        subprocess.run(["setfacl", "-m", "u:%d:rw" % Nobody, out], check=True)
        check(os.listxattr(out), "the setup is wrong: %s has no access-control list" % out)
        return setup

    CompareWithCopy(make)


def ExtendedAttributeKept(scratch):
    def make(who):
        setup = Place(os.path.join(scratch, who), old=OldText)
        os.setxattr(os.path.join(scratch, who, setup["out"]), "user.note", b"kept")
        return setup

    CompareWithCopy(make)


def DeletedFileByDescriptor(scratch):
    # /dev/fd/N of a file that has no name left: cp writes into it, through the descriptor.
    picture = Picture("texture_2x2_24.bmp")
    outcomes = {}
    for who, expected in ((CopyProgram, Contents(picture)), ("velmora-bmp", TexturePpm())):
        path = os.path.join(scratch, who + ".ppm")
        descriptor = os.open(path, os.O_RDWR | os.O_CREAT, 0o644)
        try:
            os.write(descriptor, OldText)
            os.remove(path)
            program = CopyProgram if who == CopyProgram else Tool()
            code, out, err = Finish(Start([program, picture, "/dev/fd/%d" % descriptor],
                                          pass_fds=(descriptor,)))
            written = os.pread(descriptor, len(OldText) + len(expected), 0)
        finally:
            os.close(descriptor)
        outcomes[who] = {"exit": code, "written": written == expected}
        print("%s: %s\n%s%s" % (who, outcomes[who], out, err), end="")
    check(outcomes[CopyProgram] == {"exit": 0, "written": True},
          "the setup is wrong: cp did not write")
    check(outcomes["velmora-bmp"] == outcomes[CopyProgram],
          "velmora-bmp did otherwise than cp: %s" % outcomes["velmora-bmp"])


def CompareRefusals(make, cp_reason, reason):
    """Runs cp and the tool on the input and OUT that MAKE() gives: cp must refuse with a
    line that ends in CP_REASON, the tool with its line naming REASON, before it reports on
    the picture."""
    picture, out = make()
    outcomes = {}
    for who in (CopyProgram, "velmora-bmp"):
        program = CopyProgram if who == CopyProgram else Tool()
        outcomes[who] = Finish(Start([program, picture, out]))
        print("%s: exit %d, standard error [%s]" % (who, outcomes[who][0], outcomes[who][2]))
    code, _, err = outcomes[CopyProgram]
    check(code == 1 and err.endswith(cp_reason + "\n"), "the setup is wrong: cp did not refuse")
    expected = (1, "", "velmora-bmp: cannot write %s: %s\n" % (out, reason))
    check(outcomes["velmora-bmp"] == expected, "velmora-bmp: %s, expected %s"
          % (outcomes["velmora-bmp"], expected))


def EmptyName(scratch):
    CompareRefusals(lambda: (Picture("texture_2x2_24.bmp"), ""), MissingReason, MissingReason)


def ClosedDescriptor(scratch):
    # Neither program gets descriptors past standard error, so /dev/fd/9 names none.
    CompareRefusals(lambda: (Picture("texture_2x2_24.bmp"), "/dev/fd/9"), MissingReason,
                    MissingReason)


def FifoAsBoth(scratch):
    def make():
        fifo = os.path.join(scratch, "both.fifo")
        os.mkfifo(fifo)
        return fifo, fifo

    CompareRefusals(make, "are the same file", SameFileReason)


def DeviceAsBoth(scratch):
    CompareRefusals(lambda: ("/dev/null", "/dev/null"), "are the same file", SameFileReason)


def GroupKeptOnReplace(scratch):
    # Replaced by a new file, the old file's group (not root's) goes to it.
    NeedRoot()
    CompareWithCopy(lambda who: Place(os.path.join(scratch, who), old=OldText,
                                      old_group=Nobody, old_mode=0o640))


def SameInodeOnTwoFileSystems(scratch):
    # Two fresh tmpfs give their first files the same inode number: only the device tells the
    # input from OUT. Mounted in a mount namespace of this case's own, gone when it ends.
    NeedRoot()
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        print("skipped: no mount namespace here: %s" % probe.stderr.strip())
        sys.exit(Skipped)
    command = ["unshare", "--mount", "--propagation", "private", sys.executable, __file__,
               "--in-namespace", "--tool", Options.tool, "--pictures", Options.pictures,
               "--scratch", Options.scratch, "--texture-ppm", Options.texture_ppm,
               "same_inode_on_two_file_systems"]
    code, out, err = Finish(Start(command))
    print(out + err, end="")
    check(code == 0, "the case in its mount namespace failed")


def SameInodeInNamespace(scratch):
    inputs, setups = {}, {}
    for who in (CopyProgram, "velmora-bmp"):
        mounts = []
        for side in ("in", "out"):
            point = os.path.join(scratch, "%s_%s" % (who, side))
            os.mkdir(point)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "velmora-bmp-case", point],
                           check=True)
            mounts.append(point)
        inputs[who] = os.path.join(mounts[0], "in.bmp")
        shutil.copyfile(Picture("texture_2x2_24.bmp"), inputs[who])
        with open(os.path.join(mounts[1], "out.ppm"), "wb") as file:
            file.write(OldText)
        folder = os.open(mounts[1], os.O_RDONLY | os.O_DIRECTORY)
        Folders.append(folder)
        setups[who] = {"folder": folder, "out": "out.ppm"}
        picture, out = os.stat(inputs[who]), os.stat(os.path.join(mounts[1], "out.ppm"))
        check(picture.st_ino == out.st_ino and picture.st_dev != out.st_dev,
              "the two files do not share an inode number on two devices: %d on %d, %d on %d"
              % (picture.st_ino, picture.st_dev, out.st_ino, out.st_dev))
    CompareWithCopy(lambda who: setups[who], inputs=inputs)


def IgnoredHangUp(scratch):
    # Started under nohup, SIGHUP is ignored: sent while the tool waits to write into a FIFO,
    # it changes nothing, as for cp, and the whole picture arrives.
    def ignore_hang_up():
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    def waits_to_write(process, program):
        status = {}
        with contextlib.suppress(OSError):
            if os.readlink("/proc/%d/exe" % process.pid) != program:
                return False  # not yet past its exec
            for line in open("/proc/%d/status" % process.pid):
                key, _, value = line.partition(":")
                status[key] = value.strip()
        if program != Tool():
            # cp never changes how it takes SIGHUP: once started, it is as in its write phase.
            return bool(status)
        # The tool handles SIGTERM from its check of OUT on.
        return int(status.get("SigCgt", "0"), 16) & 1 << (signal.SIGTERM - 1)

    picture = Picture("texture_2x2_24.bmp")
    copy = os.path.realpath(shutil.which(CopyProgram))
    for who, program, expected in ((CopyProgram, copy, Contents(picture)),
                                   ("velmora-bmp", Tool(), TexturePpm())):
        fifo = os.path.join(scratch, who + ".fifo")
        os.mkfifo(fifo)
        process = Start([program, picture, fifo], preexec_fn=ignore_hang_up)
        WaitFor("write phase of %s" % who, lambda: waits_to_write(process, program), process)
        status = open("/proc/%d/status" % process.pid).read()
        ignored = [line for line in status.splitlines() if line.startswith("SigIgn:")][0]
        check(int(ignored.split()[1], 16) & 1 << (signal.SIGHUP - 1),
              "%s was started with SIGHUP handled: %s" % (who, ignored))
        os.kill(process.pid, signal.SIGHUP)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        received = bytearray()

        def read_all():
            try:
                chunk = os.read(reader, 65536)
            except BlockingIOError:
                return False
            received.extend(chunk)
            return not chunk and process.poll() is not None

        try:
            WaitFor("end of the picture from %s" % who, read_all)
        finally:
            os.close(reader)
        code, out, err = Finish(process)
        print("%s: exit %d, %d bytes %s" % (who, code, len(received), out + err))
        check(code == 0 and bytes(received) == expected,
              "%s: exit %d and %d bytes, expected 0 and the whole picture (%d bytes)"
              % (who, code, len(received), len(expected)))


def ClosedReader(scratch):
    # velmora-bmp IN - | head -c2. cp into such a pipe (cp IN /dev/stdout) dies by SIGPIPE
    # without a word, as cat does; velmora-bmp says why and exits 1. cp's end is checked too:
    # it shows that the reader really went away before the picture was written.
    picture = Picture("large_64x64_24.bmp")
    outcomes = {}
    for who, command in ((CopyProgram, [CopyProgram, picture, "/dev/stdout"]),
                         ("velmora-bmp", [Tool(), picture, "-"])):
        reader, writer = os.pipe()
        fcntl.fcntl(writer, F_SETPIPE_SZ, SmallPipeBytes)
        process = subprocess.Popen(command, stdout=writer, stderr=subprocess.PIPE)
        Started.append(process)
        os.close(writer)
        head = b""
        while len(head) < 2:
            check(select.select([reader], [], [], Guard)[0], "%s wrote nothing" % who)
            chunk = os.read(reader, 2 - len(head))
            check(chunk, "%s wrote %d bytes only" % (who, len(head)))
            head += chunk
        os.close(reader)
        try:
            err = process.communicate(timeout=Guard)[1].decode(errors="replace")
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %d s" % (who, Guard))
        outcomes[who] = (process.returncode, err)
        print("%s: exit %d, standard error [%s]" % (who, process.returncode, err))
    check(outcomes[CopyProgram][0] == -signal.SIGPIPE,
          "the setup is wrong: cp was not ended by SIGPIPE: %s" % (outcomes[CopyProgram],))
    code, err = outcomes["velmora-bmp"]
    check(code == 1 and err.endswith(BrokenPipeLine),
          "exit %d, standard error [%s], expected 1 and its last line [%s]"
          % (code, err, BrokenPipeLine))


CopyRows = {
    "writable_file_in_an_unwritable_folder": WritableFileInAnUnwritableFolder,
    "own_file_with_another_group": OwnFileWithAnotherGroup,
    "another_users_writable_file": AnotherUsersWritableFile,
    "current_folder_deeper_than_path_max": CurrentFolderDeeperThanPathMax,
    "hard_linked_output": HardLinkedOutput,
    "group_kept_on_replace": GroupKeptOnReplace,
    "access_list_kept": AccessListKept,
    "extended_attribute_kept": ExtendedAttributeKept,
    "deleted_file_by_descriptor": DeletedFileByDescriptor,
    "empty_name": EmptyName,
    "closed_descriptor": ClosedDescriptor,
    "fifo_as_both": FifoAsBoth,
    "device_as_both": DeviceAsBoth,
    "same_inode_on_two_file_systems": SameInodeOnTwoFileSystems,
    "ignored_hang_up": IgnoredHangUp,
    "closed_reader": ClosedReader,
}
Cases = list(SwapRows) + list(CopyRows)


def Stop(number, _):
    raise Failure("ended by %s" % signal.Signals(number).name)


def main():
    global Options
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--pictures", "--scratch", "--texture-ppm"):
        parser.add_argument(option)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--in-namespace", action="store_true")
    parser.add_argument("case", nargs="?", choices=Cases)
    Options = parser.parse_args()
    if Options.list:
        print("\n".join(Cases))
        return 0
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, Stop)
    os.umask(0o022)
    # The case's own folder, emptied first: a run killed outright leaves it behind.
    scratch = os.path.join(os.path.abspath(Options.scratch), Options.case)
    if not Options.in_namespace:
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
    try:
        if Options.in_namespace:
            SameInodeInNamespace(scratch)
        elif Options.case in SwapRows:
            RunSwap(Options.case, scratch)
        else:
            CopyRows[Options.case](scratch)
    except Failure as failure:
        print("%s: FAILED: %s" % (Options.case, failure))
        return 1
    finally:
        for process in Started:
            if process.poll() is None:
                process.kill()
                process.wait()
        for folder in Folders:
            os.close(folder)
    print("%s: passed" % Options.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
