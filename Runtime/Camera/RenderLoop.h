#pragma once
// The render-loop dispatch: a camera's visible list becomes render-queue entries split into the
// opaque (queue <= 2500) and transparent ranges, drawn by the loop of the camera's rendering path
// with the sky between them. The concrete loops (forward, vertex-lit, light pre-pass), the light
// culling and the shadow cull data are installed through RenderLoopPathServices; null entries
// draw nothing. Main thread.
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/VisibleRendererRecord.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class ForwardRenderLoop;
class VertexLitRenderLoop;
class PrePassRenderLoop;
class LightmapSettings;
class Material;
class RenderTexture;
class Shader;
struct ShadowCullData;
struct ShadowRenderScratch;

// One (visible renderer, material slot) pair with its sort keys.
struct RenderQueueEntry
{
    Material* material;
    SInt16 queue;
    SInt16 subsetIndex;
    SInt16 subShaderIndex;  // of the replacement shader; -1 without one, 0 with one and no tag
    UInt16 materialIndex;
    SInt16 lightmapIndex;   // 255: none
    int staticBatchIndex;
    float sortDistance;     // transparency sort key (CalculateSortDistances minus the sort bias)
    float viewDepth;        // positive in front of the camera
    VisibleRendererRecord* node;
    Shader* shader;         // the replacement shader when one is used, else the material's
};
typedef dynamic_array<RenderQueueEntry> RenderQueueEntries;

enum { kQueueOpaqueEnd = 2500, kQueueTransparentEnd = 5000, kMaxRenderLoopTempTextures = 8 };

// A camera's state shared by the loops for one render; owned by the camera, reused every frame.
struct RenderLoop
{
    explicit RenderLoop(Camera& owner);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    Camera* camera;
    ShadowCullData* shadowCullData;  // filled by the shadow set-up seam; null without one
    Matrix4x4f worldToCamera;
    Rectf cameraRect;
    Vector3f cameraPosition;
    bool sortOrthographic;
    bool suppressRenderables;
    bool hasReplacementShader;
    int queueStart, queueEnd;
    RenderQueueEntries opaqueEntries;
    RenderQueueEntries transparentEntries;
    Shader* replacementShader;
    int replacementTagID;
    bool hasReplacementTag;
    RenderTexture* tempTextures[kMaxRenderLoopTempTextures];
    int tempCount;
    ImageFilters imageFilters;
    ForwardRenderLoop* forwardLoop;  // made by the forward path's first call
    VertexLitRenderLoop* vertexLitLoop;  // made and destroyed with the render loop
    PrePassRenderLoop* prePassLoop;  // made by the pre-pass path's first call
    ShadowCullData* ownedShadowCullData;  // the record the light culling's set-up fills; made on first use
    ShadowRenderScratch* shadowScratch;  // the shadow-map renderer's storage; made with that record

    void PrepareFrame(bool suppressRenderables, bool hasReplacementShader);
};

// What the pre-pass loop hands back to the dispatch.
struct PrePassOutputs
{
    RenderQueueEntries* forwardOnly = nullptr;  // entries the pre-pass could not draw (owned by the dispatch)
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    RenderTexture* screenShadowTexture = nullptr;
    bool depthHasOwnSurface = false;
};

struct RenderLoopPathServices
{
    // Per-camera light culling; the pre-pass path runs it as a job.
    void (*startLightCulling)(RenderLoop& loop, bool asJob) = nullptr;
    void (*clearCulledLights)() = nullptr;
    // Fills and returns the camera's shadow cull data.
    ShadowCullData* (*setupShadowCullData)(RenderLoop& loop) = nullptr;
    void (*forward)(RenderLoop& loop, RenderQueueEntries& entries, bool opaqueStage, bool fromPrePass,
                    RenderTexture* screenShadowTexture, bool linearColorSpace) = nullptr;
    void (*vertexLit)(RenderLoop& loop, RenderQueueEntries& entries, bool opaqueStage, bool linearColorSpace) = nullptr;
    void (*prePass)(RenderLoop& loop, RenderQueueEntries& entries, Shader* replacementShader, PrePassOutputs& out,
                    bool linearColorSpace) = nullptr;
    // The image effects that run after opaque geometry (anti-aliasing resolve, grab, target switch).
    void (*imageFiltersAfterOpaque)(RenderLoop& loop, bool needsIntermediate) = nullptr;
};
RenderLoopPathServices& GetRenderLoopPathServices();

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

// renderingPath: 0 vertex-lit, 1 forward, 2 light pre-pass.
void DoRenderLoop(RenderLoop& loop, int renderingPath, VisibleRendererRecords& visible, bool suppressRenderables,
                  Shader* replacementShader, const EngineString& replacementTag);
// The view-space z of a world point (the camera looks down -z: larger is nearer).
inline float ViewSpaceZ(const Matrix4x4f& worldToCamera, const Vector3f& p)
{
    const Matrix4x4f& m = worldToCamera;
    return m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
}
// A shader of the built-in resources by name, only when the device supports it; null otherwise.
Shader* FindSupportedBuiltinShader(const char* name);
// viewZ: view-space z of the bounds centre; sortDistance: viewZ when sorting orthographically, else
// minus the squared distance from the camera.
void CalculateSortDistances(const VisibleRendererRecord& record, float& viewZ, float& sortDistance, const RenderLoop& loop);
// Appends the entries of one visible record to the loop's arrays (false: the record is skipped).
bool AddRenderQueueEntries(RenderLoop& loop, VisibleRendererRecord& record);
// Adds objects the pre-pass could not draw to the camera's depth textures.
void RenderForwardObjectsIntoDepth(RenderLoop& loop, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                   RenderQueueEntries& entries, bool useTextureDepthDirectly, bool skipDepth,
                                   bool opaqueStage);
// Keeps at most eight; a ninth is handed back at once.
void AddTempRenderTexture(RenderLoop& loop, RenderTexture* texture);
void CleanupAfterRenderLoop(RenderLoop& loop);

// The device world matrix and transform type before an object draw.
void SetupObjectMatrix(const Matrix4x4f& world, int transformType);
bool IsSoftVegetationEnabled();
// Whether the quality level draws pass passIndex of the active subshader of the material's shader:
// a pass asking for soft vegetation only when the level has it. False for a pass that does not exist.
bool CheckShouldRenderPass(int passIndex, Material& material);
// The lightmap keywords, textures and tiling for one object; false (lightmaps off) without one.
bool SetupLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& tilingOffset, bool setMatrix);
