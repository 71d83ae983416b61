// Mesh sub-meshes and the index buffer: counts, replacing ranges, reading
// triangles back, strip conversion, vertex ranges and the upload record.
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/TriangleStrips.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// sixteenBit must match the real element type behind the pointer. The result is widened to 32
// bits, so callers can range-check it before it is narrowed for storage.
UInt32 ReadSourceIndex(const void* indices, UInt32 i, bool sixteenBit)
{
    return sixteenBit ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
}
}

// firstByte is an offset in bytes, so it is added before the cast. Null means that the whole
// buffer is empty; an empty sub-mesh in a filled buffer still gets a pointer, so callers go by
// indexCount. The pointer goes stale once the buffer is resized.
const UInt16* Mesh::GetSubMeshBuffer16(int subMesh) const
{
    if (m_IndexBuffer.size() == 0)
        return nullptr;
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[size_t(subMesh)].firstByte);
}

void Mesh::SetSubMeshCount(UInt32 count)
{
    WaitOnRenderThreadUse();
    const UInt32 current = GetSubMeshCount();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < current)
    {
        // Sub-mesh ranges lie back to back in order, so cutting at the first removed one drops
        // exactly the removed indices. Counts of 6, 3 and 9 start at bytes 0, 12 and 18; keeping
        // two leaves 18 bytes.
        m_IndexBuffer.resize_uninitialized(m_SubMeshes[count].firstByte);
        m_SubMeshes.resize_uninitialized(count);
        return;
    }
    if (count > current)
    {
        SubMesh appended;
        // New sub-meshes start at the end of the buffer, which keeps the ranges in order for
        // ReplaceSubMeshIndices.
        appended.firstByte = UInt32(m_IndexBuffer.size());
        for (UInt32 i = current; i < count; ++i)
            m_SubMeshes.push_back(appended);
        RecalculateBounds();
    }
}

bool Mesh::SetIndices(const UInt32* indices, UInt32 count, UInt32 subMesh, int topology)
{
    return SetIndicesComplex(indices, count, subMesh, topology, 4);
}

// The checks all come before the first change, so a false return leaves indices and sub-meshes as
// they were. A null pointer with a count of 0 is accepted and empties the sub-mesh.
bool Mesh::SetIndicesComplex(const void* indices, UInt32 count, UInt32 subMesh, int topology, int flags)
{
    WaitOnRenderThreadUse();
    const bool resizeOnly = (flags & kIndicesResizeOnly) != 0;
    const bool sixteenBit = (flags & kIndicesUInt16) != 0;
    if (indices == nullptr && count != 0 && !resizeOnly)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kTopologyTriangles && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if (!resizeOnly)
    {
        const UInt32 vertexCount = GetVertexCount();
        // Checked at full width, before storage narrows the value: 65536 would otherwise be stored
        // as 0 and pass for a valid vertex.
        for (UInt32 i = 0; i < count; ++i)
            if (ReadSourceIndex(indices, i, sixteenBit) >= vertexCount)
            {
                ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
    }
    ReplaceSubMeshIndices(subMesh, resizeOnly ? nullptr : indices, count, topology, flags);
    if ((flags & kIndicesWholeMesh) != 0)
    {
        // Skips the scan of the indices by taking the full vertex range and the mesh's present
        // box, so m_LocalAABB should be up to date. The values go to sub-mesh 0 whatever subMesh
        // is.
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        // In a resize-only call these scans see the kept indices and, after growth, zeros in the
        // added part.
        RecalculateSubMeshVertexRange(int(subMesh));
        RecalculateSubMeshBounds(int(subMesh));
    }
    m_IndicesDirty = true;
    PositionsOrIndicesChanged();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Resizes one range inside the shared buffer and shifts the ranges behind it. With counts 6, 3 and
// 9, growing the middle one to 6 adds 6 bytes: the last 18 bytes move from offset 18 to 24, and
// the third firstByte becomes 12 + 2 x 6 = 24. indices must not point into m_IndexBuffer, whose
// contents move before they are read.
void Mesh::ReplaceSubMeshIndices(UInt32 subMesh, const void* indices, UInt32 count, int topology, int flags)
{
    SubMesh& target = m_SubMeshes[subMesh];
    const size_t end = size_t(target.firstByte) + 2 * size_t(target.indexCount);
    const size_t oldSize = m_IndexBuffer.size();
    const size_t newBytes = 2 * size_t(count);
    const size_t oldBytes = 2 * size_t(target.indexCount);
    if (newBytes > oldBytes)
    {
        const size_t delta = newBytes - oldBytes;
        // Growing resizes first, to make room for the tail, and takes the data pointer afterwards
        // because the storage may have moved. memmove is needed as the two tail ranges can
        // overlap.
        m_IndexBuffer.resize_uninitialized(oldSize + delta);
        UInt8* data = m_IndexBuffer.data();
        std::memmove(data + end + delta, data + end, oldSize - end);
        std::memset(data + end, 0, delta);
    }
    else if (newBytes < oldBytes)
    {
        const size_t delta = oldBytes - newBytes;
        UInt8* data = m_IndexBuffer.data();
        // Shrinking moves the tail down before the resize, which would otherwise cut off its last
        // bytes.
        std::memmove(data + end - delta, data + end, oldSize - end);
        m_IndexBuffer.resize_uninitialized(oldSize - delta);
    }
    target.indexCount = count;
    target.topology = topology;
    // Each start follows from the range before it, so the new indexCount must already be stored
    // and the loop must run upwards.
    for (size_t i = subMesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;
    if (indices == nullptr)
        return;
    UInt16* destination = reinterpret_cast<UInt16*>(m_IndexBuffer.data() + target.firstByte);
    const bool sixteenBit = (flags & kIndicesUInt16) != 0;
    for (UInt32 i = 0; i < count; ++i)
        destination[i] = UInt16(ReadSourceIndex(indices, i, sixteenBit));
}

void Mesh::RecalculateSubMeshVertexRange(int subMesh)
{
    SubMesh& s = m_SubMeshes[size_t(subMesh)];
    // An empty sub-mesh has no lowest or highest index; the start values below would give 0 -
    // 65535 + 1, which wraps.
    if (s.indexCount == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    const UInt16* indices = GetSubMeshBuffer16(subMesh);
    // Starting at opposite ends of the 16-bit range lets the first index replace both.
    UInt32 lowest = 65535, highest = 0;
    for (UInt32 i = 0; i < s.indexCount; ++i)
    {
        lowest = std::min<UInt32>(lowest, indices[i]);
        highest = std::max<UInt32>(highest, indices[i]);
    }
    s.firstVertex = lowest;
    // The range is inclusive and counts unused vertices in between: indices 4, 9 and 6 give
    // firstVertex 4 and vertexCount 6.
    s.vertexCount = highest - lowest + 1;
}

// Adds to the end of out without clearing it, which lets GetTriangles gather several sub-meshes in
// one list. On a bad sub-mesh number it logs the caller's text and adds nothing.
void Mesh::AppendTriangles(TemporaryIndexContainer& out, UInt32 subMesh, const char* error) const
{
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString(error);
        return;
    }
    const SubMesh& s = m_SubMeshes[subMesh];
    const UInt16* indices = GetSubMeshBuffer16(int(subMesh));
    if (indices == nullptr || s.indexCount == 0)
        return;
    if (s.topology == kTopologyTriangleStrip)
    {
        AppendStripAsTriangles(indices, int(s.indexCount), out);
        return;
    }
    const size_t old = out.size();
    if (s.topology == kTopologyQuads)
    {
        // Trailing indices that form no complete quad give nothing.
        const UInt32 quads = s.indexCount / 4;
        // Two triangles per quad: 10 indices make 2 quads and 12 output indices.
        out.resize_uninitialized(old + size_t(quads) * 6);
        UInt32* dst = out.data() + old;
        for (UInt32 q = 0; q < quads; ++q, indices += 4, dst += 6)
        {
            // The quad is split along its 0-2 diagonal, and both halves keep its winding.
            dst[0] = indices[0], dst[1] = indices[1], dst[2] = indices[2];
            dst[3] = indices[0], dst[4] = indices[2], dst[5] = indices[3];
        }
        return;
    }
    // Indices of the remaining topologies are copied one for one, widened to 32 bits.
    out.resize_uninitialized(old + s.indexCount);
    std::copy(indices, indices + s.indexCount, out.data() + old);
}

void Mesh::GetTriangles(TemporaryIndexContainer& out) const
{
    out.clear();
    for (UInt32 s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s, "Failed getting triangles. Submesh index is out of bounds.");
}

void Mesh::GetTriangles(TemporaryIndexContainer& out, UInt32 subMesh) const
{
    // Cleared before the range check, so a bad sub-mesh number leaves out empty instead of holding
    // old triangles.
    out.clear();
    AppendTriangles(out, subMesh, "Failed getting triangles. Submesh index is out of bounds.");
}

void Mesh::GetIndices(TemporaryIndexContainer& out, UInt32 subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorString("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[subMesh];
    const UInt16* indices = GetSubMeshBuffer16(int(subMesh));
    if (indices == nullptr)
        return;
    // The indices come back as stored, with strips and quads left unconverted, so the reader needs
    // the sub-mesh's topology to interpret them.
    out.resize_uninitialized(s.indexCount);
    std::copy(indices, indices + s.indexCount, out.data());
}

// Triangles are numbered across all sub-meshes, in order, after strips and quads are converted;
// number 2 reads entries 6, 7 and 8. The full list is rebuilt on each call, so a loop over many
// triangles does better with GetTriangles. When the result is false, out is untouched.
bool Mesh::GetTriangle(UInt32 triangleIndex, UInt32 out[3]) const
{
    TemporaryIndexContainer triangles(kMemGeometryTemp);
    GetTriangles(triangles);
    if (triangleIndex >= triangles.size() / 3)
        return false;
    out[0] = triangles[3 * size_t(triangleIndex)];
    out[1] = triangles[3 * size_t(triangleIndex) + 1];
    out[2] = triangles[3 * size_t(triangleIndex) + 2];
    return true;
}

void Mesh::DestripifySubMeshes()
{
    if (m_IndexBuffer.size() == 0 || m_SubMeshes.size() == 0)
        return;
    dynamic_array<UInt16> triangles(kMemGeometryTemp);
    for (UInt32 s = 0; s < GetSubMeshCount(); ++s)
    {
        if (m_SubMeshes[s].topology != kTopologyTriangleStrip)
            continue;
        triangles.clear();
        // Converted into a separate array because the next call shifts the index buffer. The
        // buffer pointer is fetched anew for each sub-mesh for the same reason.
        AppendStripAsTriangles(GetSubMeshBuffer16(int(s)), int(m_SubMeshes[s].indexCount), triangles);
        ReplaceSubMeshIndices(s, triangles.data(), UInt32(triangles.size()), kTopologyTriangles, kIndicesUInt16);
    }
}

void Mesh::SetLegacyLODData(const LegacyLODContainer& lods)
{
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    if (lods.empty())
        return;
    // Just the first level is used; entry i of its meshData becomes sub-mesh i. The vertices must
    // already be set, or SetIndicesComplex refuses the indices.
    const LegacyLODData& first = lods[0];
    SetSubMeshCount(UInt32(first.meshData.size()));
    dynamic_array<UInt16> triangles(kMemGeometryTemp);
    for (size_t i = 0; i < first.meshData.size(); ++i)
    {
        const LegacyMeshData& data = first.meshData[i];
        // Faces take precedence, and the strip is converted only when there are none. Of 8 face
        // entries, 8 / 3 * 3 = 6 are used, which satisfies the multiple-of-3 check.
        if (!data.faces.empty())
        {
            // Whole faces only.
            SetIndicesComplex(data.faces.data(), UInt32(data.faces.size() / 3 * 3), UInt32(i), kTopologyTriangles, kIndicesUInt16);
            continue;
        }
        triangles.clear();
        AppendStripAsTriangles(data.strip.data(), int(data.strip.size()), triangles);
        SetIndicesComplex(triangles.data(), UInt32(triangles.size()), UInt32(i), kTopologyTriangles, kIndicesUInt16);
    }
}

int Mesh::GetPrimitiveCount() const
{
    int count = 0;
    for (const SubMesh& s : m_SubMeshes)
    {
        // Signed on purpose of the subtractions below: a strip with 0 or 1 indices gives a
        // negative number that max turns into 0, where an unsigned one would wrap. A quad counts
        // as two primitives, so 10 indices give 10 / 4 * 2 = 4.
        const int n = int(s.indexCount);
        switch (s.topology)
        {
        case kTopologyTriangles: count += n / 3; break;
        case kTopologyTriangleStrip: count += std::max(n - 2, 0); break;
        case kTopologyQuads: count += n / 4 * 2; break;
        case kTopologyLines: count += n / 2; break;
        case kTopologyLineStrip: count += std::max(n - 1, 0); break;
        case kTopologyPoints: count += n; break;
        default: break;
        }
    }
    return count;
}

void Mesh::GetIndexUploadDesc(IndexBufferData& out) const
{
    // The record points into m_IndexBuffer and owns nothing, so it is valid until the buffer is
    // next resized or freed.
    out.indices = m_IndexBuffer.size() != 0 ? reinterpret_cast<const UInt16*>(m_IndexBuffer.data()) : nullptr;
    out.count = UInt32(m_IndexBuffer.size() / 2);
    out.hasTopologies = 0;
    // Sets one bit per topology in use: values 0 and 2 give binary 101. The mask keeps the shift
    // below 32, beyond which it would be undefined.
    for (const SubMesh& s : m_SubMeshes)
        out.hasTopologies |= 1u << (unsigned(s.topology) & 31u);
}

// Swaps the bytes of each index in place, so 0x1234 becomes 0x3412 and a second call restores it.
// Until then the other methods would read wrong vertex numbers.
void Mesh::SwapIndexBytes()
{
    UInt8* bytes = m_IndexBuffer.data();
    // Writing the bound as i + 1 < size lets an empty buffer pass without the wrap that size - 1
    // would cause.
    for (size_t i = 0; i + 1 < m_IndexBuffer.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}
