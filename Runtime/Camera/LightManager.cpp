/*
 * Keeps the list of enabled lights, elects a main light from it, culls the list for a camera and
 * picks the lights that reach a renderer. StartLightCulling fills the visible list at once or
 * through a job, GetVisibleLights waits for that job, and ClearCulledLights ends the cycle before
 * the next camera. The per-object functions rank the visible lights in a scratch block and append
 * a header plus light pointers to an output block, which the device functions at the end turn into
 * shader parameters. InstallLightCulling hooks the culling into the render loop.
 */
#include "Runtime/Camera/LightManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowRenderScratch.h"
#include "Runtime/Camera/VisibleRendererRecord.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/JobScheduler.h"

namespace
{
// Null until CreateLightManager and again after DestroyLightManager.
LightManager* s_LightManager = nullptr;

// Indexed by render mode: automatic, important, not important. A white shadowed directional light
// at the maximum intensity of 8 scores 128, far below 1000, so the offsets keep the three groups
// apart when candidates are sorted by importance.
const float kImportanceOffsets[3] = {0.0f, 1000.0f, -1000.0f};
// Matches the four-component position and attenuation vectors that SetupForwardBaseLights fills,
// one component per light.
const int kMaxForwardVertexLights = 4;
const int kMaxVertexLitLights = 8;

float Luminance(const ColorRGBAf& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// A stored mode outside 0 to 2 ranks as automatic instead of reading past the table.
float ImportanceOffset(int renderMode)
{
    return renderMode >= 0 && renderMode < 3 ? kImportanceOffsets[renderMode] : 0.0f;
}

// A negative maxLights counts as 0, so callers can use the result directly as a loop bound.
int MaxDeviceLights(int cap) { return std::min(cap, std::max(gGraphicsCaps.maxLights, 0)); }

// A name that is not a built-in vector parameter is skipped silently.
void SetVector(BuiltinShaderParamValues& params, const char* name, const float v[4])
{
    int index = -1;
    if (FindBuiltinVectorParam(name, &index))
        params.SetVectorParam(index, v);
}

void SetVector(BuiltinShaderParamValues& params, const char* name, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    SetVector(params, name, v);
}

// Sets what a pass needs to know about where its light is. The w component tells the two cases
// apart: 0 with a direction pointing towards the light, 1 with a world position.
void SetLightPositionAndMatrix(const Light& light, bool asDirection)
{
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    if (asDirection)
    {
        const Vector3f back = -light.GetWorldForward();
        SetVector(params, "_WorldSpaceLightPos0", back.x, back.y, back.z, 0.0f);
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        SetVector(params, "_WorldSpaceLightPos0", p.x, p.y, p.z, 1.0f);
    }
    int index = -1;
    if (FindBuiltinMatrixParam("_LightMatrix0", &index))
    {
        // Mode 3 (a directional light without cookie) leaves the value as it was.
        Matrix4x4f matrix(params.GetMatrixParam(index));
        light.GetLightTextureMatrix(light.GetWorldToLightMatrix(), matrix);
        params.SetMatrixParam(index, matrix.GetPtr());
    }
    light.SetLightKeyword();
}

void SetGlobalKeyword(const char* name, bool on)
{
    const ShaderKeyword key = ShaderKeywords::GetKeywordIndex(name);
    if (on)
        GetGlobalShaderKeywordSet().Enable(key);
    else
        GetGlobalShaderKeywordSet().Disable(key);
}

// Tests the stored reference, so the texture itself need not be fetched.
bool HasCookie(const Light& light) { return light.GetCookieInstanceID() != 0; }

// The pointer is good only until the next append to the same block, which may move the storage.
// The offset must come from an AppendToBlock call that made room for a T.
template<class T>
T* RecordAt(ForwardLightBlockBytes& block, size_t offset)
{
    return reinterpret_cast<T*>(block.data() + offset);
}

// Copies the pointer's bytes rather than assigning through a typed pointer, so the offset needs no
// particular alignment.
void AppendLightPointer(ForwardLightBlockBytes& block, const Light* light)
{
    const size_t at = AppendToBlock(block, sizeof(const Light*));
    std::memcpy(block.data() + at, &light, sizeof(light));
}
}  // namespace

// Returns an offset, not a pointer, because growing can move the block. The new bytes are
// uninitialized and the caller must fill them. Appending 16 bytes at size 60 with capacity 64
// needs 76, so max(128, 152) = 152 bytes are reserved and 60 is returned.
size_t AppendToBlock(ForwardLightBlockBytes& block, size_t size)
{
    const size_t at = block.size();
    const size_t needed = at + size;
    if (needed > block.capacity())
        block.reserve(std::max(block.capacity() * 2, needed * 2));
    block.resize_uninitialized(needed);
    return at;
}

// ---------------------------------------------------------------- registration and main light

LightManager::LightManager()
    : m_VisibleLights(kMemDynamicArray), m_JobLights(kMemDynamicArray), m_MainLight(nullptr),
      m_MainLightBrightness(0.0f), m_CullingStarted(false), m_CullingAsJob(false), m_ResultsReady(false),
      m_CullData(nullptr), m_JobGroup(-1)
{
}

// The culling job walks the light list, so it is waited for before the nodes are unlinked. The
// lights are not owned here; they are only taken off the list.
LightManager::~LightManager()
{
    ClearCulledLights();
    while (!m_Lights.empty())
        m_Lights.front()->RemoveFromList();
}

// A second call keeps the existing manager and its list.
void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = VORNA_NEW(LightManager, kMemRenderer)();
}

void DestroyLightManager()
{
    VORNA_DELETE(s_LightManager, kMemRenderer);
    s_LightManager = nullptr;
}

// Valid only between CreateLightManager and DestroyLightManager; code that may run outside that
// span has to use GetLightManagerPtr and test for null.
LightManager& GetLightManager() { return *s_LightManager; }
LightManager* GetLightManagerPtr() { return s_LightManager; }

// The node is linked without a check for an earlier link, so a light should be added once per
// removal. Only the new light has to be compared, as the current main light already beats the
// others.
void LightManager::AddLight(Light* light)
{
    m_Lights.push_back(light->GetListNode());
    UpdateMainLight(light);
}

// Unlinks first, so that the search for a new main light can't find the one that is leaving.
void LightManager::RemoveLight(Light* light)
{
    light->GetListNode().RemoveFromList();
    if (light == m_MainLight)
        FindMainLight();
}

// Score for the main light election; 0 means not eligible. Shadows weigh 16 times: a white
// shadowed light of intensity 0.5 scores 8, as much as an unshadowed white one at intensity 8.
float GetMainLightBrightness(const Light& light)
{
    if (light.GetType() != Light::kDirectional || light.GetRenderMode() == Light::kRenderNotImportant ||
        (light.GetActuallyLightmapped() && light.GetLightmappingMode() == Light::kLightmapBakedOnly))
        return 0.0f;
    float b = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetShadows() != 0)
        b *= 16.0f;
    return b;
}

// Must be called after a change to anything GetMainLightBrightness reads. If the main light got
// dimmer, another may now win, so the whole list is searched; otherwise one comparison is enough.
// On a tie the current main light stays, and a score of 0 never wins.
void LightManager::UpdateMainLight(Light* light)
{
    const float b = ::GetMainLightBrightness(*light);
    if (light == m_MainLight && b < m_MainLightBrightness)
        FindMainLight();
    else if ((m_MainLight == nullptr || b > m_MainLightBrightness) && b > 0.0f)
    {
        m_MainLight = light;
        m_MainLightBrightness = b;
    }
}

// Clears the winner before the loop. UpdateMainLight calls back into this method only for the
// current main light, and each light is visited once after the reset, so the two don't recurse
// endlessly. With no eligible light the result stays null with brightness 0.
void LightManager::FindMainLight()
{
    m_MainLightBrightness = 0.0f;
    m_MainLight = nullptr;
    for (ListNode* node = m_Lights.front(); node != m_Lights.end(); node = node->GetNext())
        UpdateMainLight(Light::FromListNode(node));
}

// Appends to the caller's array without emptying it. The layer wraps at 32, which keeps the shift
// defined: layer 33 tests bit 1.
void LightManager::GetLights(int type, int layer, dynamic_array<Light*>& out)
{
    const UInt32 layerMask = 1u << (unsigned(layer) & 31u);
    for (ListNode* node = m_Lights.front(); node != m_Lights.end(); node = node->GetNext())
    {
        Light* light = Light::FromListNode(node);
        if (light->GetType() == type && (light->GetCullingMask() & layerMask) != 0)
            out.push_back(light);
    }
}

// ---------------------------------------------------------------- culling

void CullLights(const ShadowCullData& cullData, LightManager& manager, VisibleLights& out)
{
    // Without a camera the cull data's own shadow distance and far plane are used.
    const Camera* camera = cullData.camera;
    const float shadowDistance = camera != nullptr ? GetShadowDistance(*camera) : cullData.shadowDistance;
    const float farClip = camera != nullptr ? camera->GetFar() : cullData.projectionFar;
    const bool shadowsPossible = shadowDistance > 0.0f;
    // Depth of the eye along the view direction, subtracted from other points' depths. With the
    // eye at z = -10 looking along +Z, a light at z = 5 gets depth 5 - (-10) = 15.
    const float eyeDepth = Dot(cullData.viewDir, cullData.eyePosition);
    // The list is walked without a lock, so while this runs as a job lights must not be added or
    // removed.
    List& lights = manager.GetAllLights();
    for (ListNode* node = lights.front(); node != lights.end(); node = node->GetNext())
    {
        Light& light = *Light::FromListNode(node);
        const int type = light.GetType();
        // Area lights and stored types outside the known ones never light at run time.
        if (type != Light::kSpot && type != Light::kDirectional && type != Light::kPoint)
            continue;
        // The intensity test is written as a negation so that a NaN intensity is rejected too.
        if ((light.GetActuallyLightmapped() && light.GetLightmappingMode() == Light::kLightmapBakedOnly) ||
            light.GetCullingMask() == 0 || !(light.GetIntensity() >= 0.01f))
            continue;
        VisibleLight record;
        record.light = &light;
        // A directional light has no position, so it skips the geometric tests: infinite bounds,
        // the full screen rectangle, and a depth of minus infinity that puts it in front of any
        // local light.
        if (type == Light::kDirectional)
        {
            record.shadowsInView = 1;
            record.visible = 1;
            record.viewDepth = -INFINITY;
            record.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(INFINITY, INFINITY, INFINITY));
            light.SetScreenRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
            out.push_back(record);
            continue;
        }
        const Matrix4x4f lightToWorld = light.GetLocalToWorldNoScale();
        const Vector3f center = lightToWorld.GetPosition();
        // The sphere is centred on the light's position for both types. For a spot light the range
        // is stretched by the secant, because the edges of the cone's pyramid are longer than its
        // axis.
        const float radius = type == Light::kSpot ? light.GetRange() * light.GetSpotSecant() : light.GetRange();
        record.viewDepth = Dot(cullData.viewDir, center) - eyeDepth;
        bool visible = IntersectSpherePlanes(center, radius, cullData.cameraCullPlanes, 6);
        float nearDepth;
        if (type == Light::kSpot)
        {
            // The pyramid's five points give a tighter box than the sphere does, and the nearest
            // depth of the lit volume.
            Vector3f pyramid[5];
            CalculateSpotLightPyramid(light, lightToWorld, pyramid);
            float minDepth = INFINITY;
            MinMaxBounds box;
            for (const Vector3f& p : pyramid)
            {
                minDepth = std::min(minDepth, Dot(cullData.viewDir, p) - eyeDepth);
                box.Encapsulate(p);
            }
            // Both values are lower bounds on the depth of the lit volume, so the larger one is
            // the tighter.
            nearDepth = std::max(minDepth, record.viewDepth - radius);
            if (farClip < nearDepth)
                visible = false;
            record.bounds = AABB(box);
        }
        else
        {
            nearDepth = record.viewDepth - radius;
            record.bounds = AABB(center, Vector3f(radius, radius, radius));
        }
        // Shadows count only if the volume starts nearer than the shadow distance. A point light
        // at depth 15 with range 4 starts at 11, so a shadow distance of 40 includes it and one of
        // 10 does not.
        bool shadowsInView = shadowsPossible && shadowDistance > nearDepth;
        if (shadowsInView && cullData.useSphereCulling)
        {
            // The light's sphere touches the shadow sphere when the centres are no further apart
            // than the sum of the radii; squares are compared to avoid a root.
            const float reach = cullData.shadowCullRadius + radius;
            shadowsInView = SqrMagnitude(center - cullData.shadowCullCenter) <= reach * reach &&
                            IsObjectInShadowRange(cullData, record.bounds);
        }
        // Effective mode 1 is a light that is also in the lightmaps. It stays visible only where
        // its shadows are in view, so with a shadow distance of 0 such spot and point lights are
        // never visible.
        if (light.GetEffectiveLightmapping() == Light::kLightmapAuto && !shadowsInView)
            visible = false;
        // Stays empty for a light that is culled, so the light doesn't keep the rectangle of an
        // earlier camera.
        Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
        if (visible)
        {
            CalculateLightScreenRect(cullData.worldToClip, light, lightToWorld, rect);
            if (rect.width <= 1e-5f || rect.height <= 1e-5f)
                visible = false;
        }
        light.SetScreenRect(rect);
        record.shadowsInView = shadowsInView ? 1 : 0;
        record.visible = visible ? 1 : 0;
        // Culled lights are recorded as well, with visible 0: FindLightsForObject still offers
        // them, and they can light objects per vertex or through SH.
        out.push_back(record);
    }
}

// Writes into m_JobLights, not the array that GetVisibleLights hands out; FinishLightCulling
// copies the result over on the calling thread.
int LightManager::CullLightsJob(void* userData)
{
    LightManager& manager = *static_cast<LightManager*>(userData);
    CullLights(*manager.m_CullData, manager, manager.m_JobLights);
    return 0;
}

// The cull data is kept by address and must outlive the job. This method does not wait for a job
// still running, so FinishLightCulling or ClearCulledLights has to come before the next start;
// otherwise the arrays would be emptied under that job.
void LightManager::StartLightCulling(const ShadowCullData& cullData, bool asJob)
{
    m_CullingStarted = true;
    m_CullingAsJob = asJob;
    m_CullData = &cullData;
    m_ResultsReady = false;
    m_VisibleLights.resize_uninitialized(0);
    m_JobLights.resize_uninitialized(0);
    if (asJob)
    {
        JobScheduler* scheduler = GetJobScheduler();
        const int group = scheduler != nullptr ? scheduler->BeginGroup(1) : -1;
        if (group != -1)
        {
            if (scheduler->SubmitJob(group, &CullLightsJob, this, nullptr))
            {
                m_JobGroup = group;
                return;
            }
            // The group was begun although nothing runs in it, so it is waited for before the
            // culling falls back to this thread.
            scheduler->WaitForGroup(group);
        }
        // No group to run in (the scheduler logged why): cull here.
        m_CullingAsJob = false;
    }
    CullLights(cullData, *this, m_VisibleLights);
    m_ResultsReady = true;
}

// Returns at once when nothing was started or the results are already there, so it can be called
// repeatedly. The copy must follow the wait, since the job may still be appending until then.
void LightManager::FinishLightCulling()
{
    if (m_ResultsReady || !m_CullingStarted)
        return;
    if (m_JobGroup != -1)
    {
        GetJobScheduler()->WaitForGroup(m_JobGroup);
        m_JobGroup = -1;
    }
    m_VisibleLights.assign(m_JobLights.begin(), m_JobLights.end());
    m_ResultsReady = true;
}

// Ends a culling cycle and drops the pointer to the caller's cull data. It waits for the job even
// if nobody asked for the results.
void LightManager::ClearCulledLights()
{
    if (m_JobGroup != -1)
    {
        // The job writes into its array: it must end before the array goes.
        GetJobScheduler()->WaitForGroup(m_JobGroup);
        m_JobGroup = -1;
    }
    m_CullingAsJob = false;
    m_CullData = nullptr;
    // Emptied with their capacity kept: the next camera's culling fills them without allocating.
    m_JobLights.resize_uninitialized(0);
    m_VisibleLights.resize_uninitialized(0);
    m_CullingStarted = false;
    m_ResultsReady = false;
}

// May block on the job. The list is empty if no culling was started, and the reference should not
// be held across the next start or clear, which empty the array.
const VisibleLights& LightManager::GetVisibleLights()
{
    FinishLightCulling();
    return m_VisibleLights;
}

// ---------------------------------------------------------------- per-object selection

float LightIntensityAtBounds(const AABB& bounds, const Light& light)
{
    // Same 16-fold shadow weight as in the main light election. Other types fall off with the
    // distance from the light to the centre of the bounds: at range 10 and distance 2 the factor
    // is 1 / (1 + 0.25 * 4) = 0.5.
    const float l = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetType() == Light::kDirectional)
        return light.GetShadows() != 0 ? l * 16.0f : l;
    return l * light.AttenuateApprox(SqrMagnitude(bounds.GetCenter() - light.GetWorldPosition()));
}

// Multiplies by the transposed 3x3 part, which equals the inverse only when the axes are
// orthonormal. With a uniform scale s the result comes out s * s times too large, which the caller
// has to divide out.
Vector3f InverseTransformPointOrthonormal(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector3f d = p - m.GetPosition();
    return Vector3f(m.Get(0, 0) * d.x + m.Get(1, 0) * d.y + m.Get(2, 0) * d.z,
                    m.Get(0, 1) * d.x + m.Get(1, 1) * d.y + m.Get(2, 1) * d.z,
                    m.Get(0, 2) * d.x + m.Get(1, 2) * d.y + m.Get(2, 2) * d.z);
}

// Appends the candidates to scratch and returns their number. They start at the size scratch had
// on entry, and the caller must note that size first and cut scratch back to it when done.
int LightManager::FindLightsForObject(const AABB& worldAABB, const AABB& localAABB, const Matrix4x4f& objectMatrix,
                                      float invScale, UInt32 layerMask, ForwardLightBlockBytes& scratch,
                                      bool excludeAutoLightmapped)
{
    const VisibleLights& lights = GetVisibleLights();
    const size_t start = scratch.size();
    int count = 0;
    for (const VisibleLight& record : lights)
    {
        const Light& light = *record.light;
        if (excludeAutoLightmapped && light.GetEffectiveLightmapping() == Light::kLightmapAuto)
            continue;
        // An invalid light is dropped here, before its tiny range or angle could produce a
        // degenerate spot projection.
        if ((layerMask & light.GetCullingMask()) == 0 || !light.IsValidToRender())
            continue;
        if (light.GetType() == Light::kSpot)
        {
            if (!IntersectAABBAABBStrict(worldAABB, record.bounds))
                continue;
            const float range = light.GetRange();
            // The near plane grows with the range but never falls below 0.0001: range 50 gives
            // 0.0005, while range 5 would give 0.00005 and gets 0.0001.
            const float nearPlane = range * 0.00001f > 0.0001f ? range * 0.00001f : 0.0001f;
            // Builds the spot frustum in the object's local space, so that the object's own box
            // can be tested, which is tighter than its world box when the object is rotated. The
            // light shines along its local +Z, and flip mirrors Z for the projection. temp is
            // reused as an output only when it is not also an input.
            Matrix4x4f projection, flip, temp, frustum;
            projection.SetPerspectiveCotan(light.GetSpotCotangent(), nearPlane, range);
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            MultiplyMatrices4x4(&projection, &flip, &temp);
            MultiplyMatrices4x4(&temp, &light.GetWorldToLightMatrix(), &frustum);
            MultiplyMatrices4x4(&frustum, &objectMatrix, &temp);
            Plane planes[6];
            ExtractProjectionPlanes(temp, planes);
            if (!IntersectAABBFrustumFull(localAABB, planes))
                continue;
        }
        else if (light.GetType() == Light::kPoint)
        {
            if (!IntersectAABBAABBStrict(worldAABB, record.bounds))
                continue;
            // Cancels the squared scale left by the transpose. At scale 2 a light at local x = 3
            // is 6 away in the world; the transpose gives 12, and 12 * 0.5 * 0.5 = 3. The range
            // needs the inverse scale only once.
            const Vector3f center =
                InverseTransformPointOrthonormal(objectMatrix, light.GetWorldPosition()) * (invScale * invScale);
            if (!IntersectAABBSphere(localAABB, Sphere(center, light.GetRange() * invScale)))
                continue;
        }
        const size_t at = AppendToBlock(scratch, sizeof(LightCandidate));
        LightCandidate& candidate = *RecordAt<LightCandidate>(scratch, at);
        candidate.light = record.light;
        candidate.importance = ImportanceOffset(light.GetRenderMode()) + LightIntensityAtBounds(worldAABB, light);
        candidate.visible = record.visible;
        ++count;
    }
    // Taken after the loop, because the appends may have moved the storage.
    LightCandidate* candidates = RecordAt<LightCandidate>(scratch, start);
    // Most important first, which the callers rely on when they cut the list or compare neighbours
    // for fades. Lights of equal importance come in no fixed order.
    std::sort(candidates, candidates + count,
              [](const LightCandidate& a, const LightCandidate& b) { return a.importance > b.importance; });
    return count;
}

// Appends one VertexLightList header followed by its light pointers, at most 8 or the device
// limit, whichever is lower. The count is written before the pointers are appended, since those
// appends may move the header.
void LightManager::FindVertexLightsForObject(const VisibleRendererRecord& node, bool excludeAutoLightmapped,
                                             ForwardLightBlockBytes& out, ForwardLightBlockBytes& scratch)
{
    const size_t scratchStart = scratch.size();
    const UInt32 layerMask = 1u << unsigned(node.renderer->GetLayer() & 31);
    const RendererTransformRecord& placement = node.placement;
    const int count = FindLightsForObject(placement.worldAABB, placement.localAABB, placement.worldMatrix,
                                          placement.invScale, layerMask, scratch, excludeAutoLightmapped);
    const int n = std::min(count, MaxDeviceLights(kMaxVertexLitLights));
    const size_t at = AppendToBlock(out, sizeof(VertexLightList));
    RecordAt<VertexLightList>(out, at)->count = n;
    for (int i = 0; i < n; ++i)
        AppendLightPointer(out, RecordAt<LightCandidate>(scratch, scratchStart)[i].light);
    scratch.resize_uninitialized(scratchStart);
}

// ---------------------------------------------------------------- forward blocks and fades

bool CalculateLightFade(const LightCandidate* candidates, int count, int k, float& fade)
{
    if (k < 1 || k > count - 2)
        return false;
    // A difference of 1000 or more, as the render mode offsets can cause, is no gradual
    // transition, so no fade applies. The negated test also rejects NaN.
    const float d = candidates[k - 1].importance - candidates[k + 1].importance;
    if (!(d < 1000.0f))
        return false;
    fade = (candidates[k].importance - candidates[k + 1].importance) / (d + 0.001f);
    fade = std::min(std::max(fade, 0.0f), 1.0f);
    return true;
}

// Sorts the candidates into one main light, additive per-pixel lights, up to four vertex lights,
// and SH for the rest. The block in out is a ForwardLightsBlock header, then the additive light
// pointers, then the vertex light pointers; SetupForwardBaseLights depends on that order.
void LightManager::FindForwardLightsForObject(const VisibleRendererRecord& node, bool lightmapped, bool dualLightmaps,
                                              bool vertexLightsOnly, int pixelLightLimit, bool noPixelLights,
                                              const ColorRGBAf& ambient, ForwardLightBlockBytes& out,
                                              ForwardLightBlockBytes& scratch)
{
    // Probes carry the baked (auto-lightmapped) lights, so those are skipped unless dual
    // lightmaps keep them real-time near the camera.
    Renderer* probeRenderer = nullptr;
    const LightProbes* probes = nullptr;
    // Intermediate renderers are left out before the cast, so they never receive probe lighting.
    Renderer* renderer = node.renderer->GetRendererType() != kRendererIntermediate ? dynamic_cast<Renderer*>(node.renderer) : nullptr;
    if (renderer != nullptr)
    {
        probes = renderer->GetUseLightProbes() ? GetLightProbes() : nullptr;
        if (probes != nullptr && probes->GetTetrahedraSize() > 0)
            probeRenderer = renderer;
    }
    const bool useProbes = probeRenderer != nullptr;
    const bool probesSkipAuto = useProbes && !dualLightmaps;
    const size_t scratchStart = scratch.size();
    const UInt32 layerMask = 1u << unsigned(node.renderer->GetLayer() & 31);
    const RendererTransformRecord& placement = node.placement;
    const int n = FindLightsForObject(placement.worldAABB, placement.localAABB, placement.worldMatrix,
                                      placement.invScale, layerMask, scratch, lightmapped || probesSkipAuto);
    // Nothing is appended to scratch below: the candidates stay where they are.
    const LightCandidate* candidates = RecordAt<LightCandidate>(scratch, scratchStart);

    const size_t offset = AppendToBlock(out, sizeof(ForwardLightsBlock));
    // Finds the header anew on each use, because appending light pointers to out may move it.
    auto block = [&out, offset]() { return RecordAt<ForwardLightsBlock>(out, offset); };
    std::memset(block(), 0, sizeof(ForwardLightsBlock));
    block()->mainLight = nullptr;
    block()->lastAddLightFade = 1.0f;
    block()->lastVertexLightFade = 1.0f;

    // Here the block holds only vertex lights: no main light, zero SH and both fades at 1. The
    // limit is the device's, up to 8, not the four of the base pass.
    if (vertexLightsOnly)
    {
        const int m = std::min(n, MaxDeviceLights(kMaxVertexLitLights));
        block()->vertexLightCount = m;
        for (int i = 0; i < m; ++i)
            AppendLightPointer(out, candidates[i].light);
        scratch.resize_uninitialized(scratchStart);
        return;
    }

    const Light* mainLight = nullptr;
    // The elected light is the first choice, but only if it lights this layer, has no cookie and
    // isn't already in the probes. Otherwise the loop below may take the first suitable
    // directional candidate instead.
    if (m_MainLight != nullptr && (m_MainLight->GetCullingMask() & layerMask) != 0 && !HasCookie(*m_MainLight) &&
        !(probesSkipAuto && m_MainLight->GetEffectiveLightmapping() == Light::kLightmapAuto))
        mainLight = m_MainLight;

    float sh[27] = {};
    // Scaled so that SetSHConstants gives the ambient back: it multiplies coefficient 0 by 1 / (2
    // * sqrt(pi)), about 0.28209, so an ambient of 0.2 is stored as 0.709 and comes out as 0.2.
    sh[0] = ambient.r * 3.5449078f;
    sh[1] = ambient.g * 3.5449078f;
    sh[2] = ambient.b * 3.5449078f;
    int lastAutoPixel = -1;
    int pixelCount = 0;
    int vertexCount = 0;
    // One slot more than the limit, because the fade step below shifts a full list of four up by
    // one before cutting it.
    const Light* vertexLights[kMaxForwardVertexLights + 1];
    for (int i = 0; i < n; ++i)
    {
        const Light* light = candidates[i].light;
        const int mode = light->GetRenderMode();
        const bool realtimeOnLightmapped = lightmapped && light->GetEffectiveLightmapping() == Light::kLightmapRealtimeOnly;
        if (light == mainLight && !realtimeOnLightmapped)
            continue;
        if (mainLight == nullptr && light->GetType() == Light::kDirectional && mode != Light::kRenderNotImportant &&
            !HasCookie(*light) && !realtimeOnLightmapped)
        {
            mainLight = light;
            continue;
        }
        // Important lights are per-pixel even beyond the limit, but they use it up for the
        // automatic ones: with a limit of 2 and one important light, one automatic light still
        // fits.
        const bool perPixel = mode == Light::kRenderImportant || (mode == Light::kRenderAuto && pixelCount < pixelLightLimit);
        if (perPixel && !noPixelLights)
        {
            // A culled light that would be per-pixel is dropped altogether and takes up none of
            // the limit.
            if (candidates[i].visible == 0)
                continue;
            AppendLightPointer(out, light);
            ++pixelCount;
            // Remembers the automatic light that used up the limit, the only pixel light that
            // fades. It stays -1 when an important light reached the limit, and CalculateLightFade
            // then returns false.
            if (pixelCount == pixelLightLimit && mode != Light::kRenderImportant)
                lastAutoPixel = i;
            continue;
        }
        // Lightmapped objects get no vertex or SH lights.
        if (lightmapped)
            continue;
        // Vertex lights are set up as positions, so directional ones go to SH, and so does any
        // light after the fourth.
        if (light->GetType() == Light::kDirectional || vertexCount == kMaxForwardVertexLights)
            AddLightToSH(*light, sh, node, 1.0f);
        else
            vertexLights[vertexCount++] = light;
    }

    // Fades: the last automatic per-pixel light is also drawn per vertex (or in SH) at the
    // complementary weight; the last vertex light fades out towards the next light.
    float lastPixelFade = 1.0f;
    float lastVertexFade = 1.0f;
    int v = pixelCount + vertexCount - 1;
    float fade;
    if (CalculateLightFade(candidates, n, lastAutoPixel, fade))
    {
        lastPixelFade = fade;
        if (!lightmapped)
        {
            const Light* light = candidates[lastAutoPixel].light;
            if (light->GetType() == Light::kDirectional)
                AddLightToSH(*light, sh, node, 1.0f - lastPixelFade);
            else
            {
                // The fading light goes into slot 0, which SetupForwardBaseLights weights by 1 -
                // lastAddLightFade: a fade of 0.7 leaves 0.3 for the vertex part. Copying from the
                // back keeps entries from being overwritten.
                for (int k = vertexCount; k > 0; --k)
                    vertexLights[k] = vertexLights[k - 1];
                vertexLights[0] = light;
                if (++vertexCount > kMaxForwardVertexLights)
                {
                    vertexCount = kMaxForwardVertexLights;
                    --v;
                }
            }
        }
    }
    if (vertexCount > 0 && CalculateLightFade(candidates, n, v, fade))
        lastVertexFade = fade;
    for (int i = 0; i < vertexCount; ++i)
        AppendLightPointer(out, vertexLights[i]);

    if (useProbes)
    {
        // Probe coefficients have the same layout as sh and are added to the ambient and the
        // lights already there.
        const Vector3f position = probeRenderer->GetLightProbeInterpolationPosition(&placement);
        float coefficients[27];
        float weights[4];
        float hullValue;
        int tetIndex = -1;
        probes->GetInterpolatedLightProbe(position, probeRenderer, coefficients, tetIndex, weights, hullValue);
        for (int j = 0; j < 27; ++j)
            sh[j] += coefficients[j];
    }

    // The reference is safe from here on, as nothing more is appended to out.
    ForwardLightsBlock& result = *block();
    std::memcpy(result.sh, sh, sizeof(sh));
    result.mainLight = mainLight;
    result.addLightCount = pixelCount;
    result.vertexLightCount = vertexCount;
    result.lastAddLightFade = lastPixelFade;
    result.lastVertexLightFade = lastVertexFade;
    scratch.resize_uninitialized(scratchStart);
}

// ---------------------------------------------------------------- SH

void SHEvalDirection9(const Vector3f& d, float out[9])
{
    out[0] = 0.2820948f;
    out[1] = -0.48860252f * d.y;
    out[2] = 0.48860252f * d.z;
    out[3] = -0.48860252f * d.x;
    out[4] = 1.0925485f * d.x * d.y;
    out[5] = -1.0925485f * d.y * d.z;
    out[6] = 0.9461747f * (d.z * d.z - 1.0f / 3.0f);
    out[7] = -1.0925485f * d.x * d.z;
    out[8] = 0.54627424f * (d.x * d.x - d.y * d.y);
}

void SHEvalDirectionalLight9(const Vector3f& direction, const float color[3], float outR[9], float outG[9],
                             float outB[9])
{
    float basis[9];
    SHEvalDirection9(direction, basis);
    for (int i = 0; i < 9; ++i)
    {
        outR[i] = basis[i] * color[0] * 2.956793f;
        outG[i] = basis[i] * color[1] * 2.956793f;
        outB[i] = basis[i] * color[2] * 2.956793f;
    }
}

// Colour of a light as the whole object receives it. scale takes the local extent to world size,
// and s2 is then the object's squared radius.
ColorRGBAf CalculateLightColorForObject(const Light& light, const AABB& localAABB, const Vector3f& center, float scale)
{
    const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor());
    float intensity = light.GetIntensity();
    if (light.GetType() != Light::kDirectional)
    {
        const float s2 = SqrMagnitude(localAABB.GetExtent() * scale);
        const float range2 = light.GetRange() * light.GetRange();
        // A light whose range is smaller than the object lights only part of it, so it is dimmed
        // by the ratio: range 1 against s2 = 4 gives a quarter. s2 can't be 0 inside this branch.
        if (range2 < s2)
            intensity *= range2 / s2;
        // The distance is at least the object's radius, so a light at its centre doesn't count at
        // full strength. With range 10 and s2 = 4 the factor is at most 1 / (1 + 0.25 * 4) = 0.5.
        const float d2 = std::max(SqrMagnitude(center - light.GetWorldPosition()), s2);
        intensity *= light.AttenuateApprox(d2);
    }
    return ColorRGBAf(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
}

// Treats the light as directional, seen from the object's centre, and adds it to the coefficients
// already in sh. weight is below 1 when the light is also drawn per pixel with the remaining
// share.
void AddLightToSH(const Light& light, float sh[27], const VisibleRendererRecord& node, float weight)
{
    const RendererTransformRecord& placement = node.placement;
    const Vector3f center = placement.worldAABB.GetCenter();
    const Vector3f direction = light.GetType() == Light::kDirectional
                                   ? -light.GetWorldForward()
                                   : NormalizeSafe(light.GetWorldPosition() - center);
    const ColorRGBAf color = CalculateLightColorForObject(light, placement.localAABB, center, 1.0f / placement.invScale);
    // The factor 2 is the one SetupForwardBaseLights applies to vertex lights, so both paths use
    // the same scale.
    const float c[3] = {color.r * 2.0f * weight, color.g * 2.0f * weight, color.b * 2.0f * weight};
    float r[9], g[9], b[9];
    SHEvalDirectionalLight9(direction, c, r, g, b);
    for (int i = 0; i < 9; ++i)
    {
        sh[3 * i + 0] += r[i];
        sh[3 * i + 1] += g[i];
        sh[3 * i + 2] += b[i];
    }
}

// Repacks the 27 interleaved coefficients into seven vectors. Per channel, A holds the x, y, z and
// constant factors and B those of xy, yz, zz and xz; C holds x * x - y * y for all three channels.
// Coefficient 6 is split: -k3 in the constant and 3 * k3 on zz together make k3 * (3 * z * z - 1).
void SetSHConstants(const float sh[27])
{
    static const float kSqrtPi = std::sqrt(float(M_PI));
    const float k0 = 1.0f / (2.0f * kSqrtPi);
    const float k1 = std::sqrt(3.0f) / (3.0f * kSqrtPi);
    const float k2 = std::sqrt(15.0f) / (8.0f * kSqrtPi);
    const float k3 = std::sqrt(5.0f) / (16.0f * kSqrtPi);
    auto C = [sh](int i, int c) { return sh[3 * i + c]; };
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    static const char* const kA[3] = {"vorna_SHAr", "vorna_SHAg", "vorna_SHAb"};
    static const char* const kB[3] = {"vorna_SHBr", "vorna_SHBg", "vorna_SHBb"};
    for (int c = 0; c < 3; ++c)
    {
        SetVector(params, kA[c], -k1 * C(3, c), -k1 * C(1, c), k1 * C(2, c), k0 * C(0, c) - k3 * C(6, c));
        SetVector(params, kB[c], k2 * C(4, c), -k2 * C(5, c), 3.0f * k3 * C(6, c), -k2 * C(7, c));
    }
    SetVector(params, "vorna_SHC", k2 / 2.0f * C(8, 0), k2 / 2.0f * C(8, 1), k2 / 2.0f * C(8, 2), 1.0f);
}

// ---------------------------------------------------------------- device set-up

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    SetSHConstants(block.sh);
    BuiltinShaderParamValues& params = GetGfxDevice().GetBuiltinParamValues();
    const int vertexCount = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    // The vertex light pointers follow the additive ones.
    const Light* const* vertexLights = block.GetLights() + block.addLightCount;
    // Unused slots keep a black colour, so they add no light whatever their position; the
    // attenuation of 1 is only a filler.
    float posX[4] = {}, posY[4] = {}, posZ[4] = {}, atten[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float colors[4][4] = {};
    for (int i = 0; i < vertexCount; ++i)
    {
        const Light& light = *vertexLights[i];
        float w = 2.0f * light.GetIntensity();
        if (i == 0 && block.lastAddLightFade != 1.0f)
            w *= 1.0f - block.lastAddLightFade;
        else if (i == vertexCount - 1)
            w *= block.lastVertexLightFade;
        const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor());
        colors[i][0] = color.r * w, colors[i][1] = color.g * w, colors[i][2] = color.b * w, colors[i][3] = color.a * w;
        const Vector3f& p = light.GetWorldPosition();
        posX[i] = p.x, posY[i] = p.y, posZ[i] = p.z;
        atten[i] = GetLightQuadAttenuation(light.GetRange());
    }
    if (vertexCount > 0)
    {
        SetVector(params, "vorna_4LightPosX0", posX);
        SetVector(params, "vorna_4LightPosY0", posY);
        SetVector(params, "vorna_4LightPosZ0", posZ);
        SetVector(params, "vorna_4LightAtten0", atten);
        static const char* const kColors[4] = {"vorna_LightColor0", "vorna_LightColor1", "vorna_LightColor2",
                                               "vorna_LightColor3"};
        for (int i = 0; i < 4; ++i)
            SetVector(params, kColors[i], colors[i]);
    }
    // With no vertex lights the four-light vectors keep their old values, so the keyword has to be
    // turned off for this object.
    SetGlobalKeyword("VERTEXLIGHT_ON", vertexCount > 0);
    // Blackens the colour so that the main light of the object drawn before doesn't carry over;
    // the position and matrix are left as they were.
    if (block.mainLight == nullptr)
    {
        SetVector(params, "_LightColor0", 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    SetLightPositionAndMatrix(*block.mainLight, true);
    block.mainLight->SetLightColorAndTexture(1.0f);
}

void SetupForwardAddLight(const Light& light, float fade)
{
    SetLightPositionAndMatrix(light, light.GetType() == Light::kDirectional);
    light.SetLightColorAndTexture(fade);
}

// Sets at most maxLights lights, at device indices 0 to n - 1; a negative count sets none. The
// pointers must not be null, as each is used directly.
void SetVertexLightsFromList(int count, const Light* const* lights)
{
    const int n = std::max(0, std::min(count, std::max(gGraphicsCaps.maxLights, 0)));
    // The cached fixed-function record is filled on first use.
    for (int i = 0; i < n; ++i)
        const_cast<Light*>(lights[i])->SetVertexLightOnDevice(i);
    GetGfxDevice().DisableLights(n);
}

// lightRect is in fractions of the camera's rectangle. With (0.25, 0.5, 0.5, 0.25) and a camera
// rectangle of (100, 0, 800, 600) the result is (200, 300, 400, 150), and x becomes 300 when the
// offset is added. The flip comes last, since it works on the final pixel rectangle.
void SetLightScissorRect(const Rectf& lightRect, const Rectf& cameraRect, bool relativeToTarget, GfxDevice& device)
{
    Rectf r(lightRect.x * cameraRect.width, lightRect.y * cameraRect.height, lightRect.width * cameraRect.width,
            lightRect.height * cameraRect.height);
    if (!relativeToTarget)
    {
        r.x += cameraRect.x;
        r.y += cameraRect.y;
    }
    int pixels[4];
    RectfToRectInt(r, pixels);
    FlipScreenRectIfNeeded(device, pixels);
    device.SetScissorRect(pixels[0], pixels[1], pixels[2], pixels[3]);
}

// rect is not read when enable is false.
void ApplyScissorRect(bool enable, const int rect[4], GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}

// ---------------------------------------------------------------- the render loop's light culling

namespace
{
// Both objects are created on the first call and then reused by the loop. The scratch pointer is
// set after SetupShadowCullData has filled the record.
ShadowCullData* SetupLoopShadowCullData(RenderLoop& loop)
{
    if (loop.ownedShadowCullData == nullptr)
        loop.ownedShadowCullData = VORNA_NEW(ShadowCullData, kMemRenderer)();
    if (loop.shadowScratch == nullptr)
        loop.shadowScratch = VORNA_NEW(ShadowRenderScratch, kMemRenderer)();
    SetupShadowCullData(*loop.camera, loop.cameraPosition, *loop.ownedShadowCullData);
    loop.ownedShadowCullData->scratch = loop.shadowScratch;
    return loop.ownedShadowCullData;
}

// Does nothing without a manager or cull data. The job keeps the address of the loop's cull data,
// so ClearLoopCulledLights has to run before that data goes away.
void StartLoopLightCulling(RenderLoop& loop, bool asJob)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager != nullptr && loop.shadowCullData != nullptr)
        manager->StartLightCulling(*loop.shadowCullData, asJob);
}

void ClearLoopCulledLights()
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->ClearCulledLights();
}
}  // namespace

// Must run before the render loop uses these three services; the loop reaches the light manager
// through them.
void InstallLightCulling()
{
    RenderLoopPathServices& services = GetRenderLoopPathServices();
    services.setupShadowCullData = &SetupLoopShadowCullData;
    services.startLightCulling = &StartLoopLightCulling;
    services.clearCulledLights = &ClearLoopCulledLights;
}
