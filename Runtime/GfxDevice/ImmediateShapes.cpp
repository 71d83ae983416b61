/*
 * Draws simple geometry through the device's immediate-mode calls: a cube or dodecahedron around a
 * point, and a full-screen quad that clears through a material. The quad path depends on callbacks
 * registered beforehand through SetClearMaterialServices and does nothing without them. Both paths
 * use the current device from GetGfxDevice.
 */
#include "Runtime/GfxDevice/ImmediateShapes.h"
#include <cmath>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ClearMaterialServices s_ClearMaterial;

// s is half the edge length: the corners lie at plus and minus s from the centre. Each face lists
// its corners counter-clockwise as seen from outside in right-handed axes, so a changed order
// would flip that face for culling.
void DrawCube(GfxDevice& device, float x, float y, float z, float s)
{
    static const signed char kCorners[24][3] = {
        { 1, -1, -1 }, { -1, -1, -1 }, { -1, 1, -1 }, { 1, 1, -1 },     // z-
        { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 },         // z+
        { -1, 1, -1 }, { -1, -1, -1 }, { -1, -1, 1 }, { -1, 1, 1 },     // x-
        { 1, -1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { 1, -1, 1 },         // x+
        { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 }, { -1, -1, 1 },     // y-
        { 1, 1, -1 }, { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 },         // y+
    };
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateNormal(0, 0, 0);
    for (const signed char* c : kCorners)
        device.ImmediateVertex(x + c[0] * s, y + c[1] * s, z + c[2] * s);
    device.ImmediateEnd();
}

// Corners of a regular dodecahedron of circumradius 1 in four rings of five: A (top),
// B (upper middle), C (lower middle, turned 36 degrees) and D (bottom, turned 36 degrees).
void DodecahedronCorner(int ring, int k, float out[3])
{
    static const float kRadius[4] = { 0.607062f, 0.982247f, 0.982247f, 0.607062f };
    static const float kHeight[4] = { 0.794654f, 0.187592f, -0.187592f, -0.794654f };
    // The double modulo wraps k into 0-4, negative values included, so callers can pass k + 1
    // freely: k = 5 gives 0 degrees again, or 36 in the lower rings.
    const double degrees = 72.0 * ((k % 5 + 5) % 5) + (ring >= 2 ? 36.0 : 0.0);
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    out[0] = kRadius[ring] * float(std::cos(radians));
    out[1] = kRadius[ring] * float(std::sin(radians));
    out[2] = kHeight[ring];
}

void DrawDodecahedron(GfxDevice& device, float x, float y, float z, float size)
{
    enum { A = 0, B, C, D };
    // Twelve pentagons as (ring, index offset) corner lists, relative to k.
    int faces[12][5][2];
    // Each k adds one pentagon hanging from the top ring and one standing on the bottom ring, five
    // of each, plus one corner of both caps.
    for (int k = 0; k < 5; ++k)
    {
        const int upper[5][2] = { { A, k }, { B, k }, { C, k }, { B, k + 1 }, { A, k + 1 } };
        const int lower[5][2] = { { C, k }, { D, k }, { D, k + 1 }, { C, k + 1 }, { B, k + 1 } };
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 2; ++j)
            {
                faces[k][i][j] = upper[i][j];
                faces[5 + k][i][j] = lower[i][j];
            }
        faces[10][k][0] = A; faces[10][k][1] = k;
        // The bottom cap runs backwards through its ring so that it too is counter-clockwise seen
        // from outside, which for this face is from below.
        faces[11][k][0] = D; faces[11][k][1] = 4 - k;
    }
    // Scales the circumradius so that the caps lie at size from the centre: 0.794654 * 1.258408 is
    // about 1. That matches the cube, whose faces are also at distance size.
    const float r = size * 1.258408f;
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateNormal(0, 0, 0);
    for (const auto& face : faces)
    {
        float p[5][3];
        for (int i = 0; i < 5; ++i)
            DodecahedronCorner(face[i][0], face[i][1], p[i]);
        // Splits the pentagon into a fan from corner 0: (0,1,2), (0,2,3), (0,3,4). The twelve
        // faces give 108 vertices.
        for (int t = 1; t <= 3; ++t)
        {
            const int corners[3] = { 0, t, t + 1 };
            for (int c : corners)
                device.ImmediateVertex(x + p[c][0] * r, y + p[c][1] * r, z + p[c][2] * r);
        }
    }
    device.ImmediateEnd();
}
}

void DrawImmediateShape(float x, float y, float z, float size, int shape)
{
    GfxDevice& device = GetGfxDevice();
    if (shape == 0)
        DrawCube(device, x, y, z, size);
    else if (shape == 1)
        DrawDodecahedron(device, x, y, z, size);
    else
        ErrorString("Unknown ImmediateShape");
}

// Keeps a copy, so the caller's struct need not outlive the call. Passing a null callback turns
// ClearWithQuad off.
void SetClearMaterialServices(const ClearMaterialServices& services) { s_ClearMaterial = services; }
const ClearMaterialServices& GetClearMaterialServices() { return s_ClearMaterial; }

void ClearWithQuad(UInt32 flags, const float color[4], float depth)
{
    // The low two flag bits pick the pass directly, so exactly four passes are required; otherwise
    // the function returns before touching device state.
    if (s_ClearMaterial.getPassCount == nullptr || s_ClearMaterial.applyPass == nullptr ||
        s_ClearMaterial.getPassCount() != 4)
        return;
    GfxDevice& device = GetGfxDevice();
    s_ClearMaterial.applyPass(int(flags & 3));
    const bool wireframe = device.GetWireframe();
    // In wireframe mode the quad would draw only its edges and leave the inside uncleared. The
    // previous mode is put back at the end.
    device.SetWireframe(false);
    {
        SavedMatrixState saved;
        // The quad covers the 0..1 square of the full-screen projection on its far plane.
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(color[0], color[1], color[2], color[3]);
        device.ImmediateVertex(0, 0, -100);
        device.ImmediateVertex(0, 1, -100);
        device.ImmediateVertex(1, 1, -100);
        device.ImmediateVertex(1, 0, -100);
        device.ImmediateEnd();
    }
    device.SetWireframe(wireframe);
}
