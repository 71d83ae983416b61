#pragma once
// TriangleStripBuilder chains triangles that share an edge into strips. It extends a
// strip only through a shared edge and only when the new triangle keeps its winding
// in the strip, so every strip turned back into a list gives its input triangles as
// they were wound. Pieces that share no edge end up in separate strips; triangles with
// two equal indices are left out. The strips are not necessarily the fewest possible.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class TriangleStripBuilder
{
public:
    TriangleStripBuilder();

    // Reads triangleCount triangles from indices32, or from indices16 when indices32 is null.
    // False when the working memory cannot be had.
    bool Init(UInt32 triangleCount, const UInt32* indices32, const UInt16* indices16);
    // True with the number of strips, their lengths and all their indices one after the
    // other; false when Init did not succeed. The pointers stay valid until the builder goes.
    bool BuildStrips(UInt32& stripCount, const UInt32*& stripLengths, const UInt32*& stripIndices);

private:
    struct EdgeEntry
    {
        UInt64 edge;
        UInt32 triangle;
    };

    UInt32 Vertex(UInt32 triangle, int corner) const { return m_Triangles[triangle * 3 + corner]; }
    // An unused triangle that continues a strip whose last two indices are p, q with the
    // next window at position windowIndex, and its third vertex; false when none does.
    bool FindContinuation(UInt32 p, UInt32 q, size_t windowIndex, UInt32& triangle, UInt32& third) const;
    // The strip from triangle t starting at corner first, marking its triangles when commit.
    size_t GrowStrip(UInt32 t, int first, bool commit);
    UInt32 UnusedNeighbours(UInt32 t) const;

    dynamic_array<UInt32> m_Triangles;
    dynamic_array<EdgeEntry> m_Edges;
    dynamic_array<UInt8> m_Used;
    dynamic_array<UInt32> m_Lengths;
    dynamic_array<UInt32> m_Indices;
    dynamic_array<UInt32> m_Scratch;
    dynamic_array<UInt32> m_StripTriangles;
    bool m_Ready;
};

// Turns a 32-bit triangle list into one strip: false (and out empty) for no indices, a
// builder failure or anything but exactly one strip.
bool BuildTriangleStrip(const UInt32* triangles, UInt32 indexCount, dynamic_array<UInt32>& out);
