// The F1 switch, over and over in process: CloseRenderWindow, then OpenRenderWindow in the
// other mode, as the frame loop does, with two frames drawn and shown after every opening.
// Every 2 switches it samples the process's memory, handles, GDI and USER objects and
// threads (every 10 switches printed), and at the end it checks that the display mode is
// back where it started.
// Wine answers the usual counters of private bytes, handles and GDI and USER objects with
// 0, so the soak also counts them itself (tests/perf/process_counts.h) and judges each by
// the usual counter where it gave a reading, else by its own count; the summary says which,
// and what its own counts cannot see.
//
//   f1_soak [--switches N] [--plant-leak brush|window|handle|key|allocation]
//
// On an 800x600x16 screen the display-mode switch is real; on any other the platform spy
// answers it as successful (Wine refuses every other mode). Message boxes are answered by
// the spy and counted: a soak that shows any has found a failing step. --plant-leak loses
// one GDI brush, window, kernel handle, registry key or private allocation at every switch,
// for the tests that show the soak failing on each.
//
// It exits with 1 when anything of the program's grows, when the display mode is not
// restored, when any message box was shown or when an opening failed; with 0 otherwise
// (JudgeSoak, tests/perf/soak_verdict.h), and with 2 on an unknown argument.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <psapi.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "render/scene.h"
#include "state/screen_geometry.h"
#include "tests/perf/process_counts.h"
#include "tests/perf/soak_verdict.h"
#include "tests/support/message_pump.h"
#include "tests/support/platform_spy.h"
#include "tests/support/process_threads.h"

// Often enough for many overlapping stretches in a short soak (see JudgeSoak).
constexpr int SampleEvery = 2;
constexpr int PrintEvery = 10;
constexpr int FramesPerOpening = 2;
// A planted private allocation: more than FlatKbPerSwitch, never touched, so that only the
// private bytes can show it.
constexpr SIZE_T PlantedAllocationBytes = 64 * 1024;

struct Sample
{
    int switches;
    long long workingSetKb;
    long long privateUsageKb;     // GetProcessMemoryInfo
    long long committedPrivateKb; // counted: CommittedPrivateKb
    DWORD handles;                // GetProcessHandleCount
    BOOL handlesRead;
    HandleCount probed; // counted: ProbeHandles
    DWORD gdiObjects;   // GetGuiResources
    long probedGdiObjects;
    DWORD userObjects;   // GetGuiResources
    long processWindows; // counted: CountProcessWindows
    int threads;         // Toolhelp: the threads Windows knows of
    int windows;         // top-level and message windows of this thread
    int displayCalls;    // display-mode switches and restores made so far
};

// Whether each of the usual counters gave a reading at some sample; where not, the soak's
// own count is judged.
struct UsualCounters
{
    bool privateUsage;
    bool handleCount;
    bool gdiObjects;
    bool userObjects;
};

enum class Leak
{
    None,
    Brush,
    Window,
    Handle,
    Key,
    Allocation,
};

struct Tally
{
    int boxes = 0;
    int modeSwitches = 0;
    int modeRestores = 0;
    int closedFullscreen = 0;
    int modeNotBack = 0; // closings of a full-screen window after which the mode differed
    std::vector<std::string> boxTexts;
};

struct PerCall
{
    double handles; // other than registry keys
    double keys;
};

// The registry keys of a count that the program could hold: the display-device links that
// the platform leaves open (HandleCount::deviceLinks) are its own.
static long KeysBesideDeviceLinks(const HandleCount& count)
{
    return count.registryKeys - count.deviceLinks;
}

// What the platform's display-mode call leaves behind by itself: a few restores to the
// current mode, made directly, with the handles counted before and after.
static PerCall PlatformHandlesPerDisplayCall()
{
    constexpr int Calls = 10;
    HandleCount before = ProbeHandles();
    for (int i = 0; i < Calls; ++i)
        ChangeDisplaySettingsA(nullptr, 0);
    HandleCount after = ProbeHandles();
    long keys = KeysBesideDeviceLinks(after) - KeysBesideDeviceLinks(before);
    long links = after.deviceLinks - before.deviceLinks;
    return {static_cast<double>(after.handles - before.handles - keys - links) / Calls,
            static_cast<double>(keys) / Calls};
}

static BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

static int CountThreadWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    HWND message = nullptr;
    while ((message = FindWindowExA(HWND_MESSAGE, message, nullptr, nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(message, nullptr) == GetCurrentThreadId())
            ++count;
    }
    return count;
}

static Sample TakeSample(int switches)
{
    Sample sample = {};
    sample.switches = switches;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
        sample.workingSetKb = static_cast<long long>(memory.WorkingSetSize / 1024);
        sample.privateUsageKb = static_cast<long long>(memory.PrivateUsage / 1024);
    } else {
        sample.workingSetKb = sample.privateUsageKb = -1;
    }
    sample.committedPrivateKb = CommittedPrivateKb();
    sample.handlesRead = GetProcessHandleCount(GetCurrentProcess(), &sample.handles);
    sample.probed = ProbeHandles();
    sample.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    sample.probedGdiObjects = ProbeGdiObjects();
    sample.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    sample.processWindows = CountProcessWindows();
    sample.threads = CountProcessThreads();
    sample.windows = CountThreadWindows();
    return sample;
}

static bool SameMode(const DEVMODEA& a, const DEVMODEA& b)
{
    return a.dmPelsWidth == b.dmPelsWidth && a.dmPelsHeight == b.dmPelsHeight &&
           a.dmBitsPerPel == b.dmBitsPerPel;
}

static DEVMODEA CurrentMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

// Moves what the spy recorded into the tally and empties its lists, so that the spy's own
// records do not grow with the soak and show up as the program's memory.
static void Collect(Tally* tally)
{
    tally->boxes += static_cast<int>(Spy.boxes.size());
    for (const MessageBoxRecord& box : Spy.boxes)
        tally->boxTexts.push_back(box.text);
    tally->modeSwitches += Spy.Count("ChangeDisplaySettingsA");
    tally->modeRestores += Spy.Count("RestoreDisplayMode");
    Spy.calls.clear();
    Spy.boxes.clear();
    Spy.displayModes.clear();
    Spy.displayModeSizes.clear();
    Spy.displayChangeResults.clear();
    Spy.displayRestoreFlags.clear();
    Spy.displayRestoreResults.clear();
    Spy.pixelFormatsAsked.clear();
    Spy.windowStyles.clear();
    Spy.windowExtendedStyles.clear();
}

static void PumpAndDraw()
{
    for (int frame = 0; frame < FramesPerOpening;) {
        if (PumpOneMessage(nullptr))
            continue;
        RenderFrame();
        SwapBuffers(DeviceContext);
        ++frame;
    }
}

static void CloseAndCheck(Tally* tally, const DEVMODEA& startMode)
{
    bool wasFullscreen = Fullscreen != 0;
    CloseRenderWindow();
    if (wasFullscreen) {
        ++tally->closedFullscreen;
        if (!SameMode(CurrentMode(), startMode))
            ++tally->modeNotBack;
    }
    Collect(tally);
}

static bool ParseLeak(const char* name, Leak* leak)
{
    static const struct
    {
        const char* name;
        Leak leak;
    } kinds[] = {{"brush", Leak::Brush},
                 {"window", Leak::Window},
                 {"handle", Leak::Handle},
                 {"key", Leak::Key},
                 {"allocation", Leak::Allocation}};
    for (const auto& kind : kinds) {
        if (std::strcmp(name, kind.name) == 0) {
            *leak = kind.leak;
            return true;
        }
    }
    return false;
}

// Loses one object of the kind asked for: created and never released.
static void PlantLeak(Leak leak)
{
    switch (leak) {
    case Leak::None:
        break;
    case Leak::Brush:
        CreateSolidBrush(RGB(0, 0, 0));
        break;
    case Leak::Window:
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, InstanceHandle,
                        nullptr);
        break;
    case Leak::Handle:
        CreateEventA(nullptr, TRUE, FALSE, nullptr);
        break;
    case Leak::Key: {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
        break;
    }
    case Leak::Allocation:
        VirtualAlloc(nullptr, PlantedAllocationBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        break;
    }
}

static const char SampleHeader[] =
    "switches working_kb private_kb handles gdi user threads | committed_kb probed_handles keys "
    "device_links probed_gdi process_windows thread_windows";

static void PrintSample(const Sample& s)
{
    std::printf("%8d %10lld %10lld %7s %3lu %4lu %7d | %12lld %14ld %4ld %12ld %10ld %15ld %14d\n",
                s.switches, s.workingSetKb, s.privateUsageKb,
                s.handlesRead ? std::to_string(s.handles).c_str() : "failed",
                static_cast<unsigned long>(s.gdiObjects), static_cast<unsigned long>(s.userObjects),
                s.threads, s.committedPrivateKb, s.probed.handles, s.probed.registryKeys,
                s.probed.deviceLinks, s.probedGdiObjects, s.processWindows, s.windows);
}

static UsualCounters FindUsualCounters(const std::vector<Sample>& samples)
{
    UsualCounters usual = {};
    for (const Sample& s : samples) {
        usual.privateUsage = usual.privateUsage || s.privateUsageKb > 0;
        usual.handleCount = usual.handleCount || (s.handlesRead && s.handles > 0);
        usual.gdiObjects = usual.gdiObjects || s.gdiObjects > 0;
        usual.userObjects = usual.userObjects || s.userObjects > 0;
    }
    return usual;
}

// Names the usual counters that read 0 (or failed) at every sample, what counted instead,
// and what those counts cannot see.
static void PrintCounterSources(const UsualCounters& usual)
{
    struct Counter
    {
        bool kept;
        const char* usualName;
        const char* countedBy;
        const char* unseen; // what the count misses and what sees it; null for nothing
    };
    const Counter counters[] = {
        {usual.privateUsage, "GetProcessMemoryInfo PrivateUsage",
         "private_kb by VirtualQuery's committed private regions",
         "memory the OpenGL driver takes outside the Windows address space (under Wine, "
         "Mesa's), which only working_kb shows"},
        {usual.handleCount, "GetProcessHandleCount",
         "handles by GetHandleInformation over the handle values", nullptr},
        {usual.gdiObjects, "GetGuiResources GR_GDIOBJECTS",
         "gdi by GetObjectType over the handle indices", nullptr},
        {usual.userObjects, "GetGuiResources GR_USEROBJECTS",
         "user by the process's windows at every level",
         "USER objects other than windows (menus, cursors, icons, hooks), which only "
         "GetGuiResources GR_USEROBJECTS counts, on Windows"},
    };
    std::string unkept;
    for (const Counter& counter : counters) {
        if (!counter.kept)
            unkept += std::string(unkept.empty() ? "" : ", ") + counter.usualName;
    }
    std::printf("read 0 or failed at every sample: %s\n", unkept.empty() ? "none" : unkept.c_str());
    for (const Counter& counter : counters) {
        if (counter.kept)
            continue;
        std::printf("counted instead: %s\n", counter.countedBy);
        if (counter.unseen)
            std::printf("not seen by the soak here: %s\n", counter.unseen);
    }
}

// The sample as JudgeSoak sees it: each counter from its usual reading or the soak's own
// count, the handles less what the display-mode calls alone leave behind (registry keys
// apart, see JudgeSoak) and the keys less the platform's display-device links.
static SoakSample Judged(const Sample& s, const UsualCounters& usual, const PerCall& platform)
{
    double allKeys = static_cast<double>(s.probed.registryKeys);
    double keys = static_cast<double>(KeysBesideDeviceLinks(s.probed));
    double handles =
        usual.handleCount ? static_cast<double>(s.handles) : static_cast<double>(s.probed.handles);
    return {s.switches,
            static_cast<double>(s.workingSetKb),
            static_cast<double>(usual.privateUsage ? s.privateUsageKb : s.committedPrivateKb),
            handles - allKeys - s.displayCalls * platform.handles,
            keys - s.displayCalls * platform.keys,
            static_cast<double>(s.windows),
            static_cast<double>(usual.gdiObjects ? s.gdiObjects : s.probedGdiObjects),
            static_cast<double>(usual.userObjects ? s.userObjects : s.processWindows),
            static_cast<double>(s.threads)};
}

int main(int argc, char** argv)
{
    int switches = 200;
    Leak leak = Leak::None;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--switches") == 0 && i + 1 < argc) {
            switches = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--plant-leak") == 0 && i + 1 < argc &&
                   ParseLeak(argv[i + 1], &leak)) {
            ++i;
        } else {
            std::printf("f1_soak: unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    InstanceHandle = GetModuleHandleA(nullptr);
    DEVMODEA startMode = CurrentMode();
    bool realSwitch = startMode.dmPelsWidth == WindowWidth &&
                      startMode.dmPelsHeight == WindowHeight &&
                      startMode.dmBitsPerPel == WindowBits;
    InstallPlatformSpy();
    Spy.fakeDisplayChange = !realSwitch;
    std::printf("soak: %d F1 switches, display mode %lux%lux%lu, switch %s%s\n", switches,
                startMode.dmPelsWidth, startMode.dmPelsHeight, startMode.dmBitsPerPel,
                realSwitch ? "real" : "faked as successful",
                leak == Leak::None ? "" : ", a leak planted at every switch");

    Tally tally;
    std::vector<Sample> samples;
    if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits, 0)) {
        std::printf("soak: the first opening failed\n");
        return 1;
    }
    PumpAndDraw();
    Collect(&tally);
    samples.push_back(TakeSample(0));
    samples.back().displayCalls = tally.modeSwitches + tally.modeRestores;

    std::map<std::string, long> settledTypes;
    int done = 0;
    for (; done < switches; ++done) {
        CloseAndCheck(&tally, startMode);
        if (!OpenRenderWindow(WindowTitle, WindowWidth, WindowHeight, WindowBits,
                              Fullscreen ? 0 : 1)) {
            Collect(&tally);
            std::printf("soak: opening %d failed\n", done + 1);
            break;
        }
        PlantLeak(leak);
        PumpAndDraw();
        Collect(&tally);
        if ((done + 1) % SampleEvery == 0) {
            samples.push_back(TakeSample(done + 1));
            samples.back().displayCalls = tally.modeSwitches + tally.modeRestores;
        }
        if (done + 1 == SettledAfter)
            settledTypes = ProbeHandlesByType();
    }
    std::map<std::string, long> lastTypes = ProbeHandlesByType();
    CloseAndCheck(&tally, startMode);
    RemovePlatformSpy();
    DEVMODEA endMode = CurrentMode();
    PerCall platform = realSwitch ? PlatformHandlesPerDisplayCall() : PerCall{0.0, 0.0};
    UsualCounters usual = FindUsualCounters(samples);

    std::printf("%s\n", SampleHeader);
    for (const Sample& sample : samples) {
        if (sample.switches % PrintEvery == 0 || &sample == &samples.back())
            PrintSample(sample);
    }

    std::vector<SoakSample> judgedSamples;
    for (const Sample& s : samples)
        judgedSamples.push_back(Judged(s, usual, platform));

    // Growth over the settled part: from the sample after SettledAfter switches to the last.
    const Sample* settled = nullptr;
    for (const Sample& sample : samples) {
        if (sample.switches >= SettledAfter) {
            settled = &sample;
            break;
        }
    }
    const Sample& last = samples.back();
    if (settled && last.switches > settled->switches) {
        double span = last.switches - settled->switches;
        // A least-squares line through the settled samples: one sample caught while the
        // driver holds a transient buffer moves it little.
        double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0, n = 0;
        long long lowest = settled->workingSetKb, highest = settled->workingSetKb;
        for (const Sample& sample : samples) {
            if (sample.switches < settled->switches)
                continue;
            sumX += sample.switches;
            sumY += static_cast<double>(sample.workingSetKb);
            sumXX += static_cast<double>(sample.switches) * sample.switches;
            sumXY +=
                static_cast<double>(sample.switches) * static_cast<double>(sample.workingSetKb);
            n += 1;
            lowest = std::min(lowest, sample.workingSetKb);
            highest = std::max(highest, sample.workingSetKb);
        }
        double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
        const SoakSample& from = judgedSamples[static_cast<size_t>(settled - samples.data())];
        const SoakSample& to = judgedSamples.back();
        std::printf("growth from switch %d to %d: working set %+.2f KB/switch (fitted line; range "
                    "%lld..%lld KB), private %+.2f KB/switch, handles %+.0f, registry keys %+.0f, "
                    "gdi %+.0f, user %+.0f, threads %+.0f, windows %+.0f\n",
                    settled->switches, last.switches, slope, lowest, highest,
                    (to.privateKb - from.privateKb) / span, to.handles - from.handles,
                    to.registryKeys - from.registryKeys, to.gdiObjects - from.gdiObjects,
                    to.userObjects - from.userObjects, to.threads - from.threads,
                    to.windows - from.windows);
    }
    if (!settledTypes.empty()) {
        std::string grown;
        for (const auto& [type, count] : lastTypes) {
            long before = settledTypes.count(type) ? settledTypes.at(type) : 0;
            if (count > before)
                grown += " " + type + " " + std::to_string(before) + " -> " + std::to_string(count);
        }
        std::printf("handle types grown from switch %d to the last:%s\n", SettledAfter,
                    grown.empty() ? " none" : grown.c_str());
    }
    if (realSwitch && settled) {
        int calls = last.displayCalls - settled->displayCalls;
        double share = calls * (platform.handles + platform.keys);
        long links = last.probed.deviceLinks - settled->probed.deviceLinks;
        long probedGrowth = last.probed.handles - settled->probed.handles - links;
        std::printf(
            "the display-mode call alone (a restore to the current mode, outside the program) "
            "leaves %.1f handles per call, %.1f of them registry keys, beside the platform's "
            "%+ld display-device links: %d calls in that span account for %.0f of the other "
            "%+ld probed handles, the program for %+.0f\n",
            platform.handles + platform.keys, platform.keys, links, calls, share, probedGrowth,
            probedGrowth - share);
    }
    SoakVerdict verdict = JudgeSoak(
        judgedSamples, {switches, done, tally.boxes, tally.closedFullscreen, tally.modeRestores,
                        tally.modeNotBack, SameMode(endMode, startMode)});
    if (verdict.judged) {
        std::printf("growth per %d switches, from switch %d on:%s\n", StretchSwitches, SettledAfter,
                    verdict.growths.c_str());
        std::printf("verdict after switch %d: %s%s\n", SettledAfter,
                    verdict.grown.empty() ? "flat (nothing of the program's grows)" : "GROWING:",
                    verdict.grown.c_str());
    } else {
        std::printf("verdict: none, too few switches after switch %d to judge\n", SettledAfter);
    }
    std::printf(
        "display mode: %d switches to full screen, %d restores for %d full-screen closings, "
        "%d closings left another mode; at the end %lux%lux%lu (%s)\n",
        tally.modeSwitches, tally.modeRestores, tally.closedFullscreen, tally.modeNotBack,
        endMode.dmPelsWidth, endMode.dmPelsHeight, endMode.dmBitsPerPel,
        verdict.restored ? "restored" : "NOT restored");
    PrintCounterSources(usual);
    std::printf("message boxes: %d\n", tally.boxes);
    for (size_t i = 0; i < tally.boxTexts.size() && i < 5; ++i)
        std::printf("  box: %s\n", tally.boxTexts[i].c_str());

    if (verdict.failures.empty()) {
        std::printf("soak: passed\n");
        return 0;
    }
    std::printf("soak: FAILED: %s\n", verdict.failures.c_str());
    return 1;
}
