#pragma once
// CompressedMesh: the stored form of a mesh of compression level 1 to 3. Every channel is
// quantised into a packed bit vector with the widths of the level; indices, signs, skin
// weights (in 31ths), bone indices and colours are packed integers. Bind poses travel in
// the mesh's own field, so compression leaves m_BindPoses empty.
#include "Runtime/Filters/Mesh/PackedBitVector.h"

class Mesh;
class VertexData;

// Bit widths of the float channels at a compression level (0 for levels outside 1..3).
struct MeshCompressionBits
{
    int positions;
    int uvs;
    int normals;
    int tangents;
};
MeshCompressionBits GetMeshCompressionBits(int level);

class CompressedMesh
{
public:
    // Fills the record from the mesh (colours in r, g, b, a order). A mesh with vertices but no
    // position channel stores zero positions, so that its vertex count and other channels survive.
    void Compress(const Mesh& mesh, UInt8 level);
    // Rebuilds the index array, vertex data, skin and, when stored, the bind poses. Refuses (false,
    // the mesh untouched) a record whose vectors disagree with their bytes, whose per-vertex counts
    // overrun the vertex count, whose weights run out of vertices or bone indices, or whose
    // indices reach past the vertices.
    bool Decompress(Mesh& mesh) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    PackedFloatVector m_Vertices;   // 3 per vertex
    PackedFloatVector m_UV;         // 2 per vertex; set 1 after set 0 when both are present
    PackedFloatVector m_BindPoses;  // 16 per matrix
    PackedFloatVector m_Normals;    // x, y per vertex
    PackedIntVector m_NormalSigns;  // z > 0 per vertex
    PackedFloatVector m_Tangents;   // x, y per vertex
    PackedIntVector m_TangentSigns; // z > 0, w > 0 per vertex
    PackedIntVector m_Weights;      // 1 to 3 per vertex, in 31ths
    PackedIntVector m_BoneIndices;  // one per weight, one more for an implied fourth weight
    PackedIntVector m_Triangles;    // the 16-bit index array
    PackedIntVector m_Colors;       // r | g << 8 | b << 16 | a << 24 per vertex

private:
    void CompressChannels(const VertexData& vertices, const MeshCompressionBits& bits);
    bool CheckCounts() const;
};
