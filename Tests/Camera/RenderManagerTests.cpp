// The render manager's camera lists: depth order, enabling order within a depth, the off-screen
// list, changes queued while a list is walked, the window rect and the camera renderables.
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Camera/CameraTestSupport.h"

namespace
{
class RenderManagerTest : public CameraTest
{
};

struct TestRenderable : Renderable
{
    void RenderRenderable(bool) override {}
};
}  // namespace

TEST_F(RenderManagerTest, EqualDepthsKeepTheOrderOfEnabling)
{
    Camera* first = MakeCamera(1.0f);
    Camera* zero = MakeCamera(0.0f);
    Camera* second = MakeCamera(1.0f);
    const std::vector<int> expected = { zero->GetInstanceID(), first->GetInstanceID(), second->GetInstanceID() };
    EXPECT_EQ(expected, Ids(manager->GetOnscreenCameras()));
    EXPECT_TRUE(manager->GetOffscreenCameras().empty());

    // Re-sorting by a new depth puts the camera after the others of that depth.
    zero->SetDepth(1.0f);
    const std::vector<int> resorted = { first->GetInstanceID(), second->GetInstanceID(), zero->GetInstanceID() };
    EXPECT_EQ(resorted, Ids(manager->GetOnscreenCameras()));

    second->SetEnabled(false);
    const std::vector<int> left = { first->GetInstanceID(), zero->GetInstanceID() };
    EXPECT_EQ(left, Ids(manager->GetOnscreenCameras()));
}

TEST_F(RenderManagerTest, ChangesWhileWalkingWaitRemovalsFirst)
{
    Camera* a = MakeCamera(0.0f);
    Camera* b = MakeCamera(2.0f, false);
    manager->SetInsideRendering(true);
    // a enables b and disables itself, then is enabled and disabled again: the last word holds.
    b->SetEnabled(true);
    a->SetEnabled(false);
    a->SetEnabled(true);
    a->SetEnabled(false);
    EXPECT_EQ(std::vector<int>{ a->GetInstanceID() }, Ids(manager->GetOnscreenCameras()));
    manager->SetInsideRendering(false);
    manager->AddRemoveCamerasDelayed();
    EXPECT_EQ(std::vector<int>{ b->GetInstanceID() }, Ids(manager->GetOnscreenCameras()));

    // Removed and added again in one walk: the removal runs first, the camera stays in.
    manager->SetInsideRendering(true);
    b->SetEnabled(false);
    b->SetEnabled(true);
    manager->SetInsideRendering(false);
    manager->AddRemoveCamerasDelayed();
    EXPECT_EQ(std::vector<int>{ b->GetInstanceID() }, Ids(manager->GetOnscreenCameras()));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraFallsToTheFirstOnscreen)
{
    Camera* a = MakeCamera(0.0f);
    Camera* b = MakeCamera(1.0f);
    manager->SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(a, manager->GetCurrentCameraPtr());
    a->SetEnabled(false);
    EXPECT_EQ(nullptr, manager->GetCurrentCameraPtr());
}

TEST_F(RenderManagerTest, TargetTextureMovesTheCameraBetweenLists)
{
    RenderTexture* first = CreateObjectFromCode<RenderTexture>();
    RenderTexture* second = CreateObjectFromCode<RenderTexture>();
    Camera* onscreen = MakeCamera(5.0f);
    Camera* camera = MakeCamera(0.0f);
    camera->SetTargetTexture(first);
    EXPECT_EQ(std::vector<int>{ onscreen->GetInstanceID() }, Ids(manager->GetOnscreenCameras()));
    EXPECT_EQ(std::vector<int>{ camera->GetInstanceID() }, Ids(manager->GetOffscreenCameras()));

    // Current, from one texture to another: it stays current.
    manager->SetCurrentCamera(camera);
    camera->SetTargetTexture(second);
    EXPECT_EQ(camera, manager->GetCurrentCameraPtr());
    EXPECT_EQ(std::vector<int>{ camera->GetInstanceID() }, Ids(manager->GetOffscreenCameras()));

    // Back to the window: the current camera gives way.
    camera->SetTargetTexture(nullptr);
    EXPECT_TRUE(manager->GetOffscreenCameras().empty());
    const std::vector<int> both = { camera->GetInstanceID(), onscreen->GetInstanceID() };
    EXPECT_EQ(both, Ids(manager->GetOnscreenCameras()));
    EXPECT_EQ(onscreen, manager->GetCurrentCameraPtr());  // the first on-screen camera when it left
    DestroySingleObject(first);
    DestroySingleObject(second);
}

TEST_F(RenderManagerTest, WindowRectResizesImplicitAspectsOnly)
{
    Camera* implicit = MakeCamera(0.0f);
    Camera* fixed = MakeCamera(1.0f);
    fixed->SetAspect(0.5f);
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    EXPECT_FLOAT_EQ(3.0f, implicit->GetAspect());
    EXPECT_FLOAT_EQ(0.5f, fixed->GetAspect());
    fixed->ResetAspect();
    EXPECT_FLOAT_EQ(3.0f, fixed->GetAspect());
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 100.0f, 200.0f));
    EXPECT_FLOAT_EQ(0.5f, fixed->GetAspect());
}

TEST_F(RenderManagerTest, StartsWithA128PixelWindowAndViewport)
{
    EXPECT_EQ(Rectf(0.0f, 0.0f, 128.0f, 128.0f), manager->GetWindowRect());
    const int* v = manager->GetCurrentViewPort();
    EXPECT_EQ(0, v[0]);
    EXPECT_EQ(0, v[1]);
    EXPECT_EQ(128, v[2]);
    EXPECT_EQ(128, v[3]);
    EXPECT_EQ(nullptr, manager->GetCurrentCameraPtr());
}

TEST_F(RenderManagerTest, RenderablesByQueueInInsertionOrder)
{
    TestRenderable halo, projectorA, projectorB;
    manager->AddCameraRenderable(&halo, 3000);
    manager->AddCameraRenderable(&projectorA, 2501);
    manager->AddCameraRenderable(&projectorB, 2501);
    manager->AddCameraRenderable(&projectorA, 3000);
    std::vector<std::pair<int, Renderable*> > seen(manager->GetRenderables().begin(), manager->GetRenderables().end());
    const std::vector<std::pair<int, Renderable*> > expected = {
        { 2501, &projectorA }, { 2501, &projectorB }, { 3000, &halo }, { 3000, &projectorA } };
    EXPECT_EQ(expected, seen);
    manager->RemoveCameraRenderable(&projectorA);
    const std::vector<std::pair<int, Renderable*> > rest = { { 2501, &projectorB }, { 3000, &halo } };
    seen.assign(manager->GetRenderables().begin(), manager->GetRenderables().end());
    EXPECT_EQ(rest, seen);
}
