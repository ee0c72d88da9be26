#include "tests/perf/soak_verdict.h"

#include <algorithm>
#include <cstdio>

namespace {

// Every growth over a stretch of StretchSwitches switches, starting at a sample from switch
// `from` on.
template <typename Value>
std::vector<double> StretchGrowths(const std::vector<SoakSample>& samples, int from, Value value)
{
    std::vector<double> growths;
    for (size_t first = 0; first < samples.size(); ++first) {
        if (samples[first].switches < from)
            continue;
        for (size_t next = first + 1; next < samples.size(); ++next) {
            if (samples[next].switches == samples[first].switches + StretchSwitches) {
                growths.push_back(value(samples[next]) - value(samples[first]));
                break;
            }
        }
    }
    std::sort(growths.begin(), growths.end());
    return growths;
}

// A leak grows a counter in every stretch. Under Wine the platform now and then holds more
// for a few samples or from one switch on for good, with the program's code unchanged (about
// 1 MB of working set, one window of the thread): that moves only the stretches across the
// change, fewer than half of them, so the median is judged.
double Median(const std::vector<double>& sorted)
{
    size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Beside another run, the working set climbed and fell back by about 1 MB, again and again,
// with most stretches on a climb; the registry keys the platform keeps now and then (beside
// the display-device links, which the soak leaves out by name) came in steps as well. A leak
// grows its counter in every stretch, so for these two the least growth is judged.
double Least(const std::vector<double>& sorted)
{
    return sorted.front();
}

struct Counter
{
    const char* name;
    double (*value)(const SoakSample&);
    double (*measure)(const std::vector<double>&);
    double flatBelow; // per stretch
};

const Counter Counters[] = {
    {"working_set_kb", [](const SoakSample& s) { return s.workingSetKb; }, Least,
     FlatKbPerSwitch* StretchSwitches},
    {"private_kb", [](const SoakSample& s) { return s.privateKb; }, Median,
     FlatKbPerSwitch* StretchSwitches},
    {"handles", [](const SoakSample& s) { return s.handles; }, Median, FlatCountPerStretch},
    {"registry_keys", [](const SoakSample& s) { return s.registryKeys; }, Least,
     FlatCountPerStretch},
    {"windows", [](const SoakSample& s) { return s.windows; }, Median, FlatCountPerStretch},
    {"gdi", [](const SoakSample& s) { return s.gdiObjects; }, Median, FlatCountPerStretch},
    {"user", [](const SoakSample& s) { return s.userObjects; }, Median, FlatCountPerStretch},
    {"threads", [](const SoakSample& s) { return s.threads; }, Median, FlatCountPerStretch},
};

} // namespace

SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakTally& tally)
{
    SoakVerdict verdict = {};
    verdict.judged = true;
    for (const Counter& counter : Counters) {
        std::vector<double> growths = StretchGrowths(samples, SettledAfter, counter.value);
        if (growths.empty()) {
            verdict.judged = false;
            break;
        }
        double growth = counter.measure(growths);
        if (growth >= counter.flatBelow)
            verdict.grown += std::string(" ") + counter.name;
        char text[112];
        std::snprintf(text, sizeof text, "%s %s %+.1f (%s, flat below %.0f)",
                      verdict.growths.empty() ? "" : ",", counter.name, growth,
                      counter.measure == Least ? "least" : "median", counter.flatBelow);
        verdict.growths += text;
    }
    if (!verdict.judged)
        verdict.grown.clear();
    verdict.restored = tally.endModeIsStartMode && tally.modeRestores == tally.closedFullscreen &&
                       tally.modeNotBack == 0;

    std::string failures;
    if (tally.switchesDone != tally.switchesAsked)
        failures += ", an opening failed";
    if (!verdict.judged)
        failures += ", too few switches to judge";
    if (!verdict.grown.empty())
        failures += ", growing";
    if (!verdict.restored)
        failures += ", display mode not restored";
    if (tally.boxes > 0)
        failures += ", message boxes shown";
    verdict.failures = failures.empty() ? failures : failures.substr(2);
    return verdict;
}
