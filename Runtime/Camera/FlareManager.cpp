/*
 * Fades and draws lens flares from two parallel tables: the flare entries, and for each added
 * camera one visibility value at the same index as the entry. AddFlare lengthens both together and
 * DeleteFlare just marks a slot, so a handle stays a valid index. RenderFlares first runs
 * UpdateVisibility for the current camera, which tests the screen position and a physics ray, and
 * then draws the used entries whose value is above 0. The material has to be made by
 * GetFlareManager beforehand, since GetFlareMaterial merely looks it up by ID.
 */
#include "Runtime/Camera/FlareManager.h"
#include <cmath>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/EnginePropertyNames.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Kept by instance ID: a destroyed material is made again by the next GetFlareManager.
int s_FlareMaterialID = 0;
// Length of the occlusion ray for a directional source, which has no position where the ray could
// end.
const float kDirectionalRayLength = 10000.0f;
}  // namespace

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // The slot still holds the fade of its former flare; back at 0, the new one fades in
            // from nothing in each camera.
            for (auto& camera : m_Visibility)
                camera.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.color = ColorRGBAf(0, 0, 0, 0);
    entry.position = Vector3f(0, 0, 0);
    entry.flare = 0;
    entry.layerMask = ~0u;
    // With both masks full, layerMask & ~ignoreLayers is 0, so UpdateVisibility passes over the
    // new entry until UpdateFlare gives it other masks.
    entry.ignoreLayers = ~0u;
    entry.brightness = 0.0f;
    entry.directional = false;
    entry.used = true;
    m_Flares.push_back(entry);
    for (auto& camera : m_Visibility)
        camera.second.push_back(0.0f);
    return int(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    UpdateFlare(handle, flare != nullptr ? flare->GetInstanceID() : 0, position, directional, brightness, color,
                layerMask, ignoreLayers);
}

void FlareManager::UpdateFlare(int handle, int flareInstanceID, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoreLayers)
{
    // A handle outside the table, such as -1, is ignored. The sign is tested before the cast,
    // which would turn a negative value into a huge index.
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[size_t(handle)];
    entry.flare = flareInstanceID;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[size_t(handle)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    Visibility& visibility = m_Visibility[camera.GetInstanceID()];
    // Swapping with an empty vector drops the old storage along with the old values, so adding a
    // camera twice starts its fades over.
    Visibility().swap(visibility);
    visibility.assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera) { m_Visibility.erase(camera.GetInstanceID()); }

const FlareManager::Visibility* FlareManager::GetVisibility(const Camera& camera) const
{
    const CameraVisibility::const_iterator found = m_Visibility.find(camera.GetInstanceID());
    return found != m_Visibility.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera)
{
    const CameraVisibility::iterator found = m_Visibility.find(camera.GetInstanceID());
    if (found == m_Visibility.end())
        return;
    Visibility& visibility = found->second;
    const TimeManager* time = GetTimeManagerPtr();
    // Outside play mode a step of 1 gives fadeIn 3 and fadeOut 1.5, so a flare snaps to 0 or 1 in
    // a single call. With a delta of 0.02 the steps are 0.06 and 0.03: 17 calls to appear fully,
    // 34 to vanish.
    const float dt = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const float fadeIn = 3.0f * dt;
    const float fadeOut = 0.5f * 3.0f * dt;
    const float farPlane = camera.GetFar();
    const Vector3f cameraPosition = camera.GetPosition();
    GameManager* physics = dynamic_cast<GameManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager));
    for (size_t i = 0; i < m_Flares.size() && i < visibility.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (!entry.used || (entry.layerMask & ~entry.ignoreLayers) == 0)
            continue;
        float target = 0.0f;
        Vector3f q;
        bool testScreen = true;
        // A positioned source is projected itself and must be nearer than the far plane. A
        // directional one has no distance, so a point offset from the camera against its direction
        // is projected and the far test is left out.
        if (!entry.directional)
        {
            q = camera.WorldToViewportPoint(entry.position);
            testScreen = q.z < farPlane;
        }
        else
            q = camera.WorldToViewportPoint(cameraPosition - entry.position);
        if (testScreen && q.x > 0.0f && q.x < 1.0f && q.y > 0.0f && q.y < 1.0f)
        {
            target = 1.0f;
            if (physics != nullptr)
            {
                Vector3f direction;
                float distance;
                if (!entry.directional)
                {
                    const Vector3f delta = entry.position - cameraPosition;
                    distance = Magnitude(delta);
                    // A source exactly at the camera has no direction, and dividing by 0 would
                    // give NaN, so a fixed axis is used with a ray of length 0.
                    direction = distance > 0.0f ? delta / distance : Vector3f(0, 0, 1);
                }
                else
                {
                    direction = -entry.position;
                    distance = kDirectionalRayLength;
                }
                if (physics->PhysicsRaycastTest(Ray(cameraPosition, direction), distance, int(~entry.ignoreLayers)))
                    target = 0.0f;
            }
        }
        float& v = visibility[i];
        // Each step is clamped at the end it moves towards, so the value stays within 0 to 1 and
        // rests once it equals the target.
        if (v < target)
            v = std::min(v + fadeIn, 1.0f);
        else if (v > target)
            v = std::max(v - fadeOut, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCameraPtr() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;
    // Distance from the camera at which directional flares are placed, so that one straight ahead
    // lies beyond the near plane: a near distance of 0.3 gives 0.6 for a direction of length 1.
    const float axisDistance = 2.0f * camera->GetNear();
    UpdateVisibility(*camera);
    GfxDevice& device = GetGfxDevice();
    // Both matrices are copied because they are replaced below and have to be put back for
    // whatever draws next.
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    // Camera-space quads: view and world both identity while they draw.
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    const Visibility* visibility = GetVisibility(*camera);
    if (visibility != nullptr)
    {
        const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
        const Texture* lastTexture = nullptr;
        const ShaderChannelBindings* channels = nullptr;
        for (size_t i = 0; i < m_Flares.size() && i < visibility->size(); ++i)
        {
            const FlareEntry& entry = m_Flares[i];
            const float v = (*visibility)[i];
            Flare* flare = CheckedPPtrCast<Flare>(entry.flare);
            if (!entry.used || !(v > 0.0f) || flare == nullptr)
                continue;
            // A direction is transformed without the camera's translation, which keeps it relative
            // to the camera; a position needs the full transform.
            const Vector3f point = entry.directional ? worldToCamera.MultiplyVector3(-entry.position * axisDistance)
                                                     : worldToCamera.MultiplyPoint3(entry.position);
            Texture* texture = flare->GetTexture();
            if (texture == nullptr)
                continue;
            // Flares that share the atlas of the one drawn before them reuse its pass.
            if (texture != lastTexture)
            {
                // The texture has to be in the global properties before the pass is set, or the
                // pass would still use the atlas of the flare before.
                if (Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties())
                    globals->SetTexture(gPropRenderFlareTexture, texture);
                channels = material->SetPassWithShader(0, shader, 0);
                lastTexture = texture;
            }
            flare->Draw(point, v * entry.brightness, entry.color, channels);
        }
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

FlareManager& GetFlareManager()
{
    // Allocated once and held by pointer, so no static destructor runs on it at exit.
    static FlareManager* s_Manager = new FlareManager();
    if (GetFlareMaterial() == nullptr)
    {
        Object* object = GetBuiltinResourceManager().GetResource(ClassID(Shader), "Internal-Flare.shader");
        if (object != nullptr && object->IsDerivedFrom(ClassID(Shader)))
            if (Material* material = Material::CreateMaterial(*static_cast<Shader*>(object), kHiddenNotSaved))
                s_FlareMaterialID = material->GetInstanceID();
    }
    return *s_Manager;
}

Material* GetFlareMaterial() { return CheckedPPtrCast<Material>(s_FlareMaterialID); }

void CleanupFlareMaterial()
{
    if (Object* material = Object::IDToPointer(s_FlareMaterialID))
        DestroySingleObject(material);
    s_FlareMaterialID = 0;
}
