// The F1 soak's verdict from its samples and tallies, apart from the platform so that it can
// be tested on made-up tables (tests/perf/soak_verdict_test.cpp).
#pragma once

#include <string>
#include <vector>

// The length in switches of each stretch whose growth is measured.
constexpr int StretchSwitches = 10;
// Samples from here on must stay flat: the first switches may still fill caches.
constexpr int SettledAfter = 20;
// Less than what one lost texture (192 KB) or set of font lists would add per switch, more
// than the heap's and the driver's own drift.
constexpr double FlatKbPerSwitch = 16.0;
// Less than one handle, window, GDI or USER object or thread of the program's in every
// stretch: one lost at every opening, or at every full-screen one, shows.
constexpr double FlatCountPerStretch = 1.0;

// One sample, taken after `switches` switches. The handle counts are less what the
// display-mode calls alone leave behind.
struct SoakSample
{
    int switches;
    double workingSetKb;
    double privateKb;    // committed private memory
    double handles;      // other than registry keys
    double registryKeys; // handles of type Key
    double windows;
    double gdiObjects;
    double userObjects;
    double threads;
};

struct SoakTally
{
    int switchesAsked;
    int switchesDone;
    int boxes;
    int closedFullscreen;
    int modeRestores;
    int modeNotBack; // closings of a full-screen window after which the mode differed
    bool endModeIsStartMode;
};

struct SoakVerdict
{
    bool judged;          // enough settled switches for at least one stretch
    std::string grown;    // the names of the counters that grow, each after a space
    std::string growths;  // each counter's measured growth per stretch and its bound
    bool restored;        // the display mode came back after every full-screen closing
    std::string failures; // ", "-separated; empty when the soak passed
};

SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakTally& tally);
