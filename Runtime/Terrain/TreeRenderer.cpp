/*
 * Draws a terrain's trees for one camera by sorting them into leaf billboard batches, single
 * billboards and mesh trees, and queuing each group as intermediate renderers on that camera.
 * Render sets the distances, walks the instance tree, turns mesh trees over the limit into
 * billboards, updates the imposters and then queues, and each step relies on the ones before it.
 * RenderShadowCasters makes a separate walk that queues mesh trees only. Both passes share the
 * collection and the property block, so a pass must finish queuing before another begins. The
 * drawn leaves stay in the collection between frames, because the next Render uses them to find
 * billboard meshes it can destroy.
 */
#include "Runtime/Terrain/TreeRenderer.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kTreeRendererMaterialHideFlags = 13;
const int kSingleBillboardHideFlags = 4;
const float kTreePi = 3.14159265358979f;

struct TreePropertyNames
{
    FastPropertyName mainTex{ "_MainTex" }, bend{ "_TerrainEngineBendTree" }, color{ "_Color" }, cutoff{ "_Cutoff" },
        scale{ "_Scale" }, squashPlane{ "_SquashPlaneNormal" }, squashAmount{ "_SquashAmount" }, wind{ "_Wind" };
    FastPropertyName lightDirections[4] = { FastPropertyName("_TerrainTreeLightDirections0"), FastPropertyName("_TerrainTreeLightDirections1"),
                                            FastPropertyName("_TerrainTreeLightDirections2"), FastPropertyName("_TerrainTreeLightDirections3") };
    FastPropertyName lightColors[4] = { FastPropertyName("_TerrainTreeLightColors0"), FastPropertyName("_TerrainTreeLightColors1"),
                                        FastPropertyName("_TerrainTreeLightColors2"), FastPropertyName("_TerrainTreeLightColors3") };
};

// The names are built on the first call and then shared by all renderers, rather than being built
// at program start.
const TreePropertyNames& GetTreePropertyNames()
{
    static const TreePropertyNames names;
    return names;
}

// Render asks this every frame and compares it with the state of the imposter texture it holds, so
// a change in support is noticed while running.
bool ImpostersAvailable() { return RenderTexture::IsEnabled() && gGraphicsCaps.hasVertexPrograms; }

// Eases between 0 and 1, with the input clamped first: 0.25 gives 0.1875 - 0.03125 = 0.15625, and
// 0.5 gives 0.5.
float TreeRendererSmoothStep(float x)
{
    x = std::min(std::max(x, 0.0f), 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

// temporaryDistance holds a squared distance, which sorts the same way as the distance itself.
// With the farthest trees at the front, callers can cut the excess off the start of the list.
void SortFarthestFirst(TreeInstanceList& trees)
{
    std::sort(trees.begin(), trees.end(),
              [](const TreeInstance& a, const TreeInstance& b) { return a.temporaryDistance > b.temporaryDistance; });
}

// Adds one new renderer to the camera's list. With null bounds the constructor without a box is
// used, as for the billboard meshes; mesh trees pass a box because their scale isn't part of the
// matrix. The one shadows flag fills both shadow arguments.
void Queue(Camera& camera, const Matrix4x4f& matrix, Mesh* mesh, const AABB* bounds, Material* material, int layer,
           bool shadows, int subMesh, const MaterialPropertyBlock& properties, int lightmapIndex)
{
    IntermediateRenderer* renderer = bounds != nullptr
                                         ? new IntermediateRenderer(matrix, mesh, *bounds, PPtr<Material>(material), layer, shadows, shadows, subMesh)
                                         : new IntermediateRenderer(matrix, mesh, PPtr<Material>(material), layer, shadows, shadows, subMesh);
    renderer->SetPropertyBlock(properties);
    renderer->SetLightmapIndexInt(lightmapIndex);
    AddIntermediateRenderer(camera.GetIntermediateRenderers(), renderer);
}
// A mesh tree's bounds at its instance's scale: wider by the width scale, taller by the height
// scale and standing on the same ground.
AABB ScaledTreeMeshBounds(const AABB& mb, const TreeInstance& tree)
{
    // Moving the centre up by the added half height keeps the bottom in place. With centre y 5,
    // extent y 3 and a height scale of 2, the centre becomes 8 and the extent 6, so the bottom is
    // still at 2.
    return AABB(Vector3f(mb.GetCenter().x, mb.GetCenter().y + mb.GetExtent().y * (tree.heightScale - 1.0f), mb.GetCenter().z),
                Vector3f(mb.GetExtent().x * tree.widthScale, mb.GetExtent().y * tree.heightScale, mb.GetExtent().z * tree.widthScale));
}
}  // namespace

// Gives 1 up to the start of the cross-fade and 0 from its end. With fadeEnd 60 and a length of
// 10, a distance of 50 gives 1, 55 gives 0.5 and 60 gives 0. A length of about zero would divide
// by zero, so it returns 1 at any distance.
float TreeSquashFactor(float distance, float fadeEnd, float crossFadeLength)
{
    if (std::fabs(crossFadeLength) < 0.000001f)
        return 1.0f;
    return TreeRendererSmoothStep((fadeEnd - distance) / crossFadeLength);
}

// Combines two rotations: a flutter driven by noise, and a lean along the wind. A bend factor of 0
// makes both angles zero, which leaves the tree upright.
void ComputeTreeBend(const AABB& windBox, float bendFactor, float time, Matrix4x4f* bend, Vector4f* wind)
{
    *wind = WindManager::GetInstance().ComputeWindForce(windBox, time);
    // This horizontal axis is at right angles to the wind, so turning about it tips the tree
    // downwind. Wind along +x gives the axis (0, 0, -1), which moves the treetop towards +x.
    Vector3f axis(wind->z, 0.0f, -wind->x);
    float length = std::sqrt(wind->x * wind->x + wind->z * wind->z);
    // In still air there is no direction to normalise. Setting the length to 0 makes the lean
    // angle 0, so the unnormalised axis has no effect.
    if (length <= 0.00001f)
        length = 0.0f;
    else
        axis = axis / length;
    const Vector3f& c = windBox.GetCenter();
    // The noise depends on the tree's position as well as on time, so trees standing apart don't
    // flutter in step.
    const float nz = PerlinNoise2DNormalized(c.z * 0.22f - time * 4.3f, c.z * 9.005f);
    const float nx = 0.7f * PerlinNoise2DNormalized(c.x * 0.22f - time * 4.7f, c.x * 9.005f);
    const float a = bendFactor * kTreePi / 180.0f * wind->w;
    const Quaternionf q1 = EulerToQuaternion(Vector3f(a * nx, 0.0f, a * nz * 0.5f));
    // A quaternion takes half the rotation angle, hence the 0.5. A bend factor of 1 in wind of
    // length 1 leans the tree by 7 degrees, so h is 3.5 degrees in radians.
    const float h = bendFactor * 7.0f * kTreePi / 180.0f * length * 0.5f;
    const Quaternionf q2(axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h));
    // The flutter q1 is applied first and the lean q2 turns its result; swapping the factors would
    // give a different pose.
    QuaternionToMatrix4x4(q2 * q1, *bend);
}

// An early return leaves both the imposter and the tree null. ReloadTrees, InjectTree and Render
// check for that and do nothing, so such a renderer stays idle even if prototypes are added later.
TreeRenderer::TreeRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData), m_BillboardMaterial(nullptr), m_TerrainSize(0, 0, 0), m_TerrainPosition(position),
      m_TreeDistanceSqr(0.0f), m_BillboardStartSqr(0.0f), m_CrossFadeLength(0.0f), m_FadeEndSqr(0.0f), m_LightmapIndex(lightmapIndex)
{
    const TreeDatabase* database = ResolveDatabase();
    if (database == nullptr)
        return;
    // One prototype with materials is enough. Records whose Set failed have an empty material list
    // and don't count.
    bool drawable = false;
    for (const TreeDatabase::Prototype* p : database->GetRuntimePrototypes())
        drawable = drawable || (p != nullptr && !p->materials.empty());
    if (!drawable)
        return;
    // ReloadTrees at the end hands this size to the tree build through the context, so it has to
    // be set before that call.
    m_TerrainSize = CheckedPPtrCast<TerrainData>(m_TerrainData)->GetHeightmap().GetSize();
    m_Imposter.reset(new ImposterRenderTexture(*database));
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    // Without the shader the billboard material stays null. QueueBillboards then draws nothing,
    // while mesh trees are still drawn.
    if (shader == nullptr)
        LogString("Unable to find Hidden/TerrainEngine/BillboardTree shader");
    else
        m_BillboardMaterial = Material::CreateMaterial(*shader, kTreeRendererMaterialHideFlags);
    if (m_BillboardMaterial != nullptr && m_Imposter->GetTexture() != nullptr && m_BillboardMaterial->HasProperty(GetTreePropertyNames().mainTex))
        m_BillboardMaterial->SetTexture(GetTreePropertyNames().mainTex, m_Imposter->GetTexture());
    ReloadTrees();
}

// Only the pooled meshes and the billboard material are destroyed by hand. Leaf billboard meshes
// belong to their tree nodes, which destroy them.
TreeRenderer::~TreeRenderer()
{
    for (Mesh* mesh : m_SingleBillboardMeshes)
        DestroySingleObject(mesh);
    DestroySingleObject(m_BillboardMaterial);
}

// The terrain data is looked up again on every use rather than kept as a pointer, so data that has
// gone missing shows up as null and the caller stops.
const TreeDatabase* TreeRenderer::ResolveDatabase() const
{
    TerrainData* data = CheckedPPtrCast<TerrainData>(m_TerrainData);
    return data != nullptr ? &data->GetTreeDatabase() : nullptr;
}

// The context holds pointers into the database and the imposter, so it is made anew for each pass
// and must not outlive a prototype refresh or an imposter reset. The shadow distance stays 0 here;
// RenderShadowCasters fills it in.
TreeBSPContext TreeRenderer::MakeContext(const TreeDatabase& database) const
{
    TreeBSPContext context;
    context.prototypes = &database.GetRuntimePrototypes();
    context.terrainPosition = m_TerrainPosition;
    context.terrainSize = m_TerrainSize;
    if (m_Imposter != nullptr)
    {
        context.imposterAreas = m_Imposter->GetAreas().data();
        context.imposterAreaCount = int(m_Imposter->GetAreas().size());
    }
    context.treeDistanceSqr = m_TreeDistanceSqr;
    context.fadeEndSqr = m_FadeEndSqr;
    return context;
}

void TreeRenderer::ReloadTrees()
{
    // The list holds plain pointers to nodes of the tree deleted on the next line. If they stayed,
    // the next Render would read freed leaves while marking last frame's.
    m_Collection.billboardLeaves.clear();
    m_Root.reset();
    const TreeDatabase* database = ResolveDatabase();
    if (database == nullptr || m_Imposter == nullptr)
        return;
    m_Root.reset(BuildTreeBSP(database->GetInstances(), MakeContext(*database), kTreeLeafSize));
}

// Tries the cheap insertion first and rebuilds when there is no tree yet or the leaf is full. The
// rebuild reads the database and not this argument, so the instance must already be stored there
// to appear.
void TreeRenderer::InjectTree(const TreeInstance& instance)
{
    const TreeDatabase* database = ResolveDatabase();
    if (database == nullptr || m_Imposter == nullptr)
        return;
    if (m_Root == nullptr || !InsertTreeInstance(*m_Root, instance, MakeContext(*database), kTreeLeafSize))
        ReloadTrees();
}

void TreeRenderer::InvalidateImposters()
{
    if (m_Imposter != nullptr)
        m_Imposter->Invalidate();
}

void TreeRenderer::SetupDistances(const TreeRenderSettings& settings, bool imposters)
{
    float treeDistance = settings.treeDistance, crossFade = settings.crossFadeLength;
    // Without imposters there is nothing to draw beyond the billboard distance, so trees end there
    // with no cross-fade.
    if (!imposters)
    {
        treeDistance = settings.billboardDistance;
        crossFade = 0.0f;
    }
    const float billboardStart = std::min(settings.billboardDistance, treeDistance);
    // The cross-fade has to fit between the billboard start and the tree distance. With a tree
    // distance of 100, a billboard distance of 50 and a requested fade of 80, it is cut to 50 and
    // ends at 100.
    crossFade = std::min(std::max(crossFade, 0.0f), std::max(treeDistance - billboardStart, 0.0f));
    const float fadeEnd = billboardStart + crossFade;
    m_TreeDistanceSqr = treeDistance * treeDistance;
    m_BillboardStartSqr = billboardStart * billboardStart;
    m_CrossFadeLength = crossFade;
    m_FadeEndSqr = fadeEnd * fadeEnd;
}

// Writes the lights into global shader properties, at most kMaxLights of them; any further ones
// are ignored.
void TreeRenderer::SetupLights(const Light* const* lights, int lightCount)
{
    const TreePropertyNames& names = GetTreePropertyNames();
    Prismel::PropertyValueSheet* globals = Prismel::GetGlobalProperties();
    if (globals == nullptr)
        return;
    const int n = std::min(std::max(lightCount, 0), int(kMaxLights));
    for (int i = 0; i < n; ++i)
    {
        const Light* light = lights[i];
        if (light == nullptr)
            continue;
        const Vorna::GameObject* go = light->GetGameObjectPtr();
        const Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        const Vector3f forward = t != nullptr ? RotateVectorByQuat(t->GetRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // Negated so that the vector points towards the light: one shining straight down, (0, -1,
        // 0), is stored as (0, 1, 0, 0).
        const float direction[4] = { -forward.x, -forward.y, -forward.z, 0.0f };
        globals->SetVector(names.lightDirections[i], direction);
        const ColorRGBAf& c = light->GetColor();
        const float intensity = light->GetIntensity();
        const float color[4] = { c.r * intensity, c.g * intensity, c.b * intensity, c.a * intensity };
        globals->SetVector(names.lightColors[i], color);
    }
    const float none[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Slots without a light get a black colour, or they would keep the one from an earlier call.
    // Their directions are left as they were.
    for (int i = n; i < kMaxLights; ++i)
        globals->SetVector(names.lightColors[i], none);
}

void TreeRenderer::Render(Camera& camera, const Light* const* lights, int lightCount, const TreeRenderSettings& settings)
{
    const TreeDatabase* database = ResolveDatabase();
    if (database == nullptr || m_Root == nullptr || m_Imposter == nullptr)
        return;
    const bool imposters = ImpostersAvailable();
    // When support has changed since the imposter texture was made, it is replaced, and the
    // billboard material must be pointed at the new texture.
    if (imposters != m_Imposter->IsSupported())
    {
        m_Imposter.reset(new ImposterRenderTexture(*database));
        if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(GetTreePropertyNames().mainTex))
            m_BillboardMaterial->SetTexture(GetTreePropertyNames().mainTex, m_Imposter->GetTexture());
    }
    SetupDistances(settings, imposters);
    const Vorna::GameObject* cameraObject = camera.GetGameObjectPtr();
    const Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr)
        return;
    const Vector3f cameraPosition = cameraTransform->GetPosition();
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    // Leaves drawn last frame are marked; the walk marks again those drawn in this one.
    auto previous = m_Collection.billboardLeaves;
    // This works from a copy, because the shared list is emptied before the walk fills it again,
    // while the clean-up after the walk still needs the old leaves.
    for (TreeBSPNode* leaf : previous)
        if (leaf->billboardState == TreeBSPNode::kBillboardDrawn)
            leaf->billboardState = TreeBSPNode::kBillboardDrawnLastFrame;
    m_Collection.billboardLeaves.clear();
    m_Collection.meshTrees.clear();
    m_Collection.singleBillboards.clear();
    const TreeBSPContext context = MakeContext(*database);
    CollectVisibleTrees(*m_Root, planes, m_Collection, cameraPosition, context);
    // Leaves still carrying last frame's mark weren't drawn this time. Destroying their meshes
    // means that only leaves in current use hold one.
    for (TreeBSPNode* leaf : previous)
        if (leaf->billboardState == TreeBSPNode::kBillboardDrawnLastFrame)
        {
            DestroySingleObject(leaf->billboardMesh);
            leaf->billboardMesh = nullptr;
            leaf->billboardState = TreeBSPNode::kBillboardNone;
        }

    SortFarthestFirst(m_Collection.meshTrees);
    const size_t maximum = size_t(std::max(settings.maximumMeshTrees, 0));
    // The excess is taken from the front, where the farthest trees are. With 120 trees and a limit
    // of 100, the 20 farthest become billboards and the nearest 100 stay meshes.
    if (m_Collection.meshTrees.size() > maximum)
    {
        const size_t extra = m_Collection.meshTrees.size() - maximum;
        m_Collection.singleBillboards.insert(m_Collection.singleBillboards.end(), m_Collection.meshTrees.begin(),
                                             m_Collection.meshTrees.begin() + std::ptrdiff_t(extra));
        m_Collection.meshTrees.erase(m_Collection.meshTrees.begin(), m_Collection.meshTrees.begin() + std::ptrdiff_t(extra));
    }
    // Sorted only now, so that the trees just moved over take their place by distance among the
    // others.
    SortFarthestFirst(m_Collection.singleBillboards);

    SetupLights(lights, lightCount);
    if (const RenderSettings* renderSettings = GetRenderSettingsPtr())
    {
        const ColorRGBAf& ambient = renderSettings->GetAmbientLight();
        const float half[4] = { ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f };
        GetGfxDevice().SetAmbient(half);
    }
    // Comes before both queuing steps: they read billboard camera properties, offsets and the last
    // pitch from the imposter.
    if (imposters)
        m_Imposter->UpdateImposters(camera);
    QueueBillboards(camera, *database, settings);
    QueueMeshTrees(camera, *database, settings);
}

void TreeRenderer::QueueBillboards(Camera& camera, const TreeDatabase& database, const TreeRenderSettings& settings)
{
    if (m_BillboardMaterial == nullptr || !m_Imposter->IsSupported())
        return;
    // Filled once for all batches, since these properties depend on the camera and the tree
    // distance and not on a single tree.
    m_Properties.Clear();
    m_Imposter->SetupBillboardCameraProperties(m_Properties, camera.GetGameObjectPtr()->QueryComponent<Transform>()->GetPosition(),
                                               m_TreeDistanceSqr);
    const Matrix4x4f identity;
    for (TreeBSPNode* leaf : m_Collection.billboardLeaves)
        if (leaf->billboardMesh != nullptr)
            Queue(camera, identity, leaf->billboardMesh, nullptr, m_BillboardMaterial, settings.layer, true, 0, m_Properties, m_LightmapIndex);
    // Single billboards in meshes of at most one 16-bit batch each.
    const TreeInstanceList& singles = m_Collection.singleBillboards;
    // Rounds up: 16,383 trees make one batch, 16,384 make two and an empty list makes none.
    const size_t batches = (singles.size() + kTreeBillboardBatchLimit - 1) / kTreeBillboardBatchLimit;
    const TreeBSPContext context = MakeContext(database);
    for (size_t b = 0; b < batches; ++b)
    {
        // The meshes are kept and refilled every frame. The pool grows to the largest number of
        // batches needed so far and is released in the destructor.
        if (b >= m_SingleBillboardMeshes.size())
        {
            Mesh* mesh = CreateObjectFromCode<Mesh>(kInstantiateOrCreateFromCodeAwakeFromLoad);
            mesh->SetHideFlags(kSingleBillboardHideFlags);
            m_SingleBillboardMeshes.push_back(mesh);
        }
        // Batches are consecutive slices of the sorted list, so the farthest trees land in the
        // first one, and inside a batch the indices follow the same back-to-front order.
        const size_t first = b * kTreeBillboardBatchLimit;
        const size_t count = std::min(singles.size() - first, size_t(kTreeBillboardBatchLimit));
        BuildBillboardMesh(*m_SingleBillboardMeshes[b], singles.data() + first, count, true, context);
        Queue(camera, identity, m_SingleBillboardMeshes[b], nullptr, m_BillboardMaterial, settings.layer, true, 0, m_Properties,
              m_LightmapIndex);
    }
}

// Queues one renderer per submesh of each mesh tree. The camera's transform is used without a
// check because Render has already returned if there is none.
void TreeRenderer::QueueMeshTrees(Camera& camera, const TreeDatabase& database, const TreeRenderSettings& settings)
{
    const TreePropertyNames& names = GetTreePropertyNames();
    const TimeManager* time = GetTimeManagerPtr();
    const float tau = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    const Transform* cameraTransform = camera.GetGameObjectPtr()->QueryComponent<Transform>();
    const Vector3f forward = cameraTransform->TransformDirection(Vector3f(0, 0, 1));
    // The imposter's plane factor, with imposters drawn for this camera.
    float offset = 0.0f, q = 1.0f;
    if (m_Imposter->IsSupported() && !std::isinf(m_Imposter->GetLastPitch()))
        m_Imposter->GetBillboardOffsets(&offset, &q);
    const float fadeEnd = std::sqrt(m_FadeEndSqr);
    const TreeBSPContext context = MakeContext(database);
    // Mesh trees don't take the terrain's own lightmap index as billboards do: -1 is passed on,
    // and any other value becomes 254.
    const int lightmapIndex = m_LightmapIndex == -1 ? -1 : 254;
    for (const TreeInstance& tree : m_Collection.meshTrees)
    {
        const TreeDatabase::Prototype& p = *database.GetRuntimePrototypes()[size_t(tree.index)];
        // The record stores only an ID, so a mesh that no longer exists comes back as null and its
        // tree is skipped.
        Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(p.mesh));
        if (mesh == nullptr)
            continue;
        const Vector3f w = TreeWorldPosition(context, tree);
        // The stored distance is squared, while the fade works on plain distances, hence the root.
        const float t = TreeSquashFactor(std::sqrt(tree.temporaryDistance), fadeEnd, m_CrossFadeLength);
        // Trees inside the cross-fade are queued without shadows; only those at full shape have
        // them.
        const bool full = t >= 1.0f;
        // Keeps the squash amount between 0.04 and 1, so a tree never becomes completely flat: t =
        // 0.5 gives 0.52.
        const float squash = t + (1.0f - t) * 0.04f;
        const Vector3f& e = p.bounds.GetExtent();
        const AABB windBox(w, Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale));
        Matrix4x4f bend;
        Vector4f wind;
        // The bend shrinks along with t, so the tree comes to rest as it nears the end of the
        // cross-fade, where billboards take over.
        ComputeTreeBend(windBox, p.bendFactor * t, tau, &bend, &wind);
        // The plane faces along the camera's view direction. Its fourth value is half the scaled
        // tree width times the imposter's factor: a width of 6 at scale 1 with q = 1 gives 3.
        const float plane[4] = { forward.x, forward.y, forward.z, p.treeWidth * tree.widthScale * 0.5f * q };
        const PackedColor32 a = tree.color, l = tree.lightmapColor;
        // Adding 1 makes full light neutral: light 255 with colour 200 gives 256 * 200 / 256 =
        // 200, and light 127 gives 100. The result is then brought to the range 0 to 1.
        const auto channel = [](UInt8 light, UInt8 color) { return float((int(light) + 1) * int(color) / 256) / 255.0f; };
        const ColorRGBAf instanceColor(channel(l.r, a.r), channel(l.g, a.g), channel(l.b, a.b), channel(l.a, a.a));
        Matrix4x4f matrix;
        // The matrix only moves the tree into place. Scale and bend travel as shader properties,
        // which is why the bounds are scaled separately below.
        matrix.SetTranslate(w);
        const AABB localBounds = ScaledTreeMeshBounds(mesh->GetBounds(), tree);
        // Material i goes with submesh i, so the smaller of the two counts is used and whatever is
        // left over on either side isn't drawn.
        const size_t parts = std::min(p.materials.size(), size_t(mesh->GetSubMeshCount()));
        for (size_t i = 0; i < parts; ++i)
        {
            m_Properties.Clear();
            m_Properties.AddPropertyMatrix(names.bend, bend.GetPtr());
            const ColorRGBAf source = i < p.originalMaterialColors.size() ? p.originalMaterialColors[i] : ColorRGBAf(1, 1, 1, 1);
            const float color[4] = { source.r * instanceColor.r, source.g * instanceColor.g, source.b * instanceColor.b, source.a * instanceColor.a };
            m_Properties.AddPropertyVector(names.color, color);
            // Undoes the ratio stored by Prototype::Set. A missing or zero entry is taken as 1,
            // which avoids dividing by zero and gives a cutoff of 0.5.
            const float inverse = i < p.inverseAlphaCutoff.size() && p.inverseAlphaCutoff[i] != 0.0f ? p.inverseAlphaCutoff[i] : 1.0f;
            m_Properties.AddPropertyFloat(names.cutoff, 0.5f / inverse);
            const float scale[4] = { tree.widthScale, tree.heightScale, tree.widthScale, 1.0f };
            m_Properties.AddPropertyVector(names.scale, scale);
            m_Properties.AddPropertyVector(names.squashPlane, plane);
            m_Properties.AddPropertyFloat(names.squashAmount, squash);
            const float windValues[4] = { wind.x, wind.y, wind.z, wind.w };
            m_Properties.AddPropertyVector(names.wind, windValues);
            Queue(camera, matrix, mesh, &localBounds, p.materials[i], settings.layer, full, int(i), m_Properties, lightmapIndex);
        }
    }
}

bool TreeRenderer::ShadowCasterPlanes(const Light& light, const ShadowCullData& receivers, ShadowCasterCullPlanes& out)
{
    // Set before the transform check, so a light without a transform leaves an empty set of planes
    // as well as returning false.
    out.count = 0;
    const Vorna::GameObject* go = light.GetGameObjectPtr();
    const Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (t == nullptr)
        return false;
    SetupShadowCasterCullPlanes(receivers.shadowCullPlanes, receivers.clipToWorld, receivers.eyePosition, 1.0f,
                                receivers.shadowRangeFraction, light.GetType(), *t, out);
    return true;
}

// Uses the tree distance and fade end left by the last Render, since only the shadow distance is
// set here. The walk looks for trees outside the view that can still cast shadows into it.
void TreeRenderer::RenderShadowCasters(const Light& light, Camera& camera, float shadowDistance, int maximumTrees, int layer)
{
    const TreeDatabase* database = ResolveDatabase();
    if (database == nullptr || m_Root == nullptr)
        return;
    m_BillboardStartSqr = shadowDistance * shadowDistance;
    const Vorna::GameObject* cameraObject = camera.GetGameObjectPtr();
    const Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr)
        return;
    const Vector3f eye = cameraTransform->GetPosition();
    ShadowCullData cull;
    SetupShadowCullData(camera, eye, cull);
    ShadowCasterCullPlanes casters;
    if (!ShadowCasterPlanes(light, cull, casters))
        return;
    Plane frustum[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), frustum);
    // Only the mesh trees are cleared. The billboard leaves must survive this pass, because the
    // next Render needs them to release unused meshes.
    m_Collection.meshTrees.clear();
    TreeBSPContext context = MakeContext(*database);
    context.shadowDistanceSqr = m_BillboardStartSqr;
    CollectShadowCasters(*m_Root, casters.planes, casters.count, frustum, m_Collection, eye, context);
    // Excess casters are dropped, not turned into billboards. With 120 trees and a limit of 100,
    // the 20 farthest at the front are erased. Below the limit the list isn't sorted at all.
    const size_t maximum = size_t(std::max(maximumTrees, 0));
    if (m_Collection.meshTrees.size() > maximum)
    {
        SortFarthestFirst(m_Collection.meshTrees);
        m_Collection.meshTrees.erase(m_Collection.meshTrees.begin(),
                                     m_Collection.meshTrees.end() - std::ptrdiff_t(maximum));
    }
    QueueShadowCasters(camera, *database, layer);
}

// Follows the same steps as QueueMeshTrees but without the cross-fade: casters bend by the full
// factor, keep their full shape and always have shadows on. No colour is set either.
void TreeRenderer::QueueShadowCasters(Camera& camera, const TreeDatabase& database, int layer)
{
    const TreePropertyNames& names = GetTreePropertyNames();
    const TimeManager* time = GetTimeManagerPtr();
    const float tau = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    const TreeBSPContext context = MakeContext(database);
    const int lightmapIndex = m_LightmapIndex == -1 ? -1 : 254;
    for (const TreeInstance& tree : m_Collection.meshTrees)
    {
        const TreeDatabase::Prototype& p = *database.GetRuntimePrototypes()[size_t(tree.index)];
        Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(p.mesh));
        if (mesh == nullptr)
            continue;
        const Vector3f w = TreeWorldPosition(context, tree);
        const Vector3f& e = p.bounds.GetExtent();
        Matrix4x4f bend;
        Vector4f wind;
        ComputeTreeBend(AABB(w, Vector3f(e.x * tree.widthScale, e.y * tree.heightScale, e.z * tree.widthScale)), p.bendFactor, tau,
                        &bend, &wind);
        Matrix4x4f matrix;
        matrix.SetTranslate(w);
        const AABB localBounds = ScaledTreeMeshBounds(mesh->GetBounds(), tree);
        const size_t parts = std::min(p.materials.size(), size_t(mesh->GetSubMeshCount()));
        for (size_t i = 0; i < parts; ++i)
        {
            m_Properties.Clear();
            m_Properties.AddPropertyMatrix(names.bend, bend.GetPtr());
            // All caster parts share this one cutoff; the value kept in the prototype record isn't
            // used here.
            m_Properties.AddPropertyFloat(names.cutoff, 0.525f);
            const float scale[4] = { tree.widthScale, tree.heightScale, tree.widthScale, 1.0f };
            m_Properties.AddPropertyVector(names.scale, scale);
            const float noPlane[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            m_Properties.AddPropertyVector(names.squashPlane, noPlane);
            // The same amount that a mesh tree nearer than the cross-fade gets, paired here with a
            // zero plane because nothing is being flattened towards the camera.
            m_Properties.AddPropertyFloat(names.squashAmount, 1.0f);
            const float windValues[4] = { wind.x, wind.y, wind.z, wind.w };
            m_Properties.AddPropertyVector(names.wind, windValues);
            Queue(camera, matrix, mesh, &localBounds, p.materials[i], layer, true, int(i), m_Properties, lightmapIndex);
        }
    }
}
