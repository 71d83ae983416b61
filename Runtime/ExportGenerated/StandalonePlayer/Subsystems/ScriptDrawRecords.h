#pragma once
// Records of the Graphics and StaticBatchingUtility internal calls that cross as blocks, twins of
// their managed structs.
#include <cstddef>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Graphics.DrawMesh at a position and rotation (44 bytes).
struct ScriptingDrawMeshTRArguments
{
    int layer;
    int subMeshIndex;
    Vector3f position;
    Quaternionf rotation;
    int castShadows;
    int receiveShadows;
};
static_assert(sizeof(ScriptingDrawMeshTRArguments) == 44, "Internal_DrawMeshTRArguments is 44 bytes");

// Graphics.DrawMesh with a matrix (80 bytes).
struct ScriptingDrawMeshMatrixArguments
{
    int layer;
    int subMeshIndex;
    Matrix4x4f matrix;
    int castShadows;
    int receiveShadows;
};
static_assert(sizeof(ScriptingDrawMeshMatrixArguments) == 80, "Internal_DrawMeshMatrixArguments is 80 bytes");

// One mesh of a static batch's vertices: its instance ID, transform and lightmap scale and
// offset (84 bytes).
struct ScriptingMeshInstance
{
    int meshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapTilingOffset;
};
static_assert(sizeof(ScriptingMeshInstance) == 84, "MeshInstance is 84 bytes");

// One sub-mesh of a static batch's indices: the mesh, its first vertex in the batch, the game
// object (not read), the sub-mesh and the transform (80 bytes).
struct ScriptingSubMeshInstance
{
    int meshInstanceID;
    int vertexOffset;
    int gameObjectInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptingSubMeshInstance) == 80, "SubMeshInstance is 80 bytes");

struct MonoObject;

// Graphics.DrawTexture: the screen rectangle, the texture, the source rectangle, the four borders
// in pixels, the colour as one word and the material, managed references in place.
struct ScriptingDrawTextureArguments
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    PackedColor32 color;
    MonoObject* material;
};
static_assert(offsetof(ScriptingDrawTextureArguments, sourceRect) == 16 + sizeof(void*) &&
                  offsetof(ScriptingDrawTextureArguments, color) == 32 + 4 * 4 + sizeof(void*),
              "InternalDrawTextureArguments lays its fields out in order");
