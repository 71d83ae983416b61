/*
 * Chooses a camera's skybox material and draws it as a huge cube centred on the camera.
 * GetCameraSkyboxMaterial looks at the camera's own object first and then at the render settings;
 * RenderSkybox draws a six-pass material face by face and any other as a whole cube per pass.
 * InstallSkyboxRendering places both steps in the shared camera services, which is how camera
 * rendering reaches them, so it has to run before a camera draws its sky.
 */
#include "Runtime/Camera/Skybox.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/VBO.h"

IMPLEMENT_CLASS(Skybox)

namespace
{
struct SkyVertex
{
    float x, y, z, u, v;
};
// RenderSkybox copies these vertices as raw bytes into a chunk laid out by kSkyChannels, so five
// tightly packed floats are required; padding or an extra field would shift every vertex after the
// first.
static_assert(sizeof(SkyVertex) == 20, "position and one texture coordinate");

// Six faces of four vertices: +z, -z, +x, -x, +y, -y.
const SkyVertex kSkyVertices[24] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},    {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},   {-1, 1, -1, 1, 1},  {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},    {1, 1, -1, 1, 1},   {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},   {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1},  {1, 1, -1, 1, 1},   {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},   {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0},
};
const UInt32 kSkyChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// m22 of the infinite projection: -0.999999 as the single-precision value 0xBF7FFFEF.
float InfiniteFarM22()
{
    // Copying the bits gives exactly this float without breaking the aliasing rules.
    const UInt32 bits = 0xBF7FFFEFu;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
}  // namespace

Skybox::Skybox(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    SetEnabled(true);
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
}

void Skybox::SetMaterial(Material* material)
{
    // Null is stored as instance ID 0, which clears the reference so that GetCameraSkyboxMaterial
    // falls back to the render settings.
    m_CustomSkybox = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

Material* Skybox::GetMaterial() const
{
    return CheckedPPtrCast<Material>(m_CustomSkybox);
}

void Skybox::RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    PROFILER_AUTO(gCameraRenderSkybox, &camera);
    GfxDevice& device = GetGfxDevice();
    device.BeginProfileEvent("Camera.RenderSkybox");
    Shader* shader = material->GetShader();
    {
        SavedMatrixState saved;
        // Near 0.3 and far 1000 give a near plane of 0.003 and a cube reaching 10000 units each
        // way, far from the near plane on every side.
        const float nearPlane = camera.GetNear() * 0.01f;
        const float scale = camera.GetFar() * 10.0f;
        Matrix4x4f projection;
        if (!camera.GetOrthographic())
            camera.CalculateProjectionMatrix(nearPlane, projection);
        // These three entries make a projection without a far plane. At view distance d the depth
        // is 0.999999 - 1.999999 x near / d: -1 at the near plane and always below 1, so the cube
        // is not clipped although it extends to ten times the camera's far distance.
        projection.Get(2, 2) = InfiniteFarM22();
        projection.Get(3, 2) = -1.0f;
        projection.Get(2, 3) = -1.999999f * nearPlane;
        Matrix4x4f world;
        world.SetScale(Vector3f(scale, scale, scale));
        const Vector3f position = camera.GetPosition();
        // The cube moves with the camera, so no face gets closer as the camera travels. The view
        // matrix already on the device is left in place and supplies the rotation.
        world.Get(0, 3) = position.x;
        world.Get(1, 3) = position.y;
        world.Get(2, 3) = position.z;
        device.SetWorldMatrix(world.GetPtr());
        device.SetProjectionMatrix(projection.GetPtr());

        const int passCount = material->GetPassCount();
        // Six passes mean one per face, so the pass index is also the face index and the
        // material's passes must follow the order of kSkyVertices.
        if (passCount == 6)
        {
            DynamicVBO& vbo = device.GetDynamicVBO();
            for (int face = 0; face < 6; ++face)
            {
                void* vertices = nullptr;
                void* indices = nullptr;
                // A face that gets no vertex memory is skipped and the others are still drawn.
                if (!vbo.GetChunk(kSkyChannels, 4, 0, kDrawQuads, &vertices, &indices) || vertices == nullptr)
                    continue;
                std::memcpy(vertices, &kSkyVertices[face * 4], 4 * sizeof(SkyVertex));
                // The chunk is closed before the pass is set, so skipping the draw for missing
                // channel bindings leaves nothing open.
                vbo.ReleaseChunk(4, 0);
                const ShaderChannelBindings* channels = material->SetPassWithShader(face, shader, 0);
                if (channels == nullptr)
                    continue;
                vbo.DrawChunk(*channels);
                profiler_add_gpu_sample();
            }
        }
        else
        {
            for (int pass = 0; pass < passCount; ++pass)
            {
                material->SetPassWithShader(pass, shader, 0);
                device.ImmediateBegin(kPrimitiveQuads);
                for (const SkyVertex& v : kSkyVertices)
                {
                    // The position itself is the texture coordinate, a direction from the cube's
                    // centre as a cube map lookup needs; the table's u and v are not used here.
                    device.ImmediateTexCoordAll(v.x, v.y, v.z);
                    device.ImmediateVertex(v.x, v.y, v.z);
                }
                device.ImmediateEnd();
                profiler_add_gpu_sample();
            }
        }
    }
    // The only early return comes before the matching begin call, so the two events stay paired.
    device.EndProfileEvent();
}

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    if (Vorna::GameObject* go = camera.GetGameObjectPtr())
    {
        Skybox* sky = go->QueryComponent<Skybox>();
        // A disabled component, or one without a material, does not suppress the sky; the render
        // settings' material is used instead.
        if (sky != nullptr && sky->GetEnabled())
            if (Material* material = sky->GetMaterial())
                return material;
    }
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void RegisterSkyboxClass()
{
    SetClassRegistrationWithTransferSlots<Skybox>();
}

void InstallSkyboxRendering()
{
    CameraRenderServices& services = GetCameraRenderServices();
    services.getSkyboxMaterial = &GetCameraSkyboxMaterial;
    // The service takes the material by reference, so its caller must test for null first; the
    // lambda only adapts that to the pointer RenderSkybox expects.
    services.renderSkybox = [](Material& material, Camera& camera) { Skybox::RenderSkybox(&material, camera); };
}

INSTANTIATE_TEMPLATE_TRANSFER(Skybox)
