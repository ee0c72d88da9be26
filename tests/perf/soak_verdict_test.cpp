// The F1 soak's verdict on small made-up sample tables: what passes, what fails and why.
#include "tests/perf/soak_verdict.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr int SoakSwitches = 60;
constexpr int SampleEvery = 2;
// What one process of the program holds, flat: the values every table starts from.
const SoakSample Flat = {0, 40000.0, 6400.0, 180.0, 30.0, 2.0, 12.0, 8.0, 9.0};
const SoakTally Clean = {SoakSwitches, SoakSwitches, 0, 30, 30, 0, true};

// A soak's samples up to LAST, every SampleEvery switches, each changed by CHANGE.
std::vector<SoakSample> Samples(const std::function<void(SoakSample*)>& change,
                                int last = SoakSwitches)
{
    std::vector<SoakSample> samples;
    for (int switches = 0; switches <= last; switches += SampleEvery) {
        SoakSample sample = Flat;
        sample.switches = switches;
        change(&sample);
        samples.push_back(sample);
    }
    return samples;
}

void Unchanged(SoakSample*)
{}

struct Case
{
    const char* name;
    std::function<void(SoakSample*)> change;
    std::function<void(SoakTally*)> tally;
    const char* failures; // "" for a pass
    const char* grown;
};

const Case Cases[] = {
    {"flat", Unchanged, [](SoakTally*) {}, "", ""},
    // The decoded pixels of each opening never freed: 3.9 MB per 10 switches.
    {"working set leak", [](SoakSample* s) { s->workingSetKb += 388.0 * s->switches; },
     [](SoakTally*) {}, "growing", " working_set_kb"},
    // A slow leak just above the bound.
    {"small working set leak", [](SoakSample* s) { s->workingSetKb += 17.0 * s->switches; },
     [](SoakTally*) {}, "growing", " working_set_kb"},
    // Wine holds 1 MB more from one switch on, with the program's code unchanged.
    {"one-off working set step",
     [](SoakSample* s) { s->workingSetKb += s->switches >= 36 ? 1024.0 : 0.0; }, [](SoakTally*) {},
     "", ""},
    // Beside another run: the working set climbs by 54 KB a switch and falls back by 1.6 MB
    // every 30 switches, with the program's code unchanged. Two of three stretches climb.
    {"working set climbing and falling back",
     [](SoakSample* s) { s->workingSetKb += 54.0 * (s->switches % 30); }, [](SoakTally*) {}, "",
     ""},
    // A leak of the same size under the same noise still shows in every stretch.
    {"working set leak under that noise",
     [](SoakSample* s) { s->workingSetKb += 54.0 * (s->switches % 30) + 200.0 * s->switches; },
     [](SoakTally*) {}, "growing", " working_set_kb"},
    // 64 KB committed at every switch and never freed, never touched: only the private
    // bytes show it.
    {"private allocation leak", [](SoakSample* s) { s->privateKb += 64.0 * s->switches; },
     [](SoakTally*) {}, "growing", " private_kb"},
    // A handle lost at every full-screen opening, that is every second switch.
    {"handle leak", [](SoakSample* s) { s->handles += s->switches / 2; }, [](SoakTally*) {},
     "growing", " handles"},
    {"window leak", [](SoakSample* s) { s->windows += s->switches / 2; }, [](SoakTally*) {},
     "growing", " windows"},
    {"gdi leak", [](SoakSample* s) { s->gdiObjects += s->switches; }, [](SoakTally*) {}, "growing",
     " gdi"},
    {"thread leak", [](SoakSample* s) { s->threads += s->switches / 2; }, [](SoakTally*) {},
     "growing", " threads"},
    // Wine's display-settings code takes 3 registry keys at a few switches, under load at
    // two or three of one soak: more than half of the stretches cross such a step.
    {"two steps of Wine's registry keys",
     [](SoakSample* s) {
         s->registryKeys += 3.0 * (s->switches >= 26) + 3.0 * (s->switches >= 40);
     },
     [](SoakTally*) {}, "", ""},
    {"three steps of Wine's registry keys",
     [](SoakSample* s) {
         s->registryKeys +=
             3.0 * (s->switches >= 24) + 3.0 * (s->switches >= 36) + 3.0 * (s->switches >= 50);
     },
     [](SoakTally*) {}, "", ""},
    // A key opened at every full-screen opening and never closed.
    {"registry key leak", [](SoakSample* s) { s->registryKeys += s->switches / 2; },
     [](SoakTally*) {}, "growing", " registry_keys"},
    {"a message box", Unchanged, [](SoakTally* t) { t->boxes = 1; }, "message boxes shown", ""},
    {"a closing without a restore", Unchanged, [](SoakTally* t) { t->modeRestores -= 1; },
     "display mode not restored", ""},
    {"a closing that left another mode", Unchanged, [](SoakTally* t) { t->modeNotBack = 1; },
     "display mode not restored", ""},
    {"another mode at the end", Unchanged, [](SoakTally* t) { t->endModeIsStartMode = false; },
     "display mode not restored", ""},
    {"an opening failed", Unchanged, [](SoakTally* t) { t->switchesDone = 41; },
     "an opening failed", ""},
    {"a leak, a box and the mode not restored",
     [](SoakSample* s) { s->userObjects += s->switches; },
     [](SoakTally* t) {
         t->boxes = 2;
         t->modeRestores = 0;
     },
     "growing, display mode not restored, message boxes shown", " user"},
};

TEST(SoakVerdict, JudgesEachTable)
{
    for (const Case& c : Cases) {
        SoakTally tally = Clean;
        c.tally(&tally);
        SoakVerdict verdict = JudgeSoak(Samples(c.change), tally);
        EXPECT_TRUE(verdict.judged) << c.name;
        EXPECT_EQ(verdict.failures, c.failures) << c.name << ": " << verdict.growths;
        EXPECT_EQ(verdict.grown, c.grown) << c.name << ": " << verdict.growths;
    }
}

// The bound on memory lies at 16 KB a switch, for the working set and the private bytes
// alike: a leak of exactly that much grows, and a steady drift just below it passes on
// purpose, as the heap's and the driver's own drift must.
TEST(SoakVerdict, MemoryBoundLiesAtSixteenKbPerSwitch)
{
    const struct
    {
        const char* grown;
        double SoakSample::*kb;
    } memories[] = {{" working_set_kb", &SoakSample::workingSetKb},
                    {" private_kb", &SoakSample::privateKb}};
    for (const auto& memory : memories) {
        SoakVerdict atBound =
            JudgeSoak(Samples([&](SoakSample* s) { s->*memory.kb += 16.0 * s->switches; }), Clean);
        EXPECT_EQ(atBound.failures, "growing") << memory.grown << ": " << atBound.growths;
        EXPECT_EQ(atBound.grown, memory.grown) << atBound.growths;
        SoakVerdict drift =
            JudgeSoak(Samples([&](SoakSample* s) { s->*memory.kb += 15.9 * s->switches; }), Clean);
        EXPECT_EQ(drift.failures, "") << memory.grown << ": " << drift.growths;
    }
}

// The smallest leak the bound on counts claims to see: one object in every stretch. Lost at
// every tenth switch, exactly one such switch lies in each stretch, whichever sample it
// starts from.
TEST(SoakVerdict, OneObjectPerStretchGrows)
{
    const struct
    {
        const char* grown;
        double SoakSample::*count;
    } counts[] = {
        {" handles", &SoakSample::handles},  {" registry_keys", &SoakSample::registryKeys},
        {" windows", &SoakSample::windows},  {" gdi", &SoakSample::gdiObjects},
        {" user", &SoakSample::userObjects}, {" threads", &SoakSample::threads}};
    for (const auto& count : counts) {
        SoakVerdict verdict =
            JudgeSoak(Samples([&](SoakSample* s) { s->*count.count += s->switches / 10; }), Clean);
        EXPECT_EQ(verdict.failures, "growing") << count.grown << ": " << verdict.growths;
        EXPECT_EQ(verdict.grown, count.grown) << verdict.growths;
    }
}

// No stretch of StretchSwitches lies after SettledAfter: no verdict on growth, and a fail.
TEST(SoakVerdict, TooFewSwitchesFail)
{
    SoakTally tally = Clean;
    tally.switchesAsked = tally.switchesDone = SettledAfter + StretchSwitches - SampleEvery;
    SoakVerdict verdict = JudgeSoak(
        Samples([](SoakSample* s) { s->handles += s->switches; }, tally.switchesDone), tally);
    EXPECT_FALSE(verdict.judged);
    EXPECT_EQ(verdict.grown, "");
    EXPECT_EQ(verdict.failures, "too few switches to judge");
}

// Growth before the soak settles (caches filling) is not the program's.
TEST(SoakVerdict, GrowthBeforeSettlingPasses)
{
    SoakVerdict verdict = JudgeSoak(Samples([](SoakSample* s) {
                                        double early =
                                            s->switches < SettledAfter ? s->switches : SettledAfter;
                                        s->workingSetKb += 500.0 * early;
                                        s->handles += early;
                                    }),
                                    Clean);
    EXPECT_EQ(verdict.failures, "") << verdict.growths;
}

} // namespace
