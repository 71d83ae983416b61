#pragma once
// The light manager: every enabled light in the order of enabling, the main (brightest directional)
// light, the per-camera light culling (at once, or as one job of the job scheduler) and the
// per-object choice of lights: candidates by importance at the object's bounds, split for forward
// rendering into a main light, per-pixel lights, up to four vertex lights and spherical harmonics
// with cross-fades at both borders, or a plain list for the vertex-lit path. Also the device
// set-up of a forward base pass, of one additional light and of fixed-function lights, and the
// light scissor. Main thread, except CullLights, which a worker may run (it only reads lights,
// transforms and the cull data and writes its array and the lights' screen rectangles).
//
// Sections of LightManager.cpp: registration and main light; culling; per-object selection;
// forward blocks and fades; SH; device set-up.
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class Light;
struct ShadowCullData;
struct VisibleRendererRecord;

// One usable light of the camera being rendered.
struct VisibleLight
{
    Light* light;
    UInt8 shadowsInView;
    UInt8 visible;
    float viewDepth;  // -infinity for a directional light
    AABB bounds;      // a directional light: centre zero, infinite extents
};
typedef dynamic_array<VisibleLight> VisibleLights;

// One light that reaches an object.
struct LightCandidate
{
    Light* light;
    float importance;
    UInt8 visible;
};

// The vertex-lit path's per-object record: count n, then n light pointers (in a light block).
// Aligned so that the light pointers following it are too.
struct alignas(alignof(const void*)) VertexLightList
{
    int count;
    const Light* const* GetLights() const { return reinterpret_cast<const Light* const*>(this + 1); }
};

// Appends size bytes to a block (its capacity doubles, or becomes twice the new size when that is
// not enough) and returns their offset; records are found again by offset since the data moves.
size_t AppendToBlock(ForwardLightBlockBytes& block, size_t size);

class LightManager
{
public:
    LightManager();
    // Waits for a culling job still running; unlinks every light.
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // ---- registration and main light
    // Appends (moving a linked light to the end), then updates the main light.
    void AddLight(Light* light);
    // Unlinks; a removed main light is replaced by the brightest remaining one.
    void RemoveLight(Light* light);
    void UpdateMainLight(Light* light);
    void FindMainLight();
    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightBrightness() const { return m_MainLightBrightness; }
    List& GetAllLights() { return m_Lights; }
    // The lights of a type whose culling mask holds the layer ("GetLights"), in list order.
    void GetLights(int type, int layer, dynamic_array<Light*>& out);

    // ---- per camera
    // Culls at once and marks the results ready, or (asJob) submits one culling job; without a
    // scheduler or a free job group the culling also runs at once.
    void StartLightCulling(const ShadowCullData& cullData, bool asJob);
    // Waits for the job when the results are not ready yet and takes its array.
    void FinishLightCulling();
    // Back to idle: waits for a job still running, frees both arrays.
    void ClearCulledLights();
    // The culled lights; finishes a running job first.
    const VisibleLights& GetVisibleLights();
    bool IsCullingStarted() const { return m_CullingStarted; }
    bool AreResultsReady() const { return m_ResultsReady; }
    bool IsCullingJob() const { return m_CullingAsJob; }

    // ---- per object (both restore the scratch block's size)
    // Appends the sorted candidates to scratch and returns their number.
    int FindLightsForObject(const AABB& worldAABB, const AABB& localAABB, const Matrix4x4f& objectMatrix,
                            float invScale, UInt32 layerMask, ForwardLightBlockBytes& scratch,
                            bool excludeAutoLightmapped);
    // Appends one VertexLightList (at most eight lights, or the device's maximum).
    void FindVertexLightsForObject(const VisibleRendererRecord& node, bool excludeAutoLightmapped,
                                   ForwardLightBlockBytes& out, ForwardLightBlockBytes& scratch);
    // Appends one ForwardLightsBlock; ambient is already in the active colour space.
    void FindForwardLightsForObject(const VisibleRendererRecord& node, bool lightmapped, bool dualLightmaps,
                                    bool vertexLightsOnly, int pixelLightLimit, bool noPixelLights,
                                    const ColorRGBAf& ambient, ForwardLightBlockBytes& out,
                                    ForwardLightBlockBytes& scratch);

private:
    static int CullLightsJob(void* userData);

    List m_Lights;
    VisibleLights m_VisibleLights;
    VisibleLights m_JobLights;
    Light* m_MainLight;
    float m_MainLightBrightness;
    bool m_CullingStarted;
    bool m_CullingAsJob;
    bool m_ResultsReady;
    const ShadowCullData* m_CullData;
    int m_JobGroup;  // -1: none running
};

// Made by the render settings' class initialisation, destroyed at its clean-up.
void CreateLightManager();
void DestroyLightManager();
LightManager& GetLightManager();
LightManager* GetLightManagerPtr();

// ---- culling and importance
// Appends one record per usable light of the manager, in list order, and writes each light's
// screen rectangle.
void CullLights(const ShadowCullData& cullData, LightManager& manager, VisibleLights& out);
float GetMainLightBrightness(const Light& light);
float LightIntensityAtBounds(const AABB& bounds, const Light& light);
// (false) unless 1 <= k <= n - 2 and importance[k-1] - importance[k+1] < 1000.
bool CalculateLightFade(const LightCandidate* candidates, int count, int k, float& fade);
// The columns of the upper 3x3 dotted with p minus the translation.
Vector3f InverseTransformPointOrthonormal(const Matrix4x4f& m, const Vector3f& p);

// ---- spherical harmonics (27 floats, sh[3i + channel])
void SHEvalDirection9(const Vector3f& direction, float out[9]);
void SHEvalDirectionalLight9(const Vector3f& direction, const float color[3], float outR[9], float outG[9],
                             float outB[9]);
ColorRGBAf CalculateLightColorForObject(const Light& light, const AABB& localAABB, const Vector3f& center,
                                        float scale);
void AddLightToSH(const Light& light, float sh[27], const VisibleRendererRecord& node, float weight);
// "vorna_SHAr".."vorna_SHC" from the 27 coefficients.
void SetSHConstants(const float sh[27]);

// ---- device set-up
void SetupForwardBaseLights(const ForwardLightsBlock& block);
void SetupForwardAddLight(const Light& light, float fade);
void SetVertexLightsFromList(int count, const Light* const* lights);
// The light's viewport rectangle inside the camera's pixel rectangle as the scissor.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& cameraRect, bool relativeToTarget, GfxDevice& device);
void ApplyScissorRect(bool enable, const int rect[4], GfxDevice& device);

// The render-loop dispatch's shadow cull data, light culling start and clean-up.
void InstallLightCulling();
