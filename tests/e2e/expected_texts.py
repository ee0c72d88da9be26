"""What the tests expect the program to show, read from tests/support/expected_texts.def,
the one place the C++ tests take them from too. The rows' C string literals are decoded to
the bytes a C compiler makes of them."""

import os
import re

DefPath = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                       "expected_texts.def")

_Row = re.compile(r"(EXPECTED_[A-Z_]+)\((.*)\)")
_Literal = re.compile(r'"((?:[^"\\]|\\.)*)"')
_SimpleEscapes = {"n": 0x0A, "t": 0x09, "\\": 0x5C, '"': 0x22, "'": 0x27}

# How the X server shows each icon and how many buttons each kind of box has.
_Icons = {"Question": "question", "Warning": "warning", "Error": "error",
          "Information": "information", "NoIcon": None}
_Buttons = {"Ok": 1, "YesNo": 2}


def Decode(literal):
    """The bytes of the body of one C string literal: \\x takes every hex digit after it,
    as C does."""
    out = bytearray()
    at = 0
    while at < len(literal):
        char = literal[at]
        if char != "\\":
            if not " " <= char <= "~":
                raise ValueError("%r: only printable ASCII outside escapes" % literal)
            out.append(ord(char))
            at += 1
            continue
        escape = literal[at + 1]
        if escape == "x":
            digits = re.match(r"[0-9A-Fa-f]+", literal[at + 2:])
            if not digits or int(digits.group(0), 16) > 0xFF:
                raise ValueError("%r: a hex escape out of a byte's range" % literal)
            out.append(int(digits.group(0), 16))
            at += 2 + len(digits.group(0))
        elif escape in _SimpleEscapes:
            out.append(_SimpleEscapes[escape])
            at += 2
        else:
            raise ValueError("%r: escape \\%s is not read here" % (literal, escape))
    return bytes(out)


def Read(path=DefPath):
    """(texts by name, box types by name as (icon, buttons), teardown calls, help page rows
    as (row, column, set, colour, text or None))."""
    texts, boxTypes, teardown, helpPage = {}, {}, [], []
    with open(path, encoding="ascii") as file:
        for number, line in enumerate(file, 1):
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            row = _Row.fullmatch(line)
            if not row:
                raise ValueError("%s:%d: not a row: %s" % (path, number, line))
            kind, arguments = row.groups()
            literals = _Literal.findall(arguments)
            text = b"".join(Decode(literal) for literal in literals) if literals else None
            fields = [f.strip() for f in _Literal.sub("", arguments).split(",") if f.strip()]
            if kind == "EXPECTED_TEXT" and len(fields) == 1 and literals:
                texts[fields[0]] = text
            elif kind == "EXPECTED_BOX_TYPE" and len(fields) == 3 and not literals:
                boxTypes[fields[0]] = (_Icons[fields[1]], _Buttons[fields[2]])
            elif kind == "EXPECTED_TEARDOWN_CALL" and not fields and literals:
                teardown.append(text.decode("ascii"))
            elif kind in ("EXPECTED_HELP_LINE", "EXPECTED_HELP_CREDIT") and len(fields) == 6 \
                    and bool(literals) == (kind == "EXPECTED_HELP_LINE"):
                column, row, glyphSet = (int(f) for f in fields[:3])
                colour = tuple(float(f) for f in fields[3:])
                helpPage.append((row, column, glyphSet, colour,
                                 text.decode("ascii") if text is not None else None))
            else:
                raise ValueError("%s:%d: a malformed %s row" % (path, number, kind))
    return texts, boxTypes, teardown, helpPage


Texts, BoxTypes, TeardownCalls, HelpPage = Read()

# The render window's title and class, as the X server and Win32 name it.
WindowTitle = Texts["RenderWindowTitle"].decode("ascii")
WindowClass = Texts["RenderWindowClass"].decode("ascii")


def Box(caption, text, boxType):
    """(caption, text, icon, buttons) of a box, from the names of its rows: caption and text
    as the letters the user must read, the rows' Windows-1250 bytes decoded here."""
    icon, buttons = BoxTypes[boxType]
    return (Texts[caption].decode("cp1250"), Texts[text].decode("cp1250"), icon, buttons)
