#pragma once
// A mesh as the drawing functions see it: its sub-mesh ranges and its shared device buffer.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/DrawUtil.h"

class MeshDrawable : public DrawableMesh
{
public:
    explicit MeshDrawable(Mesh& mesh) : m_Mesh(mesh) {}
    int GetSubMeshCount() const override { return int(m_Mesh.GetSubMeshCount()); }
    MeshSubMeshRange GetSubMeshRange(int subMesh) const override
    {
        const SubMesh& s = m_Mesh.GetSubMesh(UInt32(subMesh));
        return MeshSubMeshRange{ s.firstByte, s.indexCount, GfxPrimitiveType(s.topology), s.firstVertex, s.vertexCount };
    }
    VBO* GetMeshVBO(UInt32 channelMask) override { return m_Mesh.GetSharedVBO(channelMask); }

private:
    Mesh& m_Mesh;
};
