/*
 * Turns the projector's fields into matrices and draws its material over what both it and the
 * camera see. AddToManager queues the object with the render manager; Render then fills a
 * ProjectorRenderContext and culls the scene with the projector's planes, and RenderReceiver is
 * the callback that repeats the camera's tests and draws. The drawing happens inside the cull, so
 * the context must be complete before CullScene is called. The view and world matrices of the
 * device are saved before the cull and put back after it.
 */
#include "Runtime/Camera/Projector.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/SceneRendererSlot.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"

IMPLEMENT_CLASS(Projector)

namespace
{
// What one Render call hands the scene's culling callback.
struct ProjectorRenderContext
{
    Material* material;
    Shader* shader;
    int subShaderIndex;
    int passCount;
    // The camera's own planes and layer distances, copied before Render replaces the planes for
    // the scene cull.
    CullingSetup cameraSetup;
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
};

// The right operand acts on a point first, so the chains in Render read from right to left.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    return out;
}

Matrix4x4f ScaleMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f TranslateMatrix(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity whose first row picks the input's z.
Matrix4x4f DepthToFirstRow()
{
    // Starts as the identity, so (x, y, z, 1) becomes (z, y, z, 1) and the shader finds the depth
    // in x.
    Matrix4x4f z;
    z.Get(0, 0) = 0.0f;
    z.Get(0, 2) = 1.0f;
    return z;
}

// A name that is not a built-in matrix is ignored without an error.
void SetBuiltinMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m.GetPtr());
}

// A reference that resolves to no material, or to one without a parsed shader, counts as not
// ignoring, so its subset is still drawn.
bool IgnoresProjectors(const PPtr<Material>& reference)
{
    Object* object = Object::IDToPointer(reference.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(ClassID(Material)))
        return false;
    Shader* shader = static_cast<Material*>(object)->GetShader();
    return shader != nullptr && shader->GetShader() != nullptr && shader->GetShader()->GetIgnoreProjector();
}

// Returns false for a receiver that was skipped, and true once the pass loop was reached, even if
// no pass could be bound.
bool RenderReceiver(void* userData, const SceneRendererSlot& slot, const AABB& bounds)
{
    ProjectorRenderContext& context = *static_cast<ProjectorRenderContext*>(userData);
    // A receiver lies in both frustums; the camera's per-layer distances apply to it.
    if (!IntersectAABBFrustumFull(bounds, context.cameraSetup.planes) ||
        IsLayerDistanceCulled(slot.layer, bounds, context.cameraSetup))
        return false;
    BaseRenderer* renderer = slot.renderer;
    if (renderer == nullptr)
        return false;
    // The world matrix is read just below, so a pending move must be applied first or the
    // projection would use the old placement.
    if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
    {
        renderer->UpdateTransformInfo();
        renderer->ClearDirtyFlags();
    }
    const RendererTransformRecord& placement = renderer->GetTransformInfo();
    const Matrix4x4f& world = placement.worldMatrix;
    SetBuiltinMatrix("_Projector", Product(context.projectorMatrix, world));
    SetBuiltinMatrix("_ProjectorDistance", Product(context.distanceMatrix, world));
    SetBuiltinMatrix("_ProjectorClip", Product(context.clipMatrix, world));
    SetupObjectMatrix(world, placement.transformType);
    // Passes outside, slots inside: every slot with pass 0, then every slot with pass 1.
    for (int pass = 0; pass < context.passCount; ++pass)
    {
        // The projector's material is bound here for the whole pass; the receiver's own materials
        // are only asked whether they ignore projectors.
        const ShaderChannelBindings* channels =
            context.material->SetPassWithShader(pass, context.shader, context.subShaderIndex);
        if (channels == nullptr)
            continue;
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
            if (!IgnoresProjectors(renderer->GetMaterial(i)))
                renderer->Render(renderer->GetSubsetIndex(i), *channels);
    }
    return true;
}

void InitializeProjectorClass() { Projector::InitializeClass(); }
}  // namespace

Projector::Projector(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NearClipPlane(0.1f), m_FarClipPlane(100.0f), m_FieldOfView(60.0f),
      m_AspectRatio(1.0f), m_Orthographic(false), m_OrthographicSize(10.0f)
{
    // Made enabled; without a game object nothing joins a manager here.
    Behaviour::SetEnabled(true);
}

// Leaves the manager here too, so that it keeps no pointer to a destroyed projector.
Projector::~Projector()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // Pads after the one-byte flag so that the next float starts aligned; moving it changes the
    // stored layout.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

INSTANTIATE_TEMPLATE_TRANSFER(Projector)

void Projector::InitializeClass()
{
    SafeBinaryRead::RegisterFieldNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    SafeBinaryRead::RegisterFieldNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

// Repeats the constructor's defaults, so a change to one belongs in both; the material reference
// is not touched.
void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

namespace
{
// Keeps the sign of tiny values: -1e-9 becomes -1e-8, while 0 becomes 1e-8.
float AwayFromZero(float v)
{
    if (std::fabs(v) < 1e-8f)
        return v < 0.0f ? -1e-8f : 1e-8f;
    return v;
}
}  // namespace

// Render divides by far minus near, so the two planes must not meet.
void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        // Orthographic planes may be negative or reversed, so only the size of the gap counts:
        // near 5 and far 4.995 give a far of 4.99.
        const float span = m_FarClipPlane - m_NearClipPlane;
        if (std::fabs(span) < 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f * (span < 0.0f ? -1.0f : 1.0f);
    }
    else
    {
        // Near is clamped first because far is derived from it: near 20 and far 10 give a far of
        // 20.01.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_NearClipPlane + 0.01f > m_FarClipPlane)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

// An ID that resolves to nothing or to an object of another class gives null, so callers need only
// a null test.
Material* Projector::GetMaterial() const
{
    Object* object = Object::IDToPointer(m_Material.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(ClassID(Material)) ? static_cast<Material*>(object) : nullptr;
}

void Projector::SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Without this, a repeated call could leave a second entry at an earlier queue. The queue is
    // read once here; SetMaterial alone does not move the projector.
    manager->RemoveCameraRenderable(this);
    Material* material = GetMaterial();
    int queue = material != nullptr ? material->GetRenderQueue() : int(kAfterOpaqueQueue);
    // Only exactly 2000 is moved, to 2501, which puts the projector after the opaque queue; a
    // queue of 3000 stays as it is.
    if (queue == kOpaqueQueue)
        queue = kAfterOpaqueQueue;
    manager->AddCameraRenderable(this, queue);
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCameraRenderable(this);
}

void Projector::GetProjectionMatrix(Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 1.5 spans -15 to 15 across and -10 to
        // 10 up.
        const float size = m_OrthographicSize;
        const float aspect = m_AspectRatio;
        out.SetOrtho(-aspect * size, aspect * size, -size, size, m_NearClipPlane, m_FarClipPlane);
    }
    else
        out.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
}

void Projector::Render(bool hasReplacementShader)
{
    Material* material = GetMaterial();
    if (material == nullptr || hasReplacementShader)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Vorna::GameObject* go = GetGameObjectPtr();
    // The camera's mask is tested against the projector's own layer, not the receivers'; the & 31
    // keeps the shift in range.
    if (camera == nullptr || go == nullptr || (camera->GetCullingMask() & (UInt32(1) << (go->GetLayer() & 31))) == 0)
        return;
    Transform* transform = go->QueryComponent<Transform>();
    // Scale is left out so that scaling the object does not stretch the projection.
    const Matrix4x4f w = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f();
    Matrix4x4f p;
    GetProjectionMatrix(p);
    const float nearPlane = m_NearClipPlane;
    const float farPlane = m_FarClipPlane;

    ProjectorRenderContext context;
    context.material = material;
    context.shader = material->GetShader();
    context.subShaderIndex = 0;
    Prismel::IntShader* parsed = context.shader != nullptr ? context.shader->GetShader() : nullptr;
    // Only subshader 0 is used; with no parsed shader the count is 0 and receivers are visited
    // without being drawn.
    context.passCount = parsed != nullptr && parsed->GetSubShaderCount() > 0 ? parsed->GetSubShader(0).GetPassCount() : 0;
    // Maps the frustum's cross-section to 0..1 after the divide by w. Halving x and y before the
    // projection turns -1..1 into -0.5..0.5, and the translation adds half of w: the left edge
    // gives -0.5 + 0.5 = 0, the right edge 1. The -1 on z turns the forward axis into the
    // projection's negative z.
    context.projectorMatrix =
        Product(Product(Product(TranslateMatrix(0.5f, 0.5f, 0.0f), p), ScaleMatrix(0.5f, 0.5f, -1.0f)), w);
    const float inverseFar = 1.0f / farPlane;
    // Depth over far: with far 100, a point 25 units ahead gives 0.25.
    context.distanceMatrix = Product(Product(DepthToFirstRow(), ScaleMatrix(inverseFar, inverseFar, inverseFar)), w);
    const float inverseRange = 1.0f / (farPlane - nearPlane);
    // Computes (z - near) / (far - near), which is 0 at the near plane and 1 at the far plane. The
    // translation must act before the scale.
    context.clipMatrix = Product(Product(Product(DepthToFirstRow(), ScaleMatrix(inverseRange, inverseRange, inverseRange)),
                                         TranslateMatrix(-nearPlane, -nearPlane, -nearPlane)),
                                 w);

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());

    CullingSetup setup;
    camera->CalculateCullingParameters(setup, false);
    // Must come before the planes are extracted below, or RenderReceiver would test the
    // projector's frustum instead of the camera's.
    context.cameraSetup = setup;
    // No halving of x and y here: plane extraction needs the full -1..1 clip range, but the z flip
    // still applies.
    ExtractProjectionPlanes(Product(Product(p, ScaleMatrix(1.0f, 1.0f, -1.0f)), w), setup.planes);
    setup.planeCount = 6;
    // A set bit excludes its layer, so 0 lets every layer receive the projection.
    setup.cullingMask = ~m_IgnoreLayers.m_Bits;
    // The camera's per-layer distances are tested in RenderReceiver against the saved camera setup
    // instead.
    setup.layerCullMode = CullingSetup::kLayerCullNone;
    GetScene().CullScene(setup, &RenderReceiver, &context, &camera->GetIntermediateRenderers());

    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void RegisterProjectorClass() { SetClassRegistrationWithTransferSlots<Projector>(&InitializeProjectorClass); }
