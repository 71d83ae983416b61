// Mesh bounds, recalculated normals and transformed copies.
#include <cmath>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// centre and extent of the gathered box, or the zero box when nothing was gathered.
AABB BoundsOfGathered(const MinMaxBounds& box, bool gathered)
{
    // The flag keeps an empty MinMaxBounds from being asked for a centre and extent when no point
    // went in.
    if (!gathered)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB(box.GetCenter(), box.GetExtent());
}
}

// The mesh's box covers all vertices, even those no triangle uses, while a sub-mesh's box covers
// just the vertices its indices name. Users are notified once, after all boxes are in place.
void Mesh::RecalculateBounds()
{
    MinMaxBounds box;
    // Without a position channel the count is 0, so neither loop below reads through the position
    // iterator.
    const UInt32 count = m_VertexData.HasChannel(kShaderChannelVertex) ? GetVertexCount() : 0;
    StrideIterator<Vector3f> position = GetVertexBegin();
    for (UInt32 i = 0; i < count; ++i, ++position)
        box.Encapsulate(*position);
    m_LocalAABB = BoundsOfGathered(box, count != 0);
    for (UInt32 s = 0; s < GetSubMeshCount(); ++s)
    {
        MinMaxBounds subBox;
        const SubMesh& sub = m_SubMeshes[s];
        const UInt16* indices = GetSubMeshBuffer16(int(s));
        bool gathered = false;
        if (indices != nullptr && count != 0)
            for (UInt32 i = 0; i < sub.indexCount; ++i)
                if (indices[i] < count)
                {
                    subBox.Encapsulate(GetVertexBegin()[indices[i]]);
                    gathered = true;
                }
        m_SubMeshes[s].localAABB = BoundsOfGathered(subBox, gathered);
    }
    NotifyObjectUsers(kDidModifyBounds);
}

// Refreshes one sub-mesh and leaves m_LocalAABB as it is. subMesh must be a valid number;
// SetIndicesComplex checks it before calling.
void Mesh::RecalculateSubMeshBounds(int subMesh)
{
    MinMaxBounds box;
    SubMesh& sub = m_SubMeshes[size_t(subMesh)];
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    const UInt32 count = m_VertexData.HasChannel(kShaderChannelVertex) ? GetVertexCount() : 0;
    bool gathered = false;
    if (indices != nullptr)
        for (UInt32 i = 0; i < sub.indexCount; ++i)
            if (indices[i] < count)
            {
                box.Encapsulate(GetVertexBegin()[indices[i]]);
                gathered = true;
            }
    sub.localAABB = BoundsOfGathered(box, gathered);
    NotifyObjectUsers(kDidModifyBounds);
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Replaces the mesh's box alone; the boxes of the sub-meshes keep their values.
    m_LocalAABB = bounds;
    NotifyObjectUsers(kDidModifyBounds);
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    // The vertex data is rewritten in place below, so the wait has to come before the first write.
    WaitOnRenderThreadUse();
    const UInt32 count = GetVertexCount();
    if (count != 0)
    {
        // Adds the normal channel while keeping those already present. The iterators are fetched
        // after this, since a new channel changes the vertex layout.
        if (!m_VertexData.HasChannel(kShaderChannelNormal))
            ResizeVertices(count, GetAvailableChannels() | (1u << kShaderChannelNormal));
        TemporaryIndexContainer triangles(kMemGeometryTemp);
        GetTriangles(triangles);
        StrideIterator<Vector3f> normals = GetNormalBegin();
        const StrideIterator<Vector3f> positions = GetVertexBegin();
        // The normals serve as accumulators, so old values must be cleared or they would leak into
        // the sums.
        for (UInt32 i = 0; i < count; ++i)
            normals[i] = Vector3f(0, 0, 0);
        const size_t triangleCount = triangles.size() / 3;
        for (size_t t = 0; t < triangleCount; ++t)
        {
            const UInt32 i0 = triangles[3 * t], i1 = triangles[3 * t + 1], i2 = triangles[3 * t + 2];
            if (i0 >= count || i1 >= count || i2 >= count)
                continue;
            const Vector3f p0 = positions[i0];
            // The cross product is left unnormalised: its length is twice the triangle's area, so
            // larger faces weigh more. Right-angled legs of 1 and 1 add a vector of length 1, legs
            // of 2 and 2 one of length 4. Vertices that share a position but not an index are
            // summed apart, which keeps hard edges.
            const Vector3f n = Cross(positions[i1] - p0, positions[i2] - p0);
            normals[i0] += n;
            normals[i1] += n;
            normals[i2] += n;
        }
        for (UInt32 i = 0; i < count; ++i)
        {
            Vector3f& n = normals[i];
            const float s = n.x * n.x + n.y * n.y + n.z * n.z;
            // A vertex that no triangle uses, or whose faces cancel out, has a zero sum; it stays
            // zero instead of being divided by zero.
            if (s != 0.0f)
                n = n * (1.0f / std::sqrt(s));
        }
    }
    m_VerticesDirty = true;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const UInt32 count = source.GetVertexCount();
    const UInt32 mask = source.GetAvailableChannels();
    // Gives this mesh the source's vertex count and channels, so a channel tested on the source
    // below also exists here.
    ResizeVertices(count, mask);
    if (source.m_VertexData.HasChannel(kShaderChannelVertex))
        TransformPoints3x4(matrix, &*source.GetVertexBegin(), source.GetVertexBegin().GetStride(), &*GetVertexBegin(),
                           GetVertexBegin().GetStride(), count);
    // Unlike the combiner's NormalMatrix, this takes the inverse transpose for any scale and
    // normalises each result. With scale (2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0) and then
    // about (0.447, 0.894, 0).
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    if (source.m_VertexData.HasChannel(kShaderChannelNormal))
    {
        StrideIterator<Vector3f> in = source.GetNormalBegin(), out = GetNormalBegin();
        for (UInt32 i = 0; i < count; ++i, ++in, ++out)
            *out = NormalizeSafe(normalMatrix.MultiplyVector3(*in));
    }
    if (source.m_VertexData.HasChannel(kShaderChannelTangent))
    {
        StrideIterator<Vector4f> in = source.GetTangentBegin(), out = GetTangentBegin();
        for (UInt32 i = 0; i < count; ++i, ++in, ++out)
        {
            const Vector3f xyz = NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(in->x, in->y, in->z)));
            *out = Vector4f(xyz.x, xyz.y, xyz.z, in->w);
        }
    }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    // Colours and both uv sets do not depend on the matrix, so they are copied in their stored
    // form. Positions, normals and tangents are left out of this mask because they were written
    // above.
    const UInt32 asStored = mask & ((1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1));
    CopyChannels(count, asStored, source.m_VertexData.GetChannels(), source.m_VertexData.GetStreams(),
                 source.m_VertexData.GetDataPtr(), m_VertexData.GetChannels(), m_VertexData.GetStreams(),
                 m_VertexData.GetDataPtr());
    // The colours were copied without conversion, so the flag that describes their byte order has
    // to come along.
    m_ColorsSwapped = source.m_ColorsSwapped;
    m_LocalAABB = source.m_LocalAABB;
    m_VerticesDirty |= mask != 0;
    m_IndicesDirty = true;
    // The follow-up calls come after vertices, indices and skin are all in place, so whoever
    // reacts to them finds the finished copy.
    PositionsOrIndicesChanged();
    NotifyObjectUsers(kDidModifyMesh);
    ClearSkinCaches();
}
