#pragma once
// TriangleAdjacency: for every face of a triangle list, which face touches it over which edge.
// Edge numbers inside a face: 0 = {V0, V1}, 1 = {V0, V2}, 2 = {V1, V2}. Used by one thread.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The faces to build strips from: three references per face, read from the 16-bit list when it is
// not null (zero-extended), else from the 32-bit list.
struct StripBuilderInput
{
    UInt32 faceCount = 0;
    const UInt32* indices32 = nullptr;
    const UInt16* indices16 = nullptr;
};

struct AdjacentFace
{
    enum : UInt32 { kNoNeighbour = 0xFFFFFFFFu, kFaceMask = 0x3FFFFFFFu };
    enum : UInt8 { kNoEdge = 255 };

    UInt32 v[3];
    // Per edge number: kNoNeighbour, or the neighbour's index in the low 30 bits and the number
    // of the shared edge inside the neighbour in the top 2 bits.
    UInt32 link[3];

    // The vertex that is not on the edge {a, b}; all ones when the face lacks the edge.
    UInt32 OppositeVertex(UInt32 a, UInt32 b) const;
    // The number of the undirected edge {a, b}, kNoEdge when the face lacks it.
    UInt8 EdgeNumber(UInt32 a, UInt32 b) const;
    // The number of the edge running a -> b in the face's own winding (b -> a when reverse is
    // set): 0 for V0 -> V1, 1 for V2 -> V0, 2 for V1 -> V2; kNoEdge otherwise.
    UInt8 DirectedEdgeNumber(UInt32 a, UInt32 b, bool reverse) const;
    int NeighbourCount() const { return (link[0] != kNoNeighbour) + (link[1] != kNoNeighbour) + (link[2] != kNoNeighbour); }
};

class TriangleAdjacency
{
public:
    TriangleAdjacency();

    // The faces in input order with their links. False for no faces, more faces than 30 bits
    // index, an edge shared by three or more faces (a degenerate face's doubled edge counts twice),
    // a pair of faces that cannot be linked, or memory that cannot be had.
    bool Build(const StripBuilderInput& input);

    UInt32 GetFaceCount() const { return UInt32(m_Faces.size()); }
    const AdjacentFace& GetFace(UInt32 face) const { return m_Faces[face]; }

private:
    struct Edge
    {
        UInt32 smaller;
        UInt32 larger;
        UInt32 face;
    };
    bool Link(UInt32 a, UInt32 b, UInt32 p, UInt32 q);

    dynamic_array<AdjacentFace> m_Faces;
};
