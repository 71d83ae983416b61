// Camera culling: the culling setup a camera builds, the visible list its Culler fills from the
// scene, OnPreCull and OnWillRenderObject, and the flush rules.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingSetup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/CameraCullingTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

// The camera looks along +z with a 60 degree field of view, so at z 10 it sees about 5.8 units to
// either side (10 * tan 30). That leaves out the renderer at x 40, while the other two fail behind
// the near plane and past the far plane at 1000. Besides membership, the test checks the placement
// stored in the record, which later steps read instead of the renderer.
TEST_F(CameraCullingTest, VisibleListHoldsTheRenderersInTheFrustumWithTheirPlacement)
{
    TestRenderer* ahead = MakeRenderer("Ahead", Vector3f(0, 0, 10));
    TestRenderer* behind = MakeRenderer("Behind", Vector3f(0, 0, -10));
    TestRenderer* beyondFar = MakeRenderer("BeyondFar", Vector3f(0, 0, 1002));
    TestRenderer* aside = MakeRenderer("Aside", Vector3f(40, 0, 10));
    // The box centre (0, 1, 0) is in local space, so at position (0, 0, 10) the world centre
    // becomes (0, 1, 10), and the extent of 2 is unchanged because the object has no rotation or
    // scale.
    ahead->localBox = AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2));
    // localBox is a plain field, so writing it tells nobody; this call marks the bounds dirty so
    // that the cull works from the new box.
    ahead->BoundsChanged();
    camera->Cull();
    // An ASSERT because the next line indexes element 0, which must not be read from an empty
    // list.
    ASSERT_EQ((std::vector<const BaseRenderer*>{ahead}), Visible());
    const VisibleRendererRecord& record = camera->GetVisibleRenderers()[0];
    EXPECT_FLOAT_EQ(1.0f, record.placement.worldAABB.GetCenter().y);
    EXPECT_FLOAT_EQ(10.0f, record.placement.worldAABB.GetCenter().z);
    EXPECT_FLOAT_EQ(2.0f, record.placement.worldAABB.GetExtent().x);
    // Row 2, column 3 is the z translation of the object's matrix.
    EXPECT_FLOAT_EQ(10.0f, record.placement.worldMatrix.Get(2, 3));
    EXPECT_FLOAT_EQ(0.999f, record.lodFade);
    // Culling has to bring the transform and bounds up to date before it tests them, so both dirty
    // flags are expected to be down afterwards.
    EXPECT_FALSE(ahead->IsTransformDirty() || ahead->IsBoundsDirty());
    (void)behind;
    (void)beyondFar;
    (void)aside;
    EXPECT_EQ(1u, GetCullerCount());
}

// The renderer stands where the first test found one visible, so the empty list can come only from
// the mask. OnPreCull must still go out, since a script may use it to change the camera before it
// is culled.
TEST_F(CameraCullingTest, CullingMaskZeroStillSendsPreCullAndLeavesTheListEmpty)
{
    MakeRenderer("Ahead", Vector3f(0, 0, 10));
    camera->SetCullingMask(0);
    camera->Cull();
    EXPECT_EQ((std::vector<std::string>{"OnPreCull:Camera"}), RenderLog());
    EXPECT_TRUE(Visible().empty());
}

// A plain Cull on a disabled camera still sends OnPreCull but collects nothing. The same camera
// and scene then give the renderer back through CustomCull, whose first argument forces the cull,
// so the earlier empty list was due to the enabled state alone.
TEST_F(CameraCullingTest, DisabledCameraIsCulledOnlyWhenForced)
{
    TestRenderer* ahead = MakeRenderer("Ahead", Vector3f(0, 0, 10));
    camera->SetEnabled(false);
    camera->Cull();
    EXPECT_EQ((std::vector<std::string>{"OnPreCull:Camera"}), RenderLog());
    EXPECT_TRUE(Visible().empty());
    camera->CustomCull(true, false);
    EXPECT_EQ((std::vector<const BaseRenderer*>{ahead}), Visible());
}

// The first cull fills the list on purpose: the second then has to empty it, not merely leave it
// untouched. A viewport rectangle without area makes the camera invalid, and unlike the disabled
// case not even OnPreCull is sent.
TEST_F(CameraCullingTest, CameraNotValidToRenderGetsNothingAndSendsNothing)
{
    MakeRenderer("Ahead", Vector3f(0, 0, 10));
    camera->Cull();
    ASSERT_EQ(1u, Visible().size());
    // Drops the OnPreCull of the first cull, which would otherwise hide whether the second one
    // sent anything.
    RenderLog().clear();
    camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    camera->Cull();
    EXPECT_TRUE(Visible().empty());
    EXPECT_TRUE(RenderLog().empty());
}

TEST_F(CameraCullingTest, OnWillRenderObjectGoesToTheRenderersThatWantItAndNeverToIntermediates)
{
    // Both renderers get a logger and differ in the flag passed to AddLogger, which decides
    // whether the object asks for OnWillRenderObject. Quiet therefore logs that it became visible
    // but gets no will-render message.
    TestRenderer* wants = MakeRenderer("Wants", Vector3f(0, 0, 10));
    TestRenderer* quiet = MakeRenderer("Quiet", Vector3f(1, 0, 10));
    AddLogger(wants, true);
    AddLogger(quiet, false);
    Matrix4x4f at;
    at.SetTranslate(Vector3f(0, 0, 20));
    IntermediateRenderer* immediate =
        new IntermediateRenderer(at, nullptr, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(), 0, true, true, 0);
    // The intermediate renderer goes into the camera's own list, not the scene. It appears in the
    // visible list after the scene's renderers although it never gets a message, so code that
    // walks the list for messages has to skip it.
    AddIntermediateRenderer(camera->GetIntermediateRenderers(), immediate);
    camera->Cull();
    EXPECT_EQ((std::vector<const BaseRenderer*>{wants, quiet, immediate}), Visible());
    const std::vector<std::string> expected = {"OnPreCull:Camera", "OnWillRenderObject:Wants", "OnBecameVisible:Wants",
                                               "OnBecameVisible:Quiet"};
    // OnBecameVisible comes from the scene walk, before the will-render messages.
    const std::vector<std::string> inOrder = {"OnPreCull:Camera", "OnBecameVisible:Wants", "OnBecameVisible:Quiet",
                                              "OnWillRenderObject:Wants"};
    EXPECT_EQ(inOrder, RenderLog());
    (void)expected;
}

// The hook culls the same camera while its outer cull is sending messages. The inner call must be
// refused before it touches the list being walked; had it run, it would also have sent A's message
// again and so re-entered the hook without end.
TEST_F(CameraCullingTest, RecursiveCullFromOnWillRenderObjectKeepsTheOuterList)
{
    TestRenderer* a = MakeRenderer("A", Vector3f(0, 0, 10));
    TestRenderer* b = MakeRenderer("B", Vector3f(1, 0, 10));
    AddLogger(a, true);
    LogCapture log;
    RenderHooks().push_back({"OnWillRenderObject:A", [&] { camera->Cull(); }});
    camera->Cull();
    EXPECT_TRUE(log.Contains("Recursive culling with the same camera is not possible"));
    EXPECT_EQ((std::vector<const BaseRenderer*>{a, b}), Visible());
    // The refused call must leave the rendering counter balanced as well; a count stuck above zero
    // would make later flushes complain that rendering has not completed.
    EXPECT_EQ(0, GetRenderingInProgressCount());
}

// Destroys renderers at two different moments of one cull. D goes during the scene walk, before it
// was reported visible, so it logs nothing at all. B goes during the will-render messages, after
// it was reported visible, so it gets OnBecameInvisible but not its own OnWillRenderObject.
TEST_F(CameraCullingTest, RenderersDestroyedFromCallbacksLeaveTheListAndGetNoMessages)
{
    TestRenderer* a = MakeRenderer("A", Vector3f(0, 0, 10));
    TestRenderer* b = MakeRenderer("B", Vector3f(1, 0, 10));
    TestRenderer* c = MakeRenderer("C", Vector3f(2, 0, 10));
    TestRenderer* d = MakeRenderer("D", Vector3f(3, 0, 10));
    AddLogger(a, true);
    AddLogger(b, true);
    AddLogger(c, false);
    AddLogger(d, false);
    // A's OnWillRenderObject destroys B (which wants the message too); C's OnBecameVisible destroys D.
    Forget(b);
    // The fixture's destructor destroys everything in made, so objects that a hook destroys have
    // to leave that list first. Forget reads the renderer's game object and therefore must run
    // while the renderer is alive.
    Forget(d);
    // The hooks capture these locals by reference, which works because the cull that fires them
    // runs inside this test body.
    Vorna::GameObject* goB = &b->GetGameObject();
    Vorna::GameObject* goD = &d->GetGameObject();
    RenderHooks().push_back({"OnWillRenderObject:A", [&] { DestroyHierarchy(goB); }});
    RenderHooks().push_back({"OnBecameVisible:C", [&] { DestroyHierarchy(goD); }});
    camera->Cull();
    EXPECT_EQ((std::vector<const BaseRenderer*>{a, c}), Visible());
    const std::vector<std::string> expected = {"OnPreCull:Camera", "OnBecameVisible:A", "OnBecameVisible:B",
                                               "OnBecameVisible:C", "OnWillRenderObject:A", "OnBecameInvisible:B"};
    EXPECT_EQ(expected, RenderLog());

    VornaScene& scene = GetScene();
    // Destroying a renderer during culling only queues its scene node for removal, so node indices
    // stay stable while the walk and the visible list use them. The nodes go when the removals are
    // applied.
    EXPECT_EQ(2u, scene.GetPendingRemovals().size());
    scene.ApplyPendingRemovals();
    EXPECT_EQ(2, scene.GetRendererNodeCount());
    // Removing nodes can move the remaining ones, so a renderer's handle has to follow its node.
    // Looking up A and C through their handles shows that node and renderer still point at each
    // other.
    EXPECT_EQ(a, scene.GetRendererNode(a->GetSceneHandle()).renderer);
    EXPECT_EQ(c, scene.GetRendererNode(c->GetSceneHandle()).renderer);
    scene.NotifyBecameInvisible();
    scene.NotifyBecameInvisible();
}

// A flush while rendering is marked as in progress is reported but still carried out: the list
// ends up empty and the visibility state of node 0, the one renderer here, returns to 0.
TEST_F(CameraCullingTest, FlushAllCullersDuringRenderingLogsAndEmptiesEveryList)
{
    MakeRenderer("Ahead", Vector3f(0, 0, 10));
    camera->Cull();
    ASSERT_EQ(1u, Visible().size());
    LogCapture log;
    SetRenderingInProgress(true);
    FlushAllCullers();
    // Has to be switched back before the second half, which expects a flush without any message.
    SetRenderingInProgress(false);
    EXPECT_TRUE(log.Contains(
        "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?"));
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(0, GetScene().GetVisibilityState(0));

    // Outside rendering a flush is quiet.
    camera->Cull();
    // The capture still holds the message of the first flush, so it is emptied before checking
    // that the second one is quiet.
    log.Clear();
    FlushAllCullers();
    EXPECT_EQ("", log.Text());
    EXPECT_TRUE(Visible().empty());
}

// In planar mode a layer distance is turned into a distance along the view direction from the
// world origin, by adding the camera's own offset. Here the far plane's 1005 minus the far clip
// distance 1000 gives 5, so layer 3 gets 5 + 50 = 55 and layer 31 gets 5 + 7.5 = 12.5.
TEST_F(CameraCullingTest, LayerDistancesArePlanarFromTheFarPlaneOrSphericalUnchanged)
{
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    float distances[Camera::kNumLayers] = {};
    distances[3] = 50.0f;
    distances[31] = 7.5f;
    camera->SetLayerCullDistances(distances);

    CullingSetup planar;
    camera->CalculateCullingParameters(planar, false);
    EXPECT_EQ(CullingSetup::kLayerCullPlanar, planar.layerCullMode);
    EXPECT_EQ(6, planar.planeCount);
    // Far plane: normal -forward, distance dot(forward, p) + far = 5 + 1000.
    EXPECT_FLOAT_EQ(-1.0f, planar.planes[5].normal.z);
    EXPECT_FLOAT_EQ(1005.0f, planar.planes[5].distance);
    EXPECT_FLOAT_EQ(1.0f, planar.planes[4].normal.z);
    // A point is inside when dot(normal, p) + distance is not negative. The near plane lies at z 5
    // + 0.3, hence -5.3.
    EXPECT_FLOAT_EQ(-5.3f, planar.planes[4].distance);
    EXPECT_FLOAT_EQ(1005.0f, planar.layerCullDistances[0]);  // 0: the far plane
    EXPECT_FLOAT_EQ(55.0f, planar.layerCullDistances[3]);
    EXPECT_FLOAT_EQ(12.5f, planar.layerCullDistances[31]);
    EXPECT_EQ(128, planar.viewportHeight);
    EXPECT_FLOAT_EQ(5.0f, planar.cameraPosition.z);
    EXPECT_EQ(nullptr, planar.lodData);

    camera->SetLayerCullSpherical(true);
    CullingSetup spherical;
    camera->CalculateCullingParameters(spherical, true);
    EXPECT_EQ(CullingSetup::kLayerCullSpherical, spherical.layerCullMode);
    // Spherical distances are measured from the camera position, so nothing is added to them, and
    // a layer left at 0 keeps its 0 instead of getting the far distance.
    for (int i = 0; i < Camera::kNumLayers; ++i)
        EXPECT_EQ(distances[i], spherical.layerCullDistances[i]) << i;
    EXPECT_TRUE(spherical.useOcclusionCulling);
}

// The planes must come from the matrix that was set, not from the Transform. With the Transform
// the near plane distance would be -0.3; with the matrix it is 4.7.
TEST_F(CameraCullingTest, ExplicitWorldToCameraMatrixKeepsTheExtractedNearAndFarPlanes)
{
    // The view of a camera at (0, 0, -5) looking along +z, while the Transform stays at the origin.
    Matrix4x4f flip, move;
    flip.SetScale(Vector3f(1, 1, -1));
    move.SetTranslate(Vector3f(0, 0, 5));
    // The move is applied first and the flip second, giving view z = -(z + 5). World z -5 lands on
    // 0, and points ahead of it get negative view z. In the other order the eye would sit at z +5.
    flip *= move;
    camera->SetWorldToCameraMatrix(flip);
    CullingSetup setup;
    camera->CalculateCullingParameters(setup, false);
    // Near: z >= -4.7; far: z <= 995.
    EXPECT_NEAR(1.0f, setup.planes[4].normal.z, 1e-5f);
    EXPECT_NEAR(4.7f, setup.planes[4].distance, 1e-3f);
    EXPECT_NEAR(-1.0f, setup.planes[5].normal.z, 1e-5f);
    // The tolerance is wide because the far plane is worked out from the combined matrix, where a
    // far to near ratio above 3000 costs float precision.
    EXPECT_NEAR(995.0f, setup.planes[5].distance, 0.5f);
    // The base far distance is the extracted far distance minus the far clip distance.
    EXPECT_FLOAT_EQ(setup.planes[5].distance, setup.layerCullDistances[0]);
}

// The count is taken before the first cull because the camera's culler joins the global set only
// with that cull. Destroying the camera has to take it out again, or FlushAllCullers would reach a
// culler that no longer exists.
TEST_F(CameraCullingTest, CullersLeaveTheGlobalSetWithTheirCamera)
{
    const size_t before = GetCullerCount();
    camera->Cull();
    EXPECT_EQ(before + 1, GetCullerCount());
    Vorna::GameObject* go = &camera->GetGameObject();
    // Taken off the fixture's list so that its destructor does not destroy the camera's object a
    // second time.
    made.erase(std::find(made.begin(), made.end(), go));
    DestroyHierarchy(go);
    EXPECT_EQ(before, GetCullerCount());
}

namespace
{
std::vector<std::string>& RenderedCameras()
{
    // Lives as long as the process, so a test has to clear it before it starts recording.
    static std::vector<std::string> s_Names;
    return s_Names;
}
// Stands in for the drawing of a camera, so the walks can be tested by names and order without a
// graphics device.
void RecordRender(Camera& camera) { RenderedCameras().push_back(camera.GetName()); }
}  // namespace

TEST_F(CameraCullingTest, CameraWalksCullRenderAndApplyTheRemovalsOfEachCamera)
{
    // A second on-screen camera drawn after the first, and an off-screen one drawn before both.
    Vorna::GameObject* secondGo = MakeGameObject("Second");
    made.push_back(secondGo);
    Camera* second = NewTestObject<Camera>();
    second->Reset();
    second->SetDepth(1.0f);
    secondGo->AddComponentInternal(second);
    second->SetEnabled(true);
    secondGo->AddComponentInternal(NewTestObject<RenderMessageLogger>());
    Vorna::GameObject* offGo = MakeGameObject("Off");
    made.push_back(offGo);
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    Camera* off = NewTestObject<Camera>();
    off->Reset();
    offGo->AddComponentInternal(off);
    off->SetEnabled(true);
    // The target texture is what moves the camera from the on-screen walk to the off-screen one.
    off->SetTargetTexture(target);
    offGo->AddComponentInternal(NewTestObject<RenderMessageLogger>());

    TestRenderer* a = MakeRenderer("A", Vector3f(0, 0, 10));
    TestRenderer* b = MakeRenderer("B", Vector3f(1, 0, 10));
    TestRenderer* c = MakeRenderer("C", Vector3f(2, 0, 10));
    AddLogger(a, true);
    Forget(b);
    Forget(c);
    Vorna::GameObject* goB = &b->GetGameObject();
    Vorna::GameObject* goC = &c->GetGameObject();
    // Hooks stay installed after they fire, so this one runs once for each of the three cameras
    // that sees A. The counter tells the passes apart, and the third pass destroys nothing.
    int willRenderCalls = 0;
    // The off-screen camera's pass destroys B, the first on-screen camera's pass destroys C.
    RenderHooks().push_back({"OnWillRenderObject:A", [&] {
                                 if (++willRenderCalls == 1)
                                     DestroyHierarchy(goB);
                                 else if (willRenderCalls == 2)
                                     DestroyHierarchy(goC);
                             }});
    RenderManager::SetCameraRenderFunction(&RecordRender);
    RenderedCameras().clear();
    GetScene().ResetOcclusion();

    manager->RenderOffscreenCameras();
    // Removals queued by the off-screen camera are applied before the walk returns: three nodes
    // less B leaves 2. The on-screen walk then does the same for C and leaves 1.
    EXPECT_TRUE(GetScene().GetPendingRemovals().empty());
    EXPECT_EQ(2, GetScene().GetRendererNodeCount());
    manager->RenderCameras();
    // The render function is static and would outlive this test, so it is put back before the
    // expectations.
    RenderManager::SetCameraRenderFunction(nullptr);

    EXPECT_EQ((std::vector<std::string>{"Off", "Camera", "Second"}), RenderedCameras());
    EXPECT_FALSE(GetScene().IsOcclusionSetupRequested());
    EXPECT_TRUE(GetScene().GetPendingRemovals().empty());
    EXPECT_EQ(1, GetScene().GetRendererNodeCount());
    // A is the sole node left, so its handle must be index 0.
    EXPECT_EQ(0, a->GetSceneHandle());
    EXPECT_EQ((std::vector<const BaseRenderer*>{a}), std::vector<const BaseRenderer*>{second->GetVisibleRenderers()[0].renderer});
    EXPECT_EQ(3, willRenderCalls);
    EXPECT_FALSE(manager->IsInsideRendering());
    // Keeps just the OnPreCull lines, since the log also holds the visibility and will-render
    // messages. One line per camera shows that none was culled twice.
    const std::vector<std::string> preCulls = [] {
        std::vector<std::string> out;
        for (const std::string& line : RenderLog())
            if (line.rfind("OnPreCull:", 0) == 0)
                out.push_back(line);
        return out;
    }();
    EXPECT_EQ((std::vector<std::string>{"OnPreCull:Off", "OnPreCull:Camera", "OnPreCull:Second"}), preCulls);
    // The camera lives until the fixture is torn down, so it has to let go of the texture before
    // that is destroyed.
    off->SetTargetTexture(nullptr);
    DestroySingleObject(target);
}

// A camera disabled by its own OnPreCull is culled but not drawn; one that enables another and
// disables itself while it draws changes the lists only after the walk; the off-screen walk puts
// the current viewport back.
TEST_F(CameraCullingTest, CameraWalkChangesWaitForTheWalkAndTheViewportComesBack)
{
    camera->SetDepth(0.0f);
    auto makeCamera = [&](const char* name, float depth, bool enabled) {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        Camera* c = NewTestObject<Camera>();
        c->Reset();
        c->SetDepth(depth);
        go->AddComponentInternal(c);
        c->SetEnabled(enabled);
        go->AddComponentInternal(NewTestObject<RenderMessageLogger>());
        return c;
    };
    Camera* culledOnly = makeCamera("CulledOnly", 1.0f, true);
    Camera* late = makeCamera("Late", 2.0f, false);
    // Switches the camera off between its cull and its draw, so the walk has to look at the
    // enabled state again after culling.
    RenderHooks().push_back({"OnPreCull:CulledOnly", [&] { culledOnly->SetEnabled(false); }});

    // The render function is a plain function pointer, so the lambda given to it cannot capture;
    // these statics carry the test's objects into it and are set afresh on each run.
    static Camera* s_Late;
    static Camera* s_Self;
    static RenderManager* s_Manager;
    static std::vector<int> s_ListDuringWalk;
    s_Late = late;
    s_Self = camera;
    s_Manager = manager;
    s_ListDuringWalk.clear();
    RenderManager::SetCameraRenderFunction([](Camera& c) {
        RenderedCameras().push_back(c.GetName());
        if (&c == s_Self)
        {
            s_Late->SetEnabled(true);
            s_Self->SetEnabled(false);
            // Copies the list while the walk is still on it. It must still name Camera and
            // CulledOnly, although by now Camera has been disabled and Late enabled.
            s_ListDuringWalk.assign(s_Manager->GetOnscreenCameras().begin(), s_Manager->GetOnscreenCameras().end());
        }
        int* viewport = s_Manager->GetCurrentViewPortWriteable();
        // Leaves marks in the manager's current viewport. The off-screen walk further down must
        // undo them and bring back 1, 2, 30, 40.
        viewport[0] = 7;
        viewport[2] = 9;
    });
    RenderedCameras().clear();
    RenderLog().clear();
    manager->RenderCameras();

    // Drawn: the first camera only; the culled one sent OnPreCull and nothing after it.
    EXPECT_EQ((std::vector<std::string>{"Camera"}), RenderedCameras());
    EXPECT_TRUE(std::find(RenderLog().begin(), RenderLog().end(), "OnPreCull:CulledOnly") != RenderLog().end());
    EXPECT_EQ((std::vector<int>{camera->GetInstanceID(), culledOnly->GetInstanceID()}), s_ListDuringWalk);
    // Once the walk is over the waiting changes take effect together: both cameras that were
    // disabled are gone and Late is in, though it was not drawn in this walk.
    EXPECT_EQ((std::vector<int>{late->GetInstanceID()}),
              std::vector<int>(manager->GetOnscreenCameras().begin(), manager->GetOnscreenCameras().end()));

    // The off-screen walk: an off-screen camera renders and the viewport it left is undone.
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    Camera* off = makeCamera("Off", 0.0f, true);
    // makeCamera enabled it as an on-screen camera; the target makes it an off-screen one before
    // the next walk.
    off->SetTargetTexture(target);
    int* viewport = manager->GetCurrentViewPortWriteable();
    viewport[0] = 1, viewport[1] = 2, viewport[2] = 30, viewport[3] = 40;
    RenderedCameras().clear();
    manager->RenderOffscreenCameras();
    RenderManager::SetCameraRenderFunction(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Off"}), RenderedCameras());
    const int* after = manager->GetCurrentViewPort();
    EXPECT_EQ((std::vector<int>{1, 2, 30, 40}), std::vector<int>(after, after + 4));
    off->SetTargetTexture(nullptr);
    DestroySingleObject(target);
}
