#pragma once
// Records of the mesh internal calls that cross as blocks, twins of their managed structs.
#include "Runtime/Math/Matrix4x4.h"

// VornaEngine.CombineInstance: the mesh's instance ID, the sub-mesh and the transform (72 bytes).
struct ScriptingCombineInstance
{
    int meshInstanceID;
    int subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptingCombineInstance) == 72, "VornaEngine.CombineInstance is 72 bytes");
