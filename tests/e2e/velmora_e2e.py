"""A small X client that runs the real velmora.exe under Wine and drives it like a user.

It runs inside a Wine session of tools/wine-session, which owns the X server, the build
tree's prefix and the wineserver and hands this client DISPLAY, WINEPREFIX and the locale
that Wine alone gets. A Session starts the program and window_probe.exe in it. The program
gets keys, pointer motion and buttons through XTest, the client area is read back from the
root window, and message boxes are found by their X window name (the caption) and read,
text and buttons, by window_probe.exe. Run by Debian's /usr/bin/python3 with python3-xlib
and python3-pil.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

from PIL import Image, ImageChops
from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expected_texts import WindowTitle  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "harness"))
from checks import Failure, WaitFor, check  # noqa: E402,F401 (the cases take them from here)

RepoRoot = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WineExecPath = os.path.join(RepoRoot, "tools", "wine-exec")
# What the Wine session hands its command (tools/lib/wine.env's settings among them); without
# them this is no session.
SessionVariables = ("DISPLAY", "WINEPREFIX", "VELMORA_WINE_LOCALE", "VELMORA_SCREEN",
                    "VELMORA_KEPT_WINEDEBUG")

ClientWidth = 800
ClientHeight = 600
WS_EX_LAYOUTRTL = 0x00400000  # a window mirrored for a right-to-left language
# The log of the running case: the output of the Wine programs it started.
CaseLog = None
CurrentCase = None
TimeLimit = 0  # seconds a case may take, from --time-limit; 0: no limit


class Stopped(Exception):
    """The run was ended from outside or by its time limit: no further case runs."""


def ExitText(code):
    """How a process ended, from its Popen returncode: its exit code, or the signal."""
    if code < 0:
        return "killed by %s" % signal.Signals(-code).name
    return "exit code %d" % code


def Tail(path, lines=12):
    try:
        with open(path, "rb") as file:
            text = file.read().decode("utf-8", "replace").splitlines()
    except OSError:
        return "  (no output kept)"
    return "\n".join("  " + line for line in text[-lines:]) or "  (no output)"


def StopOnSignals():
    """Ended from outside (the Wine session passing on a SIGTERM, Ctrl-C) or by the time
    limit: Stopped is raised, so that the run fails with a line that says so and still ends
    the programs it started."""
    def stop(number, _):
        raise Stopped("ended by %s" % signal.Signals(number).name)

    def late(*_):
        raise Stopped("did not finish within the time limit of %d s" % TimeLimit)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop)
    signal.signal(signal.SIGALRM, late)


def CaseArguments(names, *options, listing=str):
    """The command line of a case runner: --build-dir, the given options, --list (prints
    listing(name) for each case, its name by default, and exits) and the cases to run (all
    when none is named)."""
    StopOnSignals()
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(RepoRoot, "build", "windows"))
    # Each case's own guard, a little below ctest's TIMEOUT so that the case still cleans up.
    parser.add_argument("--time-limit", type=int, default=0)
    for option in options:
        parser.add_argument(option)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("cases", nargs="*")
    arguments = parser.parse_args()
    global TimeLimit
    TimeLimit = arguments.time_limit
    if arguments.list:
        for name in names:
            print(listing(name))
        sys.exit(0)
    arguments.cases = arguments.cases or list(names)
    return parser, arguments


def RunCases(names, describe, run):
    """Runs each named case through run(name), a line before it and a verdict after it,
    each within the --time-limit; returns the exit code, 1 when any case failed. A failed
    case's log of Wine's own output is kept and its end shown."""
    global CaseLog, CurrentCase
    failed = []
    for name in names:
        print("%s: %s" % (name, " ".join(describe(name).split())), flush=True)
        began = time.time()
        CurrentCase, CaseLog = name, None
        try:
            signal.alarm(TimeLimit)
            try:
                run(name)
            finally:
                signal.alarm(0)
            print("%s: passed in %.1f s" % (name, time.time() - began), flush=True)
            if CaseLog:
                os.remove(CaseLog)
        except (Failure, Stopped) as failure:
            print("%s: FAILED after %.1f s: %s" % (name, time.time() - began, failure),
                  flush=True)
            if CaseLog:
                print("%s: the Wine programs' own output is kept in %s; its end:\n%s"
                      % (name, CaseLog, Tail(CaseLog)), flush=True)
            failed.append(name)
            if isinstance(failure, Stopped):
                break
    return 1 if failed else 0


def log(message):
    print("  " + message, flush=True)


def SessionEnvironment():
    """The environment that the Wine session handed this process; a Failure outside one."""
    missing = [name for name in SessionVariables if not os.environ.get(name)]
    check(not missing, "%s not set: run this inside a Wine session, e.g. tools/wine-session "
          "--build-dir BUILD [--screen WxHxD] -- /usr/bin/python3 %s ..."
          % (", ".join(missing), os.path.relpath(sys.argv[0])))
    # Wine's own error lines, kept in each case's log.
    return dict(os.environ, WINEDEBUG=os.environ["VELMORA_KEPT_WINEDEBUG"])


def WineExec(buildDir, program, screen=None, timeout=None):
    """The command that runs PROGRAM in the Wine session of BUILDDIR on SCREEN (by default
    the default screen): tools/wine-exec, which also starts it once more when Wine could not
    start it at all, and with TIMEOUT ends it after so many seconds."""
    command = [WineExecPath, "--build-dir", buildDir]
    if screen:
        command += ["--screen", screen]
    if timeout:
        command += ["--timeout", str(timeout)]
    return command + [program]


class Session:
    """The program and the probe in the current Wine session, which must show SCREEN (an X
    screen of that size and depth, by default the session's default screen); the output of
    the Wine programs in the case's log. Given LOCALE, the Wine programs get it as LC_ALL in
    place of the session's."""

    def __init__(self, buildDir, screen=None, name=None, locale=None):
        self.buildDir = os.path.abspath(buildDir)
        self.screen = screen
        self.locale = locale
        self.depth = None
        self.exe = os.path.join(self.buildDir, "velmora.exe")
        self.probeExe = os.path.join(self.buildDir, "tests", "window_probe.exe")
        self.program = None
        self.x = None
        self.held = set()
        self.env = None
        self.log = None
        self.name = name or CurrentCase or "e2e"

    # --- session -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.Begin()
        except BaseException:
            self.__exit__()
            raise
        return self

    def Begin(self):
        # tools/wine-exec gives Wine alone its locale (its code page and its buttons' language).
        self.env = SessionEnvironment()
        self.screen = self.screen or self.env["VELMORA_SCREEN"]
        self.depth = int(self.screen.split("x")[2])
        if self.locale:
            # Each Wine program takes its code page from its own LC_ALL, not the session's.
            self.env["VELMORA_WINE_LOCALE"] = self.locale
        global CaseLog
        CaseLog = os.path.join(self.buildDir, "wine", "logs", "%s.log" % self.name)
        os.makedirs(os.path.dirname(CaseLog), exist_ok=True)
        self.logPath = CaseLog
        self.log = open(CaseLog, "wb")
        displayName = self.env["DISPLAY"]
        try:
            self.x = xdisplay.Display(displayName)
        except Exception as error:
            raise Failure("the X display %s cannot be opened: %s" % (displayName, error))
        self.root = self.x.screen().root
        shown = "%dx%dx%d" % (self.x.screen().width_in_pixels,
                              self.x.screen().height_in_pixels, self.x.screen().root_depth)
        check(shown == self.screen, "the session's X screen is %s, this needs %s: run it in a "
              "session of tools/wine-session --screen %s" % (shown, self.screen, self.screen))

    def __exit__(self, *exc):
        for code in list(self.held):
            self.Release(code)
        if self.program and self.program.poll() is None:
            # wine-exec ends the program it runs when told to.
            self.program.terminate()
            try:
                self.program.wait(20)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        if self.x:
            self.x.close()
        if self.log:
            self.log.close()
        return False

    def Launch(self, cwd=RepoRoot):
        """Starts velmora.exe with CWD as its current directory (where data/ is read)."""
        self.program = subprocess.Popen(self.WineExec(self.exe), cwd=cwd, env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.log)

    def WineExec(self, program):
        """The command that runs PROGRAM in this session: tools/wine-exec, which also starts
        it once more when Wine could not start it at all."""
        return WineExec(self.buildDir, program, self.screen)

    def WaitExit(self, timeout=15):
        """The program's exit code; a Failure when it does not end or a signal killed it."""
        try:
            code = self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)
        check(code >= 0, "the program was %s" % ExitText(code))
        return code

    def Running(self):
        return self.program.poll() is None

    # --- windows -------------------------------------------------------------------------

    def TopWindows(self):
        """(name, X window) of every shown top-level window, topmost last."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                name = window.get_full_property(self.x.intern_atom("_NET_WM_NAME"),
                                                self.x.intern_atom("UTF8_STRING"))
                name = name.value.decode("utf-8") if name else window.get_wm_name()
            except Exception:  # a window that went away while we looked
                continue
            if name:
                found.append((name, window))
        return found

    def FindWindow(self, name, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            for found, window in self.TopWindows():
                if found == name:
                    return window
            if self.program and not self.Running():
                raise Failure("the program ended (%s) before a window named %r appeared"
                              % (ExitText(self.program.returncode), name))
            time.sleep(0.05)
        raise Failure("no window named %r appeared within %d s (shown: %s)"
                      % (name, timeout, [n for n, _ in self.TopWindows()]))

    def WaitGone(self, name, timeout=10, window=None):
        """Waits until no window is named NAME (or, given WINDOW, until that one is gone)."""
        end = time.time() + timeout
        while time.time() < end:
            if all(found != name or (window is not None and shown.id != window.id)
                   for found, shown in self.TopWindows()):
                return
            time.sleep(0.05)
        raise Failure("the window %r stayed open" % name)

    def NextBox(self, timeout=20):
        """The first shown window other than the render window: the next message box."""
        end = time.time() + timeout
        while time.time() < end:
            for name, window in self.TopWindows():
                if name != WindowTitle:
                    return name, window
            if self.program and not self.Running():
                raise Failure("the program ended (%s) before the next box"
                              % ExitText(self.program.returncode))
            time.sleep(0.05)
        raise Failure("no message box appeared within %d s" % timeout)

    def Geometry(self, window):
        """(x, y, width, height) of an X window on the screen."""
        geometry = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, geometry.width, geometry.height

    def Probe(self):
        """The shown top-level windows as Win32 sees them, read by window_probe.exe, their
        texts as str, and the display mode."""
        windows, mode, _ = self.ProbeAll()
        return windows, mode

    def CodePage(self):
        """The ANSI code page that Wine gives a program of this session: the probe's."""
        return self.ProbeAll()[2]

    def ProbeAll(self):
        try:
            result = subprocess.run(self.WineExec(self.probeExe), env=self.env,
                                    stdout=subprocess.PIPE, stderr=self.log,
                                    stdin=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("window_probe.exe did not end within 30 s")
        check(result.returncode == 0, "window_probe.exe: %s" % ExitText(result.returncode))
        windows, mode, codePage = [], None, None
        for line in result.stdout.decode("ascii", "replace").splitlines():
            fields = line.split()
            if fields and fields[0] == "mode":
                mode = fields[1]
            if fields and fields[0] == "codepage":
                codePage = int(fields[1])
            if not fields or fields[0] != "window":
                continue
            record = {"buttons": []}
            for field in fields[1:]:
                key, _, value = field.partition("=")
                if key in ("title", "text", "owner", "button"):
                    # Hex of UTF-16 code units, four digits each.
                    value = "" if value == "-" else bytes.fromhex(value).decode("utf-16-be")
                if key == "button":
                    record["buttons"].append(value)
                else:
                    record[key] = value
            windows.append(record)
        return windows, mode, codePage

    def Box(self, caption, timeout=20):
        """Waits for the next message box, which must be CAPTION; returns its X window and
        its Win32 record (text, buttons, owner)."""
        name, window = self.NextBox(timeout)
        check(name == caption, "the next box is %r, expected %r" % (name, caption))
        end = time.time() + 10
        while True:
            dialogs = [w for w in self.Probe()[0] if w["class"] == "#32770"]
            boxes = [w for w in dialogs if w["title"] == caption]
            if boxes and boxes[0].get("text"):
                return window, boxes[0]
            check(time.time() < end, "the box %r has no text control, or Win32 reads its "
                  "caption otherwise: the dialogs read %r" % (caption,
                                                             [w["title"] for w in dialogs]))
            time.sleep(0.1)

    def BoxIcon(self, box):
        """The kind of icon that the box shows beside its text, judged by its colours:
        Wine's question mark is blue, its error cross red, its warning sign yellow. The icon
        is on the text's left, or on its right in a box mirrored for a right-to-left
        language."""
        x, y, width = (int(v) for v in box["client"].split(",")[:3])
        if int(box["exstyle"], 16) & WS_EX_LAYOUTRTL:
            x -= width  # the client area's origin is its right edge
        shown = set()
        for left in sorted({x, x + max(width - 60, 0)}):
            pixels = list(self.Shot(left, y, 60, 50).getdata())
            counts = {
                "question": sum(1 for p in pixels if p[2] > 150 and p[0] < 110),
                "error": sum(1 for p in pixels if p[0] > 170 and p[1] < 90 and p[2] < 90),
                "warning": sum(1 for p in pixels if p[0] > 200 and p[1] > 110 and p[2] < 70),
            }
            shown |= {kind for kind, count in counts.items() if count > 100}
        return shown.pop() if len(shown) == 1 else None if not shown else "mixed"

    def ExpectBox(self, caption, text, icon=None, buttons=1, answer="Return", owned=False,
                  behind=None, misread=None):
        """The next box is CAPTION showing TEXT, ICON (question, error, warning or None) and
        BUTTONS buttons; answered with the key ANSWER. BEHIND True or False: whether the
        render window must be on screen meanwhile. Given a list MISREAD, a text that differs
        is added to it as (caption, text read, text expected) and the box is still answered,
        so that a case can show every box's reading."""
        window, box = self.Box(caption)
        if misread is not None and box["text"] != text:
            log("box %r MISREAD: %r, expected %r" % (caption, box["text"], text))
            misread.append((caption, box["text"], text))
        else:
            check(box["text"] == text, "box %r says %r, expected %r"
                  % (caption, box["text"], text))
        check(len(box["buttons"]) == buttons, "box %r has the buttons %r"
              % (caption, box["buttons"]))
        shownIcon = self.BoxIcon(box)
        check(shownIcon == icon, "box %r shows the icon %s, expected %s"
              % (caption, shownIcon, icon))
        check(int(box["owned"]) == int(owned), "box %r: owned=%s, expected %s"
              % (caption, box["owned"], int(owned)))
        if behind is not None:
            shown = any(name == WindowTitle for name, _ in self.TopWindows())
            check(shown == behind, "box %r: the render window is %s" % (
                caption, "still there" if shown else "not there"))
        log("box %r: %r, %s icon, buttons %r" % (caption, box["text"], icon, box["buttons"]))
        self.AnswerBox(window, answer)
        self.WaitGone(caption, window=window)
        return box

    def AnswerBox(self, window, key):
        self.Focus(window)
        self.Tap(key)

    def Focus(self, window):
        x, y, width, height = self.Geometry(window)
        self.MovePointer(x + width // 2, y + height // 2)
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()

    # --- input ---------------------------------------------------------------------------

    def Keycode(self, name):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        check(code, "no keycode for %s" % name)
        return code

    def Press(self, name):
        code = self.Keycode(name)
        xtest.fake_input(self.x, X.KeyPress, code)
        self.x.sync()
        self.held.add(code)

    def Release(self, nameOrCode):
        code = nameOrCode if isinstance(nameOrCode, int) else self.Keycode(nameOrCode)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        self.held.discard(code)

    def Tap(self, name, hold=0.0):
        self.Press(name)
        if hold:
            time.sleep(hold)
        self.Release(name)

    def Hold(self, names, seconds):
        for name in names:
            self.Press(name)
        time.sleep(seconds)
        for name in reversed(names):
            self.Release(name)

    def ButtonDown(self, button):
        xtest.fake_input(self.x, X.ButtonPress, button)
        self.x.sync()

    def ButtonUp(self, button):
        xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()

    def MovePointer(self, x, y):
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y)
        self.x.sync()

    def CursorShown(self):
        """Whether the pointer shows any cursor pixel where it is (XFixes cursor image)."""
        self.x.xfixes_query_version()
        image = self.x.xfixes_get_cursor_image(self.root)
        return any(pixel >> 24 for pixel in image.cursor_image)

    def Pointer(self):
        pointer = self.root.query_pointer()
        return pointer.root_x, pointer.root_y

    # --- pictures ------------------------------------------------------------------------

    def Shot(self, x, y, width, height):
        """The screen area as an RGB picture (the GL picture is exact on a 24-bit screen)."""
        raw = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        if self.depth == 16:
            return Image.frombytes("RGB", (width, height), raw.data, "raw", "BGR;16")
        return Image.frombytes("RGB", (width, height), raw.data, "raw", "BGRX")


def Lit(p):
    """A pixel brighter than the black clear colour."""
    return max(p) > 12


class Part:
    """Statistics of the lit pixels of one screen region (one cube's half of the client)."""

    def __init__(self, picture, box, lit=Lit):
        left, top, right, bottom = box
        self.pixels = []
        sumX = sumY = 0
        width = right - left
        for index, pixel in enumerate(picture.crop(box).getdata()):
            if lit(pixel):
                self.pixels.append(pixel)
                sumX += index % width
                sumY += index // width
        self.count = len(self.pixels)
        self.centre = ((left + sumX / self.count + 0.5, top + sumY / self.count + 0.5)
                       if self.count else None)

    def Share(self, predicate):
        """The fraction of the lit pixels for which PREDICATE holds."""
        return sum(1 for p in self.pixels if predicate(p)) / self.count if self.count else 0.0

    def Levels(self):
        """Distinct colours, most common first: [(count, colour)]."""
        counts = {}
        for p in self.pixels:
            counts[p] = counts.get(p, 0) + 1
        return sorted(((n, c) for c, n in counts.items()), reverse=True)


# The scene below the frame-rate line: the text's row 0 covers the top 16 pixels.
SceneTop = 20
LeftHalf = (0, SceneTop, ClientWidth // 2, ClientHeight)
RightHalf = (ClientWidth // 2, SceneTop, ClientWidth, ClientHeight)
WholeScene = (0, SceneTop, ClientWidth, ClientHeight)


def White(p):
    return min(p) >= 128


def Grey(p, slack=0):
    return max(p) - min(p) <= slack


# The cube picture's paper colour, red letters and green arrows (tools/make_data_images.py).
Paper = (226, 220, 200)


def NearColour(colour, slack):
    return lambda p: all(abs(a - b) <= slack for a, b in zip(p, colour))


def RedLetter(p):
    return p[0] > 60 and p[0] > 2 * p[1] and p[0] > 2 * p[2]


def GreenArrow(p):
    return p[1] > 40 and p[1] > 1.5 * p[0] and p[1] > 1.3 * p[2]


# The slowest frame rate the program is made for: a wait for frames is given up only after
# they would have come at this rate, plus a guard for the start.
SlowestFrameRate = 5
FrameGuard = 10
FramePoll = 0.004  # between two looks at the screen: far less than a frame at 30 per second


class Frames:
    """What a wait for frames saw: the new pictures, the seconds waited and the longest
    time between two of them, as long as any frame shown in the wait took, give or take a
    look at the screen."""

    def __init__(self):
        self.count = 0
        self.seconds = 0.0
        self.longest = 0.0


class Program:
    """The running program's render window as the X server shows it."""

    def __init__(self, session, window):
        self.session = session
        self.window = window

    def Client(self):
        """The screen rectangle of the client area: the X child that GL draws into."""
        children = [c for c in self.window.query_tree().children
                    if c.get_attributes().map_state == X.IsViewable]
        check(len(children) == 1, "the render window has %d shown children" % len(children))
        return self.session.Geometry(children[0])

    def Shot(self):
        x, y, width, height = self.Client()
        screenWidth = self.session.x.screen().width_in_pixels
        screenHeight = self.session.x.screen().height_in_pixels
        # A framed window on an 800x600 screen reaches past its edge: black beyond it.
        shownWidth = min(width, screenWidth - x)
        shownHeight = min(height, screenHeight - y)
        picture = Image.new("RGB", (width, height))
        picture.paste(self.session.Shot(x, y, shownWidth, shownHeight), (0, 0))
        return picture

    def Raw(self):
        """The shown part of the client area as the screen's bytes: cheap to compare."""
        x, y, width, height = self.Client()
        width = min(width, self.session.x.screen().width_in_pixels - x)
        height = min(height, self.session.x.screen().height_in_pixels - y)
        return self.session.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def WaitFrames(self, count, seconds=0.0):
        """Waits until the client area has shown COUNT new pictures and SECONDS have passed.
        Only a swap changes the picture (the spin grows every frame), so at least COUNT
        frames were drawn meanwhile; at a high frame rate several fall between two looks.
        The guard allows the slowest frame rate the program is made for."""
        timeout = FrameGuard + seconds + count / SlowestFrameRate
        began = last = time.time()
        shown = self.Raw()
        frames = Frames()
        while frames.count < count or time.time() - began < seconds:
            check(time.time() - began < timeout, "%d of %d new frames were shown in %.0f s"
                  % (frames.count, count, timeout))
            time.sleep(FramePoll)
            picture = self.Raw()
            if picture != shown:
                now = time.time()
                frames.count += 1
                frames.longest = max(frames.longest, now - last)
                shown, last = picture, now
        frames.seconds = time.time() - began
        return frames

    def WaitDrawn(self, timeout=10):
        """Waits until both cubes show; returns the picture."""
        end = time.time() + timeout
        while True:
            picture = self.Shot()
            if (Part(picture, LeftHalf).count > 5000 and Part(picture, RightHalf).count > 5000):
                return picture
            check(time.time() < end, "no frame with both cubes was drawn within %d s" % timeout)
            time.sleep(0.05)


def WhiteMask(picture, box):
    """A float picture of BOX: 1 where every channel is at least 128, else 0."""
    red, green, blue = picture.crop(box).split()
    darkest = ImageChops.darker(ImageChops.darker(red, green), blue)
    return darkest.point(lambda v: 255 if v >= 128 else 0).convert("F").point(lambda v: v / 255)


def Profile(mask, horizontal):
    """Pixel counts per column (HORIZONTAL) or per row of a mask."""
    width, height = mask.size
    size, length = ((width, 1), height) if horizontal else ((1, height), width)
    means = mask.resize(size, Image.BOX).getdata()
    return [m * length for m in means]


class Blob:
    def __init__(self, count, centre):
        self.count = count
        self.centre = centre


def Blobs(picture, box):
    """The white silhouettes in BOX, split where a column holds none, left to right."""
    left, top, _, _ = box
    mask = WhiteMask(picture, box)
    columns = Profile(mask, True)
    runs, start = [], None
    for x, count in enumerate(columns + [0]):
        if count > 0.5 and start is None:
            start = x
        elif count <= 0.5 and start is not None:
            runs.append((start, x))
            start = None
    blobs = []
    for begin, end in runs:
        total = sum(columns[begin:end])
        rows = Profile(mask.crop((begin, 0, end, mask.size[1])), False)
        centreX = sum(x * columns[x] for x in range(begin, end)) / total
        centreY = sum(y * n for y, n in enumerate(rows)) / sum(rows)
        blobs.append(Blob(total, (left + centreX + 0.5, top + centreY + 0.5)))
    return blobs


class Font:
    """The overlay's text as the font picture (data/font.bmp) says it must look: 16 x 16
    cells, set 0 in the upper half and set 1 in the lower, code c at cell c - 32 of its
    half; glyphs drawn 1:1 at 11-pixel steps, each added over what lies below it."""

    Advance = 11
    Cell = 16

    def __init__(self, path=os.path.join(RepoRoot, "data", "font.bmp")):
        self.picture = Image.open(path).convert("RGB")
        self.glyphs = {}

    def Glyph(self, code, glyphSet, colour):
        """The cell of CODE in GLYPHSET, in the current colour (the texture modulated)."""
        key = (code, glyphSet, colour)
        if key not in self.glyphs:
            cell = code - 32 + 128 * min(glyphSet, 1)
            x, y = self.Cell * (cell % 16), self.Cell * (cell // 16)
            glyph = self.picture.crop((x, y, x + self.Cell, y + self.Cell))
            bands = [band.point(lambda v, c=c: round(v * c))
                     for band, c in zip(glyph.split(), colour)]
            self.glyphs[key] = Image.merge("RGB", bands)
        return self.glyphs[key]

    def Render(self, text, glyphSet, colour=(1.0, 1.0, 1.0)):
        """TEXT drawn from the left edge of a black row 16 pixels high. The blend
        (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR) with alpha 1 gives glyph + below x (1 - glyph):
        a screen blend."""
        width = self.Advance * len(text) + self.Cell
        row = Image.new("RGB", (width, self.Cell))
        for index, character in enumerate(text):
            layer = Image.new("RGB", (width, self.Cell))
            layer.paste(self.Glyph(ord(character), glyphSet, colour), (index * self.Advance, 0))
            row = ImageChops.screen(row, layer)
        return row

    def Read(self, picture, row, column, glyphSet, alphabet, colour=(1.0, 1.0, 1.0),
             slack=6):
        """The text at ROW, COLUMN of the character grid, read glyph by glyph over a black
        background: each place takes the character of ALPHABET whose drawing, over the
        glyphs read before it, matches the picture. "?" marks a place that none matches."""
        top = row * self.Cell
        text = ""
        while True:
            left = (column + len(text)) * self.Advance
            if left + self.Advance > picture.size[0]:
                return text
            shown = picture.crop((left, top, left + self.Advance, top + self.Cell))
            rest = picture.crop((left, top, picture.size[0], top + self.Cell))
            if max(high for _, high in rest.getextrema()) <= slack:
                return text.rstrip(" ")
            # Only the glyph before reaches into this place.
            below = self.Render(text[-1:], glyphSet, colour).crop(
                (self.Advance if text else 0, 0, (2 if text else 1) * self.Advance, self.Cell))
            best = None
            for character in alphabet:
                glyph = self.Glyph(ord(character), glyphSet, colour).crop(
                    (0, 0, self.Advance, self.Cell))
                drawn = ImageChops.screen(below, glyph)
                error = max(high for _, high in ImageChops.difference(shown, drawn).getextrema())
                if best is None or error < best[0]:
                    best = (error, character)
            if best[0] > slack:
                return text + "?"
            text += best[1]
