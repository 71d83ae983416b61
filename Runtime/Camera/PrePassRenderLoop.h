#pragma once
// The light pre-pass path of a camera's opaque entries: a geometry pass writes normals and depth of
// every object with a pre-pass subshader and marks its pixels in the stencil buffer; every visible
// light is accumulated into a light buffer as a volume or a screen rectangle, stencil-tested against
// those marks; a final pass draws the objects again reading the light buffer. Objects without a
// pre-pass subshader are handed back to be drawn forward. Main thread; it waits for the camera's
// light culling job before it reads the lights.
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RendererBatcher.h"
#include "Runtime/Geometry/MinMaxBounds.h"

class Light;
class Material;
class Texture;
struct VisibleLight;

// The layers some light leaves out, each of the first four with a stencil bit (3 to 6).
struct LightLayerStencilMap
{
    UInt32 layerMask;    // layers excluded by at least one light
    int stencilBits[32];  // per layer: -1, or the bit that marks its objects
    int count;
};
// From every light of the light manager whose culling mask is not 0.
void BuildLightLayerStencilMap(LightLayerStencilMap& out);

class PrePassRenderLoop
{
public:
    PrePassRenderLoop();

    // The whole path over the sorted entries; out's forward list receives copies of the entries
    // without a pre-pass subshader.
    void Run(RenderLoop& loop, RenderQueueEntries& entries, PrePassOutputs& out, bool linearColorSpace);

    RenderTexture* RenderGeometryPass(RenderTexture* target, const LightLayerStencilMap& stencilMap,
                                      RenderQueueEntries& forward, MinMaxBounds& receivers);
    // The depth of every entry with a pre-pass subshader drawn into a depth texture of the current
    // size (for devices whose target depth can be neither copied nor sampled); null when none can be made.
    RenderTexture* RenderDepthTexture();
    void RenderForwardObjectsToDepth(RenderQueueEntries& forward, RenderTexture* target, RenderSurfaceRef color,
                                     RenderSurfaceRef depth, bool cameraWantsDepth);
    // Draws every visible light (the main light last) into the light buffer; null buffer when none drew.
    void RenderLighting(RenderTexture* target, GfxTextureId depthTexture, RenderTexture* normals,
                        RenderTexture*& lightBuffer, const Vector4f& fade, const LightLayerStencilMap& stencilMap,
                        const MinMaxBounds& receivers, RenderTexture*& collectedShadows);
    // The light's screen-space shadow texture when it is the main light, else null.
    RenderTexture* RenderLight(const VisibleLight& visible, RenderTexture* target, RenderTexture*& lightBuffer,
                               const Vector4f& fade, const LightLayerStencilMap& stencilMap, const MinMaxBounds& receivers,
                               ShadowCullData& cullData, int qualityShadows, bool dualLightmaps);
    RenderTexture* CollectShadows(RenderTexture* shadowMap, float softness, float softnessFade, int shadowType);
    void RenderFinalPass(RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear);
    RenderTexture* CombineDepthNormals();

private:
    RenderLoop* m_Loop;
    RenderQueueEntries* m_Entries;
    RendererBatcher m_Batcher;
};

// The stable order of the path: queue, lightmap index, static batch (descending), material, distance.
bool PrePassEntryLess(const RenderQueueEntry& a, const RenderQueueEntry& b);
// Binds "_LightTexture0": the light's cookie, else a spot light's default cookie, else nothing.
void SetPrePassLightTexture(Material& material, const Light& light);

void DoPrePassRenderLoop(RenderLoop& loop, RenderQueueEntries& entries, Shader* replacementShader, PrePassOutputs& out,
                         bool linearColorSpace);
void DeletePrePassRenderLoop(PrePassRenderLoop* loop);
// The dispatch's pre-pass entry.
void InstallPrePassRenderLoop();
