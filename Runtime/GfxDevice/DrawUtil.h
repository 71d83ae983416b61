#pragma once
// Plain drawing functions over the current device: procedural draws and mesh draws.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;
class Object;
class Quaternionf;
class Vector3f;
class ShaderChannelBindings;
class VBO;

// One sub-mesh's index and vertex range.
struct MeshSubMeshRange
{
    UInt32 firstIndexByte;
    UInt32 indexCount;
    GfxPrimitiveType topology;
    UInt32 firstVertex;
    UInt32 vertexCount;
};

// What the drawing functions need of a mesh; the mesh subsystem's Mesh implements it.
class DrawableMesh
{
public:
    virtual ~DrawableMesh() {}
    virtual int GetSubMeshCount() const = 0;
    // subMesh is within 0 .. count - 1.
    virtual MeshSubMeshRange GetSubMeshRange(int subMesh) const = 0;
    // Creates or updates the mesh's buffer for the channels; null when it has none.
    virtual VBO* GetMeshVBO(UInt32 channelMask) = 0;
    // The object the "Mesh.DrawVBO" profiler samples name (none by default).
    virtual const Object* GetProfilerContext() const { return nullptr; }
};

// The current camera's world-to-camera matrix; false (or no source installed) leaves the view.
typedef bool (*CurrentCameraViewFn)(float outWorldToCamera[16]);
void SetDrawUtilCameraSource(CurrentCameraViewFn fn);

// Draws one sub-mesh through the VBO under the marker "Mesh.DrawVBO"; an index beyond the
// last draws the last one (index 0 when the mesh has none; nothing below 0 is drawn).
void DrawMeshSubset(VBO& vbo, DrawableMesh& mesh, const ShaderChannelBindings& channels, int subMesh);
// Saves view and world, sets the camera's view and the world matrix, draws the sub-mesh (every
// sub-mesh for -1), restores the view and then the world matrix.
void DrawMeshRaw(DrawableMesh& mesh, const ShaderChannelBindings& channels, const Matrix4x4f& matrix, int subMesh,
                 int transformType);

namespace DrawUtil
{
// Instance counts of 2 or more need hasInstancing ("Can't do instanced Graphics.DrawProcedural").
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// Needs hasInstancing and hasComputeShader; bufferHandle null or 0 logs
// "Graphics.DrawProcedural with invalid buffer".
void DrawProceduralIndirect(GfxPrimitiveType topology, const UInt32* bufferHandle, UInt32 argsOffset);
// DrawMeshSubset when the mesh has a VBO; nothing otherwise.
void DrawMesh(const ShaderChannelBindings& channels, DrawableMesh& mesh, int subMesh);
// DrawMeshRaw with the matrix of rotation and position (transform type 0).
void DrawMeshWithTRS(const ShaderChannelBindings& channels, DrawableMesh& mesh, const Vector3f& position,
                     const Quaternionf& rotation, int subMesh);
// DrawMeshRaw with transform type 1.
void DrawMeshWithMatrix(const ShaderChannelBindings& channels, DrawableMesh& mesh, const Matrix4x4f& matrix,
                        int subMesh);
}
