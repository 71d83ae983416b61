#include "Runtime/Filters/LineBuilder.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
UInt8 LerpByte(UInt8 a, UInt8 b, float t)
{
    const float v = std::min(std::max((1.0f - t) * (a / 255.0f) + t * (b / 255.0f), 0.0f), 1.0f);
    return UInt8(int(v * 255.0f + 0.5f));
}

// a + floor((b - a) x f / 256) in every byte, the even and odd bytes as two 16-bit lanes.
UInt32 BlendLineColorLanes(UInt32 a, UInt32 b, UInt32 f)
{
    const UInt32 even = ((a & 0x00FF00FFu) + ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const UInt32 odd = ((a & 0xFF00FF00u) + ((((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * f)) & 0xFF00FF00u;
    return even | odd;
}

struct LineVertex
{
    Vector3f position;
    PackedColor32 color;
    Vector2f uv;
};
static_assert(sizeof(LineVertex) == kLineVertexStride, "ribbon vertices are 24 bytes");
}  // namespace

PackedColor32 Gradient::Evaluate(float t) const
{
    // t outside [0, 1] (or NaN) takes the nearer end before the integer conversion.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const int k = int(clamped * 262143.0f);
    const int key = std::min(k >> 16, kKeyCount - 2);
    const UInt32 f = UInt32((k >> 8) & 255);
    return PackedColor32::FromUInt32(BlendLineColorLanes(m_Color[key].GetUInt32(), m_Color[key + 1].GetUInt32(), f));
}

Vector2f NormalizeSafe2D(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

void CalculateLineOffset(Vector2f& out, const Vector3f& point, const Vector3f& direction, float halfWidth)
{
    const Vector3f c = Cross(point, direction);
    const Vector2f side = NormalizeSafe2D(Vector2f(c.x, c.y));
    out = Vector2f(side.x * halfWidth, side.y * halfWidth);
}

void BuildLineStrip(LineParameters& parameters, const Vector3f* points, int n)
{
    if (n < 2 || parameters.output == nullptr)
        return;
    LineVertex* out = static_cast<LineVertex*>(parameters.output);
    const Matrix4x4f& view = parameters.worldToCamera;
    const bool swapBytes = gGraphicsCaps.needsToSwizzleVertexColors;
    Vector3f current = view.MultiplyPoint3(points[0]);
    Vector3f direction = current - view.MultiplyPoint3(points[1]);
    const float last = float(n - 1);
    for (int i = 0; i < n; ++i)
    {
        Vector3f next = current;
        if (i < n - 1)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            direction = current - next;
        }
        const float t = float(i) / last;
        const float halfWidth = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        Vector2f offset;
        CalculateLineOffset(offset, current, direction, halfWidth);
        PackedColor32 color = parameters.gradient != nullptr
                                  ? parameters.gradient->Evaluate(t)
                                  : PackedColor32(LerpByte(parameters.m_StartColor.r, parameters.m_EndColor.r, t),
                                                  LerpByte(parameters.m_StartColor.g, parameters.m_EndColor.g, t),
                                                  LerpByte(parameters.m_StartColor.b, parameters.m_EndColor.b, t),
                                                  LerpByte(parameters.m_StartColor.a, parameters.m_EndColor.a, t));
        if (swapBytes)
            std::swap(color.r, color.b);
        LineVertex& a = out[2 * i];
        LineVertex& b = out[2 * i + 1];
        a.position = Vector3f(current.x - offset.x, current.y - offset.y, current.z);
        a.color = color;
        a.uv = Vector2f(t, 1.0f);
        b.position = Vector3f(current.x + offset.x, current.y + offset.y, current.z);
        b.color = color;
        b.uv = Vector2f(t, 0.0f);
        if (parameters.bounds != nullptr)
            parameters.bounds->Encapsulate(points[i]);
        current = next;
    }
    if (parameters.bounds != nullptr)
        parameters.bounds->Encapsulate(points[n - 1]);
}

void SwapEndianArray(void* data, int elementSize, int count)
{
    if (data == nullptr || count <= 0)
        return;
    UInt8* bytes = static_cast<UInt8*>(data);
    if (elementSize == 2)
        for (int i = 0; i < count; ++i, bytes += 2)
            std::swap(bytes[0], bytes[1]);
    else if (elementSize == 4)
        for (int i = 0; i < count; ++i, bytes += 4)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
}

int RoundfToInt(float x)
{
    // Outside the int range (and NaN) the conversion is undefined: take the nearer end (0 for NaN).
    if (!(x > -2147483520.0f))
        return x != x ? 0 : INT_MIN;
    if (x >= 2147483520.0f)
        return INT_MAX;
    const float sum = x + 0.5f;
    const int truncated = int(sum);
    return sum < 0.0f && float(truncated) != sum ? truncated - 1 : truncated;
}
