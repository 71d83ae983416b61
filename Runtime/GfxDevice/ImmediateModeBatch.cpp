/*
 * Records immediate-mode calls as a packed byte stream that a device later walks to draw. Begin
 * empties the stream and sets the type, the attribute and vertex calls append through Put, and
 * FinishDraw counts the result and empties it again.
 */
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include <cstring>
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/GfxDevice/GfxFrameStatistics.h"
#include "Runtime/Utilities/LogAssert.h"

void ImmediateModeBatch::Begin(GfxPrimitiveType type)
{
    Clear();
    m_Type = type;
}

// Appends the code and then count floats with no padding, so a reader must derive each command's
// length from its code: 16 bytes for a vertex, 20 for a colour.
void ImmediateModeBatch::Put(UInt32 code, const float* values, int count)
{
    const size_t at = m_Commands.size();
    m_Commands.resize(at + sizeof(code) + sizeof(float) * size_t(count));
    std::memcpy(&m_Commands[at], &code, sizeof(code));
    std::memcpy(&m_Commands[at + sizeof(code)], values, sizeof(float) * size_t(count));
}

void ImmediateModeBatch::Vertex(float x, float y, float z)
{
    const float v[3] = { x, y, z };
    Put(kVertex, v, 3);
    ++m_VertexCount;
}

void ImmediateModeBatch::Normal(float x, float y, float z)
{
    const float v[3] = { x, y, z };
    Put(kNormal, v, 3);
}

void ImmediateModeBatch::Color(float r, float g, float b, float a)
{
    const float v[4] = { r, g, b, a };
    Put(kColor, v, 4);
}

void ImmediateModeBatch::TexCoordAll(float s, float t, float r)
{
    const float v[3] = { s, t, r };
    Put(kTexCoordAll, v, 3);
}

bool ImmediateModeBatch::TexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit >= kMaxTexCoordUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return false;
    }
    float v[4];
    // The unit travels as integer bits in the first float slot; a reader must copy it back out as
    // an SInt32, not convert the float.
    const SInt32 u = unit;
    std::memcpy(&v[0], &u, sizeof(u));
    v[1] = s;
    v[2] = t;
    v[3] = r;
    Put(kTexCoord, v, 4);
    return true;
}

int ImmediateModeBatch::GetPrimitiveCount(GfxPrimitiveType type, UInt32 vertices)
{
    // The :: is required because the member overloads hide the free function, which takes its
    // arguments in the opposite order.
    return ::GetPrimitiveCount(vertices, type);
}

void ImmediateModeBatch::FinishDraw(GfxFrameStatistics& stats)
{
    if (m_VertexCount != 0 && stats.active)
    {
        const int primitives = GetPrimitiveCount();
        stats.calls += 1;
        stats.tris += primitives;
        stats.trisSent += primitives;
        stats.verts += int(m_VertexCount);
    }
    // Runs even when statistics are inactive, so a drawn batch is never left for the next one.
    // Clear keeps m_Type.
    Clear();
}

void ImmediateModeBatch::Clear()
{
    m_Commands.clear();
    m_VertexCount = 0;
}
