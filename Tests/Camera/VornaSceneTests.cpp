// The scene visibility structure: slots and handles, deferred removals, the culling filters and the
// visibility states across passes and frames.
#include <gtest/gtest.h>
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Records the renderers offered by a pass; accepts those in `accept` (all when empty).
struct PassRecorder
{
    std::vector<const BaseRenderer*> offered;
    std::vector<const BaseRenderer*> accept;
    static bool Callback(void* context, const SceneRendererSlot& slot, const AABB&)
    {
        PassRecorder& self = *static_cast<PassRecorder*>(context);
        // Noted before the decision, so offered also holds the renderers that this pass refuses.
        self.offered.push_back(slot.renderer);
        if (self.accept.empty())
            return true;
        // An accept list that holds just nullptr matches no slot and so refuses everything; an
        // empty list could not express that, as it accepts all.
        return std::find(self.accept.begin(), self.accept.end(), slot.renderer) != self.accept.end();
    }
};

// A setup whose planes accept everything (zero normals, distance 1) and every layer.
CullingSetup OpenSetup()
{
    CullingSetup setup;
    for (int i = 0; i < 6; ++i)
        setup.planes[i] = Plane(0.0f, 0.0f, 0.0f, 1.0f);
    setup.planeCount = 6;
    setup.cullingMask = 0xFFFFFFFFu;
    return setup;
}

// The setup is taken by value, so a test can alter its own copy between passes. The recorder is
// not cleared: a second pass with the same one appends to offered.
void RunPass(PassRecorder& recorder, CullingSetup setup = OpenSetup(), const IntermediateRenderers* extra = nullptr)
{
    GetScene().CullScene(setup, &PassRecorder::Callback, &recorder, extra);
}
}  // namespace

class VornaSceneTest : public RendererTest
{
protected:
    // n renderers in the scene; renderer i at x = i holds handle i.
    std::vector<TestRenderer*> Fill(int n)
    {
        std::vector<TestRenderer*> renderers;
        for (int i = 0; i < n; ++i)
            renderers.push_back(MakeRenderer(("R" + std::to_string(i)).c_str(), Vector3f(float(i), 0, 0)));
        return renderers;
    }
    // Every renderer with a handle is in that slot, and only there.
    static void ExpectConsistent(const std::vector<TestRenderer*>& renderers)
    {
        // Checks both directions. The first loop follows each handle to its slot; the second
        // counts the filled slots, so a renderer left behind in a second slot shows up as one too
        // many. The list must name all renderers now in the scene, or the counts differ.
        VornaScene& scene = GetScene();
        int withHandle = 0;
        for (TestRenderer* r : renderers)
        {
            if (r->GetSceneHandle() == -1)
                continue;
            ++withHandle;
            // Guards the slot access on the next line. A failure leaves this helper only; the
            // calling test goes on.
            ASSERT_LT(r->GetSceneHandle(), scene.GetRendererNodeCount()) << r->GetName();
            EXPECT_EQ(r, scene.GetRendererNode(r->GetSceneHandle()).renderer) << r->GetName();
        }
        int occupied = 0;
        for (int h = 0; h < scene.GetRendererNodeCount(); ++h)
            occupied += scene.GetRendererNode(h).renderer != nullptr ? 1 : 0;
        EXPECT_EQ(withHandle, occupied);
    }
};

TEST_F(VornaSceneTest, RemovalMovesTheLastSlotIntoTheHoleAndCarriesItsState)
{
    std::vector<TestRenderer*> r = Fill(10);
    VornaScene& scene = GetScene();
    PassRecorder onlyLast;
    // The pass accepts r9 alone, so its slot is the one with a visibility state to carry along.
    onlyLast.accept = {r[9]};
    RunPass(onlyLast);
    ASSERT_EQ(kVisibleThisFrame | kBecameVisibleSent, scene.GetVisibilityState(9));

    // Slot 9 moves to 3; its state 5 arrives as 1.
    r[3]->SetVisible(false);
    // Slots stay packed without gaps, which is why a handle is valid only until the next removal:
    // r9 held 9 and now holds 3.
    EXPECT_EQ(9, scene.GetRendererNodeCount());
    EXPECT_EQ(3, r[9]->GetSceneHandle());
    EXPECT_EQ(r[9], scene.GetRendererNode(3).renderer);
    EXPECT_EQ(kVisibleThisFrame, scene.GetVisibilityState(3));
    EXPECT_FLOAT_EQ(9.0f, scene.GetRendererAABB(3).GetCenter().x);

    // The last slot (r8) goes without moving anything.
    r[8]->SetVisible(false);
    EXPECT_EQ(8, scene.GetRendererNodeCount());
    // Indexed by renderer, not by slot: r3 and r8 are out, r9 sits in slot 3, and the others were
    // never touched.
    const int expected[10] = {0, 1, 2, -1, 4, 5, 6, 7, -1, 3};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expected[i], r[i]->GetSceneHandle()) << i;

    // A state of 0 moves as 0.
    r[0]->SetVisible(false);
    // Eight slots were left, so the last one, slot 7 with r7, fills slot 0.
    EXPECT_EQ(0, r[7]->GetSceneHandle());
    EXPECT_EQ(0, scene.GetVisibilityState(0));
    ExpectConsistent(r);
}

TEST_F(VornaSceneTest, InvalidHandlesAreLoggedAndChangeNothing)
{
    std::vector<TestRenderer*> r = Fill(10);
    VornaScene& scene = GetScene();
    // The two values just outside the valid range of 0 to 9; the second equals the slot count.
    for (SceneHandle h : {-1, 10})
    {
        // A new capture for each handle, so the message from the first cannot satisfy the check
        // for the second.
        LogCapture log;
        EXPECT_EQ(nullptr, scene.RemoveRenderer(h)) << h;
        EXPECT_TRUE(log.Contains("Invalid SceneHandle")) << h;
        EXPECT_EQ(10, scene.GetRendererNodeCount());
    }
    ExpectConsistent(r);
}

TEST_F(VornaSceneTest, DeferredRemovalsStayCulledOutAndApplyHighestFirst)
{
    std::vector<TestRenderer*> r = Fill(10);
    VornaScene& scene = GetScene();
    // While this is set, hiding a renderer empties its slot and marks it but moves nothing, so the
    // handles of the others keep their meaning.
    scene.SetPreventAddRemove(true);
    r[4]->SetVisible(false);
    r[7]->SetVisible(false);
    // Additions are refused meanwhile: the renderer stays out until queued again.
    TestRenderer* late = MakeRenderer("Late", Vector3f(20, 0, 0));
    EXPECT_EQ(-1, late->GetSceneHandle());
    scene.SetPreventAddRemove(false);

    // Lifting the block does not apply the removals: the count is still 10, with two empty slots
    // that a pass must skip.
    EXPECT_EQ(10, scene.GetRendererNodeCount());
    EXPECT_EQ(nullptr, scene.GetRendererNode(4).renderer);
    EXPECT_EQ(1, scene.GetRendererNode(7).pendingRemoval);
    PassRecorder pass;
    RunPass(pass);
    EXPECT_EQ(8u, pass.offered.size());
    for (const BaseRenderer* offered : pass.offered)
        EXPECT_TRUE(offered != r[4] && offered != r[7]);

    LogCapture log;
    // Taking the highest slot first means that the slot moved in from the end is never itself
    // waiting for removal. With 4 and 9 pending, starting at 4 would move the dead slot 9 into it
    // and leave the entry for 9 pointing past the end.
    scene.ApplyPendingRemovals();
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(8, scene.GetRendererNodeCount());
    // 7 first: slot 9 fills 7, then slot 8 fills 4 (the other order would put r9 at 4).
    EXPECT_EQ(7, r[9]->GetSceneHandle());
    EXPECT_EQ(4, r[8]->GetSceneHandle());
    EXPECT_TRUE(scene.GetPendingRemovals().empty());
    ExpectConsistent(r);

    // The refused renderer does not come in by itself. It is made visible again and updated, and
    // then takes the next free slot, 8.
    late->SetVisible(true);
    UpdateAllRenderers();
    EXPECT_EQ(8, late->GetSceneHandle());
}

TEST_F(VornaSceneTest, ImmediateRemovalFinishesAPendingLastSlotInsteadOfMovingIt)
{
    std::vector<TestRenderer*> r = Fill(10);
    VornaScene& scene = GetScene();
    scene.SetPreventAddRemove(true);
    // Leaves slot 9 empty but still counted, so the last slot is a dead one when the next removal
    // looks for something to move.
    r[9]->SetVisible(false);
    scene.SetPreventAddRemove(false);
    // OnPostRender-style removal before the camera's pending removals are applied.
    r[2]->SetVisible(false);
    // One call takes away two slots: the pending slot 9 is dropped first, and then slot 8 fills
    // the hole at 2.
    EXPECT_EQ(8, scene.GetRendererNodeCount());
    EXPECT_EQ(2, r[8]->GetSceneHandle());
    ExpectConsistent(r);

    LogCapture log;
    // The entry for slot 9 must be gone by now. With 8 slots left, applying it would be an invalid
    // handle, which is what the log check would catch.
    scene.ApplyPendingRemovals();
    EXPECT_FALSE(log.Contains("Invalid SceneHandle"));
    EXPECT_EQ(8, scene.GetRendererNodeCount());
    EXPECT_EQ(-1, r[9]->GetSceneHandle());
    ExpectConsistent(r);
}

TEST_F(VornaSceneTest, CullingFiltersDecideWhichSlotsReachTheCallback)
{
    struct Case
    {
        const char* what;
        int layer;
        UInt32 cullingMask;
        Vector3f center;
        // 0 applies no layer distance, 1 measures it along the view as a nearer far plane, and 2
        // measures it as a radius.
        int mode;
        float layerDistance;
        int lodGroupIndex;
        UInt32 lodMask;
        bool offered;
    };
    // Plane 0 admits x >= 0; plane 5 (the far plane) admits z <= 10. Boxes have extent 1.
    const Case cases[] = {
        {"layer in the mask", 3, 1u << 3, Vector3f(2, 0, 0), 0, 0, 0, 0, true},
        {"layer missing from the mask", 3, ~(1u << 3), Vector3f(2, 0, 0), 0, 0, 0, 0, false},
        {"box touching the plane", 0, ~0u, Vector3f(-1, 0, 0), 0, 0, 0, 0, true},
        {"box behind the plane", 0, ~0u, Vector3f(-1.5f, 0, 0), 0, 0, 0, 0, false},
        {"planar: inside the layer distance", 0, ~0u, Vector3f(2, 0, 3), 1, 5, 0, 0, true},
        {"planar: beyond the layer distance", 0, ~0u, Vector3f(2, 0, 7), 1, 5, 0, 0, false},
        {"spherical: distance 0 is no limit", 0, ~0u, Vector3f(2, 0, -1000), 2, 0, 0, 0, true},
        {"spherical: within", 0, ~0u, Vector3f(4, 0, 0), 2, 5, 0, 0, true},
        {"spherical: beyond", 0, ~0u, Vector3f(6, 0, 0), 2, 5, 0, 0, false},
        {"LOD mask 0 ignores LOD", 0, ~0u, Vector3f(2, 0, 0), 0, 0, 0, 0, true},
        {"group mask 0 culls", 0, ~0u, Vector3f(2, 0, 0), 0, 0, 0, 1, false},
    };
    // Boxes are tested by their nearest side. A centre at x = -1 with extent 1 reaches x = 0 and
    // is admitted, while -1.5 reaches only -0.5 and is refused. In the planar row at z = 7 the box
    // spans 6 to 8, which the far plane at 10 admits, so the refusal comes from the layer distance
    // of 5.
    for (const Case& c : cases)
    {
        // Each row starts with an empty scene, so the slot added below is the only one that a pass
        // can offer.
        DestroyScene();
        TestRenderer* renderer = NewTestObject<TestRenderer>();
        VornaScene& scene = GetScene();
        // The slot is added straight to the scene, without a game object, so layer and box are
        // exactly those of the row.
        const SceneHandle h = scene.AddRendererSlot(renderer, c.layer, AABB(c.center, Vector3f(1, 1, 1)));
        // Group 0 has an empty mask in this setup. A slot mask of 0 skips the LOD test, while a
        // slot mask of 1 finds no common bit and is culled.
        scene.GetRendererNode(h).lodGroupIndex = c.lodGroupIndex;
        scene.GetRendererNode(h).lodMask = c.lodMask;

        CullingSetup setup = OpenSetup();
        setup.planes[0] = Plane(1.0f, 0.0f, 0.0f, 0.0f);
        setup.planes[5] = Plane(0.0f, 0.0f, -1.0f, 10.0f);
        setup.cullingMask = c.cullingMask;
        setup.layerCullMode = c.mode;
        setup.layerCullDistances[c.layer] = c.layerDistance;
        PassRecorder pass;
        RunPass(pass, setup);
        EXPECT_EQ(c.offered ? 1u : 0u, pass.offered.size()) << c.what;
        // Masked to the one bit, because an accepted slot may carry further state bits as well.
        EXPECT_EQ(c.offered ? kVisibleThisFrame : 0, scene.GetVisibilityState(h) & kVisibleThisFrame) << c.what;
        // The scene goes first, since its slot still points at the renderer that is destroyed
        // next.
        DestroyScene();
        DestroySingleObject(renderer);
    }
}

TEST_F(VornaSceneTest, IntermediateRenderersAreOfferedAfterTheSlotsAndKeepNoState)
{
    std::vector<TestRenderer*> r = Fill(2);
    VornaScene& scene = GetScene();
    Matrix4x4f at;
    at.SetIdentity();
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    IntermediateRenderer* sceneOwn = new IntermediateRenderer(at, nullptr, box, PPtr<Material>(), 0, true, true, 0);
    scene.AddIntermediateRenderer(sceneOwn);
    // A list that belongs to one camera. It reaches the scene as the extra argument of a single
    // pass and is not stored there.
    IntermediateRenderers cameraOwn;
    IntermediateRenderer* cameraOne = new IntermediateRenderer(at, nullptr, box, PPtr<Material>(), 0, true, true, 0);
    AddIntermediateRenderer(cameraOwn, cameraOne);

    PassRecorder pass;
    pass.accept = {r[0]};  // intermediate results are ignored either way
    RunPass(pass, OpenSetup(), &cameraOwn);
    // The order is fixed: slots, then the scene's own intermediate renderers, then those passed
    // in. r1 is listed although it was refused, because the recorder notes what is offered.
    const std::vector<const BaseRenderer*> expected = {r[0], r[1], sceneOwn, cameraOne};
    EXPECT_EQ(expected, pass.offered);
    // Intermediate renderers take no slot, so they have no handle and no visibility state to keep.
    EXPECT_EQ(2, scene.GetRendererNodeCount());
    EXPECT_EQ(0, scene.GetVisibilityState(1));

    // The test never deletes the two renderers itself; emptying the list that holds each one ends
    // its use of them.
    scene.ClearIntermediateRenderers();
    EXPECT_EQ(0u, scene.GetIntermediateRenderers().size());
    ClearIntermediateRenderers(cameraOwn);
}

TEST_F(VornaSceneTest, VisibilityIsCountedOncePerFrameOverEveryPass)
{
    TestRenderer* seen = MakeRenderer("Seen", Vector3f(0, 0, 0));
    AddLogger(seen, false);
    VornaScene& scene = GetScene();
    std::vector<int> states;
    // Reads the state from inside the message, which shows that the bit for this frame is set
    // before the renderer is told and the sent bit only afterwards.
    RenderHooks().push_back({"OnBecameVisible:Seen", [&] { states.push_back(scene.GetVisibilityState(0)); }});
    states.push_back(scene.GetVisibilityState(0));

    // Frame 1: two camera passes and a pass of some other culler that accepts through its callback.
    PassRecorder cameraA, cameraB, other;
    RunPass(cameraA);
    RunPass(cameraB);
    RunPass(other);
    states.push_back(scene.GetVisibilityState(0));
    scene.NotifyBecameInvisible();
    states.push_back(scene.GetVisibilityState(0));
    // Before any pass 0; inside the message 1; after three passes 5, which is seen (1) plus told
    // (4); after the end of the frame 2, which remembers that it was seen in the frame before.
    EXPECT_EQ((std::vector<int>{0, 1, 5, 2}), states);
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible:Seen"}), RenderLog());

    // Frame 2: still seen.
    states.clear();
    RunPass(cameraA);
    states.push_back(scene.GetVisibilityState(0));
    scene.NotifyBecameInvisible();
    states.push_back(scene.GetVisibilityState(0));
    // Seen again on top of the remembered 2 gives 3. The sent bit stays clear because a renderer
    // that was visible last frame is not told anew.
    EXPECT_EQ((std::vector<int>{3, 2}), states);
    EXPECT_EQ(1u, RenderLog().size());

    // Frame 3: unseen.
    PassRecorder rejects;
    // Refuses the renderer, so it is offered but does not count as seen.
    rejects.accept = {nullptr};
    RunPass(rejects);
    scene.NotifyBecameInvisible();
    // The second call finds nothing left to report: the log below holds a single invisible
    // message.
    scene.NotifyBecameInvisible();
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible:Seen", "OnBecameInvisible:Seen"}), RenderLog());
    EXPECT_EQ(0, scene.GetVisibilityState(0));
    EXPECT_FALSE(seen->IsVisibleInScene());
}

namespace
{
// A bounds client's owner with a fixed box on a game object's layer; logs what the scene tells it.
class BoundsOwner : public SceneBoundsOwner
{
public:
    BoundsOwner(Vorna::GameObject* go, const char* name, const AABB& box) : m_GameObject(go), m_Name(name), m_Box(box) {}
    Vorna::GameObject* GetBoundsGameObject() override { return m_GameObject; }
    void GetWorldCullingBounds(AABB& bounds) override { bounds = m_Box; }
    void SetVisible(bool visible) override { RenderLog().push_back(m_Name + (visible ? ":visible" : ":hidden")); }
    SceneBoundsClient client;

private:
    Vorna::GameObject* m_GameObject;
    std::string m_Name;
    AABB m_Box;
};
}  // namespace

TEST_F(VornaSceneTest, BoundsClientsAreToldOncePerFrameWhetherSomePassSawThem)
{
    Vorna::GameObject* go = MakeGameObject("Animated");
    made.push_back(go);
    go->SetLayer(2);
    // This box spans x from 0 to 2 and the other from -6 to -4, so a plane that admits x >= 0
    // separates them.
    BoundsOwner inside(go, "Inside", AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    BoundsOwner outside(go, "Outside", AABB(Vector3f(-5, 0, 0), Vector3f(1, 1, 1)));
    VornaScene& scene = GetScene();
    scene.AddBoundsClient(inside.client, inside);
    scene.AddBoundsClient(outside.client, outside);

    CullingSetup setup = OpenSetup();
    setup.planes[0] = Plane(1.0f, 0.0f, 0.0f, 0.0f);
    PassRecorder pass;
    RunPass(pass, setup);
    RunPass(pass, setup);  // seen already: not told again
    // A client that some pass sees is told at once; one that none saw can be told only here, when
    // the frame's passes are over.
    scene.NotifyBecameInvisible();
    EXPECT_EQ((std::vector<std::string>{"Inside:visible", "Outside:hidden"}), RenderLog());

    // A pass whose mask leaves the layer out sees neither; the end of frame hides both, oldest first.
    RenderLog().clear();
    setup.cullingMask = ~(1u << 2);
    RunPass(pass, setup);
    scene.NotifyBecameInvisible();
    // Outside was already hidden in the frame before and is told again: the message comes once per
    // frame and not just on a change.
    EXPECT_EQ((std::vector<std::string>{"Inside:hidden", "Outside:hidden"}), RenderLog());
    // The owners are local objects, so their clients are unlinked before they go out of scope and
    // the scene's list cannot reach them afterwards.
    inside.client.RemoveFromList();
    outside.client.RemoveFromList();
}

TEST_F(VornaSceneTest, TransformAndLayerChangesReachTheSlotBeforeTheNextPass)
{
    TestRenderer* renderer = MakeRenderer("Moving", Vector3f(1, 0, 0));
    VornaScene& scene = GetScene();
    CullingSetup setup = OpenSetup();
    setup.planes[0] = Plane(1.0f, 0.0f, 0.0f, 0.0f);
    PassRecorder first;
    RunPass(first, setup);
    ASSERT_EQ(1u, first.offered.size());

    renderer->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-5, 0, 0));
    // Moving the transform only marks the slot. Its box is worked out again by the next pass,
    // before the planes are tested.
    EXPECT_EQ(1, scene.GetRendererNode(0).boundsDirty);
    PassRecorder second;
    RunPass(second, setup);
    EXPECT_TRUE(second.offered.empty());
    // Shows that the renderer was refused because of the new box and that the slot keeps it.
    EXPECT_FLOAT_EQ(-5.0f, scene.GetRendererAABB(0).GetCenter().x);

    renderer->GetGameObject().SetLayer(9);
    // Unlike the box, the layer is in the slot right after the change, with no pass in between.
    EXPECT_EQ(9, scene.GetRendererNode(0).layer);
}
