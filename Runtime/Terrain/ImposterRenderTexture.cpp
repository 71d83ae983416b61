/*
 * Draws the tree prototypes, seen from the viewer's direction, into side-by-side strips of one
 * texture and supplies the shader values for billboards that show them. The constructor lays out
 * the strips and creates a disabled orthographic camera; UpdateImposters redraws them once the
 * viewer has turned far enough. The last pitch, yaw and camera matrix describe the latest drawing,
 * and SetupBillboardCameraProperties reads them, so UpdateImposters has to come first. Strips and
 * runtime prototypes are matched by index.
 */
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawable.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
const int kImposterTextureHideFlags = 4;
const int kImposterCameraHideFlags = 13;
const float kImposterTurn = 0.0017453292f;  // a tenth of a degree
const float kTwoPi = 6.28318530717958647692f;

float ImposterSmoothStep(float x)
{
    x = std::min(std::max(x, 0.0f), 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}
}  // namespace

// Each prototype asks for 1 + 256 * min(aspect, 1) texels, and the sum is rounded to a power of
// two. Aspects 1 and 0.5 ask for 257 + 129 = 386; 512 is 126 away and 256 is 130 away, so the
// width is 512. Passing null for areas computes the width alone.
int ImposterRenderTexture::LayOut(const float* aspects, size_t count, Areas* areas)
{
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
        total += 1.0f + 256.0f * std::min(aspects[i], 1.0f);
    const int v = int(total + 0.5f);
    int p = 1;
    while (p < v)
        p *= 2;
    // The nearest power of two, a tie going up.
    int width = v - p / 2 < p - v ? p / 2 : p;
    // With no prototypes v is 0 and the rounding gives 0. The lower bound lifts that to 1, which
    // keeps the texel division valid.
    width = std::max(1, std::min(width, int(kMaxTextureWidth)));
    if (areas != nullptr)
    {
        areas->clear();
        const float texel = 1.0f / float(width);
        float offset = 0.0f;
        for (size_t i = 0; i < count; ++i)
        {
            const float cell = total > 0.0f ? 256.0f * std::min(aspects[i], 1.0f) / total : 0.0f;
            // Leaves one texel free on both sides of a strip, so neighbouring trees don't touch.
            // In the example the first cell is 256 / 386, about 0.663 of the width, less 2 / 512.
            areas->push_back(Rectf(offset + texel, 0.0f, cell - 2.0f * texel, 1.0f));
            offset += cell;
        }
    }
    return width;
}

// The signed turn from a to b, wrapped into (-pi, pi]. From 350 to 10 degrees the difference of
// -340 wraps to 20, so crossing zero doesn't look like a large turn.
float ImposterRenderTexture::DeltaAngle(float a, float b)
{
    float d = b - a;
    d -= std::floor(d / kTwoPi) * kTwoPi;
    return d > kTwoPi * 0.5f ? d - kTwoPi : d;
}

ImposterRenderTexture::ImposterRenderTexture(const TreeDatabase& database)
    : m_Database(database), m_Camera(nullptr), m_Texture(nullptr), m_Supported(false),
      m_LastPitch(std::numeric_limits<float>::infinity()), m_LastYaw(std::numeric_limits<float>::infinity())
{
    // Without support the texture and camera stay null, and the methods that need them return
    // early.
    m_Supported = RenderTexture::IsEnabled() && gGraphicsCaps.hasVertexPrograms;
    if (!m_Supported)
        return;
    std::vector<float> aspects;
    // A null prototype still gets an entry, which keeps the strip numbers equal to the prototype
    // numbers.
    for (const TreeDatabase::Prototype* p : database.GetRuntimePrototypes())
        aspects.push_back(p != nullptr ? p->treeAspectRatio : 1.0f);
    const int width = LayOut(aspects.data(), aspects.size(), &m_Areas);

    m_Texture = CreateObjectFromCode<RenderTexture>();
    m_Texture->SetHideFlags(kImposterTextureHideFlags);
    m_Texture->SetWidth(width);
    m_Texture->SetHeight(kTextureHeight);
    m_Texture->SetColorFormat(0);
    m_Texture->SetDepthFormat(1);
    m_Texture->SetName("Tree Imposter Texture");
    m_Texture->SetMipMap(true);
    m_Texture->SetMipMapBias(-1.0f);
    m_Texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    Vorna::GameObject& go = CreateGameObjectWithHideFlags("Imposter Camera", true, kImposterCameraHideFlags, { "Camera" });
    m_Camera = go.QueryComponent<Camera>();
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(2);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // With an empty mask the camera draws no scene objects itself. Its renders clear and set up
    // the view, and UpdateImposter draws the tree meshes by hand.
    m_Camera->SetCullingMask(0);
    // Only UpdateImposters renders it.
    m_Camera->SetEnabled(false);
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    if (m_Camera != nullptr)
        DestroyObjectImmediate(m_Camera->GetGameObjectPtr());
    if (m_Texture != nullptr)
        DestroyObjectImmediate(m_Texture);
}

// Infinite angles mean nothing valid has been drawn, so TurnedEnough asks for a redraw whatever
// the viewer's direction.
void ImposterRenderTexture::Invalidate()
{
    m_LastPitch = std::numeric_limits<float>::infinity();
    m_LastYaw = std::numeric_limits<float>::infinity();
}

bool ImposterRenderTexture::NeedsRedraw(float pitch, float yaw) const
{
    // A texture that isn't created holds no picture, so the angles don't matter.
    if (m_Texture == nullptr || !m_Texture->IsCreated())
        return true;
    return TurnedEnough(m_LastPitch, m_LastYaw, pitch, yaw);
}

bool ImposterRenderTexture::TurnedEnough(float lastPitch, float lastYaw, float pitch, float yaw)
{
    if (std::isinf(lastPitch) || std::isinf(lastYaw))
        return true;
    // Written as a negated "both below", so a NaN angle also counts as turned. A change of 0.05
    // degrees in both angles is ignored; 0.2 in either one redraws.
    return !(std::fabs(DeltaAngle(lastPitch, pitch)) < kImposterTurn && std::fabs(DeltaAngle(lastYaw, yaw)) < kImposterTurn);
}

bool ImposterRenderTexture::UpdateImposters(const Camera& camera)
{
    if (!m_Supported || m_Camera == nullptr)
        return false;
    const Vorna::GameObject* viewer = camera.GetGameObjectPtr();
    const Transform* viewerTransform = viewer != nullptr ? viewer->QueryComponent<Transform>() : nullptr;
    if (viewerTransform == nullptr)
        return false;
    const Vector3f euler = QuaternionToEuler(viewerTransform->GetRotation());
    if (!NeedsRedraw(euler.x, euler.y))
        return false;
    // Stored only when drawing, so slow turns add up: with steps of 0.04 degrees the third one, at
    // 0.12, triggers a redraw.
    m_LastPitch = euler.x;
    m_LastYaw = euler.y;
    Transform* own = m_Camera->GetGameObjectPtr()->QueryComponent<Transform>();
    // The viewer's roll is left out, so trees are drawn upright in their strips. The factor
    // converts radians to degrees.
    own->SetLocalEulerAngles(Vector3f(euler.x * 57.295776f, euler.y * 57.295776f, 0.0f));
    // Taken after the rotation is set. UpdateImposter moves the camera later, but only the
    // matrix's axis columns are read, so the position doesn't matter.
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();

    RenderManager& manager = GetRenderManager();
    Camera* remembered = manager.GetCurrentCameraPtr();
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // UpdateImposter leaves the flags at 4 and the viewport on the last strip, so both are reset
    // before this render of the full texture.
    m_Camera->SetClearFlags(2);
    m_Camera->StandaloneRender(10, nullptr, EngineString());
    const TreeDatabase::Prototypes& prototypes = m_Database.GetRuntimePrototypes();
    // The strips were laid out at construction; the second bound covers a prototype list that has
    // grown since.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        UpdateImposter(m_Areas[i], int(i));
    if (remembered != nullptr)
        remembered->SetupCurrent();
    return true;
}

// A prototype without imposter materials or a mesh is skipped and its strip keeps the background.
// The camera's rotation must already be set, because the position is derived from it.
void ImposterRenderTexture::UpdateImposter(const Rectf& area, int index)
{
    const TreeDatabase::Prototype* p = m_Database.GetRuntimePrototypes()[size_t(index)];
    if (p == nullptr || p->imposterMaterials.empty())
        return;
    Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(p->mesh));
    if (mesh == nullptr)
        return;
    Transform* own = m_Camera->GetGameObjectPtr()->QueryComponent<Transform>();
    const Vector3f back = own->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    // Aims at the middle of the visible tree and backs away along the view. A tree 10 high, 4 wide
    // and 9 in visible height is aimed at y = 4 from 28 units away; in an orthographic view the
    // distance doesn't change its size.
    own->SetPosition(Vector3f(0.0f, p->treeVisibleHeight - p->treeHeight * 0.5f, 0.0f) + back * (2.0f * (p->treeWidth + p->treeHeight)));
    m_Camera->SetClearFlags(4);
    m_Camera->SetNormalizedViewportRect(area);
    // Capped at 1 just as in LayOut, so the view's shape follows the strip's.
    m_Camera->SetAspect(std::min(p->treeAspectRatio, 1.0f));
    // Half the larger dimension: a tree 8 high and 12 wide gets 6, so the view spans 12 units
    // vertically.
    m_Camera->SetOrthographicSize(std::max(p->treeHeight, p->treeWidth) * 0.5f);
    m_Camera->StandaloneRender(10, nullptr, EngineString());
    static const FastPropertyName kColor("_Color"), kHalfOverCutoff("_HalfOverCutoff"), kBend("_TerrainEngineBendTree");
    MeshDrawable drawable(*mesh);
    for (size_t i = 0; i < p->imposterMaterials.size(); ++i)
    {
        Material* material = p->imposterMaterials[i];
        if (material == nullptr)
            continue;
        // The colour and cutoff lists may be shorter than the material list; materials beyond
        // their end keep their current values.
        if (i < p->originalMaterialColors.size())
            material->SetColor(kColor, p->originalMaterialColors[i]);
        if (i < p->inverseAlphaCutoff.size())
            material->SetFloat(kHalfOverCutoff, p->inverseAlphaCutoff[i]);
        material->SetMatrix(kBend, Matrix4x4f::identity.GetPtr());
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (!CheckShouldRenderPass(pass, *material))
                continue;
            if (const ShaderChannelBindings* channels = material->SetPass(pass))
                DrawUtil::DrawMeshWithTRS(*channels, drawable, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), int(i));
        }
    }
}

// Needs a drawing since construction or the last Invalidate, as the stored pitch is infinite until
// then.
void ImposterRenderTexture::GetBillboardOffsets(float* offset, float* factor) const
{
    BillboardOffsets(m_LastPitch, offset, factor);
}

void ImposterRenderTexture::BillboardOffsets(float pitch, float* offset, float* factor)
{
    float a = pitch * 180.0f / 3.14159265f;
    // Euler pitch runs up to 360 degrees, so 350 becomes -10. The cosine wouldn't care, but the 40
    // degree test below would take 350 for a steep view.
    if (a > 90.0f)
        a -= 360.0f;
    *offset = 1.0f - std::cos(a * 3.14159265f / 180.0f);
    // The factor stays at its floor of 0.1 up to 40 degrees and reaches 1 at 90. At 65 degrees the
    // step input is 25 / 50 = 0.5, giving a factor of 0.5.
    const float b = std::fabs(a) < 40.0f ? 0.0f : ImposterSmoothStep((std::fabs(a) - 40.0f) / 50.0f);
    *factor = b > 0.1f ? b : 0.1f;
}

// Replaces the block's whole content, or leaves it untouched when imposters aren't supported. The
// axes come from the matrix of the last drawing, not the current viewer, so billboards match the
// angle their picture was taken from. The spare w components carry the factor (in up) and the
// offset (in pos).
void ImposterRenderTexture::SetupBillboardCameraProperties(MaterialPropertyBlock& block, const Vector3f& cameraPosition,
                                                           float treeDistanceSqr) const
{
    if (!m_Supported)
        return;
    float offset = 0.0f, factor = 0.0f;
    GetBillboardOffsets(&offset, &factor);
    static const FastPropertyName kRight("_TreeBillboardCameraRight"), kUp("_TreeBillboardCameraUp"),
        kFront("_TreeBillboardCameraFront"), kPos("_TreeBillboardCameraPos"), kDistances("_TreeBillboardDistances");
    const Matrix4x4f& m = m_CameraMatrix;
    block.Clear();
    const float right[4] = { m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f };
    const float up[4] = { m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), factor };
    const float front[4] = { m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f };
    const float pos[4] = { cameraPosition.x, cameraPosition.y, cameraPosition.z, offset };
    const float distances[4] = { treeDistanceSqr, 0.0f, 0.0f, 0.0f };
    block.AddPropertyVector(kRight, right);
    block.AddPropertyVector(kUp, up);
    block.AddPropertyVector(kFront, front);
    block.AddPropertyVector(kPos, pos);
    block.AddPropertyVector(kDistances, distances);
}
