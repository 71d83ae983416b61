/*
 * Starts a culling setup with zeroed planes and layer distances; with cullingMask 0, Culler::Cull
 * skips the scene until the caller admits some layer.
 */
#include "Runtime/Camera/CullingSetup.h"

CullingSetup::CullingSetup()
    : position(0.0f, 0.0f, 0.0f), fieldOfView(0.0f), orthographicSize(0.0f), viewportHeight(0), planeCount(0),
      cullingMask(0), layerCullMode(kLayerCullNone), isOrthographic(false), useOcclusionCulling(false),
      lodData(nullptr), occlusionBuffer(nullptr), cameraPosition(0.0f, 0.0f, 0.0f)
{
    for (Plane& plane : planes)
        plane = Plane(0.0f, 0.0f, 0.0f, 0.0f);
    for (float& d : layerCullDistances)
        d = 0.0f;
}
