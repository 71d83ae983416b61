#pragma once
// Collision data of a mesh: its triangles as one welded position array and 16-bit triangle
// list, cooked into physics-kit triangle or convex meshes (optionally with a scale baked in),
// and the per-mesh cache that unscaled colliders share, also cooked ahead on the loading thread.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class MemoryStream;
class NxConvexMesh;
class NxTriangleMesh;

// Bit value of m_MeshUsageFlags asking for a cook on the loading thread.
enum { kMeshUsageCookConvex = 2, kMeshUsageCookTriangles = 4 };
// Bit value of a collider's transform type that mirrors (flips the triangles' winding).
enum { kTransformTypeMirror = 4 };

class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    // Streams cooked ahead and never awoken are freed; kit objects go back only through Release.
    ~CollisionMeshData();

    // The cached meshes no longer match the mesh (when any is cached).
    void MarkDirty();
    bool IsDirty() const { return m_Dirty; }
    // Gives both cached objects back to the live SDK (triangle mesh first) and forgets them.
    void Release();
    // Loading thread: cooks what the mesh's usage flags ask for into streams.
    void CookAhead(Mesh& mesh);
    // Without bit 1 in mode anything cached is dirty; with bit 2 the cooked streams become kit objects.
    void AwakeFromLoad(int mode);

    NxTriangleMesh* GetTriangleMesh() const { return m_TriangleMesh; }
    NxConvexMesh* GetConvexMesh() const { return m_ConvexMesh; }
    const MemoryStream* GetCookedTriangleStream() const { return m_TriangleStream; }
    const MemoryStream* GetCookedConvexStream() const { return m_ConvexStream; }

private:
    friend NxTriangleMesh* GetSharedTriangleMesh(Mesh& mesh);
    friend NxConvexMesh* GetSharedConvexMesh(Mesh& mesh);
    void FreeStreams();

    // A cooked stream waits in its own member until the awake turns it into the kit object.
    NxConvexMesh* m_ConvexMesh = nullptr;
    NxTriangleMesh* m_TriangleMesh = nullptr;
    MemoryStream* m_ConvexStream = nullptr;
    MemoryStream* m_TriangleStream = nullptr;
    bool m_Dirty = false;
};

// The mesh's triangles (strips turned into lists) over its welded positions; remap takes each
// original vertex to its welded index. False for a mesh without vertices, without its CPU copy
// or with a sub-mesh that is not triangles (both logged).
bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& triangles,
                          dynamic_array<UInt16>& remap);
// Cooks the extracted data (positions through the transform's 3x3 when transformType is not 0;
// a single triangle is cooked twice) as a convex hull or a 16-bit triangle mesh.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType, MemoryStream& out);
// A private kit object for one collider (NxConvexMesh* when convex, else NxTriangleMesh*), or null.
void* CreatePhysicsMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformType);
// The mesh's cached objects, cooked without a transform on first request; a failed cook is retried.
NxTriangleMesh* GetSharedTriangleMesh(Mesh& mesh);
NxConvexMesh* GetSharedConvexMesh(Mesh& mesh);
