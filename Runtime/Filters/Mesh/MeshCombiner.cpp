/*
 * Appends the geometry of a list of mesh instances to a destination mesh in two passes that must
 * agree on vertex numbering. CombineMeshes checks the list, then CombineVertices gathers
 * everything in local arrays and refills the destination, and CombineIndices adds the triangles
 * last, since SetIndicesComplex refuses an index whose vertex does not exist yet. No offset table
 * passes between them: both walk the instances in list order and skip those that fail
 * IsUsableCombineInstance, so their running vertex totals match. A change to that order or that
 * test has to reach both passes.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include <algorithm>
#include <cmath>
#include <climits>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kScaleEpsilon = 0.00001f;
// Indices are stored as UInt16: vertex 65535 is the last one they reach.
const size_t kMaxCombinedVertices = 65536;
// Per-instance scratch smaller than this many bytes lives on the stack.
const size_t kStackScratchBytes = 2000;
const size_t kStackNormalMatrices = 31;  // 31 x 64 + 3 < 2000

bool HasChannel(const Mesh& mesh, int channel) { return (mesh.GetAvailableChannels() & (1u << channel)) != 0; }

bool IsDefaultTilingOffset(const Vector4f& st) { return st.x == 1.0f && st.y == 1.0f && st.z == 0.0f && st.w == 0.0f; }

// Scratch of count elements: a stack array when count fits it and the byte rule allows, else the heap.
template<class T, size_t N>
class Scratch
{
public:
    // m_Data may point at m_Stack inside this same object, so a Scratch has to be used where it
    // was built; a memberwise copy would still point at the source's array. The stack path sets no
    // values for a type such as bool, so an element must be written before it is read.
    Scratch(size_t count, bool onStack) : m_Heap(kMemBatchedGeometry)
    {
        if (onStack && count <= N)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_initialized(count);
            m_Data = m_Heap.data();
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Stack[N];
    dynamic_array<T> m_Heap;
    T* m_Data;
};

// The 3x3 that takes normals and tangents into the combined space: the transform divided by its
// uniform scale, or the inverse transpose under non-uniform scale (whose results are renormalised).
Matrix3x3f NormalMatrix(const Matrix4x4f& transform, bool& nonUniform)
{
    Matrix3x3f m(transform);
    // Lengths of the three columns, which are the images of the x, y and z axes.
    const float sx = Magnitude(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)));
    const float sy = Magnitude(Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)));
    const float sz = Magnitude(Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2)));
    nonUniform = std::fabs(sx - sy) >= kScaleEpsilon || std::fabs(sx - sz) >= kScaleEpsilon;
    if (nonUniform)
    {
        // Under unequal scale the plain matrix would tilt normals off their surface. For scale (2,
        // 1, 1) the inverse transpose takes (1, 1, 0) to (0.5, 1, 0), which is no longer of the
        // original length, hence the flag that asks for renormalising.
        m.InvertTranspose();
        return m;
    }
    // A uniform scale of 2 gives 0.5, so unit vectors stay at unit length without a square root
    // per vertex. When sx is 0 the factor 1 avoids a division by zero.
    const float inverse = sx != 0.0f ? 1.0f / sx : 1.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(r, c) *= inverse;
    return m;
}

Vector3f TransformDirection(const Matrix3x3f& m, const Vector3f& v, bool renormalise)
{
    const Vector3f out = m.MultiplyVector3(v);
    return renormalise ? NormalizeSafe(out) : out;
}

// Counts a mesh's whole vertex array for each instance that uses it, as CombineVertices appends
// it: two instances of one 100-vertex mesh give 200, even when they pick different sub-meshes.
size_t CountUsableVertices(const CombineInstances& instances)
{
    size_t total = 0;
    for (const CombineInstance& instance : instances)
        if (IsUsableCombineInstance(instance))
            total += instance.mesh->GetVertexCount();
    return total;
}
}  // namespace

bool IsUsableCombineInstance(const CombineInstance& instance)
{
    // The null test comes first because the calls after it go through the pointer. Nothing is
    // logged here, so an instance that fails just drops out of the pass that asked.
    return instance.mesh != nullptr && instance.mesh->GetVertexData().GetDataPtr() != nullptr &&
           instance.subMeshIndex >= 0 && UInt32(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
}

void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useTransforms)
{
    PROFILER_AUTO(gCombineMeshes, &destination);
    if (!destination.GetIsReadable())
    {
        ErrorString(Format("Cannot combine into mesh that does not allow access: %s", destination.GetName()).c_str());
        return;
    }
    // These checks run before the destination is touched, so a return from here leaves it
    // unchanged. Skipped instances stay in the list and are passed over again by the later passes.
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Mesh* mesh = instances[i].mesh;
        if (mesh == nullptr)
        {
            WarningString(Format("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        // Tested before readability, so an unreadable mesh with a bad sub-mesh index is skipped
        // with a warning and does not stop the combine.
        if (instances[i].subMeshIndex < 0 || UInt32(instances[i].subMeshIndex) >= mesh->GetSubMeshCount())
        {
            WarningString(
                Format("Submesh index %d is invalid for mesh %s.", instances[i].subMeshIndex, mesh->GetName()).c_str());
            continue;
        }
        if (!mesh->GetIsReadable())
        {
            ErrorString(Format("Cannot combine mesh that does not allow access: %s", mesh->GetName()).c_str());
            return;
        }
    }
    // 16-bit indices would wrap past the last vertex they reach: refuse before anything changes.
    const size_t vertexTotal = CountUsableVertices(instances);
    if (vertexTotal >= kMaxCombinedVertices)
    {
        ErrorString(Format("Cannot combine into mesh %s: %zu vertices are more than 16-bit indices can address",
                           destination.GetName(), vertexTotal)
                        .c_str());
        return;
    }
    // CombineVertices sets the name after it has cleared the destination, so the string handed to
    // it must outlive that Clear.
    const EngineString name = destination.GetName();
    CombineVertices(instances, name.c_str(), destination, useTransforms);
    // With useVertexOffsets false the indices follow the running vertex total; the instances' own
    // vertexOffset plays no part here.
    CombineIndices(instances, destination, mergeSubMeshes, false);
    // The boxes are built from positions and indices, so this follows both passes.
    destination.RecalculateBounds();
    destination.FormatVertices();
}

void CombineVertices(const CombineInstances& instances, const char* name, Mesh& destination, bool useTransforms)
{
    PROFILER_AUTO(gCombineVertices, &destination);
    const size_t count = instances.size();
    size_t vertexCount = 0;
    size_t bindPoseTotal = 0;
    bool normals = false, tangents = false, uv0 = false, uv1 = false, colors = false, hasInfluences = false,
         hasBindPoses = false;
    // First pass: totals and the union of channels, so that each array is sized once. A channel
    // that one instance has is written for all, with defaults where a mesh lacks it.
    for (const CombineInstance& instance : instances)
    {
        if (!IsUsableCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        vertexCount += mesh.GetVertexCount();
        bindPoseTotal += mesh.GetBindposes().size();
        normals |= HasChannel(mesh, kShaderChannelNormal);
        tangents |= HasChannel(mesh, kShaderChannelTangent);
        uv0 |= HasChannel(mesh, kShaderChannelTexCoord0);
        // An instance with its own tiling and offset asks for uv set 1 even when no mesh has one,
        // because the baked coordinates need a place to go.
        uv1 |= HasChannel(mesh, kShaderChannelTexCoord1) || !IsDefaultTilingOffset(instance.lightmapTilingOffset);
        colors |= HasChannel(mesh, kShaderChannelColor);
        hasInfluences |= !mesh.GetSkin().empty();
        hasBindPoses |= !mesh.GetBindposes().empty();
    }
    // Influences index bind poses, so one kind without the other is dropped. The two flags are
    // gathered over the whole list and may come from different instances.
    const bool skinned = hasInfluences && hasBindPoses;

    dynamic_array<Vector3f> positions(kMemBatchedGeometry);
    dynamic_array<Vector3f> normalData(kMemBatchedGeometry);
    dynamic_array<Vector4f> tangentData(kMemBatchedGeometry);
    dynamic_array<Vector2f> uv0Data(kMemBatchedGeometry);
    dynamic_array<Vector2f> uv1Data(kMemBatchedGeometry);
    dynamic_array<PackedColor32> colorData(kMemBatchedGeometry);
    dynamic_array<BoneInfluence> skin(kMemBatchedGeometry);
    dynamic_array<Matrix4x4f> bindPoses(kMemBatchedGeometry);
    // Uninitialised storage is enough here: the second pass writes all vertexCount elements of
    // each array sized this way, as the usable instances cover the range without gaps.
    positions.resize_uninitialized(vertexCount);
    if (normals)
        normalData.resize_uninitialized(vertexCount);
    if (tangents)
        tangentData.resize_uninitialized(vertexCount);
    if (uv0)
        uv0Data.resize_uninitialized(vertexCount);
    if (uv1)
        uv1Data.resize_uninitialized(vertexCount);
    if (colors)
        colorData.resize_uninitialized(vertexCount);
    if (skinned)
    {
        // This array does need initial values: a mesh whose skin size differs from its vertex
        // count writes no influences, and its vertices keep these.
        skin.resize_initialized(vertexCount);
        bindPoses.reserve(bindPoseTotal);
    }

    // Normal matrices and their non-uniform flags, on the stack for small instance lists.
    const bool writesDirections = (normals || tangents) && useTransforms;
    // Sized 0 when no direction is transformed. With 32 instances the byte sum is 2051, so the
    // matrices move to the heap, while the flags below stay on the stack up to 1996 instances.
    Scratch<Matrix3x3f, kStackNormalMatrices> normalMatrices(writesDirections ? count : 0,
                                                             count * 64 + 3 < kStackScratchBytes);
    Scratch<bool, kStackScratchBytes> nonUniform(writesDirections ? count : 0, count + 3 < kStackScratchBytes);
    // One matrix per instance, not per vertex. Entries of unusable instances stay unwritten, and
    // the vertex loop skips the same instances, so nothing reads them.
    if (writesDirections)
        for (size_t i = 0; i < count; ++i)
            if (IsUsableCombineInstance(instances[i]))
                normalMatrices[i] = NormalMatrix(instances[i].transform, nonUniform[i]);

    dynamic_array<Vector2f> uvScratch(kMemBatchedGeometry);
    dynamic_array<PackedColor32> colorScratch(kMemBatchedGeometry);
    // First combined vertex of the current instance: meshes of 4, 3 and 5 vertices start at 0, 4
    // and 7. CombineInstanceIndices reaches the same numbers through vertexBase.
    size_t offset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!IsUsableCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        const UInt32 n = mesh.GetVertexCount();

        // Vertex data loaded without a position channel has no positions to read: its vertices
        // sit at the origin, as the other missing channels take their defaults.
        if (HasChannel(mesh, kShaderChannelVertex))
        {
            StrideIterator<Vector3f> p = mesh.GetVertexBegin();
            for (UInt32 v = 0; v < n; ++v, ++p)
                positions[offset + v] = useTransforms ? instance.transform.MultiplyPoint3(*p) : *p;
        }
        else
            std::fill(positions.begin() + offset, positions.begin() + offset + n, Vector3f(0, 0, 0));

        if (normals)
        {
            const bool has = HasChannel(mesh, kShaderChannelNormal);
            // The iterator is taken even when the channel is missing; the test of has below keeps
            // it from being read then.
            StrideIterator<Vector3f> src = mesh.GetNormalBegin();
            for (UInt32 v = 0; v < n; ++v)
            {
                // The default is stored untransformed: a mesh without normals gets (0, 1, 0) in
                // the combined space whatever its rotation.
                Vector3f value(0, 1, 0);
                if (has)
                {
                    value = src[v];
                    if (useTransforms)
                        value = TransformDirection(normalMatrices[i], value, nonUniform[i]);
                }
                normalData[offset + v] = value;
            }
        }
        if (tangents)
        {
            const bool has = HasChannel(mesh, kShaderChannelTangent);
            StrideIterator<Vector4f> src = mesh.GetTangentBegin();
            for (UInt32 v = 0; v < n; ++v)
            {
                Vector4f value(1, 0, 0, 1);
                if (has)
                {
                    value = src[v];
                    if (useTransforms)
                    {
                        const Vector3f xyz =
                            TransformDirection(normalMatrices[i], Vector3f(value.x, value.y, value.z), nonUniform[i]);
                        // w is not part of the direction but the sign that orients the bitangent,
                        // so it bypasses the matrix.
                        value = Vector4f(xyz.x, xyz.y, xyz.z, value.w);
                    }
                }
                tangentData[offset + v] = value;
            }
        }
        if (uv0)
        {
            const bool has = HasChannel(mesh, kShaderChannelTexCoord0);
            StrideIterator<Vector2f> src = mesh.GetUvBegin(0);
            for (UInt32 v = 0; v < n; ++v)
                uv0Data[offset + v] = has ? src[v] : Vector2f(0, 0);
        }
        if (uv1)
        {
            // A mesh without set 1 lends its set 0, and one with neither gets (0, 0). With a
            // tiling and offset of (0.5, 0.5, 0.25, 0), uv (1, 1) becomes (1 x 0.5 + 0.25, 1 x 0.5
            // + 0) = (0.75, 0.5).
            const int set = HasChannel(mesh, kShaderChannelTexCoord1) ? 1 : 0;
            const bool has = HasChannel(mesh, set == 1 ? kShaderChannelTexCoord1 : kShaderChannelTexCoord0);
            const Vector4f& st = instance.lightmapTilingOffset;
            const bool identity = IsDefaultTilingOffset(st);
            StrideIterator<Vector2f> src = mesh.GetUvBegin(set);
            for (UInt32 v = 0; v < n; ++v)
            {
                Vector2f value(0, 0);
                if (has)
                {
                    value = src[v];
                    if (!identity)
                        value = Vector2f(value.x * st.x + st.z, value.y * st.y + st.w);
                }
                uv1Data[offset + v] = value;
            }
        }
        if (colors)
        {
            if (HasChannel(mesh, kShaderChannelColor))
            {
                // GetColors is given no length, so the scratch must hold n entries before the
                // call.
                colorScratch.resize_uninitialized(n);
                mesh.GetColors(colorScratch.data());
                std::copy(colorScratch.begin(), colorScratch.end(), colorData.begin() + offset);
            }
            else
                std::fill(colorData.begin() + offset, colorData.begin() + offset + n, PackedColor32(255, 255, 255, 255));
        }
        if (skinned)
        {
            // Read before this mesh's poses are appended, as its bones begin where the earlier
            // poses end. After a mesh with 3 bind poses, bone index 2 of the next one becomes 5.
            const int boneBase = int(bindPoses.size());
            const Mesh::BoneInfluenceContainer& source = mesh.GetSkin();
            if (source.size() == n)
                for (UInt32 v = 0; v < n; ++v)
                {
                    BoneInfluence b = source[v];
                    // Saturated: a stored index at the top of the range stays past every bone
                    // (refused at skinning) instead of wrapping to a negative one.
                    for (int k = 0; k < 4; ++k)
                        b.boneIndex[k] = int(std::min<long long>((long long)b.boneIndex[k] + boneBase, INT_MAX));
                    skin[offset + v] = b;
                }
            // Poses are appended even when the influences were skipped. A mesh used by two
            // instances adds its poses twice, so each instance has its own block to index.
            for (const Matrix4x4f& pose : mesh.GetBindposes())
                bindPoses.push_back(pose);
        }
        offset += n;
    }

    // The destination is emptied only now that the gathered arrays are complete. Besides
    // positions, the setters below add just the channels that some instance asked for.
    destination.Clear(true);
    destination.SetName(name);
    const UInt32 total = UInt32(vertexCount);
    destination.SetVertices(positions.data(), total);
    if (normals)
        destination.SetNormals(normalData.data(), total);
    if (tangents)
        destination.SetTangents(tangentData.data(), total);
    if (uv0)
        destination.SetUv(0, uv0Data.data(), total);
    if (uv1)
        destination.SetUv(1, uv1Data.data(), total);
    if (colors)
        destination.SetColors(colorData.data(), total);
    // An unskinned result passes null and 0 here and an empty pose list below, so influences and
    // bind poses are both set or both empty.
    destination.SetBoneWeights(skinned ? skin.data() : nullptr, skinned ? total : 0);
    destination.SetBindposes(bindPoses.data(), UInt32(bindPoses.size()));
}

// The caller provides the room in out, up to three entries per index of the sub-mesh when it is a
// strip.
UInt32 CombineInstanceIndices(dynamic_array<UInt32>& scratch, const CombineInstance& instance, bool useVertexOffsets,
                              int& vertexBase, UInt16* out)
{
    scratch.clear();
    // Returns before vertexBase moves, because CombineVertices placed no vertices for this
    // instance either.
    if (!IsUsableCombineInstance(instance))
        return 0;
    // Read before the advance below. That advance takes the mesh's whole vertex count, not just
    // the vertices this sub-mesh uses, because all of them were appended.
    const int base = useVertexOffsets ? instance.vertexOffset : vertexBase;
    vertexBase += int(instance.mesh->GetVertexCount());
    instance.mesh->GetTriangles(scratch, UInt32(instance.subMeshIndex));

    const Matrix4x4f& m = instance.transform;
    const Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    const Vector3f c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    const Vector3f c2(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    // The sign of the determinant, taken as the triple product of the axes. Scale (-1, 1, 1) gives
    // Cross(c0, c1) = (0, 0, -1) and a product of -1.
    const bool mirrored = Dot(Cross(c0, c1), c2) < 0.0f;
    const size_t n = scratch.size();
    // Reading the list backwards flips the winding of all its triangles and also their order: 0 1
    // 2, 3 4 5 becomes 5 4 3, 2 1 0. The cast keeps the low 16 bits, so base plus index has to
    // stay within 65535.
    for (size_t i = 0; i < n; ++i)
        out[i] = UInt16(base + int(scratch[mirrored ? n - 1 - i : i]));
    return UInt32(n);
}

void CombineIndices(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useVertexOffsets)
{
    PROFILER_AUTO(gCombineIndices, &destination);
    dynamic_array<UInt32> scratch(kMemBatchedGeometry);
    size_t size = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsUsableCombineInstance(instance))
            continue;
        // Merged instances share the buffer, so their counts add up; otherwise it is refilled per
        // instance and the largest decides. Counts of 6, 12 and 30 give 48 or 30.
        const size_t n = instance.mesh->GetSubMesh(UInt32(instance.subMeshIndex)).indexCount;
        size = mergeSubMeshes ? size + n : std::max(size, n);
    }
    // Strips come back as triangle lists, up to three indices per strip index.
    dynamic_array<UInt16> buffer(kMemBatchedGeometry);
    // The extra element keeps the buffer from being empty when no instance gives an index. A strip
    // of 10 indices yields at most 8 triangles, or 24 indices, within the 30 reserved for it.
    buffer.resize_uninitialized(size * 3 + 1);

    int vertexBase = 0;
    if (mergeSubMeshes)
    {
        // The sub-mesh has to exist before SetIndicesComplex, which refuses a sub-mesh number at
        // or past the count.
        destination.SetSubMeshCount(1);
        size_t total = 0;
        for (const CombineInstance& instance : instances)
            if (instance.mesh != nullptr)
                total += CombineInstanceIndices(scratch, instance, useVertexOffsets, vertexBase, buffer.data() + total);
        destination.SetIndicesComplex(buffer.data(), UInt32(total), 0, kTopologyTriangles, Mesh::kIndicesUInt16);
        return;
    }
    // One sub-mesh per list entry, skipped ones included, so that sub-mesh i belongs to instance
    // i.
    destination.SetSubMeshCount(UInt32(instances.size()));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        if (instances[i].mesh == nullptr)
            continue;
        // The buffer can be refilled from its start because SetIndicesComplex copies the indices
        // out. An unusable instance with a mesh gives n = 0 and so an empty range.
        const UInt32 n = CombineInstanceIndices(scratch, instances[i], useVertexOffsets, vertexBase, buffer.data());
        destination.SetIndicesComplex(buffer.data(), n, UInt32(i), kTopologyTriangles, Mesh::kIndicesUInt16);
    }
}
