// The camera: defaults and consistency, its stored form, the matrix caches, the conversions on a
// perspective and an orthographic camera, the render-validity test and CopyFrom.
#include <cmath>
#include <cstring>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Checks the camera from its setters through to the matrices, rays, viewport rectangles and stored
// bytes they lead to. Cameras from MakeCamera sit on game objects that the base fixture destroys,
// while those made directly with NewTestObject have no owner and are destroyed by the test itself.
// Screen results also depend on the render manager's window, so tests that use pixels set the
// window rectangle first. Many tests reuse one camera across their cases, so state carries over
// from one case to the next unless it is set again.
class CameraObjectTest : public CameraTest
{
};

// Compares by component with an absolute tolerance; a tolerance of 0 demands equal values. The
// checks do not stop the test, so one call can report all three components, each labelled with the
// given text.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
}  // namespace

// Depth, field of view and projection kind are first moved off their defaults, so that a Reset
// which skipped one of them would show. The culling mask is changed too, but for the opposite
// reason: it has to come through as 5.
TEST_F(CameraObjectTest, ResetGivesTheDefaults)
{
    Camera* camera = MakeCamera(3.0f);
    camera->SetFov(10.0f);
    camera->SetOrthographic(true);
    camera->SetCullingMask(5u);
    camera->Reset();
    // The expected colour is written as bytes over 255, and the alpha is 5 / 255 too, not opaque.
    EXPECT_FLOAT_EQ(49.0f / 255.0f, camera->GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(77.0f / 255.0f, camera->GetBackgroundColor().g);
    EXPECT_FLOAT_EQ(121.0f / 255.0f, camera->GetBackgroundColor().b);
    EXPECT_FLOAT_EQ(5.0f / 255.0f, camera->GetBackgroundColor().a);
    EXPECT_FLOAT_EQ(0.3f, camera->GetNear());
    EXPECT_FLOAT_EQ(1000.0f, camera->GetFar());
    EXPECT_FLOAT_EQ(60.0f, camera->GetFov());
    EXPECT_FLOAT_EQ(100.0f, camera->GetOrthographicSize());
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(1u, camera->GetClearFlags());
    EXPECT_EQ(0.0f, camera->GetDepth());
    EXPECT_EQ(-1, camera->GetRenderingPath());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera->GetNormalizedViewportRect());
    EXPECT_EQ(5u, camera->GetCullingMask());  // the mask keeps its value
}

// Rendering paths are held to -1 up to 2, so 5 becomes 2 and -3 becomes -1. A perspective near
// plane is raised to at least 0.01, and a far plane that does not lie beyond the near one is put
// 0.01 behind it.
TEST_F(CameraObjectTest, CheckConsistencyClampsPathAndPlanes)
{
    struct Case
    {
        int path;
        bool ortho;
        float nearPlane, farPlane;
        int expectedPath;
        float expectedNear, expectedFar;
    };
    // Near 5 with far 5 or far 2 both end at far 5.01. The last row is orthographic, where a near
    // plane of -4 is legal and stays.
    const Case cases[] = {
        { 5, false, 0.3f, 1000.0f, 2, 0.3f, 1000.0f },  { -3, false, 0.3f, 1000.0f, -1, 0.3f, 1000.0f },
        { 1, false, 0.0f, 1000.0f, 1, 0.01f, 1000.0f }, { 0, false, 5.0f, 5.0f, 0, 5.0f, 5.01f },
        { 0, false, 5.0f, 2.0f, 0, 5.0f, 5.01f },       { 0, true, -4.0f, 10.0f, 0, -4.0f, 10.0f },
    };
    Camera* camera = MakeCamera();
    for (const Case& c : cases)
    {
        // The camera still holds the corrected values of the previous case, so each case sets all
        // four inputs before the check.
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.ortho);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->CheckConsistency();
        EXPECT_EQ(c.expectedPath, camera->GetRenderingPath()) << c.path;
        EXPECT_FLOAT_EQ(c.expectedNear, camera->GetNear()) << c.nearPlane;
        EXPECT_FLOAT_EQ(c.expectedFar, camera->GetFar()) << c.farPlane;
    }
}

// One set of bytes goes through the streamed reader and through the reader guided by a type tree,
// and both must give the same camera. The tree reader is then tried with an older field name.
TEST_F(CameraObjectTest, StoredFormReadsBackThroughBothReaders)
{
    // Cameras without game objects: the stored form carries the owner reference too.
    std::vector<Camera*> cameras;
    // These cameras have no game object, so the fixture's clean-up cannot reach them. The list
    // remembers them for the loop at the end of the test.
    auto make = [&cameras]() {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        cameras.push_back(camera);
        return camera;
    };
    Camera* source = make();
    // The values differ from what Reset gives, such as depth 4 against 0 and orthographic size 7
    // against 100, so a field that a reader skips shows up as a default in the copy.
    source->SetDepth(4.0f);
    source->SetClearFlags(2u);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    source->SetNear(1.5f);
    source->SetFar(250.0f);
    source->SetFov(45.0f);
    source->SetOrthographic(true);
    source->SetOrthographicSize(7.0f);
    source->SetCullingMask(0x00FF00FFu);
    source->SetRenderingPath(1);
    source->SetHDR(true);
    const ByteArray bytes = WriteObject(*source);

    // The tree describes the field names and layout of the bytes written above; the second reader
    // needs it to find its way through them.
    TypeTree tree;
    BuildObjectTree(*source, tree);
    for (int reader = 0; reader < 2; ++reader)
    {
        // A new camera for each reader, so that nothing read by the first can hide a gap in the
        // second.
        Camera* copy = make();
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes));
        else
            SafeReadObject(*copy, tree, bytes);
        EXPECT_EQ(2u, copy->GetClearFlags()) << reader;
        EXPECT_FLOAT_EQ(0.3f, copy->GetBackgroundColor().b) << reader;
        EXPECT_EQ(Rectf(0.25f, 0.0f, 0.5f, 1.0f), copy->GetNormalizedViewportRect()) << reader;
        EXPECT_FLOAT_EQ(1.5f, copy->GetNear()) << reader;
        EXPECT_FLOAT_EQ(250.0f, copy->GetFar()) << reader;
        EXPECT_FLOAT_EQ(45.0f, copy->GetFov()) << reader;
        EXPECT_TRUE(copy->GetOrthographic()) << reader;
        EXPECT_FLOAT_EQ(7.0f, copy->GetOrthographicSize()) << reader;
        EXPECT_FLOAT_EQ(4.0f, copy->GetDepth()) << reader;
        EXPECT_EQ(0x00FF00FFu, copy->GetCullingMask()) << reader;
        EXPECT_EQ(1, copy->GetRenderingPath()) << reader;
        EXPECT_TRUE(copy->GetHDR()) << reader;
    }

    // Older data named the flag "is ortho graphic".
    FindField(tree, "orthographic").m_Name = "is ortho graphic";
    // Only the name in the tree has changed; the bytes are the same. Reset leaves the flag false,
    // so a true here has to come from matching the old name.
    Camera* old = make();
    SafeReadObject(*old, tree, bytes);
    EXPECT_TRUE(old->GetOrthographic());
    EXPECT_FLOAT_EQ(7.0f, old->GetOrthographicSize());
    for (Camera* camera : cameras)
        DestroySingleObject(camera);
}

// The view matrix is read before and after each move, because a matrix kept from an earlier read
// must not outlive a change of the transform. An explicit matrix turns that dependence off until
// it is reset.
TEST_F(CameraObjectTest, MatricesFollowTheTransformUntilSetExplicitly)
{
    Camera* camera = MakeCamera();
    Transform& transform = *camera->GetGameObject().QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Looking down +z from (1, 2, 3): a world point (1, 2, 13) is 10 in front, camera z -10.
    Vector3f p = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1.0f, 2.0f, 13.0f));
    ExpectNear(Vector3f(0.0f, 0.0f, -10.0f), p, 1e-5f, "world to camera");

    transform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    p = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1.0f, 2.0f, 13.0f));
    // Seen from the origin the point keeps x and y, and its z of 13 is negated because camera
    // space looks down -z. The matrix kept from the previous position would still give (0, 0,
    // -10).
    ExpectNear(Vector3f(1.0f, 2.0f, -13.0f), p, 1e-5f, "after the transform moved");

    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    camera->SetWorldToCameraMatrix(explicitView);
    // With an explicit view set, this move must have no effect: the world origin still maps to (0,
    // 0, -5).
    transform.SetPosition(Vector3f(9.0f, 9.0f, 9.0f));
    EXPECT_FALSE(camera->IsImplicitWorldToCameraMatrix());
    ExpectNear(Vector3f(0.0f, 0.0f, -5.0f), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)), 1e-6f,
               "explicit");
    // After the reset the transform counts again, including the move made in the meantime. The
    // origin is (-9, -9, -9) from the camera, and negating z gives (-9, -9, 9).
    camera->ResetWorldToCameraMatrix();
    ExpectNear(Vector3f(-9.0f, -9.0f, 9.0f), camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)), 1e-5f,
               "reset");
}

// The camera's own planes stay at 0.3 and 1000 while the explicit matrix is set, so 2 and 40 can
// only have been recovered from the matrix.
TEST_F(CameraObjectTest, NearAndFarReadBackFromAnExplicitProjection)
{
    Camera* camera = MakeCamera();
    Matrix4x4f projection;
    projection.SetPerspective(50.0f, 1.5f, 2.0f, 40.0f);
    camera->SetProjectionMatrix(projection);
    EXPECT_NEAR(2.0f, camera->GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(40.0f, camera->GetProjectionFar(), 1e-2f);
    // Without the explicit matrix the two getters answer with the camera's own planes again.
    camera->ResetProjectionMatrix();
    EXPECT_FLOAT_EQ(0.3f, camera->GetProjectionNear());
    EXPECT_FLOAT_EQ(1000.0f, camera->GetProjectionFar());
}

// Window 200 x 100 (aspect 2), camera at the origin looking down +z. Expected screen points
// worked out by hand: perspective field of view 60 gives cot(30) = 1.7320508, so a point
// (x, y, z) lands at ndc (x cot / (2 z), y cot / z); orthographic size 5 gives (x / 10, y / 5).
TEST_F(CameraObjectTest, ConversionsOnPerspectiveAndOrthographicCameras)
{
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    struct Case
    {
        bool ortho;
        Vector3f world;
        Vector3f screen;
    };
    const double cot30 = 1.0 / std::tan(30.0 * 3.14159265358979323846 / 180.0);
    // First row: x is 1.732 / 20 = 0.0866 in ndc, so (0.0866 + 1) * 100 = 108.66, and y is 0.3464,
    // giving 67.32. Third row: 1 / 10 gives 110 and 2 / 5 gives 70. The z of a screen point is the
    // distance in front of the camera in world units, not a depth between 0 and 1.
    const Case cases[] = {
        { false, Vector3f(1, 2, 10), Vector3f(float((1.0 * cot30 / 20.0 + 1.0) * 100.0), float((2.0 * cot30 / 10.0 + 1.0) * 50.0), 10) },
        { false, Vector3f(-3, 1, 25), Vector3f(float((-3.0 * cot30 / 50.0 + 1.0) * 100.0), float((1.0 * cot30 / 25.0 + 1.0) * 50.0), 25) },
        { true, Vector3f(1, 2, 10), Vector3f(110.0f, 70.0f, 10.0f) },
        { true, Vector3f(-4, -1, 3), Vector3f(60.0f, 40.0f, 3.0f) },
    };
    Camera* camera = MakeCamera();
    // The size is half the visible height, so aspect 2 makes the half width 10. It can be set
    // once, before the loop, as it has no effect on the perspective cases.
    camera->SetOrthographicSize(5.0f);
    for (const Case& c : cases)
    {
        camera->SetOrthographic(c.ortho);
        const Vector3f s = camera->WorldToScreenPoint(c.world);
        ExpectNear(c.screen, s, 1e-3f, c.ortho ? "ortho to screen" : "perspective to screen");
        // The computed screen point is fed back, not the expected one, so this checks that the two
        // directions undo each other.
        ExpectNear(c.world, camera->ScreenToWorldPoint(s), 1e-4f, "back to world");
        // Viewport coordinates are the screen ones divided by the window size, with z left as the
        // distance.
        const Vector3f v = camera->WorldToViewportPoint(c.world);
        ExpectNear(Vector3f(c.screen.x / 200.0f, c.screen.y / 100.0f, c.screen.z), v, 1e-5f, "viewport");
        ExpectNear(c.world, camera->ViewportToWorldPoint(v), 1e-3f, "viewport to world");
    }

    // A point on the camera plane of a perspective camera has w = 0.
    camera->SetOrthographic(false);
    // Starts as true so that the false checked below must have been written by the call. The
    // returned point is compared with tolerance 0: a failed conversion gives exactly zero.
    bool ok = true;
    ExpectNear(Vector3f(0, 0, 0), camera->WorldToScreenPoint(Vector3f(5.0f, 1.0f, 0.0f), &ok), 0.0f, "w = 0");
    EXPECT_FALSE(ok);

    // The centre ray looks straight ahead from the near plane.
    const CameraRay ray = camera->ScreenPointToRay(Vector3f(100.0f, 50.0f, 0.0f));
    // Pixel (100, 50) is the middle of the 200 x 100 window, so the ray starts on the view axis,
    // 0.3 along it at the near plane.
    ExpectNear(Vector3f(0.0f, 0.0f, 0.3f), ray.origin, 1e-4f, "ray origin");
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), ray.direction, 1e-5f, "ray direction");
    // Moved and turned to look down +x, the same ray follows (no inverse of the old view is reused).
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    // The angles are in radians: a quarter turn about y takes +z to +x.
    camera->GetGameObject().QueryComponent<Transform>()->SetRotation(
        EulerToQuaternion(Vector3f(0.0f, 3.14159265358979323846f * 0.5f, 0.0f)));
    const CameraRay moved = camera->ScreenPointToRay(Vector3f(100.0f, 50.0f, 0.0f));
    // The origin is the new position plus the near distance along the new direction: 4 + 0.3 in x.
    ExpectNear(Vector3f(4.3f, 5.0f, 6.0f), moved.origin, 1e-4f, "moved ray origin");
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), moved.direction, 1e-5f, "moved ray direction");

    // A degenerate projection: from the camera, along (0, 0, 1).
    Matrix4x4f zero;
    // An all-zero matrix has no inverse, so no point can be taken back from the screen.
    zero.SetZero();
    camera->SetProjectionMatrix(zero);
    const CameraRay fallback = camera->ScreenPointToRay(Vector3f(10.0f, 10.0f, 0.0f));
    ExpectNear(Vector3f(4.0f, 5.0f, 6.0f), fallback.origin, 1e-6f, "fallback origin");
    // The fallback direction is a fixed world axis: the camera has been turned to look down +x,
    // yet the ray still runs along +z.
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), fallback.direction, 0.0f, "fallback direction");
}

namespace
{
// What the screen conversions give at a few points, compared bit for bit.
struct ConversionResults
{
    CameraRay rays[3];
    Vector3f toWorld;
    Vector3f toScreen;

    // Converting is also what makes the camera keep its inverse matrices and viewport, so this
    // call both takes the sample and leaves behind the values that a later change has to
    // invalidate.
    static ConversionResults Of(const Camera& camera)
    {
        ConversionResults r;
        r.rays[0] = camera.ScreenPointToRay(Vector3f(37.0f, 211.0f, 0.0f));
        r.rays[1] = camera.ScreenPointToRay(Vector3f(300.5f, 90.25f, 0.0f));
        r.rays[2] = camera.ViewportPointToRay(Vector3f(0.75f, 0.4f, 0.0f));
        r.toWorld = camera.ScreenToWorldPoint(Vector3f(120.0f, 64.0f, 7.0f));
        r.toScreen = camera.WorldToScreenPoint(Vector3f(0.5f, 1.5f, 9.0f));
        return r;
    }
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, while two
    // NaNs with the same bits count as equal. Any member added here must have no padding, whose
    // bytes are not defined.
    bool operator==(const ConversionResults& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};
}  // namespace

// The conversions keep the inverse matrices and the whole-pixel viewport between calls. After each
// change, a camera that has converted before every step must give bit for bit what a camera given
// the same steps without converting gives, and the step must have changed the results.
TEST_F(CameraObjectTest, ConversionsFollowEveryChangeAfterKeptValues)
{
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 360.0f));
    RenderTexture* target = CreateObjectFromCode<RenderTexture>();
    target->SetWidth(256);
    target->SetHeight(128);
    // The lambdas capture nothing, so they convert to plain function pointers. Whatever a step
    // changes has to arrive through its parameters, which lets the same step be replayed on
    // another camera.
    struct Step
    {
        const char* what;
        void (*apply)(Camera& camera, RenderManager& manager, RenderTexture* target);
    };
    // The steps build on each other and their order matters. The field of view must change while
    // the camera is still perspective, the orthographic size only counts after the switch to
    // orthographic, and resizing the target only shows once the target is set. The explicit
    // matrices come last because they override the settings before them.
    static const Step steps[] = {
        // An explicit aspect, so that both cameras keep it through the window's changes.
        { "aspect", [](Camera& c, RenderManager&, RenderTexture*) { c.SetAspect(1.5f); } },
        { "transform moved", [](Camera& c, RenderManager&, RenderTexture*) {
              c.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, -2.0f, 3.0f)); } },
        { "transform turned", [](Camera& c, RenderManager&, RenderTexture*) {
              c.GetGameObject().QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.3f, -0.5f, 0.1f))); } },
        { "field of view", [](Camera& c, RenderManager&, RenderTexture*) { c.SetFov(45.0f); } },
        { "near plane", [](Camera& c, RenderManager&, RenderTexture*) { c.SetNear(0.5f); } },
        { "far plane", [](Camera& c, RenderManager&, RenderTexture*) { c.SetFar(40.0f); } },
        { "viewport", [](Camera& c, RenderManager&, RenderTexture*) { c.SetNormalizedViewportRect(Rectf(0.25f, 0.1f, 0.5f, 0.8f)); } },
        { "screen size", [](Camera&, RenderManager& m, RenderTexture*) { m.SetWindowRect(Rectf(0.0f, 0.0f, 801.0f, 603.0f)); } },
        { "orthographic", [](Camera& c, RenderManager&, RenderTexture*) { c.SetOrthographic(true); } },
        { "orthographic size", [](Camera& c, RenderManager&, RenderTexture*) { c.SetOrthographicSize(3.0f); } },
        { "target texture", [](Camera& c, RenderManager&, RenderTexture* t) { c.SetTargetTexture(t); } },
        // The camera is not told when its target changes size.
        { "target resized", [](Camera&, RenderManager&, RenderTexture* t) { t->SetWidth(300); t->SetHeight(200); } },
        { "explicit projection", [](Camera& c, RenderManager&, RenderTexture*) {
              Matrix4x4f m;
              m.SetPerspective(70.0f, 1.2f, 0.2f, 90.0f);
              c.SetProjectionMatrix(m); } },
        { "explicit view", [](Camera& c, RenderManager&, RenderTexture*) {
              Matrix4x4f m;
              m.SetTranslate(Vector3f(-2.0f, 0.5f, -4.0f));
              c.SetWorldToCameraMatrix(m); } },
    };
    // This camera lives through all the steps and converts after each one, so it always enters the
    // next step with kept values.
    Camera* kept = MakeCamera();
    ConversionResults before = ConversionResults::Of(*kept);
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        steps[i].apply(*kept, *manager, target);
        const ConversionResults after = ConversionResults::Of(*kept);
        // A step that left the results alone could not reveal a stale value, so it counts as a
        // failure of the test's own setup.
        EXPECT_FALSE(after == before) << steps[i].what << " changed nothing";

        // Gets the same steps but does not convert until the end, so it has no earlier results to
        // reuse.
        Camera* fresh = MakeCamera();
        // Window and target are shared by both cameras, so they return to their starting sizes
        // before the replay. Replaying steps 0 to i brings them back to where the first camera
        // left them: from step 7 on, for instance, the window ends at 801 x 603 again. The results
        // in "after" must therefore be taken before this point.
        manager->SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 360.0f));
        target->SetWidth(256);
        target->SetHeight(128);
        for (size_t j = 0; j <= i; ++j)
            steps[j].apply(*fresh, *manager, target);
        EXPECT_TRUE(after == ConversionResults::Of(*fresh)) << "stale after " << steps[i].what;
        // The camera stays alive until the fixture is destroyed, which is after the target is
        // gone, so it must let go of the target here.
        fresh->SetTargetTexture(nullptr);
        before = after;
    }
    // The target is destroyed by the test while the camera lives on, so the reference is dropped
    // first.
    kept->SetTargetTexture(nullptr);
    DestroySingleObject(target);
}

// Normalized rectangles are turned into pixels and back in a window that does not start at zero,
// which makes it visible where the window's offset counts.
TEST_F(CameraObjectTest, RectanglesInTheWindow)
{
    manager->SetWindowRect(Rectf(10.0f, 20.0f, 400.0f, 200.0f));
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.25f, 1.0f, 0.5f));
    // Clipped to the window: from x 200 the right half only.
    EXPECT_EQ(Rectf(200.0f, 50.0f, 200.0f, 100.0f), camera->GetScreenViewportRect(true));
    // With false the window's own position is added: 200 + 10 and 50 + 20. The size stays clipped.
    EXPECT_EQ(Rectf(210.0f, 70.0f, 200.0f, 100.0f), camera->GetScreenViewportRect(false));
    // The aspect follows the clipped rectangle, 200 / 100, and not the unclipped width of 400.
    EXPECT_FLOAT_EQ(2.0f, camera->GetAspect());
    camera->SetScreenViewportRect(Rectf(100.0f, 0.0f, 100.0f, 200.0f));
    // The setter takes pixels relative to the window's corner: 100 / 400 = 0.25 and 200 / 200 = 1,
    // without subtracting the offset of (10, 20).
    EXPECT_EQ(Rectf(0.25f, 0.0f, 0.25f, 1.0f), camera->GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(0.5f, camera->GetAspect());

    // A target of no size gives a zero viewport.
    manager->SetWindowRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    // Dividing by the window size is impossible here, so the setter has to store a zero rectangle
    // and not infinities or NaN.
    camera->SetScreenViewportRect(Rectf(1.0f, 1.0f, 5.0f, 5.0f));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), camera->GetNormalizedViewportRect());
    EXPECT_FALSE(camera->IsValidToRender());
}

// Each invalid row spoils one thing about a camera that is otherwise fit to render, so a failure
// points at one condition.
TEST_F(CameraObjectTest, ValidToRender)
{
    struct Case
    {
        Rectf viewport;
        bool ortho;
        float nearPlane, farPlane, fov, size;
        bool valid;
    };
    const float nan = std::nanf("");
    // The viewport must overlap the unit square with some area: x = 1 starts at its right edge and
    // x = -1 with width 1 ends at its left edge, so both fail, while y = 0.5 leaves half and
    // passes. A near plane of 0 is refused for perspective but allowed for orthographic. Tiny
    // angles or sizes, equal planes and NaN are refused.
    const Case cases[] = {
        { Rectf(0, 0, 1, 1), false, 0.3f, 1000, 60, 5, true },
        { Rectf(0, 0, 0, 1), false, 0.3f, 1000, 60, 5, false },
        { Rectf(1, 0, 1, 1), false, 0.3f, 1000, 60, 5, false },
        { Rectf(-1, 0, 1, 1), false, 0.3f, 1000, 60, 5, false },
        { Rectf(0, 0.5f, 1, 1), false, 0.3f, 1000, 60, 5, true },
        { Rectf(0, 0, 1, 1), false, 10, 10, 60, 5, false },
        { Rectf(0, 0, 1, 1), false, 0.3f, 1000, 1e-7f, 5, false },
        { Rectf(0, 0, 1, 1), false, 0, 1000, 60, 5, false },
        { Rectf(0, 0, 1, 1), true, 0, 1000, 60, 5, true },
        { Rectf(0, 0, 1, 1), true, 0.3f, 1000, 60, 1e-7f, false },
        { Rectf(0, 0, 1, 1), false, 0.3f, 1000, nan, 5, false },
        { Rectf(0, 0, 1, 1), false, nan, 1000, 60, 5, false },
    };
    Camera* camera = MakeCamera();
    int i = 0;
    for (const Case& c : cases)
    {
        // CheckConsistency is left out on purpose of these cases: it would move the far plane of
        // the row with both planes at 10 to 10.01 and so hide the condition under test.
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetOrthographic(c.ortho);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        camera->SetOrthographicSize(c.size);
        EXPECT_EQ(c.valid, camera->IsValidToRender()) << "case " << i++;
    }
}

// Everything set on the source differs from the target's defaults, so each check can tell a copied
// value from one left alone. Position and layer belong to the game object, yet they are copied as
// well.
TEST_F(CameraObjectTest, CopyFromLeavesPathHdrOcclusionDistancesAndSortMode)
{
    Camera* source = MakeCamera(3.0f);
    Camera* target = MakeCamera(0.0f);
    source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    source->GetGameObject().SetLayer(7);
    source->SetFov(30.0f);
    source->SetNear(2.0f);
    source->SetClearFlags(3u);
    source->SetCullingMask(0xF0u);
    source->SetDepthTextureMode(1u);
    source->SetRenderingPath(2);
    source->SetHDR(true);
    source->SetUseOcclusionCulling(false);
    source->SetLayerCullSpherical(true);
    source->SetSortMode(2);
    // One distance for each layer; a single non-zero entry is enough to show whether the array was
    // copied.
    float distances[Camera::kNumLayers] = {};
    distances[4] = 50.0f;
    source->SetLayerCullDistances(distances);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 1, 10);
    source->SetProjectionMatrix(projection);

    target->CopyFrom(*source);
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), target->GetPosition(), 1e-6f, "position");
    EXPECT_EQ(7, target->GetGameObject().GetLayer());
    EXPECT_FLOAT_EQ(30.0f, target->GetFov());
    EXPECT_FLOAT_EQ(2.0f, target->GetNear());
    EXPECT_FLOAT_EQ(3.0f, target->GetDepth());
    EXPECT_EQ(3u, target->GetClearFlags());
    EXPECT_EQ(0xF0u, target->GetCullingMask());
    EXPECT_EQ(1u, target->GetDepthTextureMode());
    // From here on the expected values are the target's own defaults, which CopyFrom must not
    // touch.
    EXPECT_EQ(-1, target->GetRenderingPath());
    EXPECT_FALSE(target->GetHDR());
    EXPECT_TRUE(target->GetUseOcclusionCulling());
    EXPECT_FALSE(target->GetLayerCullSpherical());
    EXPECT_EQ(0, target->GetSortMode());
    EXPECT_EQ(0.0f, target->GetLayerCullDistances()[4]);
    // The source's explicit projection is not taken over: the target keeps deriving its matrix
    // from its settings, including the copied field of view and near plane.
    EXPECT_TRUE(target->IsImplicitProjectionMatrix());
}

// Cut short at any point, the streamed reader reports the file as corrupted, the cameras in the
// manager stay as they were, and a camera given stored NaN planes is invalid, never a crash.
TEST_F(CameraObjectTest, TruncatedAndNaNStoredFormsReportAndLeaveTheManager)
{
    // This camera is enabled and in the manager's list, so it is the one that a bad read could
    // disturb. The source and the copies have no game object and must not appear in that list.
    Camera* live = MakeCamera(3.0f);
    Camera* source = NewTestObject<Camera>();
    source->Reset();
    source->SetDepth(-7.0f);
    source->SetFov(std::nanf(""));
    source->SetNear(std::nanf(""));
    const ByteArray full = WriteObject(*source);
    const std::vector<int> before = Ids(manager->GetOnscreenCameras());
    // Nothing, a few bytes, half, and all but the last byte: each is shorter than the full form,
    // so each read must report an error.
    for (size_t size : {size_t(0), size_t(4), full.size() / 2, full.size() - 1})
    {
        ByteArray cut;
        cut.assign(full.begin(), full.begin() + size);
        Camera* copy = NewTestObject<Camera>();
        copy->Reset();
        // A new capture for each size, so that a message from an earlier read cannot satisfy the
        // check.
        LogCapture log;
        ReadObject(*copy, cut);
        EXPECT_TRUE(log.Contains("is corrupted!")) << size;
        copy->CheckConsistency();
        // Whether a NaN has been read yet depends on where the data was cut, so the camera must be
        // invalid only if one has arrived.
        if (std::isnan(copy->GetFov()) || std::isnan(copy->GetNear()))
        {
            EXPECT_FALSE(copy->IsValidToRender()) << size;
        }
        EXPECT_EQ(before, Ids(manager->GetOnscreenCameras())) << size;
        EXPECT_EQ(3.0f, live->GetDepth());
        DestroySingleObject(copy);
    }
    // Read whole: the NaN planes survive the consistency check and make the camera invalid.
    Camera* whole = NewTestObject<Camera>();
    whole->Reset();
    EXPECT_EQ(full.size(), ReadObject(*whole, full));
    whole->CheckConsistency();
    EXPECT_FALSE(whole->IsValidToRender());
    EXPECT_EQ(before, Ids(manager->GetOnscreenCameras()));
    DestroySingleObject(whole);
    DestroySingleObject(source);
}
