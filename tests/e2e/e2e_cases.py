#!/usr/bin/python3
"""End-to-end cases of the real velmora.exe, each a fresh program on the X screen it needs.

    e2e_cases.py --build-dir BUILD CASE     runs one case; exit status 0 when it holds
    e2e_cases.py --list                     names the cases, each with its X screen

A case runs inside a session of tools/wine-session whose X screen is the case's (ctest
starts each so).

Expected pictures are worked out here from the program's rules (the camera, the cube
places, the light fixed to the viewer, the overlay's character grid), never taken from
the program itself.
"""

import contextlib
import math
import os
import re
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree by what this imports
from PIL import Image
from Xlib import X
from Xlib.ext import xtest
from Xlib.protocol import event

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmora_e2e import (  # noqa: E402
    Blobs, CaseArguments, ClientHeight, ClientWidth, Failure, Font, FrameGuard, GreenArrow, Grey,
    LeftHalf, NearColour, Paper, Part, Program, RedLetter, RepoRoot, RightHalf, RunCases, Session,
    SlowestFrameRate, WholeScene, check, log)
from expected_texts import Box, HelpPage, WindowClass, WindowTitle  # noqa: E402
import checks  # noqa: E402

Cases = {}


def Case(screen=None, locale=None):
    """Registers a case run on an X screen SCREEN (by default the default screen of the
    sessions), its Wine programs in LOCALE (LC_ALL) when given, else in the session's."""
    def register(function):
        Cases[function.__name__] = (function, screen, locale)
        return function
    return register


# --- the program's boxes and its window ----------------------------------------------------

# (caption, text, icon, buttons) of each box, from tests/support/expected_texts.def.
StartQuestion = Box("StartCaption", "StartQuestion", "StartBoxType")
ModeNotSupported = Box("DisplayModeCaption", "ModeNotSupported", "DisplayModeBoxType")
ModeQuestion = Box("FallbackCaption", "FallbackQuestion", "FallbackBoxType")
ProgramEnds = Box("SetupCaption", "ProgramEnds", "ProgramEndsBoxType")
InitFailed = Box("SetupCaption", "SceneFailed", "SetupBoxType")
# A picture that could not be read, captioned with its file's name; the loader's own boxes.
FontFailed = Box("FontFile", "ImageFailed", "ImageFailedBoxType")
CubeFailed = Box("CubeFile", "ImageFailed", "ImageFailedBoxType")
ConversionFailed = Box("LoaderCaption", "ConversionFailed", "LoaderBoxType")

# Row 0 of the overlay's character grid, wide enough for any frame-rate text.
FrameRateCorner = (0, 0, 120, 16)

WS_POPUP = 0x80000000
WS_CAPTION = 0x00C00000
WS_OVERLAPPEDWINDOW = 0x00CF0000


def Start(session, answer="n", cwd=RepoRoot):
    """Starts the program and answers the start question with the key ANSWER."""
    session.Launch(cwd)
    session.ExpectBox(*StartQuestion, answer=answer)


def RenderWindow(session):
    return Program(session, session.FindWindow(WindowTitle))


def NextWindow(session, old, timeout=10):
    """The render window that an F1 switch opens in place of OLD."""
    end = time.time() + timeout
    while time.time() < end:
        for name, window in session.TopWindows():
            if name == WindowTitle and window.id != old.window.id:
                return Program(session, window)
        time.sleep(0.05)
    raise Failure("F1 opened no new window within %d s" % timeout)


def Win32Window(session, title=WindowTitle):
    windows, mode = session.Probe()
    found = [w for w in windows if w["title"] == title and w["class"] == WindowClass]
    check(len(found) == 1, "%d windows of class %s titled %r" % (len(found), WindowClass, title))
    return found[0], mode


def CheckWindowed(session, program):
    """A framed window at 0,0 whose client area, as X shows it, is 800 x 600."""
    x, y, width, height = program.Client()
    record, _ = Win32Window(session)
    check(record["client"] == "%d,%d,%d,%d" % (x, y, width, height),
          "Win32 puts the client area at %s, X at %d,%d,%d,%d"
          % (record["client"], x, y, width, height))
    frameX, frameY, frameWidth, frameHeight = session.Geometry(program.window)
    check((frameX, frameY) == (0, 0), "the window is at %d,%d, not 0,0" % (frameX, frameY))
    check(frameWidth > width and frameHeight > height and y > frameY,
          "the window has no frame around its client area")
    style = int(record["style"], 16)
    check(style & WS_OVERLAPPEDWINDOW == WS_OVERLAPPEDWINDOW and not style & WS_POPUP,
          "window style %08x is not an overlapped window" % style)
    if session.x.screen().height_in_pixels > frameHeight:
        check((width, height) == (ClientWidth, ClientHeight),
              "the client area is %dx%d, not 800x600" % (width, height))
    else:
        # Wine keeps a window no taller than the screen plus its frame: on an 800x600
        # screen the framed window loses part of its client height.
        check(width == ClientWidth and height >= ClientHeight - 30,
              "the client area is %dx%d on the small screen" % (width, height))
    log("windowed: client %dx%d at %d,%d inside a %dx%d frame" % (width, height, x, y,
                                                                   frameWidth, frameHeight))


def CheckFullScreen(session, program):
    """A frameless window covering the 800 x 600 screen, in the 800 x 600 x 16 mode."""
    geometry = session.Geometry(program.window)
    check(geometry == (0, 0, 800, 600), "the full-screen window is %r" % (geometry,))
    check(program.Client() == (0, 0, 800, 600), "the client area is %r" % (program.Client(),))
    record, mode = Win32Window(session)
    style = int(record["style"], 16)
    check(style & WS_POPUP and not style & WS_CAPTION, "style %08x is not a popup" % style)
    check(mode == "800x600x16", "the display mode is %s" % mode)
    log("full screen: popup 800x600 at 0,0, mode %s" % mode)


def CheckCursorHidden(session):
    """The pointer rests on the cursor centre (400, 300), over the window, with no cursor."""
    check(session.Pointer() == (400, 300), "the pointer is at %r, not 400,300"
          % (session.Pointer(),))
    check(not session.CursorShown(), "the mouse cursor shows over the running program")


def CheckTextured(picture):
    """Both cubes show the texture: its red letters and green arrows (grey when untextured)."""
    for name, half in (("left", LeftHalf), ("right", RightHalf)):
        part = Part(picture, half)
        check(part.count > 5000, "the %s cube is not drawn (%d lit pixels)" % (name, part.count))
        red, green = part.Share(RedLetter), part.Share(GreenArrow)
        check(red > 0.02 and green > 0.01, "the %s cube is not textured: red letters %.3f, "
              "green arrows %.3f of it" % (name, red, green))


def CheckStartPlaces(picture):
    """The cubes where the start camera sees them, give or take their spin (the centroid
    of a turned, lit cube strays up to about 30 pixels from its centre's projection)."""
    for name, half, centre in (("left", LeftHalf, CubeCentres[0]),
                               ("right", RightHalf, CubeCentres[1])):
        part = Part(picture, half)
        expected = Project(centre)
        check(math.dist(part.centre, expected) < 50, "the %s cube is centred at %.0f,%.0f, "
              "expected near %.0f,%.0f" % ((name,) + part.centre + expected))
        log("%s cube at %.0f,%.0f (start place %.0f,%.0f)" % ((name,) + part.centre + expected))


def Finish(session, expectedCode=0):
    code = session.WaitExit()
    check(code == expectedCode, "exit code %d, expected %d" % (code, expectedCode))
    check(not session.TopWindows(), "windows left after the end: %r"
          % [n for n, _ in session.TopWindows()])
    log("exit code %d, no window left" % code)


def Quit(session):
    """Esc tapped: the program keeps the press until its next frame, however slow."""
    session.Tap("Escape")
    Finish(session)


def SwitchMode(session, program):
    """F1 tapped, then the render window goes: the switch has begun."""
    session.Tap("F1")
    session.WaitGone(WindowTitle, window=program.window)


# --- the camera, worked out from the flight rules -----------------------------------------

FocalPixels = (ClientHeight / 2) / math.tan(math.radians(45 / 2))  # 45 degrees vertical
CubeCentres = ((-2.0, 0.0, 0.0), (2.0, 0.0, 0.0))
StartDistance = 7.0
FlightSpeed = 25.0
SlowFlightSpeed = 5.0
MouseTurnPerPixel = 0.1


def Project(point, camera=(0.0, 0.0, StartDistance), pitch=0.0, yaw=0.0):
    """Client pixel of a world point: rotate by pitch about x, yaw about y, after the move."""
    x, y, z = (p - c for p, c in zip(point, camera))
    a = math.radians(yaw)
    x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
    b = math.radians(pitch)
    y, z = y * math.cos(b) - z * math.sin(b), y * math.sin(b) + z * math.cos(b)
    return (ClientWidth / 2 + FocalPixels * x / -z, ClientHeight / 2 - FocalPixels * y / -z)


def SilhouetteBlobs(program):
    """The white shapes of a new picture of the client area big enough to be cubes."""
    return [b for b in Blobs(program.Shot(), WholeScene) if b.count > 30]


class Silhouettes:
    """Both cubes as white silhouettes (L and T held): their centres on the screen."""

    def __init__(self, program, blobs=None):
        if blobs is None:
            blobs = SilhouetteBlobs(program)
        check(len(blobs) == 2, "%d cube silhouettes in sight, not 2" % len(blobs))
        self.left, self.right = blobs
        total = self.left.count + self.right.count
        self.middle = tuple((self.left.centre[i] * self.left.count +
                             self.right.centre[i] * self.right.count) / total for i in (0, 1))

    def Distance(self):
        """The camera's distance from the cubes, from their separation on the screen."""
        separation = self.right.centre[0] - self.left.centre[0]
        return 2 * 2 * FocalPixels / separation


def InSight(program):
    """Silhouettes of both cubes, or None when a new picture does not show the two of them
    (the view has turned away)."""
    blobs = SilhouetteBlobs(program)
    return Silhouettes(program, blobs) if len(blobs) == 2 else None


# Frames enough for an input to show: the frame being drawn when it came, the pass that
# takes its message, and the frame that sees it, with one to spare for Wine's reading of X.
SettleFrames = 4


def Settle(program):
    program.WaitFrames(SettleFrames)


def ShotWhileHeld(session, program, keys):
    """A picture of the client area taken a few frames after the keys went down; the keys
    are released after it."""
    for key in keys:
        session.Press(key)
    Settle(program)
    picture = program.Shot()
    for key in keys:
        session.Release(key)
    return picture


# --- cases ---------------------------------------------------------------------------------


@Case()
def window_at_start(session):
    """No at the start -> a window with an 800x600 client area, the cubes in their start
    places in the left and right halves, the frame rate in the top-left corner, the cursor
    hidden on 400,300; Esc ends the program with exit code 0."""
    Start(session, "n")
    program = RenderWindow(session)
    CheckWindowed(session, program)
    check(session.Probe()[1] == "1024x768x32", "the display mode changed")
    picture = program.WaitDrawn()
    CheckTextured(picture)
    CheckCursorHidden(session)
    CheckStartPlaces(picture)
    # The client's corners lie beyond any turn of the cubes; the top-left holds the text.
    for corner in ((740, 0, 800, 60), (0, 540, 60, 600), (740, 540, 800, 600)):
        check(Part(picture, corner).count == 0, "lit pixels in the corner %r" % (corner,))
    text = Part(picture, FrameRateCorner, lambda p: max(p) > 40)
    check(text.count > 40, "no frame-rate text in the top-left corner")
    check(text.Share(lambda p: Grey(p)) == 1.0, "the frame-rate text is not white")
    check(min(i % 120 for i, p in enumerate(picture.crop((0, 0, 120, 16)).getdata())
              if max(p) > 40) <= 11, "the frame-rate text does not start in column 0")
    check(Part(picture, (120, 0, 740, 16)).count == 0, "the frame-rate text is too long")
    # Read from the font picture, the text is a rate with 4 significant digits.
    rates = []
    for _ in range(5):
        rates.append(ReadRate(program.Shot()))
        check(ValidRateText(rates[-1]), "the frame rate reads %r" % rates[-1])
        program.WaitFrames(1)
    log("frame-rate text: %d lit pixels in row 0, reading %s" % (text.count, ", ".join(rates)))
    Quit(session)


# The right cube's grading shows once no face is seen nearly head-on: a face square to the
# line of sight is lit evenly on both cubes, since its corner normals all lean from it
# alike. The left cube, lit per face, tells how far the spin has turned them: the picture
# is taken when none of its faces is lit at more than this share of full light.
HeadOnBrightness = math.cos(math.radians(25))
# The spin, a fixed step a frame, turns the front face that far from the start view in
# about 110 frames: the most a look waits for.
HeadOnFrames = 150


def FaceBrightness(part):
    """The light on the brightest face of a cube lit per face, as a share of full light:
    every face shows the picture's paper, its most common colour, darkened evenly."""
    brightest = 0.0
    for count, colour in part.Levels():
        if count < 0.02 * part.count:
            break
        share = colour[0] / Paper[0]
        if NearColour(tuple(c * share for c in Paper), 4)(colour):
            brightest = max(brightest, share)
    return brightest


@Case()
def light_and_texture_keys(session):
    """The left cube's faces are each lit evenly, the right cube is graded; L held ->
    unshaded texture, T held -> white shaded, L+T -> white silhouettes; released -> back."""
    Start(session, "n")
    program = RenderWindow(session)
    program.WaitDrawn()

    def Look(keys):
        end = time.time() + FrameGuard + HeadOnFrames / SlowestFrameRate
        picture = ShotWhileHeld(session, program, keys)
        while not keys and FaceBrightness(Part(picture, LeftHalf)) > HeadOnBrightness:
            check(time.time() < end, "the spin kept a face of the cubes seen head-on")
            picture = ShotWhileHeld(session, program, keys)
        if "t" in keys:
            # The overlay is drawn textured whatever T does: glyphs, not solid white cells.
            text = Part(picture, FrameRateCorner)
            span = picture.crop(FrameRateCorner).convert("L").point(
                lambda v: 255 if v > 12 else 0).getbbox()
            area = (span[2] - span[0]) * (span[3] - span[1]) if span else 0
            check(text.count > 40 and text.count < 0.6 * area,
                  "%s held: the frame-rate text is not textured (%d lit of %d pixels)"
                  % ("+".join(keys), text.count, area))
        return Part(picture, LeftHalf), Part(picture, RightHalf)

    def TopShare(part):
        return part.Levels()[0][0] / part.count

    for phase in ("before", "after"):
        left, right = Look(())
        # One normal per face: a face shows each texel colour at one brightness, so the
        # paper colour of the largest face holds a good share of the cube; per-corner
        # normals grade every face.
        check(TopShare(left) > 0.05, "left cube %s: no evenly lit face (top colour %.3f)"
              % (phase, TopShare(left)))
        check(TopShare(right) < 0.03, "right cube %s: not graded (top colour %.3f)"
              % (phase, TopShare(right)))
        check(right.Share(NearColour(Paper, 3)) < 0.02, "right cube %s: unshaded" % phase)
        check(left.Share(Grey) < 0.1 and right.Share(Grey) < 0.1, "cubes %s: untextured" % phase)
        log("lit and textured (%s): left top colour %.3f, right %.3f, brightest face %.2f"
            % (phase, TopShare(left), TopShare(right), FaceBrightness(left)))
        if phase == "after":
            break

        left, right = Look(("l",))
        for name, part in (("left", left), ("right", right)):
            paper = part.Share(NearColour(Paper, 3))
            check(paper > 0.2, "L held: the %s cube's paper is shaded (%.3f at full colour)"
                  % (name, paper))
        log("L: paper at full colour on %.3f and %.3f of the cubes"
            % (left.Share(NearColour(Paper, 3)), right.Share(NearColour(Paper, 3))))

        left, right = Look(("t",))
        check(left.Share(Grey) == 1.0 and right.Share(Grey) == 1.0, "T held: cubes not white")
        faces = [n for n, _ in left.Levels() if n > 0.01 * left.count]
        check(len(faces) <= 3 and sum(faces) > 0.97 * left.count,
              "T held: the left cube's faces are not even: %r" % left.Levels()[:6])
        greys = len(right.Levels())
        check(greys >= 12 and TopShare(right) < 0.5,
              "T held: the right cube is not graded (%d greys)" % greys)
        log("T: left cube %d even faces, right cube %d greys" % (len(faces), greys))

        left, right = Look(("l", "t"))
        for name, part in (("left", left), ("right", right)):
            check(part.Share(lambda p: p == (255, 255, 255)) > 0.995,
                  "L+T held: the %s cube is not a white silhouette" % name)
        log("L+T: white silhouettes")
    Quit(session)


@Case()
def help_page(session):
    """H held -> the help page over the scene; read glyph by glyph from the font picture
    it is the page of the control keys, each line in its column, row, glyph set and colour;
    gone after the release; the frame rate stays in the top-left corner."""
    Start(session, "n")
    program = RenderWindow(session)
    program.WaitDrawn()
    # Help rows 3 to 13 from column 13: the glyphs' white cores are whiter than any texel.
    page = (13 * 11, 3 * 16, 60 * 11, 14 * 16)

    def Glyphs(picture):
        return Part(picture, page, lambda p: min(p) >= 240).count

    before = program.Shot()
    held = ShotWhileHeld(session, program, ("h",))
    Settle(program)
    after = program.Shot()
    check(Glyphs(before) < 20, "white text before H: %d pixels" % Glyphs(before))
    check(Glyphs(held) > 800, "H held: no help page (%d white pixels)" % Glyphs(held))
    check(Glyphs(after) < 20, "the help page stayed after H was released")
    log("over the cubes: %d white help pixels; before %d, after %d"
        % (Glyphs(held), Glyphs(before), Glyphs(after)))

    # From afar the cubes stay below row 13, so the whole page lies over black and reads.
    session.Hold(("Down",), 0.5)
    Settle(program)
    held = ShotWhileHeld(session, program, ("h",))
    Settle(program)
    after = program.Shot()
    for row, column, glyphSet, colour, expected in HelpPage:
        shown = TheFont.Read(held, row, column, glyphSet, Printable, colour)
        line = held.crop((0, row * 16, 11 * column, row * 16 + 16))
        check(max(high for _, high in line.getextrema()) <= 6,
              "help row %d: ink left of column %d" % (row, column))
        if expected is None:  # the credit line: any text, in its colour
            check(len(shown) > 3 and "?" not in shown, "help row %d reads %r in (0.9, 0.9, "
                  "1.0)" % (row, shown))
        else:
            check(shown == expected, "help row %d reads %r, expected %r"
                  % (row, shown, expected))
        log("help row %2d, column %2d, set %d: %r" % (row, column, glyphSet, shown))
    for row in (1, 2, 5):
        band = held.crop((0, row * 16, ClientWidth, row * 16 + 16))
        check(max(high for _, high in band.getextrema()) <= 6, "ink in help row %d" % row)
    check(ValidRateText(ReadRate(held)), "H held: the frame rate reads %r" % ReadRate(held))
    gone = after.crop((0, 16, ClientWidth, 14 * 16))
    check(max(high for _, high in gone.getextrema()) <= 6,
          "the help page stayed after H was released")
    Quit(session)


# The help page, HelpPage: (row, column, glyph set, colour, text); None for the credit line,
# whose wording is free.
Printable = "".join(chr(c) for c in range(32, 127))
TheFont = Font()


def ReadRate(picture):
    return TheFont.Read(picture, 0, 0, 0, "0123456789.e+-")


def ValidRateText(text):
    """Whether TEXT is a positive rate written with 4 significant digits: fixed notation
    from 0.1 to below 10000 (trailing fraction zeros dropped, the point kept unless the four
    digits are all before it), exponent notation d.ddde+xxx otherwise; a rounding carry may
    add one digit in front."""
    fixed = re.fullmatch(r"(\d+)(?:\.(\d*))?", text)
    if fixed:
        whole, fraction = fixed.group(1), fixed.group(2)
        if fraction is None:
            return re.fullmatch(r"[1-9]\d{3}|10000", whole) is not None
        if fraction.endswith("0"):
            return False
        if whole == "0":
            return 1 <= len(fraction) <= 4 and fraction[0] != "0"
        if whole[0] == "0":
            return False
        if whole in ("10", "100", "1000") and fraction == "":
            return True  # 9.9996, 99.996, 999.96 rounded up
        return len(whole) <= 3 and len(fraction) <= 4 - len(whole)
    exponent = re.fullmatch(r"[1-9]\.(\d{0,3})e[+-]\d{3}", text)
    return exponent is not None and not exponent.group(1).endswith("0")


def Looks(program, shots=3):
    """(distance, size): the camera's distance read from the cubes' separation, and the
    cubes' silhouette area in pixels, each the mean of the pictures of a few frames of the
    spinning cubes."""
    readings = []
    for shot in range(shots):
        if shot:
            program.WaitFrames(1)
        cubes = Silhouettes(program)
        readings.append((cubes.Distance(), cubes.left.count + cubes.right.count))
    return tuple(sum(r[i] for r in readings) / shots for i in (0, 1))


# A flight is held for at least this many frames and judged against the times at which the
# pictures around its two ends were seen. The program's step is the speed times the previous
# frame's time, so its flight runs from a timer reading two frames before the first frame that
# sees the press to one in the frame before the last that sees the key down: a frame in
# progress at the press counts whole, however long it took, and one in progress at the release
# is lost whole. Wine may pass a key on this many frames late.
FlightFrames = 10
KeyLagFrames = 1
# How far a distance read from the silhouettes of the spinning cubes may stray from the
# camera's, as a share of it.
DistanceReading = 0.04
# How far the cubes' area may stray from the inverse square of the distance read, as a factor:
# the spin turns more or fewer faces towards the camera, and a cube shows from one to the
# square root of 3 times a face's area, whatever the frame rate.
SizeReading = 2.0


def PictureTimes(program, count, seconds=0.0):
    """The time of the start of the wait, then the time at which each of at least COUNT new
    pictures was seen, until SECONDS have passed."""
    times = [time.time()]
    while len(times) <= count or times[-1] - times[0] < seconds:
        program.WaitFrames(1)
        times.append(time.time())
    return times


class Flight:
    """The time an input was held and the least and most time the program can have flown in
    it, from the times at which pictures were seen before, during and after the hold (each
    list starting with the time its wait began)."""

    def __init__(self, before, during, after):
        self.held = after[0] - during[0]
        # At least from the picture the press may lag to the third-last one of the hold.
        self.least = max(0.0, during[-4] - during[KeyLagFrames])
        # At most from before the two pictures ahead of the press to the picture the release
        # may lag to.
        self.most = after[1 + KeyLagFrames] - before[0]
        self.pictures = len(during) - 1


def Fly(session, program, what, press, release, seconds, expected):
    """Holds an input for SECONDS and at least FlightFrames frames; checks the distance
    flown along the view against EXPECTED units per second (negative: forward) over the
    least and the most time the program can have flown, as the pictures seen around the
    hold's ends tell, and that the cubes grew or shrank to match. Returns the least and most
    speed that the distance allows."""
    distance, size = Looks(program)
    before = PictureTimes(program, 2)  # the two pictures before the press
    press()
    try:
        during = PictureTimes(program, FlightFrames, seconds)
    finally:
        release()
    after = PictureTimes(program, SettleFrames)
    now, newSize = Looks(program)
    flown = now - distance
    times = Flight(before, during, after)
    reading = DistanceReading * (distance + now)
    least = abs(expected) * times.least - reading
    most = abs(expected) * times.most + reading
    log("%s held %.2f s over %d pictures, flown for %.2f to %.2f s: distance %.2f -> %.2f, "
        "%.2f units flown of %.2f to %.2f, cubes %.0f -> %.0f pixels"
        % (what, times.held, times.pictures, times.least, times.most, distance, now, flown,
           math.copysign(least, expected), math.copysign(most, expected), size, newSize))
    check(flown * expected > 0 and least <= abs(flown) <= most, "%s: %.2f units flown, "
          "expected %.2f to %.2f (%.0f units/s for %.2f to %.2f s)"
          % (what, flown, math.copysign(least, expected), math.copysign(most, expected),
             expected, times.least, times.most))
    # The area goes with the inverse square of the distance read: clear for the long flights.
    if abs(flown) > 5:
        grown, match = newSize / size, (distance / now) ** 2
        check(match / SizeReading < grown < match * SizeReading, "%s: the cubes %s by %.2f, "
              "not about %.2f as the distance %.2f -> %.2f says"
              % (what, "grew" if grown > 1 else "shrank", grown, match, distance, now))
    return ((abs(flown) - reading) / times.most, (abs(flown) + reading) / max(times.least, 1e-3))


def Keys(session, *names):
    return (lambda: [session.Press(n) for n in names],
            lambda: [session.Release(n) for n in reversed(names)])


def Button(session, number):
    return lambda: session.ButtonDown(number), lambda: session.ButtonUp(number)


def WaitFor(program, what, condition):
    """Waits until CONDITION() holds, looking again after each new frame; a Failure inside
    it (say, a cube out of sight) counts as not yet. The guard is that of a wait for frames."""
    checks.WaitFor(what, condition, between=lambda: program.WaitFrames(1), guard=FrameGuard)


def Reset(session, program):
    """R, held until the camera is back at its start (0, 0, 7), looking down the negative z
    axis; then straight back for half a second, at whose end the cubes are centred. Returns
    the camera's distance then."""
    session.Press("r")
    try:
        WaitFor(program, "R put the camera back 7 away",
                lambda: abs(Looks(program)[0] - StartDistance) < 1.0)
    finally:
        session.Release("r")
    Fly(session, program, "Down after R", *Keys(session, "Down"), 0.5, FlightSpeed)
    distance = Looks(program)[0]
    middle = Silhouettes(program).middle
    check(math.dist(middle, (400, 300)) < 10, "R: back from the start view the camera is "
          "%.1f away, looking at %.0f,%.0f" % ((distance,) + middle))
    return distance


@Case()
def flight(session):
    """Up/Down and the mouse buttons fly at 25 units/s, with Shift at 5, over the time the
    pictures around each hold tell; R puts the camera back at its start."""
    Start(session, "n")
    program = RenderWindow(session)
    program.WaitDrawn()
    session.Press("l")
    session.Press("t")
    Settle(program)
    start = Looks(program)[0]
    check(abs(start - StartDistance) < 1.0, "the camera starts %.2f away, not 7" % start)

    # Backward first: from afar the cubes stay in sight and their centres read true.
    fast = Fly(session, program, "Down", *Keys(session, "Down"), 0.5, FlightSpeed)
    slow = Fly(session, program, "Shift+Down", *Keys(session, "Shift_L", "Down"), 0.5,
               SlowFlightSpeed)
    # Shift divides the speed by 5: by more than 3 and less than 8, as far as the two
    # flights' times tell.
    check(fast[1] / max(slow[0], 1e-3) > 3 and fast[0] / slow[1] < 8,
          "Shift: %.1f to %.1f against %.1f to %.1f units/s" % (slow + fast))
    Fly(session, program, "Up", *Keys(session, "Up"), 0.5, -FlightSpeed)
    Reset(session, program)
    Fly(session, program, "left button", *Button(session, 1), 0.4, -FlightSpeed)
    Fly(session, program, "right button", *Button(session, 3), 0.4, FlightSpeed)
    Reset(session, program)
    session.Release("t")
    session.Release("l")
    Quit(session)


@Case()
def quick_taps(session):
    """R and then Esc tapped, each key-up sent right after its key-down, as a quick finger
    does: on a slow driver both messages arrive within one frame, and the press still acts
    once. R puts the camera back at its start, Esc ends the program with 0."""
    Start(session, "n")
    program = RenderWindow(session)
    program.WaitDrawn()
    session.Press("l")
    session.Press("t")
    try:
        session.Press("Down")
        try:
            WaitFor(program, "Down flew the camera away",
                    lambda: Looks(program)[0] > StartDistance + 3)
        finally:
            session.Release("Down")
        session.Tap("r")
        WaitFor(program, "a tapped R put the camera back 7 away",
                lambda: abs(Looks(program)[0] - StartDistance) < 1.0)
    finally:
        session.Release("t")
        session.Release("l")
    Quit(session)


# A turn key is held for one new picture, up to TurnHolds times, until the view has turned by
# TurnSeenPixels (a degree a frame is some 12 pixels); then the view must stand still over
# TurnStillFrames frames, in which a turn of a degree a frame would show.
TurnHolds = 8
TurnSeenPixels = 20
TurnStillFrames = 10
# A loaded machine can keep a key down over many frames before the client sees the picture
# it waits for and lets go: the view may turn away from the cubes, and the turn is tried
# again from the start view, up to this many times.
TurnAttempts = 3


def HeldTurn(session, program, key, axis):
    """Holds KEY for one new picture at a time, up to TurnHolds times, until the view has
    moved by TurnSeenPixels along AXIS (0 for x, 1 for y); returns how far it moved, or None
    when the cubes went out of sight."""
    before = Silhouettes(program).middle
    moved = 0.0
    for _ in range(TurnHolds):
        session.Press(key)
        try:
            program.WaitFrames(1)
        finally:
            session.Release(key)
        Settle(program)
        cubes = InSight(program)
        if cubes is None:
            return None
        moved = cubes.middle[axis] - before[axis]
        if abs(moved) >= TurnSeenPixels:
            break
    return moved


@Case()
def turning(session):
    """Mouse movement turns the view by 0.1 degree per pixel and the cursor goes back to
    (400, 300); the arrows turn left and right and Page Up/Down tilt, while held; R puts
    the start view back."""
    Start(session, "n")
    program = RenderWindow(session)
    program.WaitDrawn()
    session.Press("l")
    session.Press("t")
    Settle(program)

    # From afar the cubes' centroids are close to their centres' projections.
    Fly(session, program, "Down", *Keys(session, "Down"), 0.5, FlightSpeed)
    distance = Looks(program)[0]

    # Mouse: a move of 50 pixels turns by 5 degrees, once; the cursor is re-centred.
    for dx, dy in ((50, 0), (0, 50), (-40, -30)):
        camera = (0.0, 0.0, distance)
        before = Silhouettes(program)
        session.MovePointer(400 + dx, 300 + dy)
        Settle(program)
        after = Silhouettes(program)
        if math.dist(after.left.centre, before.left.centre) < 4:
            # A move that lands between the frame's cursor read and its re-centring is
            # undone by the re-centring before it was seen: move once more.
            log("mouse %+d,%+d: no turn seen, moving again" % (dx, dy))
            session.MovePointer(400 + dx, 300 + dy)
            Settle(program)
            after = Silhouettes(program)
        check(session.Pointer() == (400, 300), "the cursor was not put back at 400,300 but "
              "%r" % (session.Pointer(),))
        for name, part, centre in (("left", after.left, CubeCentres[0]),
                                   ("right", after.right, CubeCentres[1])):
            expected = Project(centre, camera, dy * MouseTurnPerPixel, dx * MouseTurnPerPixel)
            check(math.dist(part.centre, expected) < 12,
                  "mouse %+d,%+d: the %s cube is at %.0f,%.0f, expected %.0f,%.0f"
                  % ((dx, dy, name) + part.centre + expected))
        log("mouse %+d,%+d at distance %.1f: cubes %.0f,%.0f -> %.0f,%.0f and %.0f,%.0f -> "
            "%.0f,%.0f" % ((dx, dy, distance) + before.left.centre + after.left.centre +
                           before.right.centre + after.right.centre))
        distance = Reset(session, program)

    # Keys turn by one degree per frame: held for one new picture at a time, until the view
    # has moved. Each hold adds the frames of one picture, however many that is, so the cubes
    # stay in sight; the direction is what the rules fix, the amount is the frame rate's.
    for key, axis, sign in (("Right", 0, -1), ("Left", 0, 1), ("Next", 1, -1),
                            ("Prior", 1, 1)):
        for _ in range(TurnAttempts):
            moved = HeldTurn(session, program, key, axis)
            if moved is not None:
                break
            log("%s: the cubes went out of sight; again from the start view" % key)
            Reset(session, program)
        check(moved is not None, "%s: the cubes went out of sight at each of %d tries"
              % (key, TurnAttempts))
        check(moved * sign >= TurnSeenPixels, "%s: the view moved %+.0f pixels along %s"
              % (key, moved, "xy"[axis]))
        # Still turning would move the view by a degree (12 pixels) per frame; the spin
        # alone moves the silhouettes' centroids by a few pixels.
        still = Silhouettes(program).middle[axis]
        program.WaitFrames(TurnStillFrames)
        again = Silhouettes(program).middle[axis]
        check(abs(again - still) < 15, "%s: the view goes on turning after the release (%.1f, "
              "then %.1f)" % (key, still, again))
        log("%s: the view moved %+.0f pixels along %s" % (key, moved, "xy"[axis]))
        Reset(session, program)
    session.Release("t")
    session.Release("l")
    Quit(session)


@Case()
def fullscreen_refused(session):
    """On a 24-bit screen the 800x600x16 switch is refused: "The graphics mode is not
    supported." and the question; Yes goes on in a window (at the start and after F1), No
    ends with "Program se uzavrie." and exit code 0."""
    Start(session, "Return")
    session.ExpectBox(*ModeNotSupported)
    session.ExpectBox(*ModeQuestion, answer="Return")
    program = RenderWindow(session)
    CheckWindowed(session, program)
    CheckTextured(program.WaitDrawn())

    # F1 asks for full screen again: the window goes first, then the same two boxes.
    SwitchMode(session, program)
    session.ExpectBox(*ModeNotSupported, behind=False)
    session.ExpectBox(*ModeQuestion, answer="Return", behind=False)
    program = RenderWindow(session)
    CheckWindowed(session, program)
    CheckTextured(program.WaitDrawn())

    SwitchMode(session, program)
    session.ExpectBox(*ModeNotSupported)
    session.ExpectBox(*ModeQuestion, answer="n")
    session.ExpectBox(*ProgramEnds)
    check(session.Probe()[1] == "1024x768x32", "the display mode changed")
    Finish(session)


@Case(screen="800x600x16")
def fullscreen_switch(session):
    """On an 800x600x16 screen F1 really switches: a frameless 800x600 window in the
    800x600x16 mode, and back to a framed window, twice, the cubes textured and the cursor
    hidden every time."""
    Start(session, "n")
    program = RenderWindow(session)
    modes = ("window", "full", "window", "full", "window")
    for index, mode in enumerate(modes):
        if mode == "full":
            CheckFullScreen(session, program)
        else:
            CheckWindowed(session, program)
        CheckTextured(program.WaitDrawn())
        # Every switch shows the cursor in its teardown and hides it again in its opening.
        CheckCursorHidden(session)
        if index + 1 < len(modes):
            SwitchMode(session, program)
            program = NextWindow(session, program)
    Quit(session)


@Case(screen="800x600x16")
def fullscreen_at_start(session):
    """Yes at the start on an 800x600x16 screen -> full screen at once, the cubes in their
    start places, the cursor hidden; Esc -> exit 0."""
    Start(session, "Return")
    program = RenderWindow(session)
    CheckFullScreen(session, program)
    picture = program.WaitDrawn()
    CheckTextured(picture)
    # The projection is the requested 800x600: the cubes sit as in the window.
    CheckStartPlaces(picture)
    CheckCursorHidden(session)
    Quit(session)


def CloseBox(session, program):
    # Wine draws the frame of an unmanaged window itself: the close box is the last of the
    # title bar's buttons. The program puts the pointer back at 400,300 in every frame, so
    # the move and the press go in one batch; the press holds the frame loop in Wine's
    # tracking of the close box until the release.
    x, y, width, _ = session.Geometry(program.window)
    clientX, clientY, _, _ = program.Client()
    target = (x + width - (clientX - x) - 8, y + (clientY - y) // 2)
    xtest.fake_input(session.x, X.MotionNotify, x=target[0], y=target[1])
    xtest.fake_input(session.x, X.ButtonPress, 1)
    session.x.sync()
    time.sleep(0.05)
    session.MovePointer(*target)
    session.ButtonUp(1)


def CloseMessage(session, program):
    # What a window manager sends for its close button: WM_DELETE_WINDOW.
    protocols = session.x.intern_atom("WM_PROTOCOLS")
    delete = session.x.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=program.window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    program.window.send_event(message, event_mask=0)
    session.x.sync()


def AltF4(session, program):
    session.Press("Alt_L")
    session.Tap("F4", 0.05)
    session.Release("Alt_L")


def CloseCase(name, close, doc):
    def run(session):
        Start(session, "n")
        program = RenderWindow(session)
        program.WaitDrawn()
        close(session, program)
        Finish(session)
    run.__name__ = name
    run.__doc__ = doc
    Case()(run)


CloseCase("close_box", CloseBox, "A click on the window's close box -> exit code 0.")
CloseCase("close_request", CloseMessage, "WM_DELETE_WINDOW from X (a window manager's "
          "close) -> exit code 0.")
CloseCase("close_alt_f4", AltF4, "Alt+F4 -> exit code 0.")


# --- broken data files ---------------------------------------------------------------------

@contextlib.contextmanager
def CopiedData():
    """A temporary folder holding a copy of data/, for a case that changes a picture: the
    program is started there. Removed afterwards."""
    work = tempfile.mkdtemp(prefix="velmora-e2e-")
    try:
        shutil.copytree(os.path.join(RepoRoot, "data"), os.path.join(work, "data"))
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


@Case()
def broken_pictures(session):
    """data/font.bmp missing and data/textura.bmp cut short: while the new render window is
    on screen, the font's box, then the loader's own box, owned by the render window, and the
    cube picture's box; after the teardown, with the window gone, "Chyba pri
    inicializ\\xe1cii."; exit code 0, no crash. (Which boxes each kind of broken file gets:
    tests/render/textures_wine_test.cpp.)"""
    with CopiedData() as work:
        os.remove(os.path.join(work, "data", "font.bmp"))
        with open(os.path.join(work, "data", "textura.bmp"), "r+b") as file:
            file.truncate(54 + 1000)  # the headers whole, the pixel rows cut short
        Start(session, "n", cwd=work)
        session.ExpectBox(*FontFailed, behind=True)
        box = session.ExpectBox(*ConversionFailed, owned=True, behind=True)
        check(box["owner"] == WindowTitle, "the loader's box belongs to %r" % box["owner"])
        session.ExpectBox(*CubeFailed, behind=True)
        session.ExpectBox(*InitFailed, behind=False)
        Finish(session)


# Locales whose ANSI code page is not the texts' Windows-1250: (case, LC_ALL, code page).
ForeignLocales = (
    ("texts_en_us", "en_US.UTF-8", 1252),
    ("texts_ru_ru", "ru_RU.UTF-8", 1251),
    ("texts_ja_jp", "ja_JP.UTF-8", 932),
    # Right to left: Wine mirrors the boxes, their icon on the right.
    ("texts_he_il", "he_IL.UTF-8", 1255),
)


def TextsCase(name, locale, codePage):
    def run(session):
        given = session.CodePage()
        check(given == codePage, "Wine gave the probe code page %s under %s, not %d"
              % (given, locale, codePage))
        log("code page %d under %s" % (codePage, locale))
        misread = []
        with CopiedData() as work:
            os.remove(os.path.join(work, "data", "textura.bmp"))
            with open(os.path.join(work, "data", "font.bmp"), "r+b") as file:
                file.truncate(54 + 1000)  # the headers whole, the pixel rows cut short
            # Return is the default button, Yes, in every language of Wine's buttons.
            session.Launch(work)
            session.ExpectBox(*StartQuestion, answer="Return", misread=misread)
            session.ExpectBox(*ModeNotSupported, misread=misread)
            session.ExpectBox(*ModeQuestion, answer="Return", misread=misread)
            session.ExpectBox(*ConversionFailed, owned=True, behind=True, misread=misread)
            session.ExpectBox(*FontFailed, behind=True, misread=misread)
            session.ExpectBox(*CubeFailed, behind=True, misread=misread)
            session.ExpectBox(*InitFailed, behind=False, misread=misread)
            Finish(session)
        check(not misread, "%d boxes read otherwise under %s: %s" % (
            len(misread), locale, "; ".join("%r says %r, expected %r" % m for m in misread)))
    run.__name__ = name
    run.__doc__ = ("Under %s (code page %d): Yes at the start on the 24-bit screen, the "
                   "switch refused and Yes to go on in a window, data/font.bmp cut short and "
                   "data/textura.bmp missing: every box, the loader's and the opening's "
                   "failure too, reads letter for letter as written; exit code 0."
                   % (locale, codePage))
    Case(locale=locale)(run)


for name, locale, codePage in ForeignLocales:
    TextsCase(name, locale, codePage)


# Whether the driver takes textures whose sides are not powers of two, as the run's
# expected OpenGL version says (a driver leg sets it, and checks the driver gives it):
# only from OpenGL 2.0 on. Unset on the default driver, which gives 2.0 or later.
AnyTextureSize = not os.environ.get("VELMORA_EXPECT_GL_VERSION", "2.0+").startswith("1.")
OddSide = 250


@Case()
def odd_sized_picture(session):
    """data/textura.bmp of 250 x 250 pixels, sides that are not powers of two: the cubes
    show it where the driver takes textures of any size; OpenGL 1.1 refuses it, the cube
    texture has no picture and the cubes are white and shaded, the text still drawn."""
    with CopiedData() as work:
        path = os.path.join(work, "data", "textura.bmp")
        Image.open(path).convert("RGB").resize((OddSide, OddSide)).save(path, "BMP")
        Start(session, "n", cwd=work)
        program = RenderWindow(session)
        picture = program.WaitDrawn()
        if AnyTextureSize:
            CheckTextured(picture)
            log("%d x %d picture on the cubes" % (OddSide, OddSide))
        else:
            for name, half in (("left", LeftHalf), ("right", RightHalf)):
                part = Part(picture, half)
                check(part.Share(Grey) == 1.0, "the %s cube is not white: %r"
                      % (name, part.Levels()[:4]))
            check(ValidRateText(ReadRate(picture)), "the frame rate reads %r"
                  % ReadRate(picture))
            log("the %d x %d picture refused: white shaded cubes, text %s"
                % (OddSide, OddSide, ReadRate(picture)))
        Quit(session)


def main():
    # Each listed with the X screen its session must show ("default" for the default one):
    # the runner starts it in one.
    _, arguments = CaseArguments(
        Cases, listing=lambda name: "%s %s" % (name, Cases[name][1] or "default"))

    def run(name):
        function, screen, locale = Cases[name]
        with Session(arguments.build_dir, screen, locale=locale) as session:
            function(session)

    return RunCases(arguments.cases, lambda name: Cases[name][0].__doc__, run)


if __name__ == "__main__":
    sys.exit(main())
