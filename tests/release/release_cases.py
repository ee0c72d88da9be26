#!/usr/bin/python3
"""The release zip as a Windows user gets it: what it holds, what its program needs from
Windows, and the program run from the unpacked folder.

    release_cases.py --build-dir BUILD --version VERSION CASE   runs one case
    release_cases.py --list                                      names the cases

The zip is the one the build's "package" target made in BUILD. Each case unpacks it into
an empty temporary folder of its own, outside the source tree.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

Here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(Here), "e2e"))
from velmora_e2e import (  # noqa: E402
    CaseArguments, ExitText, Failure, RepoRoot, RunCases, Session, check, log)
from e2e_cases import CheckTextured, CheckWindowed, Quit, RenderWindow, Start  # noqa: E402

# What the folder in the zip holds, and nothing else.
PackageFiles = {"velmora.exe", "data/font.bmp", "data/textura.bmp", "README.txt",
                "LICENSE.txt"}
# The readme must tell these, as the user will see them.
ReadmeFacts = ("Would You Like To Run In Fullscreen Mode?", "data\\font.bmp",
               "data\\textura.bmp", "its own folder", "Windows 7 or later", "OpenGL 1.1",
               "Esc", "F1", "MIT")

# DLLs that every Windows from 7 on has in its system folder. The C runtime is the old
# msvcrt.dll: the universal C runtime (ucrtbase.dll, api-ms-win-crt-*) is missing on a
# Windows 7 without updates, and the compiler's own runtimes (libstdc++, libgcc,
# winpthread) are on no Windows at all.
SystemDlls = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "version.dll", "winmm.dll",
    "opengl32.dll", "glu32.dll", "msvcrt.dll",
}

Cases = {}


def Case(function):
    Cases[function.__name__] = function
    return function


def ZipPath(buildDir, version):
    return os.path.join(buildDir, "velmora-%s-win64.zip" % version)


def Unpack(zipPath, into):
    """Unpacks the zip into INTO; returns the one folder it holds."""
    check(os.path.isfile(zipPath), "no zip at %s" % zipPath)
    with zipfile.ZipFile(zipPath) as archive:
        archive.extractall(into)
    top = os.listdir(into)
    check(len(top) == 1 and os.path.isdir(os.path.join(into, top[0])),
          "the zip holds %r, not one folder" % top)
    return os.path.join(into, top[0])


def FilesUnder(folder):
    found = set()
    for directory, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(directory, name), folder).replace(os.sep, "/"))
    return found


class PeFile:
    """The parts of a PE file the import check needs: sections and data directories."""

    ImportDirectory = 1
    DelayImportDirectory = 13

    def __init__(self, path):
        with open(path, "rb") as file:
            self.data = file.read()
        check(self.data[:2] == b"MZ", "%s is not a Windows program" % path)
        pe = self.U32(0x3C)
        check(self.data[pe:pe + 4] == b"PE\0\0", "%s has no PE header" % path)
        sections = self.U16(pe + 6)
        optionalSize = self.U16(pe + 20)
        optional = pe + 24
        magic = self.U16(optional)
        check(magic in (0x10B, 0x20B), "unknown optional header %#x" % magic)
        # The data directories follow the optional header's fixed fields, which are
        # 16 bytes longer in PE32+ (64-bit) files.
        self.directories = optional + (112 if magic == 0x20B else 96)
        self.directoryCount = self.U32(self.directories - 4)
        table = optional + optionalSize
        self.sections = []
        for index in range(sections):
            at = table + 40 * index
            virtualSize, address, rawSize, rawAt = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append((address, max(virtualSize, rawSize), rawAt))

    def U16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def U32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def Offset(self, rva):
        for address, size, rawAt in self.sections:
            if address <= rva < address + size:
                return rva - address + rawAt
        raise Failure("address %#x lies in no section" % rva)

    def Text(self, rva):
        at = self.Offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def Directory(self, index):
        if index >= self.directoryCount:
            return 0, 0
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def ImportedDlls(self):
        """Names of the DLLs the loader must find: the import table's and the delayed ones."""
        names = []
        for index, entrySize, nameField in ((self.ImportDirectory, 20, 12),
                                            (self.DelayImportDirectory, 32, 4)):
            rva, _ = self.Directory(index)
            if not rva:
                continue
            at = self.Offset(rva)
            while any(self.data[at:at + entrySize]):
                names.append(self.Text(self.U32(at + nameField)))
                at += entrySize
        return names


def ForeignDlls(path):
    """The imported DLLs of the program at PATH that are not part of every Windows."""
    dlls = PeFile(path).ImportedDlls()
    check(dlls, "%s imports no DLL at all: the import table was not read" % path)
    log("imports: %s" % ", ".join(dlls))
    return sorted(name for name in dlls if name.lower() not in SystemDlls)


@Case
def package_contents(build, version, work):
    """The zip holds one folder velmora-VERSION-win64 with velmora.exe, the two pictures of
    data/ as the program reads them, README.txt and LICENSE.txt: no test program."""
    folder = Unpack(ZipPath(build, version), work)
    check(os.path.basename(folder) == "velmora-%s-win64" % version,
          "the folder is named %s" % os.path.basename(folder))
    files = FilesUnder(folder)
    check(files == PackageFiles, "the folder holds %s; missing %s, extra %s"
          % (sorted(files), sorted(PackageFiles - files), sorted(files - PackageFiles)))
    for picture in ("data/font.bmp", "data/textura.bmp"):
        with open(os.path.join(folder, picture), "rb") as shipped, \
                open(os.path.join(RepoRoot, picture), "rb") as source:
            check(shipped.read() == source.read(), "%s differs from the source tree's" % picture)
    with open(os.path.join(folder, "README.txt"), "rb") as file:
        readme = file.read()
    check(b"\r\n" in readme and b"\n" not in readme.replace(b"\r\n", b""),
          "README.txt does not have Windows line ends throughout")
    text = readme.decode("ascii")
    check(("Velmora %s" % version) in text, "README.txt does not name version %s" % version)
    for fact in ReadmeFacts:
        check(fact in text, "README.txt does not say %r" % fact)
    log("%s: %s" % (os.path.basename(folder), ", ".join(sorted(files))))


@Case
def package_imports(build, version, work):
    """The unpacked velmora.exe imports only DLLs that every Windows has."""
    folder = Unpack(ZipPath(build, version), work)
    foreign = ForeignDlls(os.path.join(folder, "velmora.exe"))
    check(not foreign, "velmora.exe needs DLLs that Windows does not have: %s"
          % ", ".join(foreign))


@Case
def package_resources(build, version, work):
    """The unpacked velmora.exe, as the zip ships it, still carries its version record,
    manifest and icon: release_resource_tests.exe reads them in the build's Wine session."""
    folder = Unpack(ZipPath(build, version), work)
    reader = os.path.join(build, "tests", "release_resource_tests.exe")
    check(os.path.isfile(reader), "no %s: build the tests first" % reader)
    # wine-exec's own time-out ends the reader and says so; Python's is the guard behind it.
    limit = 60
    try:
        result = subprocess.run(
            [os.path.join(RepoRoot, "tools", "wine-exec"), "--build-dir", build,
             "--timeout", str(limit), reader, "velmora.exe"],
            cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=limit + 15)
    except subprocess.TimeoutExpired:
        raise Failure("wine-exec did not end within %d s" % (limit + 15))
    output = result.stdout.decode("utf-8", "replace")
    check(result.returncode == 0, "the resources of the unpacked program (%s):\n%s%s"
          % (ExitText(result.returncode), output, result.stderr.decode("utf-8", "replace")))
    log(output.strip().splitlines()[-1])


@Case
def unpacked_run(build, version, work):
    """velmora.exe started in the unpacked folder (its current directory, outside the source
    tree): the start question, No -> the window with both textured cubes, Esc -> exit
    code 0."""
    folder = Unpack(ZipPath(build, version), work)
    with Session(build) as session:
        session.exe = os.path.join(folder, "velmora.exe")
        Start(session, "n", cwd=folder)
        program = RenderWindow(session)
        CheckWindowed(session, program)
        CheckTextured(program.WaitDrawn())
        log("both cubes drawn from %s" % folder)
        Quit(session)


def main():
    parser, arguments = CaseArguments(Cases, "--version")
    if not arguments.version:
        parser.error("--version is required")
    build = os.path.abspath(arguments.build_dir)

    def run(name):
        work = tempfile.mkdtemp(prefix="velmora-release-")
        try:
            check(not os.path.realpath(work).startswith(RepoRoot + os.sep),
                  "the temporary folder %s lies in the source tree" % work)
            Cases[name](build, arguments.version, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    return RunCases(arguments.cases, lambda name: Cases[name].__doc__, run)


if __name__ == "__main__":
    sys.exit(main())
