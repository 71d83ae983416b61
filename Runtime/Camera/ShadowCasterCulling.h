#pragma once
// Shadow caster culling: the convex volume of a light built from a camera's receiver frustum (the
// frustum planes facing the light and planes through its silhouette edges as the light sees them,
// at most 10), and the pass over the scene that collects, for one light, every renderer whose
// shadow can fall into that region, with one part per material that has a shadow-caster pass.
// Also the shadow fade parameters of the receivers. Main thread.
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Light;
class Material;
class Shader;
class Transform;
struct SceneRendererSlot;
struct ShadowCullData;

struct ShadowCasterCullPlanes
{
    enum { kMaxPlanes = 10 };
    Plane planes[kMaxPlanes];
    int count = 0;
};

struct ShadowCaster
{
    const SceneRendererSlot* node;
    const AABB* worldAABB;
    int firstPart;
    int endPart;
    UInt32 splitMask;  // bit i: drawn into split (or cube face) i
};

struct ShadowCasterPart
{
    int subsetIndex;
    int subShaderIndex;
    Shader* shader;
    Material* material;
};

typedef dynamic_array<ShadowCaster> ShadowCasters;
typedef dynamic_array<ShadowCasterPart> ShadowCasterParts;

// "_LightShadowData" (x = 1 - strength, y = far / distance, z, w the fade) and
// "vorna_ShadowFadeCenterAndType" (the fade centre, 1 with stable fit else 0).
void CalculateShadowFadeParams(const Camera& camera, float shadowStrength, Vector4f& lightShadowData,
                               Vector4f& fadeCenterAndType);

// The light's forward direction (directional) or position (others) from its Transform, no plane skipped.
void SetupShadowCasterCullPlanes(const Plane receiverPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                 float nearScale, float farScale, int lightType, const Transform& lightTransform,
                                 ShadowCasterCullPlanes& out);
// lightVector is the light's forward direction for a directional light, else its position.
void CalculateShadowCasterCullPlanes(const Plane receiverPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                     float nearScale, float farScale, int lightType, const Vector3f& lightVector,
                                     ShadowCasterCullPlanes& out, const bool skip[6]);

// Fills the caster and part arrays for the light and grows casterBounds by the casters' world bounds.
void CullShadowCasters(const Light& light, MinMaxBounds& casterBounds, ShadowCasters& casters,
                       ShadowCasterParts& parts, const ShadowCullData& cullData, bool excludeLightmapped);
