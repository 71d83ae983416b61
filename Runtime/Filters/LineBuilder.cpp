#include "Runtime/Filters/LineBuilder.h"
#include <algorithm>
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

UInt8 KeyByte(UInt8 a, UInt8 b, int f) { return UInt8(int(a) + (int(b) - int(a)) * f / 256); }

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
    const int k = int(std::lround(double(t) * 262143.0));
    const int key = std::min(std::max(k >> 16, 0), kKeyCount - 2);
    const int f = (k >> 8) & 255;
    const PackedColor32& a = m_Color[key];
    const PackedColor32& b = m_Color[key + 1];
    return PackedColor32(KeyByte(a.r, b.r, f), KeyByte(a.g, b.g, f), KeyByte(a.b, b.b, f), KeyByte(a.a, b.a, f));
}

void CalculateLineOffset(Vector2f& out, const Vector3f& point, const Vector3f& direction, float halfWidth)
{
    const Vector3f c = Cross(point, direction);
    const float length = std::sqrt(c.x * c.x + c.y * c.y);
    if (length == 0.0f)
    {
        out = Vector2f(0, 0);
        return;
    }
    out = Vector2f(c.x / length * halfWidth, c.y / length * halfWidth);
}

void BuildLineGeometry(LineParameters& parameters, const Vector3f* points, int n)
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
