#include "render/cube_geometry.h"

#include <array>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

namespace {

struct Vec
{
    double x, y, z;
};

Vec operator-(const Vec& a, const Vec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

bool operator==(const Vec& a, const Vec& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

std::ostream& operator<<(std::ostream& out, const Vec& v)
{
    return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Scaled(const Vec& v, double factor)
{
    return {v.x * factor, v.y * factor, v.z * factor};
}

Vec Position(const CubeCorner& corner)
{
    return {corner.x, corner.y, corner.z};
}

Vec Normal(const CubeFace& face)
{
    return {face.normal[0], face.normal[1], face.normal[2]};
}

const char* const FaceNames[] = {"front", "back", "top", "bottom", "right", "left"};

// Seen from outside, each turn from one edge to the next is counter-clockwise: the cross
// product of consecutive edges points along the face normal, which points away from the
// cube's centre.
TEST(CubeGeometry, EveryFaceRunsCounterClockwiseSeenFromOutside)
{
    for (size_t f = 0; f < std::size(CubeFaces); ++f) {
        SCOPED_TRACE(FaceNames[f]);
        const CubeFace& face = CubeFaces[f];
        Vec normal = Normal(face);
        EXPECT_EQ(Dot(normal, normal), 1.0);

        Vec centre = {0, 0, 0};
        for (const CubeCorner& corner : face.corners)
            centre = centre + Scaled(Position(corner), 0.25);
        EXPECT_EQ(centre, normal) << "the face lies on the side its normal points to";

        for (int c = 0; c < 4; ++c) {
            Vec a = Position(face.corners[c]);
            Vec b = Position(face.corners[(c + 1) % 4]);
            Vec d = Position(face.corners[(c + 2) % 4]);
            Vec turn = Cross(b - a, d - b);
            // Edges of length 2 at right angles: the turn is 4 along the outward normal.
            EXPECT_EQ(turn, Scaled(normal, 4.0)) << "at corner " << c;
        }
    }
}

// The picture lies on each face once, unmirrored: seen from outside, s grows to the right
// and t grows up the face; on the four side faces up is +y, and on the top and the bottom
// t grows towards the back (-z), so the picture's top edge lies away from the front face.
TEST(CubeGeometry, EachFaceCarriesTheWholePictureUnmirrored)
{
    const Vec up = {0, 1, 0};
    const Vec back = {0, 0, -1};
    for (size_t f = 0; f < std::size(CubeFaces); ++f) {
        SCOPED_TRACE(FaceNames[f]);
        const CubeFace& face = CubeFaces[f];
        Vec normal = Normal(face);

        // Every corner of the picture exactly once.
        std::map<std::array<float, 2>, Vec> byTexture;
        for (const CubeCorner& corner : face.corners) {
            EXPECT_TRUE((corner.s == 0 || corner.s == 1) && (corner.t == 0 || corner.t == 1))
                << corner.s << ", " << corner.t;
            byTexture[{corner.s, corner.t}] = Position(corner);
        }
        ASSERT_EQ(byTexture.size(), 4u);

        Vec origin = byTexture[{0, 0}];
        Vec sEdge = byTexture[{1, 0}] - origin;
        Vec tEdge = byTexture[{0, 1}] - origin;
        Vec farCorner = byTexture[{1, 1}];
        // A parallelogram: the picture is stretched evenly, not folded.
        EXPECT_EQ(farCorner, origin + sEdge + tEdge);
        EXPECT_EQ(Dot(sEdge, sEdge), 4.0);
        EXPECT_EQ(Dot(tEdge, tEdge), 4.0);
        // Right cross up points at the viewer outside: not mirrored.
        EXPECT_EQ(Cross(sEdge, tEdge), Scaled(normal, 4.0));

        if (normal.y == 0) {
            EXPECT_EQ(tEdge, Scaled(up, 2.0)) << "t grows up";
            EXPECT_EQ(sEdge, Scaled(Cross(up, normal), 2.0)) << "s grows to the viewer's right";
        } else {
            EXPECT_EQ(tEdge, Scaled(back, 2.0)) << "t grows towards the back";
        }
    }
}

TEST(CubeGeometry, TwentyFourCornersAreTheCubesEightCornersThreeTimesEach)
{
    std::map<std::array<float, 3>, int> uses;
    int corners = 0;
    for (const CubeFace& face : CubeFaces) {
        for (const CubeCorner& corner : face.corners) {
            ++corners;
            for (float coordinate : {corner.x, corner.y, corner.z})
                EXPECT_TRUE(coordinate == 1.0f || coordinate == -1.0f) << coordinate;
            ++uses[{corner.x, corner.y, corner.z}];
        }
    }
    EXPECT_EQ(corners, 24);
    EXPECT_EQ(uses.size(), 8u);
    for (const auto& use : uses)
        EXPECT_EQ(use.second, 3) << use.first[0] << ", " << use.first[1] << ", " << use.first[2];
}

} // namespace
