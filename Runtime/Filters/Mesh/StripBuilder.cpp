#include "Runtime/Filters/Mesh/StripBuilder.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Filters/Mesh/RankRadixSort.h"

StripBuilder::StripBuilder()
    : m_Built(false), m_Tags(kMemGeometryTemp), m_ScratchTags(kMemGeometryTemp),
      m_Attempts{ { dynamic_array<UInt32>(kMemGeometryTemp), dynamic_array<UInt32>(kMemGeometryTemp), 0, 0, 0, 0 },
                  { dynamic_array<UInt32>(kMemGeometryTemp), dynamic_array<UInt32>(kMemGeometryTemp), 0, 0, 0, 0 },
                  { dynamic_array<UInt32>(kMemGeometryTemp), dynamic_array<UInt32>(kMemGeometryTemp), 0, 0, 0, 0 } },
      m_StripCount(0), m_JoinedLength(0)
{
}

bool StripBuilder::Build(const StripBuilderInput& input)
{
    m_Built = m_Adjacency.Build(input);
    return m_Built;
}

bool StripBuilder::PrepareScratch(UInt32 faceCount)
{
    // A strip of every face plus the winding fix's duplicate fits faceCount + 5 indices.
    for (Attempt& attempt : m_Attempts)
    {
        if (!attempt.indices.resize_uninitialized(size_t(faceCount) + 5) || !attempt.faces.resize_uninitialized(size_t(faceCount) + 2))
            return false;
        std::fill(attempt.indices.begin(), attempt.indices.end(), 0xFFFFFFFFu);
        std::fill(attempt.faces.begin(), attempt.faces.end(), 0xFFFFFFFFu);
        attempt.usedIndices = attempt.usedFaces = 0;
    }
    // A copy of the face tags (all clear at the start), kept equal to them between attempts.
    return m_ScratchTags.resize_initialized(faceCount);
}

UInt32 StripBuilder::Walk(UInt32 f, UInt32 a, UInt32 b, UInt32* indices, UInt32* faces, bool reverse)
{
    indices[0] = a;
    indices[1] = b;
    UInt32 length = 2;
    UInt32 facePosition = 0;
    for (;;)
    {
        // The winding alternates along a strip: each neighbour is tested in the other sense.
        reverse = !reverse;
        const AdjacentFace& face = m_Adjacency.GetFace(f);
        const UInt32 c = face.OppositeVertex(a, b);
        indices[length++] = c;
        faces[facePosition++] = f;
        m_ScratchTags[f] = 1;
        const UInt8 edge = face.EdgeNumber(b, c);
        const UInt32 link = face.link[edge];
        if (link == AdjacentFace::kNoNeighbour)
            break;
        const UInt32 g = link & AdjacentFace::kFaceMask;
        if (m_ScratchTags[g] != 0 || m_Adjacency.GetFace(g).DirectedEdgeNumber(b, c, reverse) == AdjacentFace::kNoEdge)
            break;
        a = b;
        b = c;
        f = g;
    }
    return length;
}

UInt32 StripBuilder::BuildBestStrip(UInt32 seed)
{
    const AdjacentFace& face = m_Adjacency.GetFace(seed);
    const UInt32 starts[3][2] = { { face.v[0], face.v[1] }, { face.v[2], face.v[0] }, { face.v[1], face.v[2] } };
    int best = 0;
    for (int i = 0; i < 3; ++i)
    {
        Attempt& attempt = m_Attempts[i];
        // Only what the previous seed wrote needs resetting: this keeps each seed's cost to the
        // length of its strips instead of the face count.
        std::fill(attempt.indices.begin(), attempt.indices.begin() + attempt.usedIndices, 0xFFFFFFFFu);
        std::fill(attempt.faces.begin(), attempt.faces.begin() + attempt.usedFaces, 0xFFFFFFFFu);
        UInt32* indices = attempt.indices.data();
        UInt32* faces = attempt.faces.data();
        const UInt32 forward = Walk(seed, starts[i][0], starts[i][1], indices, faces, false);
        std::reverse(indices, indices + forward);
        std::reverse(faces, faces + (forward - 2));
        // The seed face now ends the reversed part; the walk goes on from it the other way.
        const UInt32 backStart = forward - 3;
        const UInt32 backward = Walk(seed, indices[backStart], indices[backStart + 1], indices + backStart, faces + backStart, true);
        attempt.forwardLength = forward;
        attempt.length = backward + forward - 3;
        // The winding fix may add one index.
        attempt.usedIndices = std::max(forward, attempt.length) + 1;
        attempt.usedFaces = attempt.length - 2;
        // The scratch tags go back to the placed faces' tags: the walks entered untagged faces only.
        for (UInt32 f = 0; f < attempt.usedFaces; ++f)
            m_ScratchTags[faces[f]] = 0;
        if (i > 0 && attempt.length > m_Attempts[best].length)
            best = i;
    }

    Attempt& kept = m_Attempts[best];
    const UInt32 faceCount = kept.length - 2;
    for (UInt32 i = 0; i < faceCount; ++i)
        m_Tags[kept.faces[i]] = m_ScratchTags[kept.faces[i]] = 1;
    UInt32* indices = kept.indices.data();
    UInt32 length = kept.length;
    // With an odd forward length the seed sits at an even position in reversed order: the strip's
    // triangles would run against their faces.
    if ((kept.forwardLength & 1) != 0)
    {
        if (length == 3 || length == 4)
            std::swap(indices[1], indices[2]);
        else
        {
            std::reverse(indices, indices + length);
            if (((length - kept.forwardLength) & 1) != 0)
            {
                std::memmove(indices + 1, indices, size_t(length) * sizeof(UInt32));
                ++length;
            }
        }
    }
    for (UInt32 i = 0; i < length; ++i)
        m_StripIndices.Append(indices[i]);
    m_StripLengths.Append(length);
    return faceCount;
}

bool StripBuilder::Compute(StripBuilderResult& result)
{
    if (!m_Built)
        return false;
    const UInt32 faceCount = m_Adjacency.GetFaceCount();
    if (!m_StripLengths.Init() || !m_StripIndices.Init() || !m_Tags.resize_initialized(faceCount) || !PrepareScratch(faceCount))
        return false;
    dynamic_array<UInt32> connectivity(kMemGeometryTemp);
    if (!connectivity.resize_uninitialized(faceCount))
        return false;
    for (UInt32 f = 0; f < faceCount; ++f)
        connectivity[f] = UInt32(m_Adjacency.GetFace(f).NeighbourCount());
    // Stable: faces of equal connectivity stay in index order.
    RankRadixSort sorter;
    if (!sorter.Sort(connectivity.data(), faceCount, true))
        return false;
    const UInt32* seeds = sorter.GetRanks();

    m_StripCount = 0;
    UInt32 placed = 0;
    UInt32 position = 0;
    while (placed < faceCount)
    {
        while (m_Tags[seeds[position]] != 0)
            ++position;
        placed += BuildBestStrip(seeds[position]);
        ++m_StripCount;
    }
    m_Tags.clear_dealloc();
    if (m_StripLengths.Failed() || m_StripIndices.Failed())
        return false;
    result.stripCount = m_StripCount;
    result.stripLengths = m_StripLengths.Collapse();
    result.stripIndices = m_StripIndices.Collapse();
    if (result.stripLengths == nullptr || result.stripIndices == nullptr)
        return false;
    Join(result);
    return true;
}

bool StripBuilder::Join(StripBuilderResult& result)
{
    if (!m_JoinedIndices.Init())
        return false;
    m_JoinedLength = 0;
    const UInt32* p = result.stripIndices;
    const UInt32* previousLast = nullptr;
    for (UInt32 s = 0; s < result.stripCount; ++s)
    {
        const UInt32* strip = p;
        UInt32 length = result.stripLengths[s];
        p += length;
        if (s > 0)
        {
            m_JoinedIndices.Append(*previousLast).Append(strip[0]);
            m_JoinedLength += 2;
            if ((m_JoinedLength & 1) != 0)
            {
                // A strip that the winding fix began with a duplicate gives it up instead.
                if (length > 1 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    m_JoinedIndices.Append(strip[0]);
                    ++m_JoinedLength;
                }
            }
        }
        for (UInt32 i = 0; i < length; ++i)
            m_JoinedIndices.Append(strip[i]);
        m_JoinedLength += length;
        previousLast = strip + length - 1;
    }
    if (m_JoinedIndices.Failed())
        return false;
    const UInt32* joined = m_JoinedIndices.Collapse();
    if (joined == nullptr)
        return false;
    result.stripCount = 1;
    result.stripLengths = &m_JoinedLength;
    result.stripIndices = joined;
    return true;
}
