// Collision data: extraction and welding of a mesh's triangles, cooking through the physics
// kit, the shared cache and the cook ahead of time on the loading thread.
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxPhysicsSDK.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Filters/Mesh/MemoryStream.h"
#include "Runtime/Filters/Mesh/MergeEqualVertices.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/TriangleStrips.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ProfilerInformation gBakeCollisionData("Mesh.Bake PhysX CollisionData", kProfilerPhysics);
ProfilerInformation gBakeScaledCollisionData("Mesh.Bake Scaled Mesh PhysX CollisionData", kProfilerPhysics);

// The result's real type follows convex, so callers must cast it back according to the same flag.
void* CreateFromStream(const MemoryStream& stream, bool convex)
{
    NxPhysicsSDK* sdk = NxGetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    return convex ? static_cast<void*>(sdk->createConvexMesh(stream)) : static_cast<void*>(sdk->createTriangleMesh(stream));
}

// Cooks into a fresh stream and creates the kit object from it.
void* CookAndCreate(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType)
{
    MemoryStream stream;
    if (!CookCollisionMesh(mesh, convex, transform, transformType, stream))
        return nullptr;
    return CreateFromStream(stream, convex);
}

// The stream belongs to the caller and goes back through DeleteStream. Transform type 0 means the
// matrix is not read and positions are cooked as stored.
MemoryStream* CookIntoNewStream(Mesh& mesh, bool convex)
{
    MemoryStream* stream = VORNA_NEW(MemoryStream, kMemPhysics)();
    CookCollisionMesh(mesh, convex, Matrix4x4f(), 0, *stream);
    return stream;
}

// Takes the pointer by reference and nulls it, so a stream member can be deleted again or tested
// for null afterwards.
void DeleteStream(MemoryStream*& stream)
{
    if (stream != nullptr)
        VORNA_DELETE(stream, kMemPhysics);
    stream = nullptr;
}
}  // namespace

bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& triangles,
                          dynamic_array<UInt16>& remap)
{
    const UInt32 count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    // Vertices without positions have nothing to collide with.
    if (!mesh.GetVertexData().HasChannel(kShaderChannelVertex) || !vertices.resize_uninitialized(count))
        return false;
    mesh.ExtractVertexArray(vertices.data());
    // The indices of all sub-meshes are gathered in one list, so a collider sees the mesh as a
    // whole, without its sub-mesh borders.
    triangles.clear();
    for (UInt32 s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const UInt16* indices = mesh.GetSubMeshBuffer16(int(s));
        if (sub.topology == kTopologyTriangleStrip)
        {
            if (indices != nullptr)
                AppendStripAsTriangles(indices, int(sub.indexCount), triangles);
        }
        else if (sub.topology == kTopologyTriangles)
        {
            for (UInt32 i = 0; indices != nullptr && i < sub.indexCount; ++i)
                triangles.push_back(indices[i]);
        }
        else
        {
            // Leaving here can keep triangles of earlier sub-meshes in the output and the
            // positions unwelded, so the arrays are meaningful only when the result is true.
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    // Welding waits until every sub-mesh has been added, so that vertices repeated between
    // sub-meshes are joined as well.
    MergeEqualVerticesByPosition(vertices, triangles, remap);
    return true;
}

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& out)
{
    dynamic_array<Vector3f> vertices(kMemGeometryTemp);
    dynamic_array<UInt16> triangles(kMemGeometryTemp);
    dynamic_array<UInt16> remap(kMemGeometryTemp);
    if (!ExtractCollisionData(mesh, vertices, triangles, remap))
        return false;
    // The positions are transformed in place, after welding; with type 0 the matrix is ignored.
    if (transformType != 0)
        TransformPoints3x3(transform, vertices.data(), vertices.data(), vertices.size());
    if (triangles.size() == 3)
    {
        // The indices are copied out first because push_back may move the array while it is being
        // read. The list 0, 1, 2 becomes 0, 1, 2, 0, 1, 2, which gives two triangles below.
        const UInt16 first[3] = { triangles[0], triangles[1], triangles[2] };
        for (UInt16 index : first)
            triangles.push_back(index);
    }
    if (convex)
    {
        // Only the points are handed over and the kit computes the hull from them, so the triangle
        // list has no effect on a convex result. The description points into the local arrays,
        // which live until the cook has returned.
        NxConvexMeshDesc desc;
        desc.numVertices = NxU32(vertices.size());
        desc.numTriangles = 0;
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.triangleStrideBytes = 0;
        desc.points = vertices.data();
        desc.triangles = nullptr;
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return NxCookConvexMesh(desc, out);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = NxU32(vertices.size());
    desc.numTriangles = NxU32(triangles.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(UInt16);
    desc.points = vertices.data();
    desc.triangles = triangles.data();
    // Mirroring, such as a scale of (-1, 1, 1), reverses the winding, and the flag turns the
    // normals back. The type is tested as a bit: 4 and 6 set the flag, 2 does not.
    desc.flags = NX_MF_16_BIT_INDICES | ((transformType & kTransformTypeMirror) ? NX_MF_FLIPNORMALS : 0);
    desc.materialIndexStride = 0;
    desc.materialIndices = nullptr;
    desc.heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    desc.heightFieldVerticalExtent = 0;
    desc.pmap = nullptr;
    desc.convexEdgeThreshold = 0.001f;
    return NxCookTriangleMesh(desc, out);
}

void* CreatePhysicsMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType)
{
    // Both paths do the same work and differ only in the profiler marker. The marker measures its
    // enclosing scope, so each call has to stay in the scope of its own marker.
    if (transformType == 0)
    {
        PROFILER_AUTO(gBakeCollisionData, &mesh);
        return CookAndCreate(mesh, convex, transform, transformType);
    }
    PROFILER_AUTO(gBakeScaledCollisionData, &mesh);
    return CookAndCreate(mesh, convex, transform, transformType);
}

NxTriangleMesh* GetSharedTriangleMesh(Mesh& mesh)
{
    CollisionMeshData& cache = mesh.GetCollisionMeshData();
    // A null pointer is the only sign that a cook is needed. The dirty flag is not looked at here,
    // so a cached object keeps being returned until Release has cleared it.
    if (cache.m_TriangleMesh == nullptr)
    {
        PROFILER_AUTO(gBakeCollisionData, &mesh);
        cache.m_TriangleMesh = static_cast<NxTriangleMesh*>(CookAndCreate(mesh, false, Matrix4x4f(), 0));
    }
    return cache.m_TriangleMesh;
}

NxConvexMesh* GetSharedConvexMesh(Mesh& mesh)
{
    CollisionMeshData& cache = mesh.GetCollisionMeshData();
    // The convex form has its own slot, so one mesh can hold both forms, each cooked only when
    // asked for.
    if (cache.m_ConvexMesh == nullptr)
    {
        PROFILER_AUTO(gBakeCollisionData, &mesh);
        cache.m_ConvexMesh = static_cast<NxConvexMesh*>(CookAndCreate(mesh, true, Matrix4x4f(), 0));
    }
    return cache.m_ConvexMesh;
}

CollisionMeshData::~CollisionMeshData() { FreeStreams(); }

void CollisionMeshData::FreeStreams()
{
    DeleteStream(m_TriangleStream);
    DeleteStream(m_ConvexStream);
}

void CollisionMeshData::MarkDirty()
{
    // With nothing cached there is nothing stale: the next request cooks from the mesh as it then
    // is.
    if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr || m_ConvexStream != nullptr || m_TriangleStream != nullptr)
        m_Dirty = true;
}

void CollisionMeshData::Release()
{
    // Without an SDK there is nothing to give the objects back to, and the pointers are just
    // dropped.
    if (NxPhysicsSDK* sdk = NxGetPhysicsSDK())
    {
        if (m_TriangleMesh != nullptr)
            sdk->releaseTriangleMesh(*m_TriangleMesh);
        if (m_ConvexMesh != nullptr)
            sdk->releaseConvexMesh(*m_ConvexMesh);
    }
    // Null pointers make a repeated Release harmless and let the next shared request cook anew.
    m_TriangleMesh = nullptr;
    m_ConvexMesh = nullptr;
    FreeStreams();
}

void CollisionMeshData::CookAhead(Mesh& mesh)
{
    // The flags are separate bits: 2 cooks the convex form, 4 the triangles, 6 both. The work
    // stops at streams here; AwakeFromLoad creates the kit objects from them.
    const int flags = mesh.GetMeshUsageFlags();
    if (flags & kMeshUsageCookTriangles)
    {
        PROFILER_AUTO_THREAD_SAFE(gBakeCollisionData, &mesh);
        // A stream left from an earlier cook is freed before its pointer is overwritten.
        DeleteStream(m_TriangleStream);
        m_TriangleStream = CookIntoNewStream(mesh, false);
    }
    if (flags & kMeshUsageCookConvex)
    {
        PROFILER_AUTO_THREAD_SAFE(gBakeCollisionData, &mesh);
        DeleteStream(m_ConvexStream);
        m_ConvexStream = CookIntoNewStream(mesh, true);
    }
}

void CollisionMeshData::AwakeFromLoad(int mode)
{
    // Taken before the streams are used up, so a stream cooked ahead counts as cached. Mode 2
    // therefore marks it dirty and still creates the object, mode 3 creates it without the mark,
    // and mode 1 does neither and leaves the stream waiting.
    const bool cached = m_ConvexMesh != nullptr || m_TriangleMesh != nullptr || m_ConvexStream != nullptr ||
                        m_TriangleStream != nullptr;
    if (cached && (mode & 1) == 0)
        m_Dirty = true;
    if ((mode & 2) == 0)
        return;
    // An object already cached (asked for before the awake) is kept.
    if (m_TriangleStream != nullptr && m_TriangleMesh == nullptr)
        m_TriangleMesh = static_cast<NxTriangleMesh*>(CreateFromStream(*m_TriangleStream, false));
    // The stream is freed whether or not it was used, since the kit object, new or kept, now
    // stands for it.
    DeleteStream(m_TriangleStream);
    if (m_ConvexStream != nullptr && m_ConvexMesh == nullptr)
        m_ConvexMesh = static_cast<NxConvexMesh*>(CreateFromStream(*m_ConvexStream, true));
    DeleteStream(m_ConvexStream);
}
