#!/usr/bin/python3
"""Draws the program's two pictures, data/textura.bmp and data/font.bmp, and
the program file's icon, app/velmora.ico.

The pictures are committed, so the build never runs this. Run it from
anywhere as /usr/bin/python3 tools/make_data_images.py; it needs Debian's
python3-pil and fonts-dejavu-core, and it writes the same bytes every run.
"""

import io
import math
import os
import struct
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.exit("make_data_images.py needs PIL: apt-get install python3-pil "
             "(and run it with Debian's /usr/bin/python3)")

FontDir = "/usr/share/fonts/truetype/dejavu"
SansBoldPath = os.path.join(FontDir, "DejaVuSans-Bold.ttf")
MonoBoldPath = os.path.join(FontDir, "DejaVuSansMono-Bold.ttf")
SerifPath = os.path.join(FontDir, "DejaVuSerif.ttf")

RepoRoot = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CubePicturePath = os.path.join(RepoRoot, "data", "textura.bmp")
FontPicturePath = os.path.join(RepoRoot, "data", "font.bmp")
IconPath = os.path.join(RepoRoot, "app", "velmora.ico")

PictureSide = 256

# The font picture: 16 x 16 cells; each half holds codes 32..127 in its
# first six rows. The overlay advances the pen 11 pixels per glyph, so
# columns 11..15 of a cell are covered by the next glyph and stay black.
CellSide = 16
CellsPerRow = 16
GlyphAdvance = 11
FirstCode = 32
LastPrintable = 126      # DEL (127) has no glyph; its cell stays black
HalfCells = 128
MaxInkWidth = 10         # one blank column left between neighbours
Baseline = 12            # rows from the cell's top; descenders reach row 14
GlyphMargin = 32         # room around a glyph drawn alone before it is cut

# (font file, pixel size); the sizes fit ascenders and descenders in 16 rows
GlyphSets = (
    (MonoBoldPath, 14),  # set 0: frame rate and headings
    (SerifPath, 12),     # set 1: the help lines, visibly lighter
)

# The cube picture is drawn four times larger and reduced, for smooth edges.
Supersample = 4

Paper = (226, 220, 200)
PaperDark = (200, 192, 170)
Border = (70, 110, 150)
Letter = (180, 60, 45)
Arrow = (60, 130, 80)
Corner = (50, 80, 170)

# The icon: the two cubes seen from above, flat-lit on the left and smooth-lit
# on the right, drawn once at IconDrawSide and reduced to each size. Windows
# takes 16 and 32 for lists, 48 for Explorer's tiles and 256 for large views;
# the 256 picture is stored as PNG, the small ones as plain 32-bit DIBs, which
# every Windows reads.
IconSizes = (16, 32, 48, 256)
IconPngSide = 256
IconDrawSide = 1024
# (centre x, centre y) of each cube in the 256-pixel picture, and the cube's
# edge on the screen: both fit side by side with a few pixels to spare.
IconCubes = ((66, 116), (190, 140))
IconCubeEdge = 68
# Brightness of the top, left and right faces of the flat cube; the smooth
# cube goes from the first to the second figure down each face.
FlatShades = (1.0, 0.72, 0.5)
SmoothShades = ((1.0, 0.8), (0.85, 0.45), (0.7, 0.3))
IconOutline = 5          # pixels of the 256 picture


def RequireFonts():
    missing = [p for p in (SansBoldPath, MonoBoldPath, SerifPath)
               if not os.path.isfile(p)]
    if missing:
        sys.exit("make_data_images.py needs the DejaVu fonts: "
                 "apt-get install fonts-dejavu-core (missing: %s)"
                 % ", ".join(missing))


def WriteBmp24(path, image):
    """A plain bottom-up 24-bit BMP with the 40-byte information header."""
    width, height = image.size
    rgb = image.convert("RGB").tobytes()
    rowBytes = width * 3
    padding = b"\0" * ((4 - rowBytes % 4) % 4)
    rows = []
    for y in range(height - 1, -1, -1):
        row = rgb[y * rowBytes:(y + 1) * rowBytes]
        bgr = bytearray(row)
        bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
        rows.append(bytes(bgr) + padding)
    pixels = b"".join(rows)
    offset = 14 + 40
    fileHeader = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0,
                             offset)
    # 2835 pixels per metre is 72 dpi; the program ignores it.
    infoHeader = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                             len(pixels), 2835, 2835, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(fileHeader + infoHeader + pixels)


def MakeCubePicture():
    s = Supersample
    side = PictureSide * s
    image = Image.new("RGB", (side, side), Paper)
    draw = ImageDraw.Draw(image)

    # A light 4 x 4 checker shows the shading and the perspective of a face.
    square = side // 4
    for row in range(4):
        for col in range(4):
            if (row + col) % 2:
                draw.rectangle((col * square, row * square,
                                (col + 1) * square - 1,
                                (row + 1) * square - 1), fill=PaperDark)

    # The border is wide enough not to flicker when the face is small.
    edge = 6 * s
    draw.rectangle((0, 0, side - 1, side - 1), outline=Border, width=edge)

    # A corner triangle marks the picture's top left.
    tri = 56 * s
    draw.polygon(((0, 0), (tri, 0), (0, tri)), fill=Corner)

    # "F" reads wrong both mirrored and upside down.
    letterFont = ImageFont.truetype(SansBoldPath, 170 * s)
    draw.text((100 * s, 214 * s), "F", font=letterFont, fill=Letter,
              anchor="ms")

    # The arrow and "UP" show which way is up.
    ax = 196 * s
    draw.polygon(((ax, 34 * s), (ax + 30 * s, 80 * s), (ax + 12 * s, 80 * s),
                  (ax + 12 * s, 170 * s), (ax - 12 * s, 170 * s),
                  (ax - 12 * s, 80 * s), (ax - 30 * s, 80 * s)), fill=Arrow)
    wordFont = ImageFont.truetype(SansBoldPath, 34 * s)
    draw.text((ax, 214 * s), "UP", font=wordFont, fill=Arrow, anchor="ms")

    return image.resize((PictureSide, PictureSide), Image.BOX)


def GlyphInk(font, ch):
    """The glyph drawn with its origin on the baseline at (0, 0): the grey
    picture and the ink box relative to the origin."""
    canvas = Image.new("L", (2 * GlyphMargin, 2 * GlyphMargin), 0)
    ImageDraw.Draw(canvas).text((GlyphMargin, GlyphMargin), ch, font=font,
                                fill=255, anchor="ls")
    box = canvas.getbbox()
    if box is None:
        return canvas, None
    return canvas, (box[0] - GlyphMargin, box[1] - GlyphMargin,
                    box[2] - GlyphMargin, box[3] - GlyphMargin)


def PlaceGlyph(picture, cell, font, ch):
    canvas, ink = GlyphInk(font, ch)
    if ink is None:
        return
    top = Baseline + ink[1]
    if top < 0 or Baseline + ink[3] > CellSide:
        sys.exit("glyph %r does not fit the cell's rows" % ch)
    glyph = canvas.crop((GlyphMargin + ink[0], GlyphMargin + ink[1],
                         GlyphMargin + ink[2], GlyphMargin + ink[3]))
    if glyph.width > MaxInkWidth:
        # The few serif glyphs wider than 10 pixels (% & @ M N W m w)
        # are narrowed rather than made smaller, so they keep their height.
        glyph = glyph.resize((MaxInkWidth, glyph.height), Image.BOX)
        left = 0
    else:
        # Centre the glyph's own advance in the cell's advance, then pull
        # the ink inside columns 0..MaxInkWidth-1 if a bearing sticks out.
        origin = int((GlyphAdvance - font.getlength(ch)) // 2)
        left = min(max(origin + ink[0], 0), MaxInkWidth - glyph.width)
    cellX = (cell % CellsPerRow) * CellSide
    cellY = (cell // CellsPerRow) * CellSide
    picture.paste(glyph, (cellX + left, cellY + top))


def MakeFontPicture():
    picture = Image.new("L", (PictureSide, PictureSide), 0)
    for glyphSet, (path, size) in enumerate(GlyphSets):
        font = ImageFont.truetype(path, size)
        for code in range(FirstCode, LastPrintable + 1):
            cell = glyphSet * HalfCells + code - FirstCode
            PlaceGlyph(picture, cell, font, chr(code))
    return picture.convert("RGB")


def Shaded(colour, shade):
    return tuple(round(c * shade) for c in colour)


def CubeFaces(centreX, centreY, edge):
    """The top, left and right faces of an isometric cube standing on its
    lower corner, as polygons around the centre of its outline."""
    across = edge * math.cos(math.radians(30))
    up = (centreX, centreY - edge)
    left = (centreX - across, centreY - edge / 2)
    right = (centreX + across, centreY - edge / 2)
    middle = (centreX, centreY)
    lowLeft = (centreX - across, centreY + edge / 2)
    lowRight = (centreX + across, centreY + edge / 2)
    down = (centreX, centreY + edge)
    return ((up, right, middle, left), (left, middle, down, lowLeft),
            (middle, right, lowRight, down))


def PaintFace(picture, face, top, bottom):
    """Fills FACE with the paper colour going from TOP to BOTTOM brightness
    down the face (one brightness when both are equal), outlined in the
    border colour."""
    side = picture.size[0]
    mask = Image.new("L", picture.size, 0)
    ImageDraw.Draw(mask).polygon(face, fill=255)
    highest = min(y for _, y in face)
    lowest = max(y for _, y in face)
    ramp = Image.linear_gradient("L").resize(
        (side, max(1, round(lowest - highest))), Image.BILINEAR)
    gradient = Image.new("L", picture.size, 255)
    gradient.paste(ramp, (0, round(highest)))
    light = Image.new("RGBA", picture.size, Shaded(Paper, top) + (255,))
    dark = Image.new("RGBA", picture.size, Shaded(Paper, bottom) + (255,))
    picture.paste(Image.composite(dark, light, gradient), (0, 0), mask)
    scale = side / IconPngSide
    ImageDraw.Draw(picture).polygon(face, outline=Border + (255,),
                                    width=round(IconOutline * scale))


def MakeIconPicture():
    picture = Image.new("RGBA", (IconDrawSide, IconDrawSide), (0, 0, 0, 0))
    scale = IconDrawSide / IconPngSide
    (flatX, flatY), (smoothX, smoothY) = IconCubes
    edge = IconCubeEdge * scale
    for face, shade in zip(CubeFaces(flatX * scale, flatY * scale, edge),
                           FlatShades):
        PaintFace(picture, face, shade, shade)
    for face, (top, bottom) in zip(
            CubeFaces(smoothX * scale, smoothY * scale, edge), SmoothShades):
        PaintFace(picture, face, top, bottom)
    return picture


def IconDib(image):
    """One small icon entry: a bottom-up 32-bit BGRA DIB of twice the height,
    followed by the 1-bit mask of its transparent pixels."""
    side = image.size[0]
    rgba = image.tobytes()
    colourRows, maskRows = [], []
    maskRowBytes = ((side + 31) // 32) * 4
    for y in range(side - 1, -1, -1):
        row = bytearray(rgba[y * side * 4:(y + 1) * side * 4])
        row[0::4], row[2::4] = row[2::4], row[0::4]
        colourRows.append(bytes(row))
        bits = bytearray(maskRowBytes)
        for x in range(side):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        maskRows.append(bytes(bits))
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0,
                         0, 0, 0, 0, 0)
    return header + b"".join(colourRows) + b"".join(maskRows)


def IconPng(image):
    out = io.BytesIO()
    image.save(out, format="PNG", optimize=False, compress_level=9)
    return out.getvalue()


def WriteIcon(path, picture):
    entries = []
    for side in IconSizes:
        image = picture.resize((side, side), Image.BOX)
        data = IconPng(image) if side == IconPngSide else IconDib(image)
        entries.append((side, data))
    directorySize = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = directorySize
    for side, data in entries:
        # A side of 256 is written as 0 in the directory's byte.
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1,
                                 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(directory + b"".join(data for _, data in entries))


def main():
    RequireFonts()
    WriteBmp24(CubePicturePath, MakeCubePicture())
    WriteBmp24(FontPicturePath, MakeFontPicture())
    WriteIcon(IconPath, MakeIconPicture())


if __name__ == "__main__":
    main()
