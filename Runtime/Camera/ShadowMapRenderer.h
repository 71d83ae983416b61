#pragma once
// Rendering one light's shadow map for one camera: the casters culled for the light are drawn with
// their shadow-caster passes into a temporary depth (or depth-comparison) texture seen from the
// light: six cube faces for a point light, one perspective map for a spot light, and for a
// directional light one map of 1, 2 or 4 tiles, one orthographic light camera per split of the
// camera's view depth. Main thread.
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowMaps.h"

class Light;
class RenderTexture;
class Transform;

// The light camera of split s (tile size in texels); false when the split is invalid (out keeps
// its values but for the close-fit empty case: identity placement and a unit orthographic projection).
bool SetupDirectionalShadowSplit(const ShadowCullData& cullData, const MinMaxBounds& casterBounds, int split,
                                 int tileWidth, int tileHeight, const MinMaxBounds& receiverBounds,
                                 const Transform& lightTransform, ShadowSplit& out);
// The casters' split masks: one bit per valid split they can fall into.
void CullCastersPerSplit(ShadowCasters& casters, const ShadowSplit splits[], int splitCount,
                         const Quaternionf& lightRotation, const Vector3f& lightDirection,
                         const ShadowCullData& cullData);
// Draws the casters whose mask has the split's bit with their shadow-caster passes.
void DrawShadowCasters(int split, const ShadowCasters& casters, const ShadowCasterParts& parts);

// The light's shadow map (a temporary buffer the caller releases) and the world-to-shadow matrix
// of each split; null, with nothing drawn, for empty receiver bounds, a point light on a device
// without cube render textures, a map that does not fit the video memory, a texture that cannot be
// created, or no caster.
RenderTexture* RenderShadowMap(ShadowCullData& cullData, const MinMaxBounds& receiverBounds, bool excludeLightmapped,
                               Light& light, Matrix4x4f outWorldToShadow[4]);
