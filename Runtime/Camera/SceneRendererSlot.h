#pragma once
// One renderer as the scene's culling passes see it.
#include "Runtime/Utilities/BaseTypes.h"

class BaseRenderer;

struct SceneRendererSlot
{
    BaseRenderer* renderer = nullptr;  // null for an empty static slot
    int layer = 0;                     // the renderer's layer
    int staticIndex = -1;              // object index in the occlusion data while it is set up
    int lodGroupIndex = 0;             // 0 = no LOD group
    UInt32 lodMask = 0;                // bit i: the renderer is in LOD i of its group
    UInt8 noMessages = 0;              // set for renderers that receive no OnWillRenderObject
    UInt8 wantsWillRenderObject = 0;
    UInt8 boundsDirty = 0;
    UInt8 pendingRemoval = 0;
};
