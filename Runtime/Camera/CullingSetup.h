#pragma once
// CullingSetup: the parameters of one culling pass (a camera, a shadow caster pass or a projector),
// built on the caller's stack and handed to VornaScene::CullScene.
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BaseTypes.h"

class OcclusionBuffer;

struct CullingSetup
{
    enum { kMaxPlanes = 10, kNumLayers = 32 };
    enum LayerCullMode { kLayerCullNone = 0, kLayerCullPlanar = 1, kLayerCullSpherical = 2 };

    // Positions, planes, the plane count and the LOD data zero; the rest is filled by the caller.
    CullingSetup();

    Vector3f position;          // the camera's world position (LOD selection)
    float fieldOfView;          // vertical, degrees
    float orthographicSize;     // half-height
    int viewportHeight;         // pixel rectangle height, truncated (LOD screen size)
    Plane planes[kMaxPlanes];   // a plane accepts points where dot(normal, p) + distance >= 0
    int planeCount;             // 6 from a camera: left, right, bottom, top, near, far
    UInt32 cullingMask;         // bit n admits layer n
    float layerCullDistances[kNumLayers];
    int layerCullMode;          // LayerCullMode
    bool isOrthographic;
    bool useOcclusionCulling;
    const UInt8* lodData;       // per-LOD-group masks, set by the scene for the duration of CullScene
    OcclusionBuffer* occlusionBuffer;  // owned by the scene for the duration of CullScene
    Matrix4x4f worldToClipMatrix;
    Vector3f cameraPosition;    // the camera's world position (distance tests)
};
