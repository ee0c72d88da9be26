#pragma once

// A cube of edge 2 centred on its origin: six faces, each carrying the whole texture once,
// corners counter-clockwise seen from outside, texture unmirrored, t up on the side faces.
struct CubeCorner
{
    float s, t;    // texture coordinate
    float x, y, z; // position
};

struct CubeFace
{
    float normal[3]; // the flat-lit cube's normal for the whole face
    CubeCorner corners[4];
};

constexpr int CubeFaceCount = 6;
extern const CubeFace CubeFaces[CubeFaceCount];

// The smooth-lit cube's corner normal is the corner's position times this (the float
// nearest 0.577, used unnormalised).
constexpr float CornerNormalScale = 0.577f;
