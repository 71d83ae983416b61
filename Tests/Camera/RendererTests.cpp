// The Renderer component: its scene registration states, visibility events and messages, materials
// and subset indices, GameObject bounds, and its stored form.
#include <functional>
#include <gtest/gtest.h>
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/RendererBounds.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Serialize/TransferFunctions/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace RendererTests
{

namespace
{
// Writes to the same log as the message handlers, so a test can see how events and messages
// interleave.
void LogEvent(void*, void*, int eventCode) { RenderLog().push_back("event" + std::to_string(eventCode)); }

// Notes each reference the remapping visits and hands the ID back unchanged, so the renderer's
// references keep their values.
class RecordingIDs : public GenerateIDFunctor
{
public:
    std::vector<std::pair<int, int> > ids;  // instance ID, meta flags
    int GenerateInstanceID(int oldInstanceID, int metaFlags) override
    {
        ids.push_back({oldInstanceID, metaFlags});
        return oldInstanceID;
    }
};

// A renderer whose registration runs a hook first, as a script reached from it could.
class HookedRenderer : public TestRenderer
{
public:
    HookedRenderer(MemLabelId label, ObjectCreationMode mode) : TestRenderer(label, mode) {}
    void UpdateSceneRegistration() override
    {
        // Runs ahead of the base registration, while this renderer is being taken from the queue.
        // Without a hook it behaves as a TestRenderer.
        if (hook)
            hook();
        TestRenderer::UpdateSceneRegistration();
    }
    std::function<void()> hook;
};
}  // namespace

// Gives these tests a suite name of their own on the shared fixture.
typedef RendererTest RendererComponentTest;

TEST_F(RendererComponentTest, RegistrationGoesThroughTheUpdateListAndLeavesOnDeactivate)
{
    // The list is shared by all renderers, so the check below is made against its size before this
    // one was added.
    const size_t queuedBefore = GetRendererUpdateListSize();
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0), false);
    EXPECT_TRUE(renderer->IsInRendererUpdateList());
    EXPECT_EQ(queuedBefore + 1, GetRendererUpdateListSize());
    // A handle of -1 means that the renderer has no node in the scene.
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    UpdateAllRenderers();
    EXPECT_FALSE(renderer->IsInRendererUpdateList());
    // The first renderer to enter a fresh scene gets node 0.
    EXPECT_EQ(0, renderer->GetSceneHandle());
    EXPECT_EQ(renderer, GetScene().GetRendererNode(0).renderer);

    renderer->Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(-1, renderer->GetSceneHandle());
    // Deactivation takes the node out at once, with no update in between.
    EXPECT_EQ(0, GetScene().GetRendererNodeCount());

    // Hidden while only queued: stays queued, the update keeps it out.
    TestRenderer* queued = MakeRenderer("Q", Vector3f(0, 0, 0), false);
    queued->SetVisible(false);
    EXPECT_TRUE(queued->IsInRendererUpdateList());
    UpdateAllRenderers();
    EXPECT_EQ(-1, queued->GetSceneHandle());
    EXPECT_FALSE(queued->IsInRendererUpdateList());

    // Disabled in the scene: out at once, with event 1.
    TestRenderer* shown = MakeRenderer("S", Vector3f(0, 0, 0));
    shown->AddEvent(&LogEvent, nullptr);
    shown->SetEnabled(false);
    EXPECT_EQ(-1, shown->GetSceneHandle());
    // Compares the whole log, so leaving the scene sends event 1 and nothing else.
    EXPECT_EQ((std::vector<std::string>{"event1"}), RenderLog());
    shown->RemoveEvent(&LogEvent, nullptr);

    // Without a GameObject a renderer never enters.
    TestRenderer* loose = NewTestObject<TestRenderer>();
    // Put into the list by hand, since there is no GameObject whose activation would do it.
    loose->SetRendererListMembership(true);
    UpdateAllRenderers();
    EXPECT_EQ(-1, loose->GetSceneHandle());
    loose->SetVisible(true);
    // Making it visible does not queue it either, as it still has no GameObject.
    EXPECT_FALSE(loose->IsInRendererUpdateList());
    // The fixture destroys renderers through their game objects, so this one has to be destroyed
    // here.
    DestroySingleObject(loose);
}

// The update walks the queue from its end; a call may take the renderer it reaches next out
// of the queue (which is then not registered) and queue another (which waits for the next update).
TEST_F(RendererComponentTest, ACallOfTheUpdateMayDequeueTheNextRendererAndQueueAnother)
{
    // Queued in the order Other, Next, Hooked. Walked from the end, Hooked comes first and its
    // hook acts on Next before the update reaches it.
    TestRenderer* other = MakeRenderer("Other", Vector3f(0, 0, 0), false);
    TestRenderer* next = MakeRenderer("Next", Vector3f(1, 0, 0), false);
    Vorna::GameObject* go = MakeGameObject("Hooked");
    made.push_back(go);
    HookedRenderer* hooked = NewTestObject<HookedRenderer>();
    go->AddComponentInternal(hooked);
    ASSERT_TRUE(hooked->IsInRendererUpdateList());
    TestRenderer* queuedByTheCall = nullptr;
    hooked->hook = [&] {
        // The body acts once, even if the registration of this renderer should run again.
        if (queuedByTheCall != nullptr)
            return;
        next->Deactivate(Vorna::kNormalDeactivate);
        // Must not join: with the default argument MakeRenderer would start a second update inside
        // the one that is running.
        queuedByTheCall = MakeRenderer("Queued", Vector3f(2, 0, 0), false);
    };
    UpdateAllRenderers();
    ASSERT_NE(nullptr, queuedByTheCall);
    // Next was dequeued before its turn and must not be registered, while Other, further down the
    // queue, still is.
    EXPECT_EQ(-1, next->GetSceneHandle());
    EXPECT_FALSE(next->IsInRendererUpdateList());
    EXPECT_NE(-1, hooked->GetSceneHandle());
    EXPECT_NE(-1, other->GetSceneHandle());
    EXPECT_EQ(-1, queuedByTheCall->GetSceneHandle());
    EXPECT_TRUE(queuedByTheCall->IsInRendererUpdateList());
    // What remains is the renderer queued during the walk; the next update registers it and
    // empties the list.
    EXPECT_EQ(1u, GetRendererUpdateListSize());
    UpdateAllRenderers();
    EXPECT_NE(-1, queuedByTheCall->GetSceneHandle());
    EXPECT_EQ(0u, GetRendererUpdateListSize());
}

TEST_F(RendererComponentTest, VisibilityEventsAndMessagesComeInOppositeOrders)
{
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0));
    // Makes the GameObject receive the visibility messages without declaring OnWillRenderObject.
    AddLogger(renderer, false);
    renderer->AddEvent(&LogEvent, nullptr);
    renderer->BecameVisible();
    EXPECT_TRUE(renderer->IsVisibleInScene());
    renderer->BecameInvisible();
    EXPECT_FALSE(renderer->IsVisibleInScene());
    // Becoming visible sends the event first and the message second; becoming invisible sends the
    // message first.
    EXPECT_EQ((std::vector<std::string>{"event0", "OnBecameVisible:R", "OnBecameInvisible:R", "event1"}), RenderLog());
    renderer->RemoveEvent(&LogEvent, nullptr);
}

TEST_F(RendererComponentTest, MaterialListsAndSubsetIndicesFollowTheCount)
{
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0));
    VornaScene& scene = GetScene();
    renderer->SetMaterialCount(2);
    // The scene's bounds are brought up to date first, then the call below clears the renderer's
    // own flags, so that any dirt seen later comes from SetMaterialCount.
    scene.RecalculateDirtyBounds();
    AABB refreshed;
    renderer->GetWorldAABB(refreshed);  // clears the dirty flags
    ASSERT_FALSE(renderer->IsBoundsDirty());

    // The current count marks nothing dirty.
    renderer->SetMaterialCount(2);
    EXPECT_FALSE(renderer->IsBoundsDirty());
    EXPECT_EQ(0, scene.GetRendererNode(0).boundsDirty);

    // Statically batched: growing to four gives the new materials sub-meshes 2 and 3.
    ASSERT_TRUE(renderer->SetSubsetIndex(0, 7));
    // 7 and 8 differ from the plain indices 0 and 1, so the check after growing can tell kept
    // values from refilled ones.
    ASSERT_TRUE(renderer->SetSubsetIndex(1, 8));
    renderer->SetMaterialCount(4);
    // The two stored entries stay and each new one gets its own position: {7, 8} grown to four
    // becomes {7, 8, 2, 3}.
    EXPECT_EQ((Renderer::IndexArray{7, 8, 2, 3}), renderer->GetSubsetIndices());
    EXPECT_EQ(3, renderer->GetSubsetIndex(3));
    EXPECT_TRUE(renderer->IsBoundsDirty());
    // Both the renderer and its scene node have to be marked, as the scene keeps a flag of its
    // own.
    EXPECT_EQ(1, scene.GetRendererNode(0).boundsDirty);

    // Script indices outside the list are refused before anything is written.
    for (int index : {-1, 4})
    {
        // A new capture for each index, so the message logged for -1 cannot satisfy the check for
        // 4. With four materials, 4 is the first index past the end.
        LogCapture log;
        EXPECT_FALSE(renderer->SetMaterial(PPtr<Material>(12345), index)) << index;
        EXPECT_FALSE(renderer->SetSubsetIndex(index, 1)) << index;
        EXPECT_TRUE(log.Contains("Material index out of range")) << index;
    }
    LogCapture log;
    EXPECT_EQ(nullptr, renderer->GetInstantiatedMaterial(-1, true));
    EXPECT_TRUE(log.Contains("Material index out of range"));
    // None of the refused calls may have changed the lists.
    EXPECT_EQ(4, renderer->GetMaterialCount());
    EXPECT_EQ((Renderer::IndexArray{7, 8, 2, 3}), renderer->GetSubsetIndices());

    // Stored subset indices shorter than the materials are filled up by the consistency check.
    Renderer::MaterialArray three(3, PPtr<Material>());
    renderer->SetMaterialsAndSubsetIndices(three, Renderer::IndexArray{5});
    renderer->CheckConsistency();
    // The stored 5 is kept and the missing entries get their own positions, so {5} becomes {5, 1,
    // 2} for three materials.
    EXPECT_EQ((Renderer::IndexArray{5, 1, 2}), renderer->GetSubsetIndices());
    renderer->ClearSubsetIndices();
    // With no stored list, a material's index is its sub-mesh.
    EXPECT_EQ(2, renderer->GetSubsetIndex(2));
}

TEST_F(RendererComponentTest, InstantiatedMaterialReplacesTheSharedEntry)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0));
    Material* shared = CreateObjectFromCode<Material>();
    // The shared material goes into entry 1, so that the test also covers an entry other than the
    // first.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(PPtr<Material>(shared->GetInstanceID()), 1);
    Material* instance = renderer->GetInstantiatedMaterial(1, true);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(shared, instance);
    // The new instance has been written into the list in place of the shared material, and the
    // count below stays 2.
    EXPECT_EQ(instance->GetInstanceID(), renderer->GetMaterial(1).GetInstanceID());
    EXPECT_EQ(2, renderer->GetMaterialCount());
    // Already the renderer's own: returned as it is.
    EXPECT_EQ(instance, renderer->GetInstantiatedMaterial(1, true));
    // The instance is a separate object and both are destroyed by the test, while the recording
    // device is still installed.
    DestroySingleObject(instance);
    DestroySingleObject(shared);
}

TEST_F(RendererComponentTest, GameObjectBoundsComeFromAVisibleRendererEvenWhenDisabled)
{
    TestRenderer* renderer = MakeRenderer("R", Vector3f(10, 0, 0));
    renderer->localBox = AABB(Vector3f(1, 0, 0), Vector3f(2, 3, 4));
    // The box was changed directly, so the renderer has to be told before its bounds are asked
    // for.
    renderer->BoundsChanged();
    renderer->SetEnabled(false);
    AABB world, local;
    ASSERT_TRUE(CalculateWorldAABB(renderer->GetGameObject(), &world));
    // The local centre of 1 is moved by the object's position of 10. The extent of 4 is unchanged,
    // as the object is neither turned nor scaled.
    EXPECT_FLOAT_EQ(11.0f, world.GetCenter().x);
    EXPECT_FLOAT_EQ(4.0f, world.GetExtent().z);
    ASSERT_TRUE(CalculateLocalAABB(renderer->GetGameObject(), &local));
    EXPECT_FLOAT_EQ(1.0f, local.GetCenter().x);
    EXPECT_FLOAT_EQ(3.0f, local.GetExtent().y);

    renderer->SetVisible(false);
    // Disabling still gave bounds above; hiding does not.
    EXPECT_FALSE(CalculateWorldAABB(renderer->GetGameObject(), &world));
    // The box is overwritten even on failure: its x extent was 2 and is now 0, so a caller does
    // not go on with the old bounds.
    EXPECT_FLOAT_EQ(0.0f, world.GetExtent().x);
    EXPECT_FALSE(CalculateLocalAABB(renderer->GetGameObject(), &local));
}

TEST_F(RendererComponentTest, StaticallyBatchedRendererWithoutRootIsPlacedByTheIdentityTransform)
{
    // Creates the shared identity transform; CleanupClass at the end of the test takes it away
    // again.
    Renderer::PostInitializeClass();
    TestRenderer* renderer = MakeRenderer("R", Vector3f(10, 0, 0));
    ASSERT_NE(nullptr, Renderer::GetIdentityTransform());
    EXPECT_EQ(13, Renderer::GetIdentityTransform()->GetHideFlags());
    // Without subset indices the renderer is not batched and uses the transform of its own object.
    EXPECT_EQ(renderer->GetGameObject().QueryComponent<Transform>(), &renderer->GetRenderTransform());
    renderer->SetMaterialCount(1);
    // Storing a subset index makes the renderer statically batched, even when the index is 0.
    ASSERT_TRUE(renderer->SetSubsetIndex(0, 0));
    EXPECT_EQ(Renderer::GetIdentityTransform(), &renderer->GetRenderTransform());
    // A batch root takes precedence over the identity transform. The object's own transform serves
    // as the root here, so the expected pointer is at hand.
    renderer->SetStaticBatchRoot(PPtr<Transform>(renderer->GetGameObject().QueryComponent<Transform>()->GetInstanceID()));
    EXPECT_EQ(renderer->GetGameObject().QueryComponent<Transform>(), &renderer->GetRenderTransform());
    Renderer::CleanupClass();
    EXPECT_EQ(nullptr, Renderer::GetIdentityTransform());
}

TEST_F(RendererComponentTest, StoredFieldsRoundTripInBothByteOrdersWithOneAlignment)
{
    TestRenderer* source = MakeRenderer("R", Vector3f(0, 0, 0));
    // Most of the values set here differ from those of a new renderer, so a field that is not read
    // back shows up in the copy.
    source->SetCastShadows(false);
    source->SetLightmapIndexInt(3);
    source->SetLightmapTilingOffset(Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
    source->SetMaterialsAndSubsetIndices(Renderer::MaterialArray(2, PPtr<Material>()), Renderer::IndexArray{4, 9});
    source->SetUseLightProbes(true);
    source->SetEnabled(false);

    Pipeline* bare = NewTestObject<Pipeline>();
    // A bare component measures what the base class stores, so the offsets below need no fixed
    // number for it.
    const size_t componentBytes = WriteObject(*bare).size();
    DestroySingleObject(bare);
    const size_t pptrBytes = componentBytes;  // the component stores its GameObject reference alone
    // Enabled, cast, receive and lightmap index one byte each; tiling 16; two PPtrs; two UInt32; the
    // root; the light-probe flag; padding to 4; the anchor.
    const size_t flagOffset = componentBytes + 4 + 16 + (4 + 2 * pptrBytes) + (4 + 2 * 4) + pptrBytes;
    // Rounds up to a multiple of 4. With 8-byte references the flag is at 8 + 4 + 16 + 20 + 12 + 8
    // = 68, the anchor at 72 and the end at 80.
    const size_t anchorOffset = (flagOffset + 1 + 3) & ~size_t(3);
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = bigEndian ? WriteObjectBigEndian<Renderer>(*source) : WriteObject(*source);
        // Asserted, not just expected, because the checks below index into the bytes at these
        // offsets.
        ASSERT_EQ(anchorOffset + pptrBytes, bytes.size()) << bigEndian;
        EXPECT_EQ(1, bytes[flagOffset]) << bigEndian;
        // The gap between flag and anchor, bytes 69 to 71 in that example, must be written as
        // zeros.
        for (size_t pad = flagOffset + 1; pad < anchorOffset; ++pad)
            EXPECT_EQ(0, bytes[pad]) << bigEndian;
        // Start of the first subset index, past the count of the list. The second index, 9, starts
        // 4 bytes on: its low byte is the first of the four in little-endian order and the last in
        // big-endian order.
        const size_t subsetOffset = componentBytes + 4 + 16 + 4 + 2 * pptrBytes + 4;
        EXPECT_EQ(bigEndian ? 0 : 9, bytes[subsetOffset + 4]) << bigEndian;
        EXPECT_EQ(bigEndian ? 9 : 0, bytes[subsetOffset + 7]) << bigEndian;

        TestRenderer* copy = NewTestObject<TestRenderer>();
        // The reader has to consume exactly what was written in either byte order.
        EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes, bigEndian)) << bigEndian;
        EXPECT_FALSE(copy->GetEnabled()) << bigEndian;
        EXPECT_FALSE(copy->GetCastShadows()) << bigEndian;
        // Not changed on the source, so it shows that the neighbouring one-byte fields are not
        // mixed up.
        EXPECT_TRUE(copy->GetReceiveShadows()) << bigEndian;
        EXPECT_EQ(3, copy->GetLightmapIndexInt()) << bigEndian;
        EXPECT_FLOAT_EQ(0.125f, copy->GetLightmapTilingOffset().z) << bigEndian;
        EXPECT_EQ(2, copy->GetMaterialCount()) << bigEndian;
        EXPECT_EQ((Renderer::IndexArray{4, 9}), copy->GetSubsetIndices()) << bigEndian;
        EXPECT_TRUE(copy->GetUseLightProbes()) << bigEndian;
        DestroySingleObject(copy);
    }

    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("Renderer", tree.m_Type);
    // Stored as one byte although the setter takes an int.
    EXPECT_EQ("UInt8", FindField(tree, "m_LightmapIndex").m_Type);
    EXPECT_EQ("PPtr<Material>", FindField(tree, "m_Materials.Array.data").m_Type);
    EXPECT_EQ("PPtr<Transform>", FindField(tree, "m_LightProbeAnchor").m_Type);
}

TEST_F(RendererComponentTest, PointerRemappingVisitsEveryMaterialTheRootAndTheAnchor)
{
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0));
    Renderer::MaterialArray materials = {PPtr<Material>(1001), PPtr<Material>(1002)};
    // The IDs need no objects behind them, since the functor hands each one straight back.
    renderer->SetMaterialsAndSubsetIndices(materials, Renderer::IndexArray());
    renderer->SetStaticBatchRoot(PPtr<Transform>(1003));
    renderer->SetLightProbeAnchor(PPtr<Transform>(1004));
    RecordingIDs functor;
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    renderer->Transfer(remap);
    // The GameObject, two materials, the batch root and the anchor. A reference missed by the
    // transfer would keep its old ID after a remap.
    ASSERT_EQ(5u, functor.ids.size());
    EXPECT_EQ(renderer->GetGameObject().GetInstanceID(), functor.ids[0].first);
    const int expectedIDs[4] = {1001, 1002, 1003, 1004};
    // Shifted by one because the component's GameObject is visited first.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedIDs[i], functor.ids[size_t(i) + 1].first) << i;
    EXPECT_EQ(0, functor.ids[2].second & 1);
    EXPECT_EQ(1, functor.ids[3].second & 1);  // the static-batch root with meta flag 1
    EXPECT_EQ(0, functor.ids[4].second & 1);
}

TEST_F(RendererComponentTest, InstalledServicesRunTheRendererUpdateTheSceneStepsAndTheFlush)
{
    // The services are shared by the whole process, so they are copied before the install and put
    // back at the end.
    const PlayerLoopCameraServices savedLoop = GetPlayerLoopServices().camera;
    const LevelLoadingServices savedLevels = GetLevelLoadingServices();
    InstallRendererSceneServices();
    TestRenderer* renderer = MakeRenderer("R", Vector3f(0, 0, 0), false);
    // The installed callback has to do the work of UpdateAllRenderers: the renderer was only
    // queued and now gets node 0.
    GetPlayerLoopServices().camera.updateChangedRendererNodes();
    EXPECT_EQ(0, renderer->GetSceneHandle());

    Matrix4x4f at;
    at.SetIdentity();
    GetScene().AddIntermediateRenderer(
        new IntermediateRenderer(at, nullptr, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(), 0, true, true, 0));
    GetPlayerLoopServices().camera.sceneEndFrame();
    // Intermediate renderers last for one frame, so the end-of-frame step empties their list.
    EXPECT_EQ(0u, GetScene().GetIntermediateRenderers().size());

    // Seen by a pass this frame, then a level change: the states start over.
    CullingSetup setup;
    setup.cullingMask = ~0u;
    // The callback accepts every slot and the mask lets every layer through, so the renderer
    // counts as seen.
    GetScene().CullScene(setup, [](void*, const SceneRendererSlot&, const AABB&) { return true; }, nullptr, nullptr);
    ASSERT_EQ(kVisibleThisFrame | kBecameVisibleSent, GetScene().GetVisibilityState(0));
    GetLevelLoadingServices().flushCuller();
    // Both bits are gone after the flush, so the renderer counts as not yet seen in the new level.
    EXPECT_EQ(0, GetScene().GetVisibilityState(0));

    AABB bounds;
    EXPECT_TRUE(::CalculateLocalAABB(renderer->GetGameObject(), bounds));
    EXPECT_EQ(renderer->GetGameObject().QueryComponent<Transform>(), GetRenderTransform(*renderer));

    SetPlayerLoopServices(savedLoop);
    SetLevelLoadingServices(savedLevels);
    // Put back to an empty set of services, as no copy of the earlier one was taken.
    SetRendererBoundsServices(RendererBoundsServices());
}

TEST_F(RendererComponentTest, ARendererDestroyedWithoutDeactivationLeavesItsSlot)
{
    TestRenderer* first = MakeRenderer("First", Vector3f(0, 0, 0));
    TestRenderer* second = MakeRenderer("Second", Vector3f(1, 0, 0));
    // Taken off its GameObject first, so the object is not left holding a destroyed component when
    // the fixture tears it down.
    Vorna::GameObject::RemoveComponentFromGameObjectInternal(*first);
    DestroySingleObject(first);
    // The destructor itself has to give up the scene node, as no Deactivate ran.
    ASSERT_EQ(1, GetScene().GetRendererNodeCount());
    EXPECT_EQ(second, GetScene().GetRendererNode(0).renderer);
    // The remaining renderer is in node 0 and its handle has to say so; a stale handle would point
    // past the end of the list.
    EXPECT_EQ(0, second->GetSceneHandle());
}
}  // namespace RendererTests
