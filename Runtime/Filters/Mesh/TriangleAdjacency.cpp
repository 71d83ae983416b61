/*
 * Finds which faces of a triangle list touch over which edge, by sorting edges. Build copies the
 * vertex references, writes three records per face with the smaller vertex first, and sorts them
 * so that faces sharing an edge become neighbours in the order. Each run of two records goes to
 * Link, which stores in both faces the other's index and edge number. After a failure the face
 * array is empty, so no half-linked faces can be read.
 */
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"
#include "Runtime/Filters/Mesh/RankRadixSort.h"

namespace
{
bool SameEdge(UInt32 a, UInt32 b, UInt32 p, UInt32 q)
{
    return (a == p && b == q) || (a == q && b == p);
}
}

UInt32 AdjacentFace::OppositeVertex(UInt32 a, UInt32 b) const
{
    if (SameEdge(a, b, v[0], v[1]))
        return v[2];
    if (SameEdge(a, b, v[0], v[2]))
        return v[1];
    if (SameEdge(a, b, v[1], v[2]))
        return v[0];
    return 0xFFFFFFFFu;
}

UInt8 AdjacentFace::EdgeNumber(UInt32 a, UInt32 b) const
{
    if (SameEdge(a, b, v[0], v[1]))
        return 0;
    if (SameEdge(a, b, v[0], v[2]))
        return 1;
    if (SameEdge(a, b, v[1], v[2]))
        return 2;
    return kNoEdge;
}

UInt8 AdjacentFace::DirectedEdgeNumber(UInt32 a, UInt32 b, bool reverse) const
{
    // For a face (7, 8, 9), 7 -> 8 gives 0 and 8 -> 7 gives kNoEdge; with reverse set the two
    // answers change places.
    if (reverse)
    {
        const UInt32 t = a;
        a = b;
        b = t;
    }
    if (a == v[0] && b == v[1])
        return 0;
    if (a == v[2] && b == v[0])
        return 1;
    if (a == v[1] && b == v[2])
        return 2;
    return kNoEdge;
}

TriangleAdjacency::TriangleAdjacency() : m_Faces(kMemGeometryTemp) {}

bool TriangleAdjacency::Link(UInt32 a, UInt32 b, UInt32 p, UInt32 q)
{
    AdjacentFace& first = m_Faces[a];
    AdjacentFace& second = m_Faces[b];
    const UInt8 inFirst = first.EdgeNumber(p, q);
    const UInt8 inSecond = second.EdgeNumber(p, q);
    if (inFirst == AdjacentFace::kNoEdge || inSecond == AdjacentFace::kNoEdge)
        return false;
    // An edge number is at most 2, so the top two bits are never both set and a link cannot equal
    // kNoNeighbour. With faces 0 = (0, 1, 2) and 1 = (2, 1, 3), edge {1, 2} is number 2 in face 0
    // and 0 in face 1: face 0 stores 1, face 1 stores 0x80000000.
    first.link[inFirst] = b | (UInt32(inSecond) << 30);
    second.link[inSecond] = a | (UInt32(inFirst) << 30);
    return true;
}

bool TriangleAdjacency::Build(const StripBuilderInput& input)
{
    m_Faces.clear();
    const UInt32 faceCount = input.faceCount;
    if (faceCount == 0 || faceCount > AdjacentFace::kFaceMask || (input.indices16 == nullptr && input.indices32 == nullptr))
        return false;
    const size_t edgeCount = size_t(faceCount) * 3;
    dynamic_array<Edge> edges(kMemGeometryTemp);
    if (!m_Faces.resize_uninitialized(faceCount) || !edges.resize_uninitialized(edgeCount))
    {
        m_Faces.clear();
        return false;
    }
    for (UInt32 f = 0; f < faceCount; ++f)
    {
        AdjacentFace& face = m_Faces[f];
        for (int c = 0; c < 3; ++c)
        {
            const size_t i = size_t(f) * 3 + size_t(c);
            face.v[c] = input.indices16 != nullptr ? UInt32(input.indices16[i]) : input.indices32[i];
            face.link[c] = AdjacentFace::kNoNeighbour;
        }
        const UInt32 pairs[3][2] = { { face.v[0], face.v[1] }, { face.v[0], face.v[2] }, { face.v[1], face.v[2] } };
        for (int e = 0; e < 3; ++e)
        {
            // Ordering the two ends makes the edge compare equal from both faces, whichever way
            // each runs along it.
            const UInt32 p = pairs[e][0], q = pairs[e][1];
            edges[size_t(f) * 3 + size_t(e)] = Edge{ p < q ? p : q, p < q ? q : p, f };
        }
    }

    // Three stable passes, last key first: the ranks order by larger, then smaller, then face.
    dynamic_array<UInt32> column(kMemGeometryTemp);
    if (!column.resize_uninitialized(edgeCount))
    {
        m_Faces.clear();
        return false;
    }
    RankRadixSort sorter;
    for (int key = 0; key < 3; ++key)
    {
        // The column is refilled in record order, not rank order, so one sorter must serve all
        // three passes.
        for (size_t i = 0; i < edgeCount; ++i)
            column[i] = key == 0 ? edges[i].face : key == 1 ? edges[i].smaller : edges[i].larger;
        if (!sorter.Sort(column.data(), UInt32(edgeCount), true))
        {
            m_Faces.clear();
            return false;
        }
    }
    const UInt32* order = sorter.GetRanks();

    UInt32 shared[2] = { 0, 0 };
    int sharing = 0;
    UInt32 currentSmaller = edges[order[0]].smaller, currentLarger = edges[order[0]].larger;
    bool ok = true;
    // The first record matches the starting key and so opens the first run.
    for (size_t i = 0; i < edgeCount && ok; ++i)
    {
        const Edge& edge = edges[order[i]];
        if (edge.smaller == currentSmaller && edge.larger == currentLarger)
        {
            if (sharing == 2)
                ok = false;
            else
                shared[sharing++] = edge.face;
            continue;
        }
        if (sharing == 2)
            ok = Link(shared[0], shared[1], currentSmaller, currentLarger);
        shared[0] = edge.face;
        sharing = 1;
        currentSmaller = edge.smaller;
        currentLarger = edge.larger;
    }
    // The loop links a run only when the next one begins, so the last run is linked here.
    if (ok && sharing == 2)
        ok = Link(shared[0], shared[1], currentSmaller, currentLarger);
    if (!ok)
        m_Faces.clear();
    return ok;
}
