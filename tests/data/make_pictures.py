#!/usr/bin/python3
"""Writes the real pictures of tests/data/pictures: small BMP files made by PIL and by
ImageMagick from source pixels of this script, each beside NAME.rgb, the pixels they must
decode to (red, green, blue; bottom row first), written from the same source pixels.

    /usr/bin/python3 tests/data/make_pictures.py     (Debian's python3-pil and imagemagick)

Each picture is read back by PIL and by ImageMagick before it is kept: both must find the
source pixels in it. Neither program writes top-down rows, so the top-down picture is PIL's
24-bit one with its rows turned round and its height negated, read back by both in turn.
Neither writes 16 bits a pixel without colour masks either, which the loader does not take.
"""

import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

Here = os.path.dirname(os.path.abspath(__file__))
Folder = os.path.join(Here, "pictures")

Black, White = (0, 0, 0), (255, 255, 255)


def Colourful(width, height, colours):
    """Rows top first of width x height pixels cycling through COLOURS distinct colours, so
    that a swapped channel, row or column shows."""
    table = [((37 * i + 11) % 256, (91 * i + 160) % 256, (53 * i + 70) % 256)
             for i in range(colours)]
    return [[table[(x + width * y) % colours] for x in range(width)] for y in range(height)]


def TwoTone(width, height):
    return [[White if (x * 7 + y * 3) % 5 < 2 else Black for x in range(width)]
            for y in range(height)]


def SourceImage(rows, mode="RGB"):
    image = Image.new("RGB", (len(rows[0]), len(rows)))
    image.putdata([pixel for row in rows for pixel in row])
    return image


def WithPil(rows, mode):
    def write(path):
        image = SourceImage(rows)
        if mode == "1":
            image = image.convert("1", dither=Image.Dither.NONE)
        elif mode == "P":
            image = image.convert("P", palette=Image.Palette.ADAPTIVE, colors=256,
                                  dither=Image.Dither.NONE)
        elif mode == "RGBA":
            image = image.convert("RGBA")
            image.putalpha(128)  # the loader drops the fourth byte
        image.save(path, "BMP")
    return write


def WithMagick(rows, format, *options):
    def write(path):
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "source.ppm")
            SourceImage(rows).save(source)
            subprocess.run(["convert", source, *options, "%s:%s" % (format, path)], check=True)
    return write


def TopDown(rows):
    def write(path):
        WithPil(rows, "RGB")(path)
        with open(path, "rb") as file:
            data = bytearray(file.read())
        width, height = struct.unpack_from("<ii", data, 18)
        offset = struct.unpack_from("<I", data, 10)[0]
        stride = (width * 3 + 3) // 4 * 4
        stored = [data[offset + i * stride:offset + (i + 1) * stride] for i in range(height)]
        data[offset:] = b"".join(reversed(stored))
        struct.pack_into("<i", data, 22, -height)
        with open(path, "wb") as file:
            file.write(data)
    return write


# name, source rows (top first), the writer, and what its headers must say: header length,
# bits per pixel, whether the rows are stored top down.
Pictures = (
    ("pil_1bit_9x2", TwoTone(9, 2), WithPil(TwoTone(9, 2), "1"), 40, 1, False),
    ("pil_8bit_5x3", Colourful(5, 3, 13), WithPil(Colourful(5, 3, 13), "P"), 40, 8, False),
    ("pil_24bit_5x3", Colourful(5, 3, 15), WithPil(Colourful(5, 3, 15), "RGB"), 40, 24, False),
    ("pil_32bit_3x2", Colourful(3, 2, 6), WithPil(Colourful(3, 2, 6), "RGBA"), 40, 32, False),
    ("magick_core_1bit_9x2", TwoTone(9, 2), WithMagick(TwoTone(9, 2), "BMP2", "-type", "Palette"), 12, 1, False),
    ("magick_core_4bit_7x3", Colourful(7, 3, 9), WithMagick(Colourful(7, 3, 9), "BMP2", "-type", "Palette"), 12, 4,
     False),
    ("magick_core_8bit_7x3", Colourful(7, 3, 20), WithMagick(Colourful(7, 3, 20), "BMP2", "-type", "Palette"), 12, 8,
     False),
    ("magick_core_24bit_5x3", Colourful(5, 3, 15),
     WithMagick(Colourful(5, 3, 15), "BMP2", "-type", "TrueColor"), 12, 24, False),
    ("magick_4bit_5x3", Colourful(5, 3, 7), WithMagick(Colourful(5, 3, 7), "BMP3", "-type", "Palette"), 40, 4, False),
    ("magick_24bit_64x2", Colourful(64, 2, 128),
     WithMagick(Colourful(64, 2, 128), "BMP3", "-type", "TrueColor"), 40, 24, False),
    ("magick_32bit_3x2", Colourful(3, 2, 6),
     WithMagick(Colourful(3, 2, 6), "BMP3", "-alpha", "on", "-define", "bmp3:alpha=true"), 40, 32,
     False),
    ("topdown_24bit_5x3", Colourful(5, 3, 15), TopDown(Colourful(5, 3, 15)), 40, 24, True),
)


def Headers(path):
    with open(path, "rb") as file:
        data = file.read()
    length = struct.unpack_from("<I", data, 14)[0]
    if length == 12:
        bits = struct.unpack_from("<H", data, 24)[0]
        return length, bits, False, 0
    height, _, bits, compression = struct.unpack_from("<iHHI", data, 22)
    return length, bits, height < 0, compression


def ReadByMagick(path, width, height):
    result = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                            capture_output=True)
    data = result.stdout
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def main():
    os.makedirs(Folder, exist_ok=True)
    failed = False
    for name, rows, write, header, bits, topDown in Pictures:
        path = os.path.join(Folder, name + ".bmp")
        write(path)
        width, height = len(rows[0]), len(rows)
        found = Headers(path)
        if found != (header, bits, topDown, 0):
            print("%s: headers say %r, not %r" % (name, found, (header, bits, topDown, 0)))
            failed = True
        byPil = Image.open(path).convert("RGB")
        pilRows = [[byPil.getpixel((x, y)) for x in range(width)] for y in range(height)]
        if byPil.size != (width, height) or pilRows != rows:
            print("%s: PIL reads other pixels" % name)
            failed = True
        if ReadByMagick(path, width, height) != rows:
            print("%s: ImageMagick reads other pixels" % name)
            failed = True
        with open(os.path.join(Folder, name + ".rgb"), "wb") as file:
            file.write(bytes(channel for row in reversed(rows) for pixel in row
                             for channel in pixel))
        print("%s: %d x %d, %d-byte header, %d bits%s, %d bytes"
              % (name, width, height, header, bits, ", top down" if topDown else "",
                 os.path.getsize(path)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
