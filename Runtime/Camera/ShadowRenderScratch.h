#pragma once
// Storage the shadow-map renderer keeps across frames for one camera's render loop: the
// casters and parts of the light being drawn and a directional split's clipped hull, so
// that a steady frame's shadows allocate nothing. Main thread.
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Geometry/PolygonClipping.h"

struct ShadowRenderScratch
{
    ShadowCasters casters;
    ShadowCasterParts parts;
    ClippedHullPoints clippedHull;
    HullClipBuffers hullBuffers;
    // Set while a shadow map is drawn with the casters and parts: a shadow map drawn meanwhile
    // (from a script the culling calls) uses storage of its own.
    bool castersInUse = false;
};
