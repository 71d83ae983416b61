// SkinnedMeshRenderer against the recording device: skinning into its own buffer, the bone checks,
// the skinned list and the per-frame pass, bounds from the bones and blend shapes, baking.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/SkinningJobData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The refusal test searches the log for this exact text, so the renderer's message and this copy
// must change together.
const char* const kBindPoseMessage = "Number of bind poses doesn't match number of bones in skinned mesh.";

// Fixture that skins against a recording device. It keeps each mesh and game object it makes in a
// list, so a test that destroys one early must also take it out of its list.
class SkinnedMeshRendererTest : public RendererTest
{
protected:
    // Skinned and MapCount cast a renderer's VBO to RecordingVBO without a check; this flag is
    // what makes the device create that type.
    SkinnedMeshRendererTest() { device.createRecordingVBOs = true; }
    ~SkinnedMeshRendererTest() override
    {
        // Game objects go before the meshes, so no renderer is left holding a destroyed mesh. The
        // body runs before the members are destroyed, so the recording device is still installed
        // during this teardown.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Mesh* m : meshes)
            DestroySingleObject(m);
    }
    // A unit quad in z = 0 with normals (0, 0, 1): vertices 0 and 1 (y = 0) follow bone 0, vertices
    // 2 and 3 (y = 1) bone 1; identity bind poses. skin = false leaves the skin out.
    Mesh* MakeStrip(bool skin = true, int secondBone = 1)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        meshes.push_back(mesh);
        const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0) };
        const Vector3f normals[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        // Two triangles, 0-1-3 and 0-3-2, sharing the diagonal from vertex 0 to vertex 3.
        const UInt32 quad[6] = { 0, 1, 3, 0, 3, 2 };
        mesh->SetIndices(quad, 6, 0, kTopologyTriangles);
        if (skin)
        {
            BoneInfluence w[4];
            for (int v = 0; v < 4; ++v)
            {
                // One influence of full weight makes a vertex follow a single bone, so an expected
                // position is simply the source position plus that bone's offset.
                w[v].weight[0] = 1.0f;
                // secondBone is stored unchecked, which lets a test put 2 or -1 here, outside the
                // two bones the mesh has bind poses for.
                w[v].boneIndex[0] = v < 2 ? 0 : secondBone;
            }
            EXPECT_TRUE(mesh->SetBoneWeights(w, 4));
            // There are two poses whatever the number of bones later given to the renderer; a
            // renderer with three bones therefore mismatches this mesh.
            const Matrix4x4f poses[2];
            mesh->SetBindposes(poses, 2);
        }
        return mesh;
    }
    Vorna::GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        return go;
    }
    // A renderer at the origin with the mesh and bones at the given positions (none: no bones).
    SkinnedMeshRenderer* MakeSkinned(Mesh* mesh, std::vector<Vector3f> bonePositions = { Vector3f(0, 0, 0), Vector3f(0, 0, 0) })
    {
        Vorna::GameObject* go = MakeObject("Skin");
        SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
        go->AddComponentInternal(r);
        r->SetMesh(PPtr<Mesh>(mesh));
        std::vector<int> ids;
        for (const Vector3f& p : bonePositions)
        {
            // The fixture's list grows with every call and is never reset, so bones[0] is the
            // first bone made in the whole test. A renderer made without bones adds nothing to it.
            bones.push_back(MakeObject("Bone", p)->QueryComponent<Transform>());
            ids.push_back(bones.back()->GetInstanceID());
        }
        r->SetBones(ids.data(), ids.size());
        // Quality 4 fixes four bones per vertex, so the results don't depend on the current
        // quality settings, which quality 0 would consult.
        r->SetQuality(4);
        return r;
    }
    // The floats of the renderer's skinned stream (position + normal per vertex).
    std::vector<float> Skinned(SkinnedMeshRenderer& r)
    {
        // An empty result means the renderer has no VBO yet. Otherwise the last mapped bytes are
        // returned as floats, six per vertex, so the four-vertex strip gives 24.
        RecordingVBO* vbo = static_cast<RecordingVBO*>(r.GetVBO());
        if (vbo == nullptr)
            return {};
        std::vector<float> f(vbo->mapped.size() / 4);
        std::memcpy(f.data(), vbo->mapped.data(), f.size() * 4);
        return f;
    }
    // Each skinning run maps the stream once, so the tests read this as the number of times the
    // renderer was skinned. Without a VBO it is 0.
    int MapCount(SkinnedMeshRenderer& r)
    {
        return r.GetVBO() != nullptr ? static_cast<RecordingVBO*>(r.GetVBO())->mapCount : 0;
    }

    RecordingGfxDevice device;
    // Declared after the device because it takes its address; members are destroyed in reverse, so
    // the scope ends while the device still exists.
    ScopedGfxDevice scope{ &device };
    std::vector<Mesh*> meshes;
    // Not owned: each transform belongs to a game object in made, and its entry here is stale once
    // that object is destroyed.
    std::vector<Transform*> bones;
    ShaderChannelBindings channels;
};

// Vertex v starts at float v * 6, so vertex 3 starts at 18 and needs at least 21 floats. The size
// assertion leaves this helper only; the calling test goes on after it.
void ExpectVertex(const std::vector<float>& f, int v, const Vector3f& p)
{
    ASSERT_GE(f.size(), size_t(v * 6 + 3));
    EXPECT_NEAR(f[size_t(v) * 6], p.x, 1e-5f) << v;
    EXPECT_NEAR(f[size_t(v) * 6 + 1], p.y, 1e-5f) << v;
    EXPECT_NEAR(f[size_t(v) * 6 + 2], p.z, 1e-5f) << v;
}
}  // namespace

TEST_F(SkinnedMeshRendererTest, AMovedBoneMovesItsVerticesAtTheFirstDraw)
{
    // Only bone 1 is moved, by 0.25 in x: vertex 2 goes from (0, 1, 0) to (0.25, 1, 0), while
    // vertices 0 and 1 stay on bone 0.
    SkinnedMeshRenderer* r = MakeSkinned(MakeStrip(), { Vector3f(0, 0, 0), Vector3f(0.25f, 0, 0) });
    // No skinning pass has run, so this draw has to skin the mesh itself before drawing it.
    r->Render(0, channels);
    ASSERT_NE(nullptr, r->GetVBO());
    EXPECT_EQ(kStreamModeDynamic, r->GetVBO()->GetVertexStreamMode(0));
    const std::vector<float> f = Skinned(*r);
    ExpectVertex(f, 0, Vector3f(0, 0, 0));
    ExpectVertex(f, 1, Vector3f(1, 0, 0));
    ExpectVertex(f, 2, Vector3f(0.25f, 1, 0));
    ExpectVertex(f, 3, Vector3f(1.25f, 1, 0));
    // Floats 0 to 2 are vertex 0's position and 3 to 5 its normal, so float 5 is the normal's z.
    // Its tolerance is wider than the one for positions.
    EXPECT_NEAR(f[5], 1.0f, 2e-3f);  // the normal stays unit length
    size_t draws = 0;
    for (const std::string& c : static_cast<RecordingVBO*>(r->GetVBO())->calls)
        draws += c.compare(0, 8, "DrawVBO(") == 0;
    EXPECT_EQ(1u, draws);
}

TEST_F(SkinnedMeshRendererTest, NoBonesCopyTheSourceAndUnresolvedBonesCountAsIdentity)
{
    // No bones: the job copies the source vertices.
    SkinnedMeshRenderer* plain = MakeSkinned(MakeStrip(), {});
    // SkinImmediate fills the stream without a draw, so the result can be read straight after it.
    ASSERT_TRUE(plain->SkinImmediate(0));
    const std::vector<float> copied = Skinned(*plain);
    ExpectVertex(copied, 3, Vector3f(1, 1, 0));

    // Bone 0 gone: identity for it; bone 1 still moves its vertices.
    SkinnedMeshRenderer* half = MakeSkinned(MakeStrip(), { Vector3f(5, 0, 0), Vector3f(0, 2, 0) });
    // Takes the object out of made first, or the destructor would destroy it a second time. An
    // index can be passed once only, since bones[i] dangles afterwards.
    const auto destroyBone = [&](size_t i) {
        Vorna::GameObject* go = &bones[i]->GetGameObject();
        made.erase(std::find(made.begin(), made.end(), go));
        DestroyHierarchy(go);
    };
    destroyBone(0);
    ASSERT_TRUE(half->SkinImmediate(0));
    const std::vector<float> f = Skinned(*half);
    // Bone 0 stood at x = 5. Vertex 1 at x = 1 instead of 6 shows that its last position is not
    // used once it is gone.
    ExpectVertex(f, 1, Vector3f(1, 0, 0));
    // Vertex 3 still follows bone 1: (1, 1, 0) plus (0, 2, 0) gives (1, 3, 0).
    ExpectVertex(f, 3, Vector3f(1, 3, 0));

    // No bone resolves: nothing is skinned.
    destroyBone(1);
    SkinningJobData job;
    EXPECT_FALSE(half->PrepareSkin(job, 0, SkinnedMeshRenderer::kPrepareBake));
    job.Release();
}

TEST_F(SkinnedMeshRendererTest, BonesThatDoNotMatchTheMeshAreRefusedWithTheBindPoseMessage)
{
    struct Case { const char* what; int bones; int secondBone; };
    // The mesh has two bind poses. Three bones fail on the count; with two bones the count fits,
    // but the valid indices are 0 and 1, so 2 and -1 fail on the index. All three give the same
    // message.
    const Case cases[] = {
        { "bind poses 2, bones 3", 3, 1 },
        { "largest index equal to the bone count", 2, 2 },
        { "a negative index", 2, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkinnedMeshRenderer* r = MakeSkinned(MakeStrip(true, c.secondBone), std::vector<Vector3f>(size_t(c.bones)));
        // A new capture for each case, so the message of the case before cannot satisfy the check.
        LogCapture log;
        SkinningJobData job;
        EXPECT_FALSE(r->PrepareSkin(job, 0, 0));
        EXPECT_EQ(nullptr, job.boneMatrices);
        EXPECT_TRUE(log.Contains(kBindPoseMessage));
        // At its draw it draws nothing.
        r->Render(0, channels);
        // MapCount gives 0 both when no VBO was made and when one was made but not written, so
        // either way of drawing nothing passes.
        EXPECT_EQ(0, MapCount(*r));
    }
}

TEST_F(SkinnedMeshRendererTest, QualityPicksTheBonesPerVertex)
{
    SkinnedMeshRenderer* r = MakeSkinned(MakeStrip());
    QualitySettings* settings = GetQualitySettingsPtr();
    // Quality 0 stands for the current quality level's blend weights. Without a settings manager
    // the expected count comes from a default QualitySetting.
    const int level = settings != nullptr ? settings->GetCurrent().blendWeights : QualitySetting().blendWeights;
    struct Case { int quality; int expected; bool prepared; };
    // Quality 3 is the odd one: the job already carries 3 bones per vertex when PrepareSkin
    // returns false, so the count is checked for the refused case too.
    const Case cases[] = { { 0, level, true }, { 1, 1, true }, { 2, 2, true }, { 4, 4, true }, { 3, 3, false } };
    for (const Case& c : cases)
    {
        r->SetQuality(c.quality);
        SkinningJobData job;
        EXPECT_EQ(c.prepared, r->PrepareSkin(job, 0, SkinnedMeshRenderer::kPrepareBake)) << c.quality;
        EXPECT_EQ(c.expected, job.bonesPerVertex) << c.quality;
        job.Release();
    }
}

TEST_F(SkinnedMeshRendererTest, AMeshWithoutSkinOrBlendShapesIsReportedAtEachDraw)
{
    SkinnedMeshRenderer* r = MakeSkinned(MakeStrip(false), {});
    LogCapture log;
    r->Render(0, channels);
    r->Render(0, channels);
    size_t n = 0;
    // Counting the matching lines, rather than looking for one, shows that the report is repeated:
    // two draws give two lines.
    for (const CapturedLine& line : log.Lines())
        n += line.text.find("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.") != std::string::npos;
    EXPECT_EQ(2u, n);
    EXPECT_EQ(nullptr, r->GetVBO());
}

TEST_F(SkinnedMeshRendererTest, OnlyVisibleRenderersJoinThePassAndAMeshEditWaitsOnItsFence)
{
    Mesh* mesh = MakeStrip();
    SkinnedMeshRenderer* r = MakeSkinned(mesh);
    // Having a mesh and bones is not enough to be listed; OnBecameVisible adds the renderer, so
    // the pass below leaves it unskinned.
    EXPECT_FALSE(r->IsInSkinnedList());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    EXPECT_EQ(0, MapCount(*r));

    r->OnBecameVisible();
    EXPECT_TRUE(r->IsInSkinnedList());
    EXPECT_TRUE(r->GetNeedsImmediateSkin());
    // The count is static and covers all renderers, so it is 1 only if no other visible skinned
    // renderer is left over.
    EXPECT_EQ(1, SkinnedMeshRenderer::CountSkinnedMeshes());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    EXPECT_EQ(1, MapCount(*r));
    // The pass recorded the device's fence on the mesh: an edit waits for it.
    device.calls.clear();
    const Vector3f positions[4] = { Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(0, 1, 1), Vector3f(1, 1, 1) };
    // The recorded calls were cleared just before, so a wait found below can come only from this
    // edit.
    mesh->SetVertices(positions, 4);
    EXPECT_NE(std::find(device.calls.begin(), device.calls.end(), "WaitOnCPUFence(0)"), device.calls.end());

    r->OnBecameInvisible();
    EXPECT_FALSE(r->IsInSkinnedList());
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    // The pass ran again but skipped the hidden renderer, so the count stays at 1.
    EXPECT_EQ(1, MapCount(*r));
    // Visible again: skinned at its next draw.
    r->OnBecameVisible();
    r->Render(0, channels);
    // No pass ran since it became visible again, so the draw skinned it: the second map, after
    // which the immediate flag is cleared.
    EXPECT_EQ(2, MapCount(*r));
    EXPECT_FALSE(r->GetNeedsImmediateSkin());
}

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheBonesOnlyWhenUpdatedOffscreen)
{
    SkinnedMeshRenderer* r = MakeSkinned(MakeStrip(), { Vector3f(0, 0, 0), Vector3f(0, 0, 0) });
    AABB box = r->GetLocalAABB();
    EXPECT_FALSE(r->GetDirtyAABB());
    EXPECT_NEAR(box.GetMax().x, 1.0f, 1e-5f);
    // m_AABB was computed once: moving a bone leaves it.
    bones[1]->SetPosition(Vector3f(3, 0, 0));
    // Called by hand on the renderer, because the transform that moved is the bone's and not its
    // own.
    r->TransformChanged();
    EXPECT_NEAR(r->GetLocalAABB().GetMax().x, 1.0f, 1e-5f);

    r->SetUpdateWhenOffscreen(true);
    r->TransformChanged();
    box = r->GetLocalAABB();
    // Bone 1 at x = 3 carries vertices 2 and 3 to x = 3 and 4, while vertices 0 and 1 stay at 0
    // and 1. The box therefore spans 0 to 4.
    EXPECT_NEAR(box.GetMax().x, 4.0f, 1e-5f);
    EXPECT_NEAR(box.GetMin().x, 0.0f, 1e-5f);
    bones[1]->SetPosition(Vector3f(-2, 0, 0));
    r->TransformChanged();
    EXPECT_NEAR(r->GetLocalAABB().GetMin().x, -2.0f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsWidenTheBoundsAndAreIndexChecked)
{
    Mesh* mesh = MakeStrip();
    SkinnedMeshRenderer* r = MakeSkinned(mesh);
    Mesh::BlendShapeContainer shapes(1);
    shapes[0].vertexCount = 1;
    // The z values 2 and -1 expected below occur only in these two deltas, so the widened bounds
    // must come from them and not from the shape's vertex list.
    shapes[0].aabbMinDelta = Vector3f(0, 0, -1);
    shapes[0].aabbMaxDelta = Vector3f(0, 0, 2);
    dynamic_array<MeshBlendShapeVertex> vertices(kMemGeometry);
    MeshBlendShapeVertex moved;
    moved.index = 0;
    vertices.push_back(moved);
    ASSERT_TRUE(mesh->SetBlendShapes(shapes, vertices));
    // The renderer was made before the mesh had shapes, yet it reports one weight: the count
    // follows the mesh.
    ASSERT_EQ(1u, r->GetBlendShapeWeightCount());

    for (float weight : { 0.0f, 1.0f })
    {
        r->SetBlendShapeWeight(0, weight);
        r->TransformChanged();
        // localAABB is read from the cached transform info, so it must be rebuilt after the weight
        // changes. Weight 1 gives z from -1 to 2, weight 0 the flat quad.
        r->UpdateTransformInfo();
        const AABB& local = r->GetTransformInfo().localAABB;
        EXPECT_NEAR(local.GetMax().z, 2.0f * weight, 1e-5f) << weight;
        EXPECT_NEAR(local.GetMin().z, -1.0f * weight, 1e-5f) << weight;
    }
    LogCapture log;
    r->SetBlendShapeWeight(1, 0.5f);
    EXPECT_TRUE(log.Contains("Array index (1) is out of bounds (size=1)"));
    // The refused write leaves weight 0 as the last loop round set it, at 1.
    EXPECT_EQ(1.0f, r->GetBlendShapeWeight(0));
}

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesTheDeformedPoseIntoTheTargetAndTellsItsUsers)
{
    SkinnedMeshRenderer* r = MakeSkinned(MakeStrip(), { Vector3f(0, 0, 0), Vector3f(0, 0.5f, 0) });
    // The target starts with a skin of its own, so finding it empty after the bake shows that
    // baking removed it.
    Mesh* target = MakeStrip();
    SkinnedMeshRenderer* user = MakeSkinned(target, {});
    // Skinning the user first brings it up to date with the target, so a dirty flag seen later can
    // come only from the bake.
    ASSERT_TRUE(user->SkinImmediate(0));
    EXPECT_FALSE(user->GetSourceMeshDirty());
    r->Render(0, channels);
    r->BakeMesh(*target);
    EXPECT_TRUE(user->GetSourceMeshDirty());
    EXPECT_TRUE(target->GetSkin().empty());
    ASSERT_EQ(4u, target->GetVertexCount());
    EXPECT_EQ(1u, target->GetSubMeshCount());
    const std::vector<float> drawn = Skinned(*r);
    const VertexData& data = target->GetVertexData();
    // Both sides are bytes: 24 floats of 4 bytes, and four vertices of one stride each. With a
    // 24-byte stride both are 96.
    ASSERT_EQ(drawn.size() * 4, size_t(data.GetStream(0).stride) * 4);
    // The baked stream must equal the drawn one byte for byte, not just within a tolerance.
    EXPECT_EQ(0, std::memcmp(drawn.data(), data.GetDataPtr() + data.GetStream(0).offset, drawn.size() * 4));
    // The top edge at y = 1 follows bone 1 up by 0.5, and the target's bounds are updated to
    // match.
    EXPECT_NEAR(target->GetBounds().GetMax().y, 1.5f, 1e-5f);
}

namespace
{
// The service is a plain function pointer and can't carry state, so the calls are gathered in this
// global, which each case clears before it reads.
std::vector<std::pair<int, int>> s_CullingTypes;
void RecordCullingType(int animation, int type) { s_CullingTypes.push_back({ animation, type }); }
}  // namespace

TEST_F(SkinnedMeshRendererTest, VersionOneAnimationReferenceSetsItsCullingTypeAtLoad)
{
    // Version 1 stored the legacy animation's reference where version 2 stores the mesh: the stored
    // tree names the written mesh reference m_DisableAnimationWhenOffscreen, of the animation's type.
    Mesh* stand = MakeStrip();
    SkinnedMeshRenderer* source = NewTestObject<SkinnedMeshRenderer>();
    source->Reset();
    source->SetMesh(PPtr<Mesh>(stand));
    // The written bytes hold the mesh's instance ID. Read under the renamed field, the same ID
    // becomes the animation reference, so it is the one expected in the recorded call.
    const int animationID = stand->GetInstanceID();
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // Both cases read these same bytes; only the tree that describes them differs.
    const ByteArray bytes = WriteObject(*source);
    SkinnedMeshRendererServices services;
    services.setAnimationCullingType = &RecordCullingType;
    // Replaces the services for the whole process, so the defaults must be put back at the end, or
    // later tests would still call the recorder.
    SetSkinnedMeshRendererServices(services);
    struct Case
    {
        int version;
        bool renamed;
        std::vector<std::pair<int, int>> calls;
    };
    const Case cases[] = { { 1, true, { { animationID, 1 } } }, { 2, false, {} } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Each case edits a copy, so the rename made for version 1 does not reach version 2.
        TypeTree stored = tree;
        stored.m_Version = c.version;
        if (c.renamed)
        {
            TypeTree& field = FindField(stored, "m_Mesh");
            field.m_Name = "m_DisableAnimationWhenOffscreen";
            field.m_Type = "PPtr<Animation>";
        }
        SkinnedMeshRenderer* read = NewTestObject<SkinnedMeshRenderer>();
        read->Reset();
        s_CullingTypes.clear();
        SafeReadObject(*read, stored, bytes);
        read->AwakeFromLoad(kDidLoadFromDisk);
        // Calls made during the read and during AwakeFromLoad both count. Version 1 must give
        // exactly one call, with culling type 1, and version 2 none.
        EXPECT_EQ(c.calls, s_CullingTypes);
        DestroySingleObject(read);
    }
    SetSkinnedMeshRendererServices(SkinnedMeshRendererServices());
    DestroySingleObject(source);
}
