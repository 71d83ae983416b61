#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"
#include <algorithm>

namespace
{
// How many unused triangles from the first one are weighed as the start of a strip.
const UInt32 kStartCandidates = 64;

UInt64 EdgeKey(UInt32 a, UInt32 b)
{
    return a < b ? (UInt64(a) << 32) | b : (UInt64(b) << 32) | a;
}

// True when (a, b, c) is one of the rotations of the triangle (t0, t1, t2).
bool SameWinding(UInt32 a, UInt32 b, UInt32 c, UInt32 t0, UInt32 t1, UInt32 t2)
{
    return (a == t0 && b == t1 && c == t2) || (a == t1 && b == t2 && c == t0) || (a == t2 && b == t0 && c == t1);
}
}

TriangleStripBuilder::TriangleStripBuilder()
    : m_Triangles(kMemGeometryTemp), m_Edges(kMemGeometryTemp), m_Used(kMemGeometryTemp), m_Lengths(kMemGeometryTemp),
      m_Indices(kMemGeometryTemp), m_Scratch(kMemGeometryTemp), m_StripTriangles(kMemGeometryTemp), m_Ready(false)
{
}

bool TriangleStripBuilder::Init(UInt32 triangleCount, const UInt32* indices32, const UInt16* indices16)
{
    m_Ready = false;
    m_Triangles.clear();
    m_Edges.clear();
    if (triangleCount != 0 && indices32 == nullptr && indices16 == nullptr)
        return false;
    if (!m_Triangles.reserve(size_t(triangleCount) * 3) || !m_Edges.reserve(size_t(triangleCount) * 3))
        return false;
    UInt32 kept = 0;
    for (UInt32 t = 0; t < triangleCount; ++t)
    {
        UInt32 v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = indices32 != nullptr ? indices32[t * 3 + c] : indices16[t * 3 + c];
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        for (int c = 0; c < 3; ++c)
        {
            m_Triangles.push_back(v[c]);
            EdgeEntry e = { EdgeKey(v[c], v[(c + 1) % 3]), kept };
            m_Edges.push_back(e);
        }
        ++kept;
    }
    std::sort(m_Edges.begin(), m_Edges.end(),
              [](const EdgeEntry& a, const EdgeEntry& b) { return a.edge != b.edge ? a.edge < b.edge : a.triangle < b.triangle; });
    if (!m_Used.resize_initialized(kept))
        return false;
    m_Ready = true;
    return true;
}

bool TriangleStripBuilder::FindContinuation(UInt32 p, UInt32 q, size_t windowIndex, UInt32& triangle, UInt32& third) const
{
    const EdgeEntry probe = { EdgeKey(p, q), 0 };
    const EdgeEntry* it = std::lower_bound(m_Edges.begin(), m_Edges.end(), probe,
                                           [](const EdgeEntry& a, const EdgeEntry& b) { return a.edge < b.edge; });
    for (; it != m_Edges.end() && it->edge == probe.edge; ++it)
    {
        const UInt32 t = it->triangle;
        if (m_Used[t])
            continue;
        const UInt32 t0 = Vertex(t, 0), t1 = Vertex(t, 1), t2 = Vertex(t, 2);
        const UInt32 r = t0 != p && t0 != q ? t0 : (t1 != p && t1 != q ? t1 : t2);
        // Odd windows are read with their first two indices exchanged.
        const bool keepsWinding = (windowIndex & 1) == 0 ? SameWinding(p, q, r, t0, t1, t2) : SameWinding(q, p, r, t0, t1, t2);
        if (keepsWinding)
        {
            triangle = t;
            third = r;
            return true;
        }
    }
    return false;
}

size_t TriangleStripBuilder::GrowStrip(UInt32 t, int first, bool commit)
{
    m_Scratch.clear();
    m_StripTriangles.clear();
    for (int c = 0; c < 3; ++c)
        m_Scratch.push_back(Vertex(t, (first + c) % 3));
    // A trial marks its triangles too, so a strip never takes one twice; undone after it.
    m_Used[t] = 1;
    m_StripTriangles.push_back(t);
    UInt32 next, third;
    while (FindContinuation(m_Scratch[m_Scratch.size() - 2], m_Scratch[m_Scratch.size() - 1], m_Scratch.size() - 2, next, third))
    {
        m_Used[next] = 1;
        m_StripTriangles.push_back(next);
        m_Scratch.push_back(third);
    }
    if (!commit)
        for (UInt32 used : m_StripTriangles)
            m_Used[used] = 0;
    return m_Scratch.size();
}

UInt32 TriangleStripBuilder::UnusedNeighbours(UInt32 t) const
{
    UInt32 count = 0;
    for (int c = 0; c < 3; ++c)
    {
        const EdgeEntry probe = { EdgeKey(Vertex(t, c), Vertex(t, (c + 1) % 3)), 0 };
        const EdgeEntry* it = std::lower_bound(m_Edges.begin(), m_Edges.end(), probe,
                                               [](const EdgeEntry& a, const EdgeEntry& b) { return a.edge < b.edge; });
        for (; it != m_Edges.end() && it->edge == probe.edge; ++it)
            if (it->triangle != t && !m_Used[it->triangle])
                ++count;
    }
    return count;
}

bool TriangleStripBuilder::BuildStrips(UInt32& stripCount, const UInt32*& stripLengths, const UInt32*& stripIndices)
{
    if (!m_Ready)
        return false;
    m_Lengths.clear();
    m_Indices.clear();
    std::fill(m_Used.begin(), m_Used.end(), UInt8(0));
    const UInt32 triangleCount = UInt32(m_Used.size());
    UInt32 cursor = 0;
    for (;;)
    {
        // Of the next few unused triangles, start at the one with the fewest unused
        // neighbours: strips grow inwards from the border of a piece.
        while (cursor < triangleCount && m_Used[cursor])
            ++cursor;
        if (cursor == triangleCount)
            break;
        UInt32 start = cursor, fewest = 4;
        for (UInt32 t = cursor, looked = 0; t < triangleCount && looked < kStartCandidates && fewest != 0; ++t)
        {
            if (m_Used[t])
                continue;
            ++looked;
            const UInt32 n = UnusedNeighbours(t);
            if (n < fewest)
            {
                fewest = n;
                start = t;
            }
        }
        int bestCorner = 0;
        size_t bestLength = 0;
        for (int corner = 0; corner < 3; ++corner)
        {
            const size_t length = GrowStrip(start, corner, false);
            if (length > bestLength)
            {
                bestLength = length;
                bestCorner = corner;
            }
        }
        GrowStrip(start, bestCorner, true);
        const size_t old = m_Indices.size();
        if (!m_Lengths.reserve(m_Lengths.size() + 1) || !m_Indices.resize_uninitialized(old + m_Scratch.size()))
            return false;
        m_Lengths.push_back(UInt32(m_Scratch.size()));
        std::copy(m_Scratch.begin(), m_Scratch.end(), m_Indices.begin() + old);
    }
    stripCount = UInt32(m_Lengths.size());
    stripLengths = m_Lengths.data();
    stripIndices = m_Indices.data();
    return true;
}

bool BuildTriangleStrip(const UInt32* triangles, UInt32 indexCount, dynamic_array<UInt32>& out)
{
    out.clear();
    if (indexCount == 0 || triangles == nullptr)
        return false;
    TriangleStripBuilder builder;
    if (!builder.Init(indexCount / 3, triangles, nullptr))
        return false;
    UInt32 stripCount = 0;
    const UInt32* lengths = nullptr;
    const UInt32* indices = nullptr;
    if (!builder.BuildStrips(stripCount, lengths, indices) || stripCount != 1)
        return false;
    if (out.capacity() != lengths[0])
    {
        out.clear_dealloc();
        if (!out.reserve(lengths[0]))
            return false;
    }
    out.assign(indices, indices + lengths[0]);
    return true;
}
