#include "motion/camera_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "state/key_state.h"

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();

// Virtual-key codes as Windows numbers them, spelled out so that the table does not lean on
// the header's names.
constexpr int LeftButton = 0x01, RightButton = 0x02, Shift = 0x10, PageUp = 0x21, PageDown = 0x22,
              Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, R = 0x52;

struct KeyTable
{
    uint8_t slots[KeyStateTableSize] = {};
};

// Up to four held slots; 0 ends the list (slot 0 is no key).
static KeyTable Hold(const int (&held)[4])
{
    KeyTable table;
    for (int slot : held)
        if (slot != 0)
            table.slots[slot] = 1;
    return table;
}

// Positions go through sines and cosines, so allow a float's rounding; angles are exact.
static void ExpectCamera(const CameraRecord& actual, const CameraRecord& expected)
{
    auto tolerance = [](float value) { return 1e-6f * std::max(1.0f, std::fabs(value)); };
    EXPECT_EQ(actual.Pitch, expected.Pitch);
    EXPECT_EQ(actual.Yaw, expected.Yaw);
    EXPECT_NEAR(actual.PositionX, expected.PositionX, tolerance(expected.PositionX));
    EXPECT_NEAR(actual.PositionY, expected.PositionY, tolerance(expected.PositionY));
    EXPECT_NEAR(actual.PositionZ, expected.PositionZ, tolerance(expected.PositionZ));
}

struct CameraCase
{
    const char* name;
    CameraRecord start; // pitch, yaw, x, y, z
    int held[4];
    int offsetX;
    int offsetY;
    float frameRate;
    CameraRecord expected;
};

constexpr CameraRecord Start = {0, 0, 0, 0, 7};

// At 50 frames per second the step is 0.5 units (0.1 with Shift).
static const CameraCase Cases[] = {
    {"nothing held", Start, {}, 0, 0, 60, Start},
    {"Up flies along -z", Start, {Up}, 0, 0, 50, {0, 0, 0, 0, 6.5f}},
    {"left button flies like Up", Start, {LeftButton}, 0, 0, 50, {0, 0, 0, 0, 6.5f}},
    {"Down flies back", Start, {Down}, 0, 0, 50, {0, 0, 0, 0, 7.5f}},
    {"right button flies like Down", Start, {RightButton}, 0, 0, 50, {0, 0, 0, 0, 7.5f}},
    {"step is 25 / rate", Start, {Up}, 0, 0, 60, {0, 0, 0, 0, 6.58333349f}},
    {"Shift slows forward", Start, {Up, Shift}, 0, 0, 50, {0, 0, 0, 0, 6.9f}},
    {"Shift slows backward", Start, {Down, Shift}, 0, 0, 50, {0, 0, 0, 0, 7.1f}},
    {"Shift alone stands", Start, {Shift}, 0, 0, 50, Start},
    // Forward then backward along the same line: back where it started, up to rounding.
    {"Up with right button", {-30, 30, 0, 0, 7}, {Up, RightButton}, 0, 0, 50, {-30, 30, 0, 0, 7}},
    {"Down with left button", {10, -60, 2, 3, 4}, {Down, LeftButton}, 0, 0, 50, {10, -60, 2, 3, 4}},
    {"yaw 90 flies along +x", {0, 90, 0, 0, 7}, {Up}, 0, 0, 50, {0, 90, 0.5f, 0, 7}},
    // sin 30 * cos 30 * 0.5, a climb of sin 30 * 0.5, cos 30 * cos 30 * 0.5; the turn to
    // yaw 40 comes after the move.
    {"looking up climbs, before the turn",
     {-30, 30, 0, 0, 7},
     {Up},
     100,
     0,
     50,
     {-30, 40, 0.216506347f, 0.25f, 6.625f}},
    // Step 0.625: x and z by sin 45 * cos 60 * 0.625, y by sin 60 * 0.625.
    {"Down from a tilted pose",
     {60, -45, 1, 2, 3},
     {Down},
     0,
     0,
     40,
     {60, -45, 1.22097087f, 2.54126596f, 3.22097087f}},
    {"Shift Up from a tilted pose",
     {10, 123.4f, 0, 0, 7},
     {Up, Shift},
     0,
     0,
     60,
     {10, 123.4f, 0.0685137212f, -0.0144706815f, 7.04517651f}},

    {"Right turns right", Start, {Right}, 0, 0, 60, {0, 1, 0, 0, 7}},
    {"Left turns left", Start, {Left}, 0, 0, 60, {0, -1, 0, 0, 7}},
    {"Right wins over Left", Start, {Right, Left}, 0, 0, 60, {0, 1, 0, 0, 7}},
    {"Page Down looks down", Start, {PageDown}, 0, 0, 60, {1, 0, 0, 0, 7}},
    {"Page Up looks up", Start, {PageUp}, 0, 0, 60, {-1, 0, 0, 0, 7}},
    {"Page Down wins over Page Up", Start, {PageDown, PageUp}, 0, 0, 60, {1, 0, 0, 0, 7}},
    {"Right replaces mouse x only", Start, {Right}, 50, 30, 60, {3, 1, 0, 0, 7}},
    {"Page Up replaces mouse y only", Start, {PageUp}, -20, 40, 60, {-1, -2, 0, 0, 7}},
    {"all four turn keys",
     {5, 5, 0, 0, 7},
     {Right, Left, PageDown, PageUp},
     9,
     9,
     60,
     {6, 6, 0, 0, 7}},
    {"key turn onto a fraction", {0, 0.3f, 0, 0, 7}, {Right}, 0, 0, 60, {0, 1.29999995f, 0, 0, 7}},
    {"mouse turns a tenth per pixel", Start, {}, 37, -23, 60, {-2.3f, 3.7f, 0, 0, 7}},
    // The tenth is the float 0.1: the double 0.1 would give 79.6999969 and -99.6999969.
    {"mouse tenth is a float",
     {0, 0.3f, 0, 0, 7},
     {},
     -1000,
     797,
     60,
     {79.7000046f, -99.7000046f, 0, 0, 7}},

    {"mouse up to the limit", {85, 0, 0, 0, 7}, {}, 0, 50, 60, {90, 0, 0, 0, 7}},
    {"mouse past the limit", {85, 0, 0, 0, 7}, {}, 0, 100, 60, {90, 0, 0, 0, 7}},
    {"key past the limit", {89.5f, 0, 0, 0, 7}, {PageDown}, 0, 0, 60, {90, 0, 0, 0, 7}},
    {"at the limit, key", {90, 0, 0, 0, 7}, {PageDown}, 0, 0, 60, {90, 0, 0, 0, 7}},
    {"at the limit, still", {90, 0, 0, 0, 7}, {}, 0, 0, 60, {90, 0, 0, 0, 7}},
    {"at the lower limit, key", {-90, 0, 0, 0, 7}, {PageUp}, 0, 0, 60, {-90, 0, 0, 0, 7}},
    {"just past the lower limit", {-89.9f, 0, 0, 0, 7}, {}, 0, -2, 60, {-90, 0, 0, 0, 7}},
    {"far past the lower limit", {-85, 0, 0, 0, 7}, {}, 0, -5000, 60, {-90, 0, 0, 0, 7}},
    {"just inside the lower limit", {-85, 0, 0, 0, 7}, {}, 0, -49, 60, {-89.9000015f, 0, 0, 0, 7}},
    {"back from the limit", {90, 0, 0, 0, 7}, {PageUp}, 0, 0, 60, {89, 0, 0, 0, 7}},

    {"R resets", {20, 50, 3, 4, 5}, {R}, 0, 0, 60, Start},
    // The reset comes first: the move starts at (0, 0, 7) along -z and the mouse turns
    // the zeroed angles.
    {"R with Up and mouse", {20, 50, 3, 4, 5}, {R, Up}, 10, 20, 50, {2, 1, 0, 0, 6.5f}},

    {"infinite rate stands, turns", {0, 0, 1, 2, 3}, {Up}, 10, 0, Infinity, {0, 1, 1, 2, 3}},
    {"zero rate stands, turns", {0, 0, 1, 2, 3}, {Up, Right}, 0, 0, 0, {0, 1, 1, 2, 3}},
    {"NaN rate stands", {0, 0, 1, 2, 3}, {Down}, 0, 0, NotANumber, {0, 0, 1, 2, 3}},
    {"negative rate stands", {0, 0, 1, 2, 3}, {Up}, 0, 0, -50, {0, 0, 1, 2, 3}},
    {"slow rate has no step limit", Start, {Up}, 0, 0, 0.001f, {0, 0, 0, 0, -24993}},
};

TEST(MoveCameraTest, Cases)
{
    for (const CameraCase& c : Cases) {
        SCOPED_TRACE(c.name);
        KeyTable keys = Hold(c.held);
        ExpectCamera(MoveCamera(c.start, keys.slots, c.offsetX, c.offsetY, c.frameRate),
                     c.expected);
    }
}

TEST(MoveCameraTest, AnyNonZeroSlotCountsAsHeld)
{
    KeyTable keys;
    keys.slots[Up] = 0x80;
    keys.slots[Right] = 0xFF;
    ExpectCamera(MoveCamera(Start, keys.slots, 0, 0, 50), {0, 1, 0, 0, 6.5f});
}

TEST(MoveCameraTest, YawIsNeverWrapped)
{
    KeyTable keys = Hold({Right});
    CameraRecord camera = Start;
    for (int frame = 0; frame < 400; ++frame)
        camera = MoveCamera(camera, keys.slots, 0, 0, 60);
    EXPECT_EQ(camera.Yaw, 400.0f);
}

TEST(MoveCameraTest, KeyTurnsArePerFrameWhateverTheRate)
{
    KeyTable keys = Hold({Left, PageDown});
    for (int rate : {30, 100}) {
        CameraRecord camera = Start;
        for (int frame = 0; frame < rate; ++frame)
            camera = MoveCamera(camera, keys.slots, 0, 0, (float)rate);
        EXPECT_EQ(camera.Yaw, -(float)rate) << rate;
        EXPECT_EQ(camera.Pitch, std::min(90.0f, (float)rate)) << rate;
    }
}

// One simulated second of flight covers the speed in units, at any frame rate.
TEST(MoveCameraTest, FlightIsScaledByTime)
{
    struct Case
    {
        int rate;
        bool slow;
        float distance;
    };
    static const Case cases[] = {
        {30, false, 25}, {60, false, 25}, {1000, false, 25},
        {30, true, 5},   {60, true, 5},   {1000, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.slow ? " fps with Shift" : " fps"));
        KeyTable keys = c.slow ? Hold({Up, Shift}) : Hold({Up});
        // Each frame rounds the stored position to a float once.
        float tolerance = 1e-6f * (float)c.rate;

        CameraRecord straight = Start;
        for (int frame = 0; frame < c.rate; ++frame)
            straight = MoveCamera(straight, keys.slots, 0, 0, (float)c.rate);
        EXPECT_NEAR(straight.PositionZ, 7.0f - c.distance, tolerance);
        EXPECT_EQ(straight.PositionX, 0.0f);
        EXPECT_EQ(straight.PositionY, 0.0f);

        // Looking up and to the right: the line of sight has length 1.
        CameraRecord slanted = {-20, 37, 0, 0, 7};
        for (int frame = 0; frame < c.rate; ++frame)
            slanted = MoveCamera(slanted, keys.slots, 0, 0, (float)c.rate);
        double dx = slanted.PositionX, dy = slanted.PositionY, dz = slanted.PositionZ - 7.0;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), c.distance, tolerance);
        EXPECT_GT(slanted.PositionX, 0.0f);
        EXPECT_GT(slanted.PositionY, 0.0f);
        EXPECT_LT(slanted.PositionZ, 7.0f);
    }
}
