"""The parts of a Windows program file the release checks read: its processor, its imports by
DLL and function, and its resources, as the Windows loader finds them."""

import struct


class PeError(Exception):
    """The file is not the Windows program it should be."""


class PeFile:
    ImportDirectory = 1
    ResourceDirectory = 2
    DelayImportDirectory = 13
    # IMAGE_FILE_HEADER.Machine
    MachineNames = {0x14C: "x86", 0x8664: "x86-64"}
    # IMAGE_RESOURCE_DIRECTORY_ENTRY: the high bit marks a subdirectory.
    ResourceSubdirectory = 0x80000000

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as file:
            self.data = file.read()
        self.Expect(self.data[:2] == b"MZ", "is not a Windows program")
        pe = self.U32(0x3C)
        self.Expect(self.data[pe:pe + 4] == b"PE\0\0", "has no PE header")
        self.machine = self.U16(pe + 4)
        sections = self.U16(pe + 6)
        self.timeStamp = self.U32(pe + 8)
        optionalSize = self.U16(pe + 20)
        optional = pe + 24
        magic = self.U16(optional)
        self.Expect(magic in (0x10B, 0x20B), "has an unknown optional header %#x" % magic)
        self.wide = magic == 0x20B
        # The data directories follow the optional header's fixed fields, which are
        # 16 bytes longer in PE32+ (64-bit) files.
        self.directories = optional + (112 if self.wide else 96)
        self.directoryCount = self.U32(self.directories - 4)
        table = optional + optionalSize
        self.sections = []
        for index in range(sections):
            at = table + 40 * index
            virtualSize, address, rawSize, rawAt = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append((address, max(virtualSize, rawSize), rawAt))

    def Expect(self, condition, fault):
        if not condition:
            raise PeError("%s %s" % (self.path, fault))

    def U16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def U32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def Offset(self, rva):
        for address, size, rawAt in self.sections:
            if address <= rva < address + size:
                return rva - address + rawAt
        raise PeError("%s: address %#x lies in no section" % (self.path, rva))

    def Text(self, rva):
        at = self.Offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def Directory(self, index):
        if index >= self.directoryCount:
            return 0, 0
        return struct.unpack_from("<II", self.data, self.directories + 8 * index)

    def MachineName(self):
        return self.MachineNames.get(self.machine, "machine %#x" % self.machine)

    def Names(self, thunksRva):
        """The functions of one lookup table: names, or "#n" for imports by ordinal."""
        size, ordinalBit = (8, 1 << 63) if self.wide else (4, 1 << 31)
        names = []
        at = self.Offset(thunksRva)
        while True:
            thunk = int.from_bytes(self.data[at:at + size], "little")
            if thunk == 0:
                return names
            # A name entry is a 2-byte hint, then the name.
            names.append("#%d" % (thunk & 0xFFFF) if thunk & ordinalBit
                         else self.Text((thunk & 0x7FFFFFFF) + 2))
            at += size

    def Imports(self):
        """{DLL name: [function names]} of the import table and the delayed imports, in the
        file's order."""
        imports = {}
        # Descriptor size, and the offsets of its DLL name and of its lookup table(s): the
        # import name table first, the address table when a linker left the first empty.
        for index, entrySize, nameField, tableFields in (
                (self.ImportDirectory, 20, 12, (0, 16)),
                (self.DelayImportDirectory, 32, 4, (16,))):
            rva, _ = self.Directory(index)
            if not rva:
                continue
            at = self.Offset(rva)
            while any(self.data[at:at + entrySize]):
                table = next((self.U32(at + field) for field in tableFields
                              if self.U32(at + field)), 0)
                functions = self.Names(table) if table else []
                imports.setdefault(self.Text(self.U32(at + nameField)), []).extend(functions)
                at += entrySize
        return imports

    def Resource(self, kind, name):
        """The bytes of resource KIND (a number) NAME (a number) in its first language, or
        None; the walk the loader makes through type, name and language."""
        rva, _ = self.Directory(self.ResourceDirectory)
        if not rva:
            return None
        root = self.Offset(rva)
        at = root
        for wanted in (kind, name, None):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            entries = [struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                       for i in range(named + numbered)]
            found = [target for ident, target in entries if wanted is None or ident == wanted]
            if not found:
                return None
            target = found[0]
            if wanted is None:
                self.Expect(not target & self.ResourceSubdirectory,
                            "has a resource tree deeper than type, name, language")
                dataRva, size = struct.unpack_from("<II", self.data, root + target)
                at = self.Offset(dataRva)
                return self.data[at:at + size]
            self.Expect(target & self.ResourceSubdirectory,
                        "has a resource leaf where a directory belongs")
            at = root + (target & ~self.ResourceSubdirectory)
        return None
