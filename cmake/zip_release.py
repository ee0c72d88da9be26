#!/usr/bin/python3
"""Writes a folder into a zip whose bytes depend on the files alone: entries in sorted order,
every time stamp the given epoch (the last commit's time), fixed permissions, no owner.

    zip_release.py --folder STAGED --top NAME --epoch SECONDS --output ZIP
"""

import argparse
import os
import time
import zipfile

# The earliest time a zip entry can carry (1980-01-01, the MS-DOS epoch).
EarliestZipTime = 315532800
UnixCreator = 3
RegularFile = 0o100644
ProgramFile = 0o100755
Folder = 0o040755
MsDosFolderBit = 0x10


def Entry(name, mode, epoch):
    info = zipfile.ZipInfo(name, time.gmtime(max(epoch, EarliestZipTime))[:6])
    info.create_system = UnixCreator
    info.external_attr = mode << 16
    if mode == Folder:
        info.external_attr |= MsDosFolderBit
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--top", required=True)
    parser.add_argument("--epoch", required=True, type=int)
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()

    folders = [""]
    files = []
    for directory, subfolders, names in os.walk(arguments.folder):
        relative = os.path.relpath(directory, arguments.folder)
        prefix = "" if relative == "." else relative.replace(os.sep, "/") + "/"
        folders += [prefix + name + "/" for name in subfolders]
        files += [prefix + name for name in names]
    with zipfile.ZipFile(arguments.output, "w") as archive:
        for name in sorted(folders + files):
            entry = arguments.top + "/" + name
            if name == "" or name.endswith("/"):
                archive.writestr(Entry(entry, Folder, arguments.epoch), b"")
                continue
            path = os.path.join(arguments.folder, *name.split("/"))
            mode = ProgramFile if name.lower().endswith(".exe") else RegularFile
            with open(path, "rb") as file:
                archive.writestr(Entry(entry, mode, arguments.epoch), file.read())


if __name__ == "__main__":
    main()
