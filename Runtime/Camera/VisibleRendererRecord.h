#pragma once
// One renderer that a camera's culling pass accepted: its placement (copied at the end of the
// pass), the renderer and its LOD cross-fade. A camera's visible list is an array of these.
#include "Runtime/Camera/RendererTransformRecord.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

struct VisibleRendererRecord
{
    RendererTransformRecord placement;
    BaseRenderer* renderer;  // a Renderer's render-facing part or an IntermediateRenderer
    float lodFade;           // 0.999 when the renderer is not fading
};

typedef dynamic_array<VisibleRendererRecord> VisibleRendererRecords;
