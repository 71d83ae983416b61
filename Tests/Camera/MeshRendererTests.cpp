// MeshFilter and MeshRenderer: the mesh hand-over in either order, the mesh's user list, the scaled
// copy, the local bounds and drawing through the recording device.
#include <gtest/gtest.h>
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// What the emitter seam last handed to the game object's mesh particle emitter.
PPtr<Mesh> s_EmitterMesh;
const int kMeshParticleEmitterClass = 87;

// Keeps a recording device current and destroys what the helpers create. The list of objects is
// inherited, while the list of meshes is kept here.
class MeshRendererTest : public RendererTest
{
protected:
    MeshRendererTest()
    {
        device.createRecordingVBOs = true;
        // This variable lives as long as the program, so each test starts by dropping what the
        // previous one left in it.
        s_EmitterMesh = PPtr<Mesh>();
    }
    ~MeshRendererTest() override
    {
        // Objects are destroyed before the meshes their renderers and filters refer to. The
        // inherited list is then emptied so that it holds no freed objects when the base class's
        // destructor runs.
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        // The emitter services are global; a test that installed its own must not leave them to
        // the next.
        SetMeshEmitterServices(MeshEmitterServices());
    }
    // A quad from (0, 0, 0) to (2, 2, 0) with normals (0, 0, 1); two sub-meshes when asked:
    // sub-mesh 0 the lower triangle (box centre (1, 0.5, 0)), sub-mesh 1 a triangle of the upper
    // half pushed to z = 4 (box (1, 1.5, 2) extent (1, 0.5, 2)).
    Mesh* MakeQuad(bool twoSubMeshes = false)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        meshes.push_back(mesh);
        const Vector3f positions[5] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0),
                                        Vector3f(1, 1, 4) };
        const Vector3f normals[5] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1),
                                      Vector3f(0, 0, 1) };
        mesh->SetVertices(positions, 5);
        mesh->SetNormals(normals, 5);
        if (twoSubMeshes)
        {
            // The count is raised before sub-mesh 1 is filled. The other branch writes sub-mesh 0
            // without this call.
            mesh->SetSubMeshCount(2);
            const UInt32 lower[3] = { 0, 1, 3 };
            // Vertex 4, at z = 4, is used by this triangle only. In the variant with one sub-mesh
            // no index refers to it, though it is still among the vertices.
            const UInt32 upper[3] = { 2, 3, 4 };
            mesh->SetIndices(lower, 3, 0, kTopologyTriangles);
            mesh->SetIndices(upper, 3, 1, kTopologyTriangles);
        }
        else
        {
            // Two triangles that share the diagonal from vertex 0 to vertex 3.
            const UInt32 quad[6] = { 0, 1, 3, 0, 3, 2 };
            mesh->SetIndices(quad, 6, 0, kTopologyTriangles);
        }
        return mesh;
    }
    Vorna::GameObject* MakeObject(const char* name)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        return go;
    }
    MeshRenderer* AddRenderer(Vorna::GameObject& go)
    {
        MeshRenderer* r = NewTestObject<MeshRenderer>();
        go.AddComponentInternal(r);
        return r;
    }
    // The mesh is set before the filter joins the object, so adding the component is the moment at
    // which a renderer already there must receive it.
    MeshFilter* AddFilter(Vorna::GameObject& go, Mesh* mesh)
    {
        MeshFilter* f = NewTestObject<MeshFilter>();
        f->SetSharedMesh(PPtr<Mesh>(mesh));
        go.AddComponentInternal(f);
        return f;
    }
    // Gives the renderer its mesh directly, without a filter. The scale is in place before the
    // mesh is set.
    MeshRenderer* RendererWithMesh(Mesh* mesh, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Vorna::GameObject* go = MakeObject("R");
        go->QueryComponent<Transform>()->SetLocalScale(scale);
        MeshRenderer* r = AddRenderer(*go);
        r->SetSharedMesh(PPtr<Mesh>(mesh));
        return r;
    }
    // Counts the draws recorded by the mesh's vertex buffer; a mesh that has none yet counts as
    // zero. The cast holds only because the constructor makes the device create recording buffers.
    size_t DrawCount(Mesh* mesh)
    {
        VBO* vbo = mesh->GetVBO();
        if (vbo == nullptr)
            return 0;
        size_t n = 0;
        // The bracket is part of the eight characters compared, so a call whose longer name merely
        // starts with DrawVBO is not counted.
        for (const std::string& c : static_cast<RecordingVBO*>(vbo)->calls)
            n += c.compare(0, 8, "DrawVBO(") == 0;
        return n;
    }

    RecordingGfxDevice device;
    // Declared after the device so that it is destroyed first, while the device still exists.
    ScopedGfxDevice scope{ &device };
    std::vector<Mesh*> meshes;
    ShaderChannelBindings channels;
};

void ExpectVector(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}
}  // namespace

TEST_F(MeshRendererTest, FilterMeshReachesRendererAndEmitterWhicheverComesFirst)
{
    MeshEmitterServices emitter;
    // Both callbacks ignore the component they are given and use the one static variable, so the
    // test can read what was handed over without a real emitter behind it.
    emitter.getMesh = [](Vorna::Component&) { return s_EmitterMesh; };
    emitter.setMesh = [](Vorna::Component&, PPtr<Mesh> mesh) { s_EmitterMesh = mesh; };
    SetMeshEmitterServices(emitter);
    Mesh* mesh = MakeQuad();
    Mesh* other = MakeQuad();

    // With the filter first, the renderer and emitter must pick up its mesh when they are added;
    // with the filter last, adding it must push the mesh to them. Both orders have to end in the
    // same state.
    for (bool filterFirst : { true, false })
    {
        Vorna::GameObject* go = MakeObject("Order");
        s_EmitterMesh = PPtr<Mesh>();
        MeshRenderer* renderer = nullptr;
        // A failed assertion in here leaves only the lambda, not the test, which is why the
        // renderer is checked again before it is used.
        const auto addOthers = [&] {
            renderer = AddRenderer(*go);
            Vorna::Component* emitter = static_cast<Vorna::Component*>(Object::Produce(kMeshParticleEmitterClass));
            // Produce gave it its instance ID: a second one would leave a registry entry behind
            // that points at the freed object.
            ASSERT_NE(nullptr, emitter);
            go->AddComponentInternal(emitter);
        };
        if (!filterFirst)
            addOthers();
        MeshFilter* filter = AddFilter(*go, mesh);
        if (filterFirst)
            addOthers();
        ASSERT_NE(nullptr, renderer);
        EXPECT_EQ(mesh, renderer->GetCachedMesh()) << filterFirst;
        EXPECT_EQ(PPtr<Mesh>(mesh), renderer->GetSharedMesh()) << filterFirst;
        EXPECT_EQ(PPtr<Mesh>(mesh), s_EmitterMesh) << filterFirst;

        // From here on all components are present, so a change of the filter's mesh has to go
        // straight through to both receivers, and a null mesh has to clear both.
        filter->SetSharedMesh(PPtr<Mesh>(other));
        EXPECT_EQ(other, renderer->GetCachedMesh()) << filterFirst;
        EXPECT_EQ(PPtr<Mesh>(other), s_EmitterMesh) << filterFirst;
        filter->SetInstantiatedMesh(nullptr);
        EXPECT_EQ(nullptr, renderer->GetCachedMesh()) << filterFirst;
        EXPECT_EQ(PPtr<Mesh>(), s_EmitterMesh) << filterFirst;
    }
}

TEST_F(MeshRendererTest, InstantiatedMeshBecomesTheSharedMeshOfFilterAndRenderer)
{
    Mesh* mesh = MakeQuad();
    Vorna::GameObject* go = MakeObject("Own");
    MeshFilter* filter = AddFilter(*go, mesh);
    MeshRenderer* renderer = AddRenderer(*go);
    // The first request copies the shared mesh and puts the copy in its place, in the renderer as
    // well.
    Mesh* own = filter->GetInstantiatedMesh();
    ASSERT_NE(nullptr, own);
    // The copy is added to the fixture's list because destroying the filter's object is not relied
    // on to free it.
    meshes.push_back(own);
    EXPECT_NE(mesh, own);
    EXPECT_EQ(PPtr<Mesh>(own), filter->GetSharedMesh());
    EXPECT_EQ(own, renderer->GetCachedMesh());
    EXPECT_EQ(own, filter->GetInstantiatedMesh());  // the copy is made once
}

TEST_F(MeshRendererTest, DeletedMeshClearsTheRendererWhichThenDrawsNothingSilently)
{
    Mesh* mesh = MakeQuad();
    MeshRenderer* renderer = RendererWithMesh(mesh);
    renderer->Render(0, channels);
    EXPECT_EQ(1u, DrawCount(mesh));

    // The list must forget the mesh before it is deleted here, or the destructor would destroy it
    // a second time. It holds no other mesh in this test.
    meshes.clear();
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    // Capturing starts after the deletion, so only messages from the render call below would show
    // up.
    LogCapture log;
    device.calls.clear();
    renderer->Render(0, channels);
    EXPECT_EQ(nullptr, renderer->GetMeshUsedForRendering());
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MeshRendererTest, MeshEditsReachOnlyTheCurrentMeshsRenderer)
{
    Mesh* first = MakeQuad();
    Mesh* second = MakeQuad();
    MeshRenderer* renderer = RendererWithMesh(first);
    // Back and forth: the node ends in the first mesh's list only.
    renderer->SetSharedMesh(PPtr<Mesh>(second));
    renderer->SetSharedMesh(PPtr<Mesh>(first));
    // Setting the mesh it already has must not enter the renderer in the list twice.
    renderer->SetSharedMesh(PPtr<Mesh>(first));
    AABB world;
    // Asking for the world box brings it up to date and clears the dirty mark. The assertion makes
    // sure of that, since a mark left from the setup would make the later checks meaningless.
    renderer->GetWorldAABB(world);
    ASSERT_FALSE(renderer->IsBoundsDirty());

    const Vector3f moved[5] = { Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(4, 4, 0),
                                Vector3f(1, 1, 1) };
    // The renderer has left the second mesh, so an edit there must not reach it. The same edit to
    // the first mesh must.
    second->SetVertices(moved, 5);
    second->RecalculateBounds();
    EXPECT_FALSE(renderer->IsBoundsDirty());
    first->SetVertices(moved, 5);
    first->RecalculateBounds();
    EXPECT_TRUE(renderer->IsBoundsDirty());
    renderer->GetWorldAABB(world);
    // The object is unscaled and the new vertices run over x 0..4 and z 0..1, so the half sizes
    // are 2 and 0.5. The old mesh would give 1 and 2.
    EXPECT_FLOAT_EQ(2.0f, world.m_Extent.x);
    EXPECT_FLOAT_EQ(0.5f, world.m_Extent.z);
}

TEST_F(MeshRendererTest, StaticBatchIndexIsTheCombinedMeshOnlyWithSubsetIndices)
{
    Mesh* mesh = MakeQuad(true);
    MeshRenderer* renderer = RendererWithMesh(mesh);
    // Zero stands for a renderer outside any static batch; otherwise the index is the instance ID
    // of the combined mesh.
    EXPECT_EQ(0, renderer->GetStaticBatchIndex());
    renderer->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(1), Renderer::IndexArray{ 1 });
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetStaticBatchIndex());
    EXPECT_EQ(1, renderer->GetSubsetIndex(0));
    // A new mesh drops the batch membership.
    renderer->SetSharedMesh(PPtr<Mesh>(MakeQuad()));
    EXPECT_EQ(0, renderer->GetStaticBatchIndex());
}

TEST_F(MeshRendererTest, ScaledCopyFollowsNonUniformScaleAndMeshEdits)
{
    Mesh* mesh = MakeQuad();
    // The scale differs between axes, and this is what makes the renderer draw from a scaled copy
    // instead of the mesh itself.
    MeshRenderer* renderer = RendererWithMesh(mesh, Vector3f(1, 2, 1));
    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    Mesh* copy = renderer->GetMeshUsedForRendering();
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(mesh, copy);
    EXPECT_EQ(13, int(copy->GetHideFlags()));
    // Corner 3 is (2, 2, 0) in the source and the scale is (1, 2, 1), which gives (2, 4, 0).
    ExpectVector(Vector3f(2, 4, 0), copy->GetVertexBegin()[3], "scaled corner");
    ExpectVector(Vector3f(0, 0, 1), copy->GetNormalBegin()[3], "normal");
    EXPECT_EQ(6u, copy->GetSubMesh(0).indexCount);

    // A marker in the copy shows whether it was rebuilt.
    const Vector3f marker(9, 9, 9);
    // Writes to the copy and not to the source mesh, so the marker survives until the renderer
    // rebuilds the copy. It relies on the renderer reusing the same copy object, which is checked
    // after each step.
    const auto mark = [&] {
        Vector3f v[5];
        for (int i = 0; i < 5; ++i)
            v[i] = marker;
        copy->SetVertices(v, 5);
    };
    mark();
    transform.SetPosition(Vector3f(5, 0, 0));
    // The quaternion has unit length (0.36 + 0.64 = 1), so it turns the object without adding any
    // scale.
    transform.SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));  // a turn about y
    EXPECT_EQ(copy, renderer->GetMeshUsedForRendering());
    ExpectVector(marker, copy->GetVertexBegin()[3], "kept after move and turn");

    transform.SetLocalScale(Vector3f(3, 1, 1));
    EXPECT_EQ(copy, renderer->GetMeshUsedForRendering());
    // The rebuild starts from the source mesh and not from the old copy: (2, 2, 0) times (3, 1, 1)
    // is (6, 2, 0), with no trace of the marker.
    ExpectVector(Vector3f(6, 2, 0), copy->GetVertexBegin()[3], "rebuilt for the new scale");

    mark();
    const Vector3f edited[5] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                 Vector3f(0, 0, 0) };
    mesh->SetVertices(edited, 5);
    EXPECT_EQ(copy, renderer->GetMeshUsedForRendering());
    // The scale is still (3, 1, 1), so the edited corner (1, 1, 0) becomes (3, 1, 0). An edit of
    // the source is enough to cause a rebuild.
    ExpectVector(Vector3f(3, 1, 0), copy->GetVertexBegin()[3], "rebuilt after the edit");

    // An equal scale on all axes needs no copy, so the renderer goes back to the mesh and drops
    // the copy. The local pointer to it must not be used after this.
    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(mesh, renderer->GetMeshUsedForRendering());
    EXPECT_EQ(nullptr, renderer->GetScaledMesh());
}

TEST_F(MeshRendererTest, StaticallyBatchedOrDeactivatedRendererHasNoScaledCopy)
{
    Mesh* mesh = MakeQuad(true);
    MeshRenderer* batched = RendererWithMesh(mesh, Vector3f(1, 2, 1));
    // The same scale would give a plain renderer a copy; membership in a static batch rules it
    // out.
    batched->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(1), Renderer::IndexArray{ 0 });
    EXPECT_EQ(mesh, batched->GetMeshUsedForRendering());
    EXPECT_EQ(nullptr, batched->GetScaledMesh());

    MeshRenderer* plain = RendererWithMesh(mesh, Vector3f(1, 2, 1));
    // Makes sure there is a copy to lose, as otherwise the check after the deactivation would
    // prove nothing.
    ASSERT_NE(mesh, plain->GetMeshUsedForRendering());
    plain->GetGameObject().Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(nullptr, plain->GetScaledMesh());
}

TEST_F(MeshRendererTest, LocalBoundsFollowMeshAndStaticBatchMembership)
{
    Mesh* mesh = MakeQuad(true);
    MeshRenderer* renderer = RendererWithMesh(nullptr);
    struct Case
    {
        const char* what;
        bool withMesh;
        Renderer::IndexArray subsets;
        Vector3f center, extent;
    };
    // Whole mesh: x 0..2, y 0..2, z 0..4. Sub-mesh 0: x 0..2, y 0..2, z 0; sub-mesh 1: x 0..2, y 1..2, z 0..4.
    const Case cases[] = {
        { "no mesh", false, {}, Vector3f(0, 0, 0), Vector3f(0, 0, 0) },
        { "whole mesh", true, {}, Vector3f(1, 1, 2), Vector3f(1, 1, 2) },
        { "one material", true, { 1 }, Vector3f(1, 1.5f, 2), Vector3f(1, 0.5f, 2) },
        { "one material, sub-mesh 0", true, { 0 }, Vector3f(1, 1, 0), Vector3f(1, 1, 0) },
        { "two materials", true, { 0, 1 }, Vector3f(1, 1, 2), Vector3f(1, 1, 2) },
    };
    for (const Case& c : cases)
    {
        // One renderer goes through all rows, so each row sets both its mesh and its subsets. The
        // mesh comes first because setting a new one drops the batch membership.
        renderer->SetSharedMesh(PPtr<Mesh>(c.withMesh ? mesh : nullptr));
        // A row without subsets still gets one material; the others get one for each subset.
        renderer->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(std::max<size_t>(1, c.subsets.size())), c.subsets);
        renderer->UpdateLocalAABB();
        // With one subset the box is that of its sub-mesh: sub-mesh 1 has y 1..2, so centre 1.5
        // and extent 0.5. With two subsets, or none, it is the box of the whole mesh.
        ExpectVector(c.center, renderer->GetTransformInfo().localAABB.m_Center, c.what);
        ExpectVector(c.extent, renderer->GetTransformInfo().localAABB.m_Extent, c.what);
    }
}

TEST_F(MeshRendererTest, FilterStoresItsMeshAndReadsTheOldFieldName)
{
    Mesh* mesh = MakeQuad();
    MeshFilter* source = NewTestObject<MeshFilter>();
    source->SetSharedMesh(PPtr<Mesh>(mesh));
    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("MeshFilter", tree.m_Type);
    // A reference into the tree, so the renaming further down changes the tree that the read is
    // given.
    TypeTree& field = FindField(tree, "m_Mesh");
    EXPECT_EQ("PPtr<Mesh>", field.m_Type);
    EXPECT_EQ(0x800, field.m_MetaFlag & 0x800);
    // The bytes are written before the field is renamed. The read therefore gets the current
    // layout under the old name and type, and the mesh must still arrive.
    const ByteArray bytes = WriteObject(*source);

    // Older data: the same bytes under "m_LodMesh" of type "PPtr<LodMesh>".
    field.m_Name = "m_LodMesh";
    field.m_Type = "PPtr<LodMesh>";
    MeshFilter* copy = NewTestObject<MeshFilter>();
    SafeReadObject(*copy, tree, bytes);
    EXPECT_EQ(PPtr<Mesh>(mesh), copy->GetSharedMesh());
    // Neither filter was added to a game object, so the fixture does not know them and the test
    // destroys them itself.
    DestroySingleObject(copy);
    DestroySingleObject(source);
}
