// Intermediate renderers: clamped layer and sub-mesh, the fixed placement, drawing through the
// recording device, property blocks reused from deleted renderers, the mesh's user list and the
// queue clean-up through the pool.
#include <gtest/gtest.h>
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/AllocationCounter.h"

namespace
{
// A quad of two sub-meshes: sub-mesh 0 one triangle (3 indices), sub-mesh 1 two (6 indices).
class IntermediateRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The switch goes on before the mesh exists, so that its shared buffer is a recording one;
        // Draws casts to RecordingVBO without a check and depends on this.
        device.createRecordingVBOs = true;
        mesh = CreateObjectFromCode<Mesh>();
        // The corners span 0 to 2 in x and y with z at 0, which gives the bounds
        // PlacementIsFixedAtConstruction computes with. Moving a corner changes the numbers
        // expected there.
        const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(2, 2, 0) };
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(2);
        const UInt32 first[3] = { 0, 1, 2 };
        const UInt32 second[6] = { 0, 1, 3, 0, 3, 2 };
        mesh->SetIndices(first, 3, 0, kTopologyTriangles);
        mesh->SetIndices(second, 6, 1, kTopologyTriangles);
    }
    void TearDown() override
    {
        // A test that destroys the mesh itself sets the pointer to null, which keeps it from being
        // destroyed a second time here.
        if (mesh != nullptr)
            DestroySingleObject(mesh);
    }
    // The caller owns the result: it either deletes it or hands it to a queue that
    // ClearIntermediateRenderers empties. The renderer casts shadows and does not receive them.
    IntermediateRenderer* Make(int layer, int subMesh)
    {
        return new IntermediateRenderer(Matrix4x4f(), mesh, PPtr<Material>(), layer, true, false, subMesh);
    }
    // The index counts of the draws that reached the mesh's buffer.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        // The vertex channel alone is asked for. A null buffer yields an empty list, so a caller's
        // size assertion fails instead of the cast being used on nothing.
        VBO* vbo = mesh->GetSharedVBO(1u << kShaderChannelVertex);
        if (vbo == nullptr)
            return out;
        for (const std::string& c : static_cast<RecordingVBO*>(vbo)->calls)
            if (c.compare(0, 8, "DrawVBO(") == 0)
                out.push_back(c);
        return out;
    }

    RecordingGfxDevice device;
    // Takes the address of the device, which therefore has to be declared first. Members are
    // destroyed in reverse order, so the scope ends while the device still exists.
    ScopedGfxDevice scope{ &device };
    Mesh* mesh = nullptr;
    ShaderChannelBindings channels;
};
}  // namespace

TEST_F(IntermediateRendererTest, LayerAndSubMeshOutOfRangeBecomeZero)
{
    struct Case
    {
        int layer, subMesh;
        int storedLayer, storedSubMesh;
    };
    // Layers run from 0 to 31 and the mesh has sub-meshes 0 and 1. So 40 and -1 fall back to layer
    // 0 while 31 stays, and sub-meshes 2 and -1 fall back to 0 while 1 stays.
    const Case cases[] = { { 40, 1, 0, 1 }, { -1, 0, 0, 0 }, { 31, 2, 31, 0 }, { 5, -1, 5, 0 } };
    for (const Case& c : cases)
    {
        IntermediateRenderer* r = Make(c.layer, c.subMesh);
        EXPECT_EQ(c.storedLayer, r->GetLayer()) << c.layer;
        EXPECT_EQ(1u << c.storedLayer, r->GetLayerMask()) << c.layer;
        EXPECT_EQ(c.storedLayer, r->GetSceneSlot().layer) << c.layer;
        EXPECT_EQ(c.storedSubMesh, r->GetSubMeshIndex()) << c.subMesh;
        delete r;
    }
    // Without a mesh there is no count to check the index against.
    IntermediateRenderer meshless(Matrix4x4f(), nullptr, PPtr<Material>(), 3, true, true, 9);
    EXPECT_EQ(9, meshless.GetSubMeshIndex());
}

TEST_F(IntermediateRendererTest, PlacementIsFixedAtConstruction)
{
    // Uniform scale 2 and a move by (10, 0, 0): mesh bounds centre (1, 1, 0), extent (1, 1, 0).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.Get(1, 1) = 2.0f;
    m.Get(2, 2) = 2.0f;
    m.Get(0, 3) = 10.0f;
    IntermediateRenderer r(m, mesh, PPtr<Material>(), 0, false, true, 0);
    const RendererTransformRecord& t = r.GetTransformInfo();
    EXPECT_EQ(1, t.transformType);
    // The inverse of the uniform scale, 1 / 2.
    EXPECT_FLOAT_EQ(0.5f, t.invScale);
    // Centre x is 2 * 1 + 10 = 12. The move does not touch y, which is 2 * 1 = 2, and the extents
    // are scaled without being moved.
    EXPECT_FLOAT_EQ(12.0f, t.worldAABB.m_Center.x);
    EXPECT_FLOAT_EQ(2.0f, t.worldAABB.m_Center.y);
    EXPECT_FLOAT_EQ(2.0f, t.worldAABB.m_Extent.x);
    EXPECT_FLOAT_EQ(2.0f, t.worldAABB.m_Extent.y);
    EXPECT_FLOAT_EQ(0.0f, t.worldAABB.m_Extent.z);
    // The local bounds stay in the mesh's own space, untouched by scale and move.
    EXPECT_FLOAT_EQ(1.0f, t.localAABB.m_Center.x);
    EXPECT_FALSE(r.GetCastShadows());
    EXPECT_TRUE(r.GetReceiveShadows());
    EXPECT_TRUE(r.IsVisibleInScene());
    EXPECT_FALSE(r.IsTransformDirty());
    EXPECT_FALSE(r.IsBoundsDirty());
    EXPECT_EQ(&r, r.GetSceneSlot().renderer);
    EXPECT_EQ(1, r.GetSceneSlot().noMessages);
    EXPECT_EQ(-1, r.GetSceneSlot().staticIndex);

    // Marked dirty, the world bounds are asked again and stay what construction computed.
    r.SetTransformDirty();
    AABB world;
    r.GetWorldAABB(world);
    EXPECT_FLOAT_EQ(12.0f, world.m_Center.x);
    // Asking for the world bounds is what cleared the flag set above.
    EXPECT_FALSE(r.IsTransformDirty());
}

TEST_F(IntermediateRendererTest, DrawsItsStoredSubMeshWithItsBlockFirst)
{
    IntermediateRenderer* r = Make(0, 1);
    MaterialPropertyBlock block;
    block.AddPropertyFloat(FastPropertyName("_Gloss"), 0.5f);
    r->SetPropertyBlock(block);
    // Drops what was recorded up to here, so that the counts below belong to this one Render call.
    device.ClearCalls();
    // The 0 passed here does not choose the sub-mesh: the draw below is that of sub-mesh 1, stored
    // at construction.
    r->Render(0, channels);
    ASSERT_EQ(1u, device.CallsNamed("SetMaterialProperties").size());
    const std::vector<std::string> draws = Draws();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(0u, draws[0].find("DrawVBO(6, 6,")) << draws[0];  // sub-mesh 1: 6 indices after 3 of 2 bytes
    delete r;
}

TEST_F(IntermediateRendererTest, TheBlockOfADeletedRendererServesTheNextWithOnlyTheNewValues)
{
    MaterialPropertyBlock first;
    // The first block holds two properties in 4 + 1 = 5 floats, more than the second one needs.
    // Its storage can thus be reused without growing, and a leftover value would show in the sizes
    // checked below.
    const float colour[4] = { 1, 2, 3, 4 };
    first.AddPropertyVector(FastPropertyName("_Tint"), colour);
    first.AddPropertyFloat(FastPropertyName("_Gloss"), 0.5f);
    IntermediateRenderer* r = Make(0, 0);
    r->SetPropertyBlock(first);
    // Spare blocks may remain from earlier tests, so the counts are compared with this one, taken
    // while r still holds its block.
    const size_t spares = GetIntermediateRendererSparePropertyBlockCount();
    delete Make(0, 0);  // a renderer without a block gives none back
    EXPECT_EQ(spares, GetIntermediateRendererSparePropertyBlockCount());
    delete r;
    ASSERT_EQ(spares + 1, GetIntermediateRendererSparePropertyBlockCount());

    MaterialPropertyBlock second;
    second.AddPropertyFloat(FastPropertyName("_Cutoff"), 0.25f);
    IntermediateRenderer* next = Make(0, 0);
    {
        // Counts within this scope alone. Zero allocations means that both the block and the room
        // for its values come from the spare.
        AllocationCounter counter;
        next->SetPropertyBlock(second);
        EXPECT_EQ(0, counter.GetCount());
    }
    EXPECT_EQ(spares, GetIntermediateRendererSparePropertyBlockCount());
    const MaterialPropertyBlock* own = next->GetCustomProperties();
    ASSERT_NE(nullptr, own);
    // The renderer holds a copy of its own and not the caller's block.
    EXPECT_NE(&second, own);
    ASSERT_EQ(1u, own->GetPropertyCount());
    EXPECT_EQ(FastPropertyName("_Cutoff"), own->GetPropertiesBegin()->name);
    ASSERT_EQ(1u, own->GetBufferSize());
    EXPECT_EQ(0.25f, own->GetBufferBegin()[0]);
    delete next;
}

TEST_F(IntermediateRendererTest, MeshDestroyedFirstLeavesNothingToDraw)
{
    IntermediateRenderer* r = Make(0, 0);
    DestroySingleObject(mesh);
    // Keeps TearDown from destroying the mesh again.
    mesh = nullptr;
    EXPECT_EQ(nullptr, r->GetMesh());
    device.ClearCalls();
    r->Render(0, channels);
    EXPECT_TRUE(device.calls.empty());
    delete r;
}

TEST_F(IntermediateRendererTest, DestroyedRendererLeavesTheMeshUserList)
{
    IntermediateRenderer* first = Make(0, 0);
    IntermediateRenderer* second = Make(0, 0);
    // Had the deleted renderer stayed in the mesh's list, destroying the mesh below would reach
    // freed memory.
    delete first;
    // The mesh's destruction walks its users: only the live one hears of it.
    DestroySingleObject(mesh);
    mesh = nullptr;
    EXPECT_EQ(nullptr, second->GetMesh());
    delete second;
}

TEST_F(IntermediateRendererTest, ClearDeletesFromKeepOnAndNeverGrows)
{
    const size_t liveBefore = GetIntermediateRendererPoolLiveCount();
    IntermediateRenderers queue;
    // The layer numbers tell the entries apart later: the entry kept by the partial clear must be
    // the one with layer 0.
    for (int i = 0; i < 3; ++i)
        AddIntermediateRenderer(queue, Make(i, 0));
    EXPECT_EQ(3u, queue.size());
    EXPECT_EQ(4u, queue.capacity());  // 1, 2, 4
    EXPECT_EQ(liveBefore + 3, GetIntermediateRendererPoolLiveCount());

    ClearIntermediateRenderers(queue, 10);  // at or above the size: nothing happens
    EXPECT_EQ(3u, queue.size());
    ClearIntermediateRenderers(queue, 3);
    EXPECT_EQ(3u, queue.size());
    EXPECT_EQ(liveBefore + 3, GetIntermediateRendererPoolLiveCount());

    // Keeps entry 0 and deletes entries 1 and 2, so the live count falls by two.
    ClearIntermediateRenderers(queue, 1);
    ASSERT_EQ(1u, queue.size());
    EXPECT_EQ(0, queue[0]->GetLayer());
    EXPECT_EQ(liveBefore + 1, GetIntermediateRendererPoolLiveCount());

    queue.push_back(nullptr);  // a null entry is skipped
    // Without a second argument nothing is kept: the remaining renderer is deleted, and the
    // capacity of 4 stays for the next use.
    ClearIntermediateRenderers(queue);
    EXPECT_EQ(0u, queue.size());
    EXPECT_EQ(4u, queue.capacity());
    EXPECT_EQ(liveBefore, GetIntermediateRendererPoolLiveCount());
}
