#pragma once
// Mesh combining: the selected sub-meshes of several meshes, each under its own transform, merged
// into one mesh. Vertices of every usable instance are appended (all of its mesh's vertices), indices
// follow with the vertex offsets added, into one sub-mesh or one per instance; skin and bind poses are
// concatenated and a lightmap scale and offset can be baked into the second uv set. Main thread.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform;
    Vector4f lightmapTilingOffset = Vector4f(1, 1, 0, 0);  // x, y scale and z, w offset of uv set 1
    int vertexOffset = 0;  // first vertex of the instance in the combined mesh, when the caller asks for it
};
typedef std::vector<CombineInstance, stl_allocator<CombineInstance, kMemGeometryId> > CombineInstances;

// True when the instance contributes: a mesh with vertex data in memory and a valid sub-mesh index.
bool IsUsableCombineInstance(const CombineInstance& instance);

// The whole operation: checks the instances (a null one or a bad sub-mesh index warns and is skipped,
// an unreadable source stops everything), then vertices, indices, bounds and layout. An unreadable
// destination, or more vertices than 16-bit indices reach, leaves the destination as it was.
void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useTransforms);
// The destination's vertex data (the union of the sources' channels), skin and bind poses, and name.
void CombineVertices(const CombineInstances& instances, const char* name, Mesh& destination, bool useTransforms);
// The destination's sub-meshes: one holding every instance's triangles, or one per instance.
void CombineIndices(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useVertexOffsets);
// The triangles of one instance offset by its first vertex (its vertexOffset, or vertexBase, which then
// advances by the mesh's vertex count), reversed under a mirroring transform. Returns the count written.
UInt32 CombineInstanceIndices(dynamic_array<UInt32>& scratch, const CombineInstance& instance, bool useVertexOffsets,
                              int& vertexBase, UInt16* out);
