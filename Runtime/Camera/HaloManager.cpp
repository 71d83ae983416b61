/*
 * Stores the scene's halos in a list and draws them for the current camera as one batch. AddHalo,
 * UpdateHalo and DeleteHalo edit the list by handle; AwakeFromLoad enlists the manager with the
 * render manager, and RenderRenderable leads to RenderHalos. There the visible entries become
 * camera-space vertices in a dynamic chunk, submitted under identity matrices. The shared material
 * lives outside the class, and until CreateHaloMaterialIfMissing has made it RenderHalos returns
 * at once.
 */
#include "Runtime/Camera/HaloManager.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/HideFlags.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(HaloManager)

namespace
{
// Position, colour and the first texture coordinate.
const UInt32 kHaloChannelMask = 13;
// Kept by instance ID: a destroyed material is made again by the next awoken halo.
int s_HaloMaterialID = 0;

// Copied raw into the chunk, so the layout has to agree with kHaloChannelMask: 12 bytes of
// position, 4 of colour and 8 of texture coordinate make 24.
struct HaloVertex
{
    Vector3f position;
    UInt8 color[4];
    float uv[2];
};
static_assert(sizeof(HaloVertex) == 24, "position, colour and one texture coordinate");

// The ring around the centre, as (x, y) offsets in radii and its texture coordinate.
const float kRing[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},   {0, -1, 0.5f, 0}, {1, -1, 1, 0},   {1, 0, 1, 0.5f},
                           {1, 1, 1, 1},     {0, 1, 0.5f, 1},  {-1, 1, 0, 1},    {-1, 0, 0, 0.5f}};
}  // namespace

HaloManager::HaloManager(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

HaloManager::~HaloManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

INSTANTIATE_TEMPLATE_TRANSFER(HaloManager)

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->RemoveCameraRenderable(this);
        manager->AddCameraRenderable(this, kRenderQueue);
    }
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    entry.position = Vector3f(0, 0, 0);
    entry.color = PackedColor32(0, 0, 0, 255);
    entry.size = 1.0f;
    // Handles ascend along the list. After 1, 2, 3, deleting 2 makes the next one 4, but deleting
    // 3 makes 3 come round again, so a holder must forget its handle once the entry is deleted.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    entry.layerMask = 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const PackedColor32& color, float size, UInt32 layerMask)
{
    for (HaloEntry& entry : m_Halos)
        if (entry.handle == handle)
        {
            entry.position = position;
            entry.color = color;
            entry.size = size;
            entry.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (Entries::iterator i = m_Halos.begin(); i != m_Halos.end(); ++i)
        if (i->handle == handle)
        {
            m_Halos.erase(i);
            return;
        }
}

void HaloManager::RenderHalos(bool hasReplacementShader)
{
    Material* material = GetHaloMaterial();
    if (m_Halos.empty() || material == nullptr || hasReplacementShader)
        return;
    Shader* shader = material->GetShader();
    PROFILER_AUTO(gHaloRender, this);
    // Entries past the first 3120 are not drawn, which bounds the chunk at 3120 * 21 = 65520
    // vertices.
    const size_t n = std::min(m_Halos.size(), size_t(kMaxHalos));
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kHaloChannelMask, UInt32(n * kVerticesPerHalo), 0, kDrawTriangleStrip, &vertices, &indices) ||
        vertices == nullptr)
        return;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCameraPtr() : nullptr;
    // Without a current camera any non-zero layer mask passes, and the device's own view matrix
    // places the halos.
    const UInt32 mask = camera != nullptr ? camera->GetCullingMask() : ~0u;
    const Matrix4x4f worldToCamera = camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f(device.GetViewMatrix());
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    HaloVertex* out = static_cast<HaloVertex*>(vertices);
    UInt32 drawn = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const HaloEntry& entry = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        // The radius and depth tests below are negated comparisons, so a NaN in either one is
        // skipped too.
        const float r = entry.size;
        // At least one radius in front of the camera; a radius of 0 or less (a negative size from a
        // file would pass the depth test behind the camera) draws nothing.
        if (!(r > 0.0f) || !(p.z <= -r) || (entry.layerMask & mask) == 0)
            continue;
        PackedColor32 color = entry.color;
        // With r = 2 and p.z = -3, t is 128 and a channel of 128 becomes 128 * 129 >> 8 = 64.
        // Using t + 1 keeps the ends exact: t = 255 leaves a channel unchanged and t = 0 gives 0.
        if (p.z > -2.0f * r)
        {
            // Fades in between one and two radii in front.
            const int t = int(std::floor(-255.0f * p.z / r - 255.0f + 0.5f));
            for (int c = 0; c < 4; ++c)
                color[c] = UInt8((unsigned(color[c]) * unsigned(t + 1)) >> 8);
        }
        if (swizzle)
            std::swap(color.r, color.b);
        HaloVertex centre;
        // Camera space looks down negative z, so adding to z lifts the centre a third of a radius
        // towards the viewer and makes the disc a shallow cone.
        centre.position = Vector3f(p.x, p.y, p.z + 0.333f * r);
        std::memcpy(centre.color, &color, 4);
        centre.uv[0] = centre.uv[1] = 0.5f;
        *out++ = centre;
        // Centre and ring vertices alternate, giving eight sectors with zero-area triangles
        // between them. One centre, nine pairs and two closing centres make 1 + 18 + 2 = 21; the
        // repeated centres also join one halo to the next without a visible triangle.
        for (const float* ring : kRing)
        {
            *out++ = centre;
            HaloVertex& v = *out++;
            v.position = Vector3f(p.x + ring[0] * r, p.y + ring[1] * r, p.z);
            std::memcpy(v.color, &color, 4);
            v.uv[0] = ring[2];
            v.uv[1] = ring[3];
        }
        *out++ = centre;
        *out++ = centre;
        ++drawn;
    }
    // Passes the number of vertices really written, as skipped entries leave the chunk shorter
    // than requested. It comes before the early return so that an empty chunk is released too.
    vbo.ReleaseChunk(drawn * kVerticesPerHalo, 0);
    if (drawn == 0)
        return;

    // Camera-space vertices: view and world both identity while the chunk draws.
    Matrix4x4f savedView(device.GetViewMatrix());
    // Both matrices are copied before identity replaces them, and are put back even when the pass
    // cannot be set.
    Matrix4x4f savedWorld(device.GetWorldMatrix());
    const Matrix4x4f identity;
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    if (const ShaderChannelBindings* channels = material->SetPassWithShader(0, shader, 0))
    {
        PROFILER_AUTO(gMeshSubmitVBO, this);
        vbo.DrawChunk(*channels);
        profiler_add_gpu_sample();
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

HaloManager* GetHaloManager() { return dynamic_cast<HaloManager*>(GetManagerFromContext(ManagerContext::kHaloManager)); }

Material* GetHaloMaterial()
{
    Object* object = Object::IDToPointer(s_HaloMaterialID);
    // An ID that resolves to nothing or to an object of another class counts as no material, so
    // the cast is reached only for a Material.
    return object != nullptr && object->IsDerivedFrom(ClassID(Material)) ? static_cast<Material*>(object) : nullptr;
}

void CreateHaloMaterialIfMissing()
{
    if (GetHaloMaterial() != nullptr)
        return;
    Object* object = GetBuiltinResourceManager().GetResource(ClassID(Shader), "Internal-Halo.shader");
    if (object == nullptr || !object->IsDerivedFrom(ClassID(Shader)))
        return;
    if (Material* material = Material::CreateMaterial(*static_cast<Shader*>(object), kHiddenNotSaved))
        s_HaloMaterialID = material->GetInstanceID();
}

void CleanupHaloMaterial()
{
    if (Object* material = Object::IDToPointer(s_HaloMaterialID))
        DestroySingleObject(material);
    s_HaloMaterialID = 0;
}
