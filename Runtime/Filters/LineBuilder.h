#pragma once
// The camera-facing ribbon shared by the line and trail renderers: two strip vertices per point
// (position, colour, texture coordinate 0; 24 bytes), built in camera space.
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Vector2.h"

// Five colours at t = 0, 0.25, 0.5, 0.75 and 1 ("m_Color[0]" to "m_Color[4]").
struct Gradient
{
    enum { kKeyCount = 5 };
    PackedColor32 m_Color[kKeyCount];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        char name[] = "m_Color[ ]";
        for (int i = 0; i < kKeyCount; ++i)
        {
            name[8] = char('0' + i);
            transfer.Transfer(m_Color[i], name);
        }
    }
    // The colour at t in [0, 1]: k = t x 262143 truncated, key k >> 16 blended towards the next
    // key by ((k >> 8) & 255) / 256, red/blue and green/alpha as two packed lanes. t = 1 stops one
    // step short of the last key.
    PackedColor32 Evaluate(float t) const;
};

struct LineParameters
{
    void* output = nullptr;               // 2n vertices
    MinMaxBounds* bounds = nullptr;       // grown by every point
    const Gradient* gradient = nullptr;   // null: start to end colour
    PackedColor32 m_StartColor;
    PackedColor32 m_EndColor;
    Matrix4x4f worldToCamera;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(m_StartColor, "m_StartColor", 0x800);
        transfer.Transfer(m_EndColor, "m_EndColor", 0x800);
    }
};

// Bytes of one ribbon vertex and the dynamic-buffer channel mask (position, colour, uv0).
enum { kLineVertexStride = 24, kLineChannelMask = 13 };

// v scaled to length 1; (0, 0) when v has length 0.
Vector2f NormalizeSafe2D(const Vector2f& v);
// x and y of point x direction, normalised as by NormalizeSafe2D, times halfWidth.
void CalculateLineOffset(Vector2f& out, const Vector3f& point, const Vector3f& direction, float halfWidth);
// Writes 2 x count vertices for the count world points into parameters.output (transformed by
// worldToCamera) and grows parameters.bounds by the untransformed points. Fewer than two points
// write nothing.
void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int count);

// Reverses the bytes of each of count elements of elementSize 2 or 4 in place; any other size or a
// count of 0 or less leaves the data unchanged.
void SwapEndianArray(void* data, int elementSize, int count);
// floor(x + 0.5): 2.5 gives 3, -2.5 gives -2.
int RoundfToInt(float x);
