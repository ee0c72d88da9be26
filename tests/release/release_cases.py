#!/usr/bin/python3
"""The release zip as a Windows user gets it: what it holds, what its program needs from
Windows, its manifest as Windows reads it, the program run from the unpacked folder, and the
same bytes from a second build elsewhere.

    release_cases.py --build-dir BUILD --version VERSION --package NAME CASE   runs one case
    release_cases.py --list                                                     names the cases

The zip is NAME.zip, the one the build's "package" target made in BUILD. Each case unpacks it
into an empty temporary folder of its own, away from the sources (in the build tree inside a
Wine session).
"""

import calendar
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from collections import namedtuple

Here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree by what this imports
sys.path.insert(0, os.path.join(os.path.dirname(Here), "e2e"))
from velmora_e2e import (  # noqa: E402
    CaseArguments, ExitText, Failure, RepoRoot, RunCases, Session, WineExec, check, log)
from e2e_cases import CheckTextured, CheckWindowed, Quit, RenderWindow, Start  # noqa: E402
import expected_texts  # noqa: E402
from manifest_check import ManifestFaults  # noqa: E402
from pe_file import PeError, PeFile  # noqa: E402

# The permissions of a zip entry made on Unix, as its external attributes hold them: the mode
# in the upper half, and MS-DOS's folder bit in the lower half of a folder's.
FolderAttributes = 0o040755 << 16 | 0x10  # drwxr-xr-x
ProgramAttributes = 0o100755 << 16  # -rwxr-xr-x
FileAttributes = 0o100644 << 16  # -rw-r--r--
# The entries of the zip under its one folder, in the order they must come (by name, capitals
# first; a folder's name ends in "/"), each with its permissions.
PackageEntries = (
    ("", FolderAttributes),
    ("LICENSE.txt", FileAttributes),
    ("README.txt", FileAttributes),
    ("data/", FolderAttributes),
    ("data/font.bmp", FileAttributes),
    ("data/textura.bmp", FileAttributes),
    ("velmora.exe", ProgramAttributes),
)
# What the folder in the zip holds, and nothing else.
PackageFiles = {name for name, _ in PackageEntries if name and not name.endswith("/")}
# The readme must tell these, as the user will see them: how to start, what surprises, and
# which of the two zips to take.
ReadmeFacts = ("data\\font.bmp", "data\\textura.bmp", "its own folder", "Windows 7 or later",
               "OpenGL 1.1", "Esc", "F1", "MIT", "The mouse belongs to the demo",
               "one processor core", "Alt or F10", "the picture stands still until Esc",
               "not a power of two", "-win64.zip is for 64-bit Windows",
               "-win32.zip for 32-bit Windows")
Utf8Mark = b"\xef\xbb\xbf"
# The heading of README.md's list of the program's messages; the list runs to the next one.
MessagesHeading = "## The program's messages"
# The loader's open failure shows with the file's name between its two parts.
OpenFailureParts = ("OpenFailedBefore", "FontFile", "OpenFailedAfter")
# The table's rows that are not in a box: the render window's own title and class.
WindowTexts = ("RenderWindowTitle", "RenderWindowClass")
# The processor of each zip's program, by the end of the zip's name.
PackageMachines = {"win32": "x86", "win64": "x86-64"}
# The functions the program may import: all present on Windows 7.
Windows7ImportsFile = os.path.join(Here, "windows7_imports.txt")
ManifestFile = os.path.join(RepoRoot, "app", "velmora.manifest")
# The manifest's resource: RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID.
ManifestResource = (24, 1)

# Manifests that Wine runs and Windows refuses or reads otherwise: what is changed in
# app/velmora.manifest, and a word of the fault the check must name.
ManifestMutations = (
    ("access to other programs' windows", 'uiAccess="false"', 'uiAccess="true"',
     "requestedExecutionLevel"),
    ("elevation asked for", 'level="asInvoker"', 'level="requireAdministrator"',
     "requestedExecutionLevel"),
    ("trust information outside its namespace",
     '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">', "<trustInfo>",
     "requestedExecutionLevel"),
    ("a wrong digit in the controls' key", 'publicKeyToken="6595b64144ccf1df"',
     'publicKeyToken="6595b64144ccf1dd"', "Common-Controls"),
    ("the old common controls", 'version="6.0.0.0"', 'version="5.82.0.0"', "Common-Controls"),
    ("one processor only", 'processorArchitecture="*"', 'processorArchitecture="x86"',
     "Common-Controls"),
    ("the dependency left open", "</dependency>", "", "not well-formed"),
    ("the assembly outside its namespace", ' xmlns="urn:schemas-microsoft-com:asm.v1"', "",
     "assembly"),
    ("another manifest version", 'manifestVersion="1.0"', 'manifestVersion="2.0"',
     "manifestVersion"),
    ("Windows 7 left out", '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>', "",
     "supportedOS"),
    ("a wrong digit in the Windows 10 id", "48fd50a15a9a}", "48fd50a15a9b}", "supportedOS"),
    ("DPI awareness declared", "</assembly>",
     '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings><dpiAware'
     ' xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>'
     "</windowsSettings></application></assembly>", "DPI"),
)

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
# What a case checks: the build tree, the zip's name without ".zip", the project's version.
Release = namedtuple("Release", "build package version")


def Case(function):
    Cases[function.__name__] = function
    return function


def ZipPath(buildDir, package):
    return os.path.join(buildDir, package + ".zip")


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


def ReadPe(path):
    try:
        return PeFile(path)
    except PeError as error:
        raise Failure(str(error))


def ForeignDlls(imports):
    """The imported DLLs that are not part of every Windows."""
    return sorted(name for name in imports if name.lower() not in SystemDlls)


def Windows7Imports():
    """{dll: set of functions} of tests/release/windows7_imports.txt."""
    allowed = {}
    dll = None
    with open(Windows7ImportsFile) as file:
        for line in file:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                dll = allowed.setdefault(line[1:-1].lower(), set())
            else:
                check(dll is not None, "%s names %s before any DLL" % (Windows7ImportsFile, line))
                dll.add(line)
    return allowed


def NewImports(imports, allowed):
    """The "dll!function" imports that the Windows 7 list does not hold."""
    return sorted("%s!%s" % (dll, function) for dll, functions in imports.items()
                  for function in functions if function not in allowed.get(dll.lower(), ()))


def Spaced(text):
    """TEXT with every run of white space one space, as a reader sees it across lines."""
    return " ".join(text.split())


def BoxTexts():
    """Every text and caption of a message box as the program shows it (the tests' own table,
    in Windows-1250), by name."""
    texts = {name: text.decode("cp1250") for name, text in expected_texts.Read()[0].items()}
    texts["OpenFailed"] = "".join(texts[part] for part in OpenFailureParts)
    del texts[OpenFailureParts[0]], texts[OpenFailureParts[-1]]
    for name in WindowTexts:
        del texts[name]
    return {name: Spaced(text) for name, text in texts.items()}


def MessagesSection(readme):
    """README.md's list of the program's messages."""
    lines = readme.split("\n")
    check(MessagesHeading in lines, "README.md has no section %r" % MessagesHeading)
    rest = lines[lines.index(MessagesHeading) + 1:]
    ends = [at for at, line in enumerate(rest) if line.startswith("## ")]
    return "\n".join(rest[:ends[0]] if ends else rest)


def TextLineEnds(data):
    """True when every line of DATA ends in CR LF."""
    return b"\r\n" in data and b"\n" not in data.replace(b"\r\n", b"")


def CacheValue(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as file:
        for line in file:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise Failure("%s has no %s" % (build, name))


def DifferingEntries(first, second):
    """The names of the entries that two zips hold differently (or only one of them holds),
    each with the first differing byte."""
    with zipfile.ZipFile(first) as one, zipfile.ZipFile(second) as other:
        names = sorted(set(one.namelist()) | set(other.namelist()))
        differing = []
        for name in names:
            a = one.read(name) if name in one.namelist() else None
            b = other.read(name) if name in other.namelist() else None
            if a is None or b is None:
                differing.append("%s (in one zip only)" % name)
            elif a != b:
                at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]),
                          min(len(a), len(b)))
                differing.append("%s (from byte %d)" % (name, at))
            elif one.getinfo(name).date_time != other.getinfo(name).date_time:
                differing.append("%s (its time)" % name)
        return differing


@Case
def package_contents(release, work):
    """The zip holds one folder named like it, with velmora.exe for the processor the name
    says, the two pictures of data/ as the program reads them, README.txt and LICENSE.txt
    with Windows line ends: no test program. README.txt, and README.md's messages, list
    every text and caption of the program's message boxes."""
    folder = Unpack(ZipPath(release.build, release.package), work)
    check(os.path.basename(folder) == release.package,
          "the folder is named %s" % os.path.basename(folder))
    files = FilesUnder(folder)
    check(files == PackageFiles, "the folder holds %s; missing %s, extra %s"
          % (sorted(files), sorted(PackageFiles - files), sorted(files - PackageFiles)))
    machine = ReadPe(os.path.join(folder, "velmora.exe")).MachineName()
    wanted = PackageMachines[release.package.rsplit("-", 1)[1]]
    check(machine == wanted, "%s.zip holds an %s program, not %s"
          % (release.package, machine, wanted))
    for picture in ("data/font.bmp", "data/textura.bmp"):
        with open(os.path.join(folder, picture), "rb") as shipped, \
                open(os.path.join(RepoRoot, picture), "rb") as source:
            check(shipped.read() == source.read(), "%s differs from the source tree's" % picture)
    texts = {}
    for name in ("README.txt", "LICENSE.txt"):
        with open(os.path.join(folder, name), "rb") as file:
            texts[name] = file.read()
        check(TextLineEnds(texts[name]), "%s does not have Windows line ends throughout" % name)
    with open(os.path.join(RepoRoot, "LICENSE"), "rb") as file:
        check(texts["LICENSE.txt"] == file.read().replace(b"\n", b"\r\n"),
              "LICENSE.txt is not the source tree's LICENSE")
    # UTF-8 with a byte-order mark, by which Notepad from Windows 7 on shows the Slovak letters.
    check(texts["README.txt"].startswith(Utf8Mark), "README.txt does not begin with UTF-8's mark")
    readme = texts["README.txt"][len(Utf8Mark):].decode("utf-8")
    text = " ".join(readme.split())
    check(("Velmora %s" % release.version) in text, "README.txt does not name version %s" % release.version)
    bits = "32" if machine == "x86" else "64"
    for fact in ReadmeFacts + ("the %s-bit program" % bits,):
        check(" ".join(fact.split()) in text, "README.txt does not say %r" % fact)
    # Every box text and caption, quoted in README.txt, and in README.md's list of messages as
    # a table's cell or as code.
    with open(os.path.join(RepoRoot, "README.md"), encoding="utf-8") as file:
        messages = Spaced(MessagesSection(file.read()))
    for name, shown in sorted(BoxTexts().items()):
        check('"%s"' % shown in text, "README.txt does not list %s: %r" % (name, shown))
        check(("| %s |" % shown) in messages or ("`%s`" % shown) in messages,
              "README.md's messages do not list %s: %r" % (name, shown))
    log("%s: %s program; %s" % (os.path.basename(folder), machine, ", ".join(sorted(files))))


@Case
def package_imports(release, work):
    """The unpacked velmora.exe imports only DLLs that every Windows has, and from them only
    the functions of tests/release/windows7_imports.txt, all present on Windows 7."""
    folder = Unpack(ZipPath(release.build, release.package), work)
    imports = ReadPe(os.path.join(folder, "velmora.exe")).Imports()
    check(imports, "velmora.exe imports no DLL at all: the import table was not read")
    check(all(imports.values()), "a DLL with no function: the lookup tables were not read")
    log("imports: %s" % "; ".join("%s %d" % (dll, len(functions))
                                  for dll, functions in imports.items()))
    foreign = ForeignDlls(imports)
    check(not foreign, "velmora.exe needs DLLs that Windows does not have: %s"
          % ", ".join(foreign))
    new = NewImports(imports, Windows7Imports())
    check(not new, "velmora.exe imports functions that %s does not list (check each against "
          "Windows 7 first): %s" % (os.path.relpath(Windows7ImportsFile, RepoRoot),
                                    ", ".join(new)))


@Case
def package_resources(release, work):
    """The unpacked velmora.exe, as the zip ships it, still carries its version record,
    manifest and icon: release_resource_tests.exe reads them in the build's Wine session."""
    folder = Unpack(ZipPath(release.build, release.package), work)
    reader = os.path.join(release.build, "tests", "release_resource_tests.exe")
    check(os.path.isfile(reader), "no %s: build the tests first" % reader)
    # wine-exec's own time-out ends the reader and says so; Python's is the guard behind it.
    limit = 60
    try:
        result = subprocess.run(
            WineExec(release.build, reader, timeout=limit) + ["velmora.exe"],
            cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=limit + 15)
    except subprocess.TimeoutExpired:
        raise Failure("wine-exec did not end within %d s" % (limit + 15))
    output = result.stdout.decode("utf-8", "replace")
    check(result.returncode == 0, "the resources of the unpacked program (%s):\n%s%s"
          % (ExitText(result.returncode), output, result.stderr.decode("utf-8", "replace")))
    log(output.strip().splitlines()[-1])


@Case
def manifest_rules(release, work):
    """app/velmora.manifest passes the check of what Windows reads in it, and each manifest of
    the mutation table (each one Wine would run) fails it for its own fault."""
    with open(ManifestFile, "rb") as file:
        manifest = file.read()
    faults = ManifestFaults(manifest)
    check(not faults, "app/velmora.manifest: %s" % "; ".join(faults))
    for what, old, new, fault in ManifestMutations:
        check(manifest.count(old.encode()) == 1,
              "%s: the manifest holds %r %d times, not once" % (what, old,
                                                                manifest.count(old.encode())))
        faults = ManifestFaults(manifest.replace(old.encode(), new.encode()))
        check(any(fault in found for found in faults),
              "%s: the check names %r, not a fault about %s" % (what, faults, fault))
        log("%s: %s" % (what, faults[0][:90]))


@Case
def package_manifest(release, work):
    """The manifest that the unpacked velmora.exe carries, found as the loader finds it, is
    app/velmora.manifest byte for byte and passes the check of what Windows reads in it."""
    folder = Unpack(ZipPath(release.build, release.package), work)
    embedded = ReadPe(os.path.join(folder, "velmora.exe")).Resource(*ManifestResource)
    check(embedded is not None, "velmora.exe has no process manifest")
    faults = ManifestFaults(embedded)
    check(not faults, "the embedded manifest: %s" % "; ".join(faults))
    with open(ManifestFile, "rb") as file:
        check(embedded == file.read(), "the embedded manifest is not app/velmora.manifest")
    log("%d bytes, accepted" % len(embedded))


@Case
def unpacked_run(release, work):
    """velmora.exe started in the unpacked folder (its current directory, outside the source
    tree): the start question, No -> the window with both textured cubes, Esc -> exit
    code 0."""
    folder = Unpack(ZipPath(release.build, release.package), work)
    with Session(release.build) as session:
        session.exe = os.path.join(folder, "velmora.exe")
        Start(session, "n", cwd=folder)
        program = RenderWindow(session)
        CheckWindowed(session, program)
        CheckTextured(program.WaitDrawn())
        log("both cubes drawn from %s" % folder)
        Quit(session)


# POSIX spelling: the zone's name, then the hours to add to its clock to get UTC.
SecondTimeZone = "VELMORA-14"


# The copies of the sources are built in a folder whose name a shell would read as a command
# and that no single code page spells: the build must carry it as it is and run nothing.
CopyFolder = "source $(touch ran) it's (1) \u013e\u010d\u65e5\u672c"
CommandMark = "ran"


def CopySources(work):
    """Copies the sources, as git lists them (uncommitted changes too), into WORK/CopyFolder,
    which has no history; returns that folder."""
    source = os.path.join(work, CopyFolder)
    listed = subprocess.run(["git", "-C", RepoRoot, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], capture_output=True, check=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        if os.path.isfile(os.path.join(RepoRoot, name)):
            os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
            shutil.copy2(os.path.join(RepoRoot, name), os.path.join(source, name))
    return source


def CheckNothingRan(work):
    """Fails if building in the copy ran the command its folder's name spells."""
    ran = [os.path.join(folder, CommandMark) for folder, _, files in os.walk(work)
           if CommandMark in files]
    check(not ran, "the folder's name was run as a command: %s" % ", ".join(ran))


def LastCommitTime():
    return subprocess.run(["git", "-C", RepoRoot, "log", "-1", "--format=%ct"],
                          capture_output=True, check=True, text=True).stdout.strip()


@Case
def reproducible(release, work):
    """A second build of the same sources, copied to another folder and built there later in
    another time zone, with the build's own toolchain and options, makes a zip byte for byte
    like the build's: nothing in it depends on the folders, the clock or the time zone."""
    source = CopySources(work)
    build = release.build
    toolchain = os.path.relpath(CacheValue(build, "CMAKE_TOOLCHAIN_FILE"), RepoRoot)
    second = os.path.join(work, "build")
    # The copy has no history: it is given the time of the build's last commit. It is built
    # in a time zone 14 hours ahead of UTC, where no build machine's clock reads the same.
    environment = dict(os.environ, SOURCE_DATE_EPOCH=LastCommitTime(), TZ=SecondTimeZone)
    steps = (
        ["cmake", "-S", source, "-B", second, "-G", CacheValue(build, "CMAKE_GENERATOR"),
         "--toolchain", os.path.join(source, toolchain),
         "-DCMAKE_BUILD_TYPE=" + CacheValue(build, "CMAKE_BUILD_TYPE"),
         "-DVELMORA_WERROR=" + CacheValue(build, "VELMORA_WERROR")],
        ["nice", "cmake", "--build", second, "--target", "velmora", "-j", "4"],
        ["cpack"],
    )
    for step in steps:
        result = subprocess.run(step, cwd=second if step == ["cpack"] else work,
                                env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=600)
        check(result.returncode == 0, "%s failed:\n%s%s" % (" ".join(step), result.stdout[-3000:],
                                                            result.stderr[-3000:]))
    CheckNothingRan(work)
    first = os.path.join(build, "velmora.exe")
    check(int(os.stat(os.path.join(second, "velmora.exe")).st_mtime) >
          int(os.stat(first).st_mtime),
          "both programs were linked in one second: the clock could not show")
    ours, theirs = ZipPath(release.build, release.package), ZipPath(second, release.package)
    with open(ours, "rb") as one, open(theirs, "rb") as other:
        same = one.read() == other.read()
    check(same, "the zips differ in: %s" % ", ".join(DifferingEntries(ours, theirs) or
                                                     ["the zip's own records"]))
    log("%s and %s: %d bytes alike" % (build, second, os.path.getsize(ours)))


# What tools/package leaves in build/release beside the two zips.
SumsFile = "SHA256SUMS"


@Case
def tools_package(release, work):
    """tools/package, run on a copy of the sources, makes the release: both zips, each with
    the program for the processor its name says, and SHA256SUMS with one line for each zip
    giving the digest of its bytes, and it prints the three paths."""
    source = CopySources(work)
    # Built at the pace of one test among others; the copy has no history to take a time from.
    environment = dict(os.environ, SOURCE_DATE_EPOCH=LastCommitTime(),
                       CMAKE_BUILD_PARALLEL_LEVEL="4")
    result = subprocess.run(["nice", os.path.join(source, "tools", "package")], cwd=work,
                            env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=1200)
    check(result.returncode == 0, "tools/package failed:\n%s%s"
          % (result.stdout[-3000:], result.stderr[-3000:]))
    CheckNothingRan(work)
    folder = os.path.join(source, "build", "release")
    zips = {"velmora-%s-%s.zip" % (release.version, system): machine
            for system, machine in PackageMachines.items()}
    made = set(os.listdir(folder))
    check(made == set(zips) | {SumsFile}, "build/release holds %s, not %s"
          % (sorted(made), sorted(set(zips) | {SumsFile})))
    printed = set(result.stdout.splitlines())
    wanted = {os.path.join(folder, name) for name in list(zips) + [SumsFile]}
    check(printed == wanted, "tools/package printed %s, not %s" % (sorted(printed), sorted(wanted)))
    with open(os.path.join(folder, SumsFile)) as file:
        lines = file.read().splitlines()
    listed = {}
    for line in lines:
        digest, _, name = line.partition("  ")
        check(name not in listed, "%s lists %s twice" % (SumsFile, name))
        listed[name] = digest
    for name, machine in sorted(zips.items()):
        check(name in listed, "%s does not list %s" % (SumsFile, name))
        with open(os.path.join(folder, name), "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        check(listed[name] == digest, "%s gives %s for %s, whose digest is %s"
              % (SumsFile, listed[name], name, digest))
        into = os.path.join(work, name)
        os.mkdir(into)
        program = os.path.join(Unpack(os.path.join(folder, name), into), "velmora.exe")
        found = ReadPe(program).MachineName()
        check(found == machine, "%s holds an %s program, not %s" % (name, found, machine))
    check(set(listed) == set(zips), "%s lists %s" % (SumsFile, sorted(listed)))
    log("%s: %s" % (SumsFile, "; ".join("%s %s" % (name, digest[:12])
                                         for name, digest in sorted(listed.items()))))


# A tmpfs lists a folder's entries newest first, so files made there in opposite orders
# are listed in opposite orders.
NewestFirstFolder = "/dev/shm"
ZipScript = os.path.join(RepoRoot, "cmake", "zip_release.py")
# Zip entries made on Unix, whose external attributes hold a Unix mode.
MadeOnUnix = 3
# The two ways the same files are made before they are packed: in the order of their names or
# against it, with modes and a time of each copy's own, none of them the zip's.
MakingOrders = (
    ("by name", False, {"file": 0o600, "program": 0o700, "folder": 0o700}, None),
    ("against it", True, {"file": 0o666, "program": 0o777, "folder": 0o777},
     946684800),  # 2000-01-01
)


def MakeFiles(source, target, reverse, modes, stamp):
    """Copies the files of SOURCE into TARGET by name (against it if REVERSE), each folder
    made just before its first file, with the MODES given and, if STAMP, that time; returns
    each folder's listing."""
    names = sorted(FilesUnder(source), reverse=reverse)
    os.mkdir(target)
    made = [target]
    for name in names:
        path = os.path.join(target, *name.split("/"))
        if not os.path.isdir(os.path.dirname(path)):
            os.makedirs(os.path.dirname(path))
            made.append(os.path.dirname(path))
        shutil.copyfile(os.path.join(source, *name.split("/")), path)
        os.chmod(path, modes["program" if name.endswith(".exe") else "file"])
        if stamp is not None:
            os.utime(path, (stamp, stamp))
    for folder in made:
        os.chmod(folder, modes["folder"])
    return {os.path.relpath(folder, target): os.listdir(folder) for folder in made}


def AttributesText(attributes):
    return "mode %o, MS-DOS bits %#x" % (attributes >> 16, attributes & 0xFFFF)


def EntryFaults(zipPath, top):
    """What differs in the zip's entries from PackageEntries: their order, names, makers and
    permissions."""
    faults = []
    with zipfile.ZipFile(zipPath) as archive:
        entries = archive.infolist()
    names = [entry.filename for entry in entries]
    wanted = [top + "/" + name for name, _ in PackageEntries]
    if names != wanted:
        faults.append("the entries come as %s, not %s" % (names, wanted))
    attributes = dict(PackageEntries)
    for entry in entries:
        name = entry.filename[len(top) + 1:]
        if entry.create_system != MadeOnUnix:
            faults.append("%s is made on system %d, not on Unix" % (entry.filename,
                                                                     entry.create_system))
        if name in attributes and entry.external_attr != attributes[name]:
            faults.append("%s has %s, not %s" % (entry.filename,
                                                 AttributesText(entry.external_attr),
                                                 AttributesText(attributes[name])))
    return faults


@Case
def zip_order(release, work):
    """The zip's entries come sorted by name and with fixed permissions whatever order the
    files were made in and whatever modes and times they have: the files of the build's zip,
    made on a tmpfs once in the order of their names and once against it, each copy with
    modes of its own, pack to the build's zip byte for byte."""
    ours = ZipPath(release.build, release.package)
    folder = Unpack(ours, os.path.join(work, "unpacked"))
    with zipfile.ZipFile(ours) as archive:
        epoch = calendar.timegm(archive.infolist()[0].date_time)
    check(os.path.isdir(NewestFirstFolder), "no %s to make the files in" % NewestFirstFolder)
    made = tempfile.mkdtemp(prefix="velmora-zip-order-", dir=NewestFirstFolder)
    try:
        listings = []
        for what, reverse, modes, stamp in MakingOrders:
            staged = os.path.join(made, "%d" % len(listings))
            listings.append(MakeFiles(folder, staged, reverse, modes, stamp))
            packed = os.path.join(work, "%d.zip" % len(listings))
            result = subprocess.run(
                ["/usr/bin/python3", ZipScript, "--folder", staged, "--top", release.package,
                 "--epoch", str(epoch), "--output", packed],
                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            check(result.returncode == 0, "zipping the files made %s failed:\n%s%s"
                  % (what, result.stdout, result.stderr))
            faults = EntryFaults(packed, release.package)
            check(not faults, "the zip of the files made %s: %s" % (what, "; ".join(faults)))
            with open(ours, "rb") as one, open(packed, "rb") as other:
                check(one.read() == other.read(), "the zip of the files made %s differs from "
                      "the build's in: %s" % (what, ", ".join(DifferingEntries(ours, packed) or
                                                           ["the zip's own records"])))
        first, second = listings
        check(all(first[name] != second[name] for name in first),
              "%s listed the files alike in both orders, so the order could not show: %s, %s"
              % (NewestFirstFolder, first, second))
    finally:
        shutil.rmtree(made, ignore_errors=True)
    log("%s listed the copies' folder as %s and as %s; both zips hold the %d entries sorted, "
        "with fixed permissions, byte for byte the build's (%d bytes)"
        % (NewestFirstFolder, " ".join(first["."]), " ".join(second["."]), len(PackageEntries),
           os.path.getsize(ours)))


# The rows that use vector registers, and the instructions of which each one must have one:
# SSSE3's byte shuffle, and a 128-bit AND (clang picks the floating-point forms).
VectorRows = {"ConvertRow24Ssse3": ("pshufb",), "ConvertRow24Sse2": ("pand", "andps", "andpd")}


VectorRegister = re.compile(r"%x?mm[0-9]")
# An instruction line of GNU's or LLVM's objdump: address, colon, mnemonic.
Instruction = re.compile(r"^\s*[0-9a-f]+:\s+(\S+)")


def FunctionsUsingVectors(disassembly):
    """{function: its mnemonics} of the functions that touch an XMM or MMX register."""
    functions = {}
    current = None
    for line in disassembly.splitlines():
        if line.endswith(">:") and " <" in line:
            current = line[line.index(" <") + 2:-2]
        elif current and VectorRegister.search(line) and Instruction.match(line):
            functions.setdefault(current, []).append(Instruction.match(line).group(1))
    return functions


@Case
def vector_rows(release, work):
    """The build's velmora.exe (before stripping, so with its function names) has both vector
    rows of the BMP decoder; in the 32-bit program they are the only code that uses SSE, so
    that the rest runs on a processor without SSE2."""
    objdump = CacheValue(release.build, "CMAKE_OBJDUMP")
    result = subprocess.run([objdump, "-d", "--no-show-raw-insn",
                             os.path.join(release.build, "velmora.exe")],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, "%s failed: %s" % (objdump, result.stderr))
    functions = FunctionsUsingVectors(result.stdout)
    for row, instructions in VectorRows.items():
        found = [name for name in functions if row in name]
        check(len(found) == 1, "the program has %d functions named %s that use SSE" %
              (len(found), row))
        check(set(instructions) & set(functions[found[0]]),
              "%s has no %s" % (row, " or ".join(instructions)))
    if release.package.endswith("-win32"):
        others = sorted(name for name in functions if not any(row in name for row in VectorRows))
        check(not others, "functions other than the vector rows use SSE: %s" % ", ".join(others))
    log("SSE in %d functions, among them %s" % (len(functions), ", ".join(VectorRows)))


def main():
    parser, arguments = CaseArguments(Cases, "--version", "--package")
    if not arguments.version or not arguments.package:
        parser.error("--version and --package are required")
    release = Release(os.path.abspath(arguments.build_dir), arguments.package, arguments.version)

    def run(name):
        # In the system's temporary folder, or inside a Wine session in the session's own in
        # the build tree: either way away from the sources, whose data/ the program must not
        # find.
        work = tempfile.mkdtemp(prefix="velmora-release-")
        try:
            place = os.path.realpath(work)
            check(not place.startswith(RepoRoot + os.sep)
                  or place.startswith(os.path.realpath(release.build) + os.sep),
                  "the temporary folder %s lies in the source tree" % work)
            Cases[name](release, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    return RunCases(arguments.cases, lambda name: Cases[name].__doc__, run)


if __name__ == "__main__":
    sys.exit(main())
