#pragma once
// StripBuilder: turns a triangle list into one triangle strip whose triangles keep the winding of
// their faces. Strips grow over shared edges from seed faces with the fewest neighbours, three
// directions are tried from every seed and the longest kept; all strips are then joined into one
// with degenerate triangles, each strip starting at an even position. Used by one thread.
#include "Runtime/Filters/Mesh/ChunkedIntBuffer.h"
#include "Runtime/Filters/Mesh/TriangleAdjacency.h"

// The builder's strips: pointers into memory the builder owns, valid until it is destroyed.
struct StripBuilderResult
{
    UInt32 stripCount = 0;
    const UInt32* stripLengths = nullptr;
    const UInt32* stripIndices = nullptr;
};

class StripBuilder
{
public:
    StripBuilder();

    // The adjacency of the input's faces; false when it cannot be built (see TriangleAdjacency).
    bool Build(const StripBuilderInput& input);
    // The strips, joined into one (strip count 1); false without a built adjacency or when memory
    // cannot be had. When only the joining fails, true with the separate strips.
    bool Compute(StripBuilderResult& result);

private:
    // The attempt arrays of one start direction.
    struct Attempt
    {
        dynamic_array<UInt32> indices;
        dynamic_array<UInt32> faces;
        UInt32 length;
        UInt32 forwardLength;
        // The entries the last attempt wrote, reset before the next one.
        UInt32 usedIndices;
        UInt32 usedFaces;
    };
    bool PrepareScratch(UInt32 faceCount);
    // Appends the best strip from the seed and returns its face count.
    UInt32 BuildBestStrip(UInt32 seed);
    // Walks from face f over the start edge (a, b), writing indices and faces; returns the indices written.
    UInt32 Walk(UInt32 f, UInt32 a, UInt32 b, UInt32* indices, UInt32* faces, bool reverse);
    bool Join(StripBuilderResult& result);

    TriangleAdjacency m_Adjacency;
    bool m_Built;
    dynamic_array<UInt8> m_Tags;
    dynamic_array<UInt8> m_ScratchTags;
    Attempt m_Attempts[3];
    UInt32 m_StripCount;
    ChunkedIntBuffer m_StripLengths;
    ChunkedIntBuffer m_StripIndices;
    UInt32 m_JoinedLength;
    ChunkedIntBuffer m_JoinedIndices;
};
