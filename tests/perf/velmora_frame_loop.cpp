// Frames per second of the program's own frame: RenderFrame (camera, both cubes, timer,
// overlay) and the swap, in a window opened by OpenRenderWindow.
//
//   velmora_frame_loop [--seconds S] [--warmup S] [--without PART[,PART...]]
//   velmora_frame_loop [--seconds S] [--warmup S] --split
//
// --without takes per-frame costs away, to see where a gap to the bare loop comes from:
// "cursor" answers the camera's cursor read and re-centring without the window system,
// "recentre" only the re-centring (the read stays real), "text" skips the overlay's glyph
// lists (its state changes stay). --split runs the whole frame and each of these in turn,
// a few frames at a time in the same process, so that a busy machine slows all of them
// alike, and prints the frame rate of each (S seconds for each); the bare cubes take their
// turn too, drawn in the program's context with its two textures, alone and with the one
// cursor read per frame that the camera needs.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <windows.h>
#include <GL/gl.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "motion/camera_math.h"
#include "render/scene.h"
#include "render/textures.h"
#include "state/screen_geometry.h"
#include "tests/perf/bare_scene.h"
#include "tests/perf/frame_loop_run.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_pump.h"

enum FramePart
{
    CursorRead = 1,
    Recentre = 2,
    Text = 4,
};

constexpr int BareCubes = -1;
constexpr int BareCubesWithCursor = -2;

struct Variant
{
    const char* name;
    int without; // or BareCubes, BareCubesWithCursor
};
static const Variant SplitVariants[] = {
    {"bare", BareCubes},
    {"bare+cursor", BareCubesWithCursor},
    {"whole", 0},
    {"recentre", Recentre},
    {"cursor", CursorRead | Recentre},
    {"text", Text},
    {"cursor,text", CursorRead | Recentre | Text},
};
constexpr int FramesPerTurn = 20;

static BOOL WINAPI CentredCursorPos(LPPOINT point)
{
    point->x = CursorCentreX;
    point->y = CursorCentreY;
    return TRUE;
}

static BOOL WINAPI IgnoredSetCursorPos(int, int)
{
    return TRUE;
}

static void APIENTRY IgnoredCallLists(GLsizei, GLenum, const GLvoid*)
{}

// Puts the real imports back, then replaces those of the parts taken away.
static bool TakeAway(int without)
{
    RestoreImports();
    bool patched = true;
    if (without & CursorRead)
        patched = PatchImportAs("user32.dll", "GetCursorPos", &CentredCursorPos) != nullptr;
    if (without & Recentre)
        patched = patched && PatchImportAs("user32.dll", "SetCursorPos", &IgnoredSetCursorPos);
    if (without & Text)
        patched = patched && PatchImportAs("opengl32.dll", "glCallLists", &IgnoredCallLists);
    return patched;
}

static int ReadParts(const std::string& parts)
{
    int without = 0;
    for (size_t start = 0; start < parts.size();) {
        size_t end = parts.find(',', start);
        std::string part =
            parts.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "cursor")
            without |= CursorRead | Recentre;
        else if (part == "recentre")
            without |= Recentre;
        else if (part == "text")
            without |= Text;
        else
            return -1;
        start = end == std::string::npos ? parts.size() : end + 1;
    }
    return without;
}

static void DrawFrame(void*)
{
    RenderFrame();
}

static double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Draws FramesPerTurn frames (handling the messages in between): the program's frame, or
// the bare one (with the cursor read when bareCursor); returns their seconds.
static double DrawTurn(BareScene* bare, bool bareCursor, long* messages)
{
    double start = Now();
    for (int frame = 0; frame < FramesPerTurn;) {
        if (PumpOneMessage(nullptr)) {
            ++*messages;
            continue;
        }
        if (bare && bareCursor)
            ReadBareCursor();
        if (bare)
            DrawBareFrame(bare);
        else
            RenderFrame();
        SwapBuffers(DeviceContext);
        ++frame;
    }
    return Now() - start;
}

static void RunSplit(const FrameLoopSettings& settings)
{
    constexpr int count = static_cast<int>(std::size(SplitVariants));
    double seconds[count] = {};
    long frames[count] = {};
    long messages[count] = {};
    long warmupMessages = 0;
    // The bare frame uses the program's window, context and textures; the state it sets
    // is the one InitRenderState leaves, so the two kinds of frame can follow each other.
    BareScene bare = {};
    bare.window = MainWindow;
    bare.deviceContext = DeviceContext;
    bare.renderContext = RenderContext;
    bare.textures[0] = TextureTable[FontTextureSlot];
    bare.textures[1] = TextureTable[CubeTextureSlot];

    double warmupEnd = Now() + settings.warmupSeconds;
    while (Now() < warmupEnd) {
        DrawTurn(&bare, true, &warmupMessages);
        DrawTurn(nullptr, false, &warmupMessages);
    }
    double end = Now() + settings.countedSeconds * count;
    while (Now() < end) {
        for (int i = 0; i < count; ++i) {
            int without = SplitVariants[i].without;
            bool isBare = without == BareCubes || without == BareCubesWithCursor;
            TakeAway(isBare ? 0 : without);
            seconds[i] +=
                DrawTurn(isBare ? &bare : nullptr, without == BareCubesWithCursor, &messages[i]);
            frames[i] += FramesPerTurn;
        }
    }
    RestoreImports();
    std::printf("velmora split");
    for (int i = 0; i < count; ++i)
        std::printf(" %s=%.1f", SplitVariants[i].name, frames[i] / seconds[i]);
    std::printf("\nvelmora split_messages_per_frame");
    for (int i = 0; i < count; ++i)
        std::printf(" %s=%.2f", SplitVariants[i].name,
                    static_cast<double>(messages[i]) / frames[i]);
    std::printf("\n");
}

// The cursor calls the camera can make in a frame, each on its own, in microseconds. A read
// is timed twice: long after the cursor was last placed, and right after a SetCursorPos
// (Wine answers a read from its own server within a short time of a change, otherwise it
// asks the X server).
static void TimeCursorCalls()
{
    constexpr int Calls = 2000;
    constexpr DWORD SettleMilliseconds = 300;
    POINT point;
    Sleep(SettleMilliseconds);
    double start = Now();
    for (int i = 0; i < Calls; ++i)
        GetCursorPos(&point);
    double read = (Now() - start) / Calls;
    start = Now();
    for (int i = 0; i < Calls; ++i)
        SetCursorPos(CursorCentreX, CursorCentreY);
    double recentre = (Now() - start) / Calls;
    double readAfterSet = 0.0;
    for (int i = 0; i < Calls; ++i) {
        SetCursorPos(CursorCentreX, CursorCentreY);
        start = Now();
        GetCursorPos(&point);
        readAfterSet += Now() - start;
    }
    readAfterSet /= Calls;
    Sleep(SettleMilliseconds);
    std::printf("velmora cursor_calls GetCursorPos_us=%.1f SetCursorPos_us=%.1f "
                "GetCursorPos_after_SetCursorPos_us=%.1f\n",
                read * 1e6, recentre * 1e6, readAfterSet * 1e6);
}

int main(int argc, char** argv)
{
    FrameLoopSettings settings = ReadFrameLoopSettings(argc, argv);
    std::string parts;
    bool split = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--without") == 0 && i + 1 < argc)
            parts = argv[i + 1];
        else if (std::strcmp(argv[i], "--split") == 0)
            split = true;
    }
    int without = ReadParts(parts);
    if (without < 0) {
        std::fprintf(stderr, "velmora_frame_loop: --without takes cursor, recentre and text\n");
        return 2;
    }
    // Every replacement is tried once up front: a missing import would measure nothing.
    if (!TakeAway(CursorRead | Recentre | Text) || !TakeAway(without)) {
        std::fprintf(stderr, "velmora_frame_loop: the program does not import what is replaced\n");
        return 2;
    }

    InstanceHandle = GetModuleHandleA(nullptr);
    if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0))
        return 1;
    if (split) {
        TimeCursorCalls();
        RunSplit(settings);
    } else {
        long frames = 0;
        double rate = RunFrameLoop(DrawFrame, nullptr, DeviceContext, settings, &frames);
        std::printf("velmora%s%s frames_per_second=%.1f frames=%ld\n",
                    parts.empty() ? "" : " without ", parts.c_str(), rate, frames);
    }
    CloseRenderWindow();
    return 0;
}
