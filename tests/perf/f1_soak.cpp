// The F1 switch, over and over in process: CloseRenderWindow, then OpenRenderWindow in the
// other mode, as the frame loop does, with two frames drawn and shown after every opening.
// Every 2 switches it samples the process's memory, handles, GDI and USER objects and
// threads (every 10 switches printed), and at the end it checks that the display mode is
// back where it started.
// Wine answers some of the usual counters with 0 (the summary says which), so handles are
// also counted where Wine keeps them, in the system's handle list (by object type, to name
// what grows), and windows by enumerating the thread's own.
//
//   f1_soak [--switches N]
//
// On an 800x600x16 screen the display-mode switch is real; on any other the platform spy
// answers it as successful (Wine refuses every other mode). Message boxes are answered by
// the spy and counted: a soak that shows any has found a failing step.
//
// It exits with 1 when anything of the program's grows, when the display mode is not
// restored, when any message box was shown or when an opening failed; with 0 otherwise
// (JudgeSoak, tests/perf/soak_verdict.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "app/entry_state.h"
#include "app/render_window.h"
#include "app/win_main.h"
#include "motion/screen_geometry.h"
#include "render/scene.h"
#include "tests/perf/soak_verdict.h"
#include "tests/support/platform_spy.h"

// Often enough for many overlapping stretches in a short soak (see JudgeSoak).
constexpr int SampleEvery = 2;
constexpr int PrintEvery = 10;
constexpr int FramesPerOpening = 2;
// The type name of registry-key handles in the system's handle list.
static const char RegistryKeyType[] = "Key";

struct Sample
{
    int switches;
    long long workingSetKb;
    long long privateKb;
    DWORD handles; // GetProcessHandleCount
    BOOL handlesRead;
    DWORD gdiObjects;
    DWORD userObjects;
    int threads;        // Toolhelp: the threads Windows knows of
    long listedHandles; // the system handle list's entries of this process; -1 unread
    long listedKeys;    // of them registry keys
    int windows;        // top-level and message windows of this thread
    int displayCalls;   // display-mode switches and restores made so far
};

// The system handle list (information class 16): its layout as ntdll returns it.
struct SystemHandleEntry
{
    USHORT processId;
    USHORT creatorBackTraceIndex;
    UCHAR objectTypeIndex;
    UCHAR handleAttributes;
    USHORT handleValue;
    PVOID object;
    ULONG grantedAccess;
};
struct SystemHandleList
{
    ULONG count;
    SystemHandleEntry entries[1];
};
constexpr ULONG SystemHandleInformationClass = 16;
constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
// An object's type name (information class 2) starts with its counted wide text.
struct CountedWideText
{
    USHORT length; // in bytes
    USHORT maximumLength;
    const wchar_t* text;
};
constexpr ULONG ObjectTypeInformationClass = 2;
using QueryObject = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

struct Tally
{
    int boxes = 0;
    int modeSwitches = 0;
    int modeRestores = 0;
    int closedFullscreen = 0;
    int modeNotBack = 0; // closings of a full-screen window after which the mode differed
    std::vector<std::string> boxTexts;
};

static int CountThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// This process's entries of the system handle list, or false when it cannot be read.
static bool ListOwnHandles(std::vector<HANDLE>* handles)
{
    static auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return false;
    static std::vector<unsigned char> buffer(1 << 16);
    LONG status;
    while ((status = query(SystemHandleInformationClass, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == StatusInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status < 0)
        return false;
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    USHORT self = static_cast<USHORT>(GetCurrentProcessId());
    handles->clear();
    for (ULONG i = 0; i < list->count; ++i) {
        if (list->entries[i].processId == self)
            handles->push_back(
                reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(list->entries[i].handleValue)));
    }
    return true;
}

static long CountListedHandles()
{
    std::vector<HANDLE> handles;
    return ListOwnHandles(&handles) ? static_cast<long>(handles.size()) : -1;
}

// How many of this process's handles there are of each object type ("Event", "File", ...).
static std::map<std::string, long> ListedHandlesByType()
{
    static auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    std::map<std::string, long> byType;
    std::vector<HANDLE> handles;
    if (!query || !ListOwnHandles(&handles))
        return byType;
    for (HANDLE handle : handles) {
        alignas(8) unsigned char buffer[1024];
        std::string name = "unknown";
        if (query(handle, ObjectTypeInformationClass, buffer, sizeof buffer, nullptr) >= 0) {
            const auto* typeName = reinterpret_cast<const CountedWideText*>(buffer);
            name.clear();
            for (USHORT i = 0; i < typeName->length / 2; ++i)
                name += static_cast<char>(typeName->text[i]);
        }
        ++byType[name];
    }
    return byType;
}

static long CountListedKeys()
{
    std::map<std::string, long> byType = ListedHandlesByType();
    return byType.count(RegistryKeyType) ? byType.at(RegistryKeyType) : 0;
}

struct PerCall
{
    double handles; // other than registry keys
    double keys;
};

// What the platform's display-mode call leaves behind by itself: a few restores to the
// current mode, made directly, with the handles counted before and after.
static PerCall PlatformHandlesPerDisplayCall()
{
    constexpr int Calls = 10;
    long before = CountListedHandles();
    long keysBefore = CountListedKeys();
    for (int i = 0; i < Calls; ++i)
        ChangeDisplaySettingsA(nullptr, 0);
    long keys = CountListedKeys() - keysBefore;
    return {static_cast<double>(CountListedHandles() - before - keys) / Calls,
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
        sample.privateKb = static_cast<long long>(memory.PrivateUsage / 1024);
    } else {
        sample.workingSetKb = sample.privateKb = -1;
    }
    sample.handlesRead = GetProcessHandleCount(GetCurrentProcess(), &sample.handles);
    sample.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    sample.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    sample.threads = CountThreads();
    sample.listedHandles = CountListedHandles();
    sample.listedKeys = CountListedKeys();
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
    Spy.pixelFormatsAsked.clear();
    Spy.windowStyles.clear();
    Spy.windowExtendedStyles.clear();
}

static void PumpAndDraw()
{
    MSG message;
    for (int frame = 0; frame < FramesPerOpening;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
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

static const char SampleHeader[] =
    "switches working_kb private_kb handles gdi user threads | listed_handles windows";

static void PrintSample(const Sample& s)
{
    std::printf("%8d %10lld %10lld %7s %3lu %4lu %7d | %14ld %7d\n", s.switches, s.workingSetKb,
                s.privateKb, s.handlesRead ? std::to_string(s.handles).c_str() : "failed",
                static_cast<unsigned long>(s.gdiObjects), static_cast<unsigned long>(s.userObjects),
                s.threads, s.listedHandles, s.windows);
}

// Names the counters that read 0 (or failed) at every sample: the platform does not keep them.
static void PrintUnkeptCounters(const std::vector<Sample>& samples)
{
    struct Counter
    {
        const char* name;
        long long (*read)(const Sample&);
    };
    static const Counter counters[] = {
        {"GetProcessMemoryInfo WorkingSetSize", [](const Sample& s) { return s.workingSetKb; }},
        {"GetProcessMemoryInfo PrivateUsage", [](const Sample& s) { return s.privateKb; }},
        {"GetProcessHandleCount",
         [](const Sample& s) { return s.handlesRead ? (long long)s.handles : 0; }},
        {"GetGuiResources GR_GDIOBJECTS", [](const Sample& s) { return (long long)s.gdiObjects; }},
        {"GetGuiResources GR_USEROBJECTS",
         [](const Sample& s) { return (long long)s.userObjects; }},
        {"system handle list", [](const Sample& s) { return (long long)s.listedHandles; }},
    };
    std::string unkept;
    for (const Counter& counter : counters) {
        bool kept = false;
        for (const Sample& sample : samples)
            kept = kept || counter.read(sample) > 0;
        if (!kept)
            unkept += std::string(unkept.empty() ? "" : ", ") + counter.name;
    }
    std::printf("read 0 or failed at every sample: %s\n", unkept.empty() ? "none" : unkept.c_str());
}

int main(int argc, char** argv)
{
    int switches = 200;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--switches") == 0)
            switches = std::atoi(argv[i + 1]);
    }

    InstanceHandle = GetModuleHandleA(nullptr);
    DEVMODEA startMode = CurrentMode();
    bool realSwitch = startMode.dmPelsWidth == WindowWidth &&
                      startMode.dmPelsHeight == WindowHeight &&
                      startMode.dmBitsPerPel == WindowBits;
    InstallPlatformSpy();
    Spy.fakeDisplayChange = !realSwitch;
    std::printf("soak: %d F1 switches, display mode %lux%lux%lu, switch %s\n", switches,
                startMode.dmPelsWidth, startMode.dmPelsHeight, startMode.dmBitsPerPel,
                realSwitch ? "real" : "faked as successful");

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
        PumpAndDraw();
        Collect(&tally);
        if ((done + 1) % SampleEvery == 0) {
            samples.push_back(TakeSample(done + 1));
            samples.back().displayCalls = tally.modeSwitches + tally.modeRestores;
        }
        if (done + 1 == SettledAfter)
            settledTypes = ListedHandlesByType();
    }
    std::map<std::string, long> lastTypes = ListedHandlesByType();
    CloseAndCheck(&tally, startMode);
    RemovePlatformSpy();
    DEVMODEA endMode = CurrentMode();
    PerCall platform = realSwitch ? PlatformHandlesPerDisplayCall() : PerCall{0.0, 0.0};

    std::printf("%s\n", SampleHeader);
    for (const Sample& sample : samples) {
        if (sample.switches % PrintEvery == 0 || &sample == &samples.back())
            PrintSample(sample);
    }

    // Growth over the settled part: from the sample after SettledAfter switches to the last.
    const Sample* settled = nullptr;
    for (const Sample& sample : samples) {
        if (sample.switches >= SettledAfter) {
            settled = &sample;
            break;
        }
    }
    const Sample& last = samples.back();
    double slope = 0.0;
    // The program's handles are the listed ones less what the display-mode calls alone
    // leave behind; registry keys apart (see JudgeSoak).
    std::vector<SoakSample> judgedSamples;
    for (const Sample& s : samples) {
        double keys = static_cast<double>(s.listedKeys);
        judgedSamples.push_back(
            {s.switches, static_cast<double>(s.workingSetKb),
             static_cast<double>(s.listedHandles) - keys - s.displayCalls * platform.handles,
             keys - s.displayCalls * platform.keys, static_cast<double>(s.windows),
             static_cast<double>(s.gdiObjects), static_cast<double>(s.userObjects),
             static_cast<double>(s.threads)});
    }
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
        slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
        std::printf("growth from switch %d to %d: working set %+.2f KB/switch (fitted line; range "
                    "%lld..%lld KB), private %+.2f KB/switch, handles %+ld, gdi %+ld, user %+ld, "
                    "threads %+d, listed handles %+ld, windows %+d\n",
                    settled->switches, last.switches, slope, lowest, highest,
                    (last.privateKb - settled->privateKb) / span,
                    static_cast<long>(last.handles) - static_cast<long>(settled->handles),
                    static_cast<long>(last.gdiObjects) - static_cast<long>(settled->gdiObjects),
                    static_cast<long>(last.userObjects) - static_cast<long>(settled->userObjects),
                    last.threads - settled->threads, last.listedHandles - settled->listedHandles,
                    last.windows - settled->windows);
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
        std::printf(
            "the display-mode call alone (a restore to the current mode, outside the program) "
            "leaves %.1f handles per call, %.1f of them registry keys: %d calls in that span "
            "account for %.0f of the %+ld listed handles, the program for %+.0f\n",
            platform.handles + platform.keys, platform.keys, calls, share,
            last.listedHandles - settled->listedHandles,
            (last.listedHandles - settled->listedHandles) - share);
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
    PrintUnkeptCounters(samples);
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
