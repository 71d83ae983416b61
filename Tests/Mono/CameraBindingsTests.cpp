// VornaEngine.Camera's internal calls reached from C#: arguments checked before self, the target
// buffers' checks, settings, conversions against independent double-precision values, and the
// static lists.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Texts the cases below expect. The count text comes back as the script's answer because it is
// raised as an exception. The other four are looked for in the log, while the call itself answers
// "done".
const char kCountText[] = "VornaException: Array needs to contain exactly 32 floats for layerCullDistances.";
const char kSameExtent[] = "Camera.SetTargetBuffers can only accept RenderBuffers with same ext.";
const char kTextureAndScreen[] = "You're trying to set color buffer from the RenderTexture and depth buffer from the screen.";
const char kScreenAndTexture[] = "You're trying to set color buffer from the screen and depth buffer from the RenderTexture.";
const char kCopyNull[] = "Camera to copy from must not be null";

// A screen of fixed size, the same as the window given to the render manager, so the size the
// scripts report does not depend on the machine.
class TestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 1920; }
    int GetHeight() const override { return 1080; }
};

// Reading stops at the first token that is not a number. An answer such as
// "NullReferenceException:" gives an empty vector, which is why tests assert the size before they
// index.
std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// Puts a recording device and a render manager with a 1920 x 1080 window in place before a test
// makes any camera. Pixel results can then be worked out by hand, and device calls can be
// inspected afterwards.
class CameraBindingsTest : public BindingCallTest
{
protected:
    CameraBindingsTest() : BindingCallTest("CameraCalls"), m_Scope(&m_Device)
    {
        m_Manager = static_cast<RenderManager*>(Object::Produce(RenderManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Manager);
        m_Manager->SetWindowRect(Rectf(0.0f, 0.0f, 1920.0f, 1080.0f));
    }
    ~CameraBindingsTest() override
    {
        // Enabled cameras are registered with the manager, so they have to go while it still
        // exists. The context entry is cleared next, so that it never points at a destroyed
        // manager.
        world.DestroyAll();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Manager);
    }

    // An enabled camera at the origin looking along +Z, 60 degrees, near 0.3.
    Camera* MakeCamera(const char* name = "Camera")
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        EngineString error;
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*go, CLASS_Camera, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetEnabled(true);
        // The static list tests depend on this registration, so a camera that failed to register
        // is reported here rather than there.
        EXPECT_TRUE(camera->IsAddedToManager());
        camera->SetFov(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        return camera;
    }
    RenderTexture* MakeRenderTexture()
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(CLASS_RenderTexture));
        texture->Reset();
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // TearDown looks only for stray game objects, which a texture is not. Its ID has to be
        // listed by hand to be destroyed with the world.
        world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    std::string CallCP(const char* name, Camera* camera, float x, float y, float z)
    {
        // The script's vector is a value type, so the call receives the address of three
        // consecutive floats.
        float p[3] = { x, y, z };
        void* arguments[] = { Wrap(camera), p };
        return Call(name, arguments);
    }
    std::string Buffers(MonoObject* camera, ScriptingRenderBuffer color, ScriptingRenderBuffer depth)
    {
        // Both buffers are parameters taken by value, so the addresses passed here point to copies
        // and the caller's case table cannot be changed through them.
        void* arguments[] = { camera, &color, &depth };
        return Call("SetTargetBuffers", arguments);
    }
    std::string Distances(MonoObject* camera, int count)
    {
        void* arguments[] = { camera, &count };
        return Call("SetDistances", arguments);
    }

    // Members are built in declaration order and destroyed in reverse. The device must stay above
    // the scope, which takes its address in the constructor and must end before the device does.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    RenderManager* m_Manager = nullptr;
};

TEST_F(CameraBindingsTest, LayerDistancesAreCheckedBeforeTheCamera)
{
    Camera* camera = MakeCamera();
    MonoObject* live = Wrap(camera);
    Vorna::GameObject* goneObject = MakeCamera("Gone")->GetGameObjectPtr();
    // The wrapper is made while the camera lives and loses its native object in the next line.
    // That gives a camera that was really destroyed, not one that never existed.
    MonoObject* dead = Wrap(goneObject->QueryComponent<Camera>());
    DestroyObjectImmediate(goneObject);
    struct Case { MonoObject* camera; int count; std::string expected; };
    // The dead camera shows the order of the checks. With 31 floats it still answers with the
    // count text, and with -1 it gives the same "(null)" exception as the live one. Only with the
    // accepted count of 32 does the camera matter, and then the exception text is empty after the
    // colon.
    const Case cases[] = {
        { live, 31, kCountText }, { live, 33, kCountText }, { live, 0, kCountText }, { live, -1, "NullReferenceException:(null)" },
        { dead, 31, kCountText }, { dead, -1, "NullReferenceException:(null)" }, { dead, 32, "NullReferenceException:" },
        { live, 32, "set" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Distances(c.camera, c.count), c.expected) << c.count << (c.camera == dead ? " dead" : " live");
    // The entries hold ten times their index, 50 at 5 and 310 at 31, so a shifted or shortened
    // copy would show.
    EXPECT_EQ(camera->GetLayerCullDistances()[5], 50.0f);
    EXPECT_EQ(camera->GetLayerCullDistances()[31], 310.0f);
    // A new array each time; a change to one reaches neither the other nor the camera.
    EXPECT_EQ(Call1("ReadDistances", live), "32 False 30 30 310");
}

TEST_F(CameraBindingsTest, TargetBuffersCheckSizesThenTheirSourcesThenTheCamera)
{
    Camera* camera = MakeCamera();
    MonoObject* live = Wrap(camera);
    MonoObject* dead = WrapperOfID("Camera", 0);
    RenderTexture* texture = MakeRenderTexture();
    const int rt = texture->GetInstanceID();
    RenderSurfaceRef color64 = m_Device.CreateRenderColorSurface(1, 64, 64, 1, 2, 0, 0);
    RenderSurfaceRef depth64 = m_Device.CreateRenderDepthSurface(2, 64, 64, 2, 1, 0);
    // Differs from the colour surface in width alone, 32 against 64, which is enough to fail the
    // extent check.
    RenderSurfaceRef depth32 = m_Device.CreateRenderDepthSurface(3, 32, 64, 2, 1, 0);
    // An ID of another class counts as the screen.
    const int notTexture = camera->GetInstanceID();
    struct Case { MonoObject* camera; ScriptingRenderBuffer color, depth; const char* log; std::string result; };
    // The first two rows fail on size, the next three on mixing a texture with the screen. A dead
    // camera in some of them changes nothing, because those checks come first and only log. The
    // last row passes both checks, so its dead camera is finally noticed and raises.
    const Case cases[] = {
        { live, { rt, color64 }, { rt, depth32 }, kSameExtent, "done" },
        { dead, { rt, color64 }, { 0, nullptr }, kSameExtent, "done" },
        { live, { rt, nullptr }, { 0, nullptr }, kTextureAndScreen, "done" },
        { dead, { 0, nullptr }, { rt, nullptr }, kScreenAndTexture, "done" },
        { live, { notTexture, nullptr }, { rt, nullptr }, kScreenAndTexture, "done" },
        { dead, { rt, color64 }, { rt, depth64 }, nullptr, "NullReferenceException:" },
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps a message from an earlier row from satisfying a later
        // one.
        LogCapture log;
        EXPECT_EQ(Buffers(c.camera, c.color, c.depth), c.result) << (c.log ? c.log : "none");
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
    // Nothing above changed the camera's target: it still covers the window.
    EXPECT_EQ(camera->GetScreenViewportRect().width, 1920.0f);
    // Matching texture buffers make the camera draw into them.
    EXPECT_EQ(Buffers(live, { rt, color64 }, { rt, depth64 }), "done");
    // The viewport shrinks from the window's 1920 x 1080 to the surfaces' 64 x 64, which shows
    // that the target really changed.
    EXPECT_EQ(camera->GetScreenViewportRect().width, 64.0f);
    EXPECT_EQ(camera->GetScreenViewportRect().height, 64.0f);
    // The surfaces were made straight from the device and not by the texture, so the test gives
    // them back itself.
    m_Device.DestroyRenderSurface(color64);
    m_Device.DestroyRenderSurface(depth64);
    m_Device.DestroyRenderSurface(depth32);
}

TEST_F(CameraBindingsTest, CopyFromNeedsACameraBeforeSelfIsResolved)
{
    Camera* camera = MakeCamera();
    Camera* other = MakeCamera("Other");
    // Differs from the 60 degrees MakeCamera sets, so a copy that took place can be told from one
    // that was refused.
    other->SetFov(20.0f);
    // A wrapper naming a transform where a camera is expected resolves to nothing.
    MonoObject* wrongClass = WrapperOfID("Camera", camera->GetGameObject().QueryComponent<Transform>()->GetInstanceID());
    struct Case { MonoObject* self; MonoObject* other; const char* log; std::string result; };
    // The source is checked first: a dead self with a null source only logs. A self of the wrong
    // class raises only once the source is valid. The copying row stands last, so the field of
    // view read after the loop is its result.
    const Case cases[] = {
        { Wrap(camera), nullptr, kCopyNull, "done" },
        { WrapperOfID("Camera", 0), nullptr, kCopyNull, "done" },
        { Wrap(camera), wrongClass, kCopyNull, "done" },
        { wrongClass, Wrap(other), nullptr, "NullReferenceException:" },
        { Wrap(camera), Wrap(other), nullptr, "done" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        void* arguments[] = { c.self, c.other };
        EXPECT_EQ(Call("CopyFrom", arguments), c.result);
        // Works in both directions: the message must appear for the rows that name it and must be
        // absent for the others.
        EXPECT_EQ(log.Contains(kCopyNull), c.log != nullptr) << log.Text();
    }
    EXPECT_EQ(camera->GetFov(), 20.0f);
    EXPECT_EQ(Call1("FieldOfView", wrongClass), "NullReferenceException:");
}

TEST_F(CameraBindingsTest, SettingsReachTheCamera)
{
    Camera* camera = MakeCamera();
    // Without an HDR render-texture format the camera does not use HDR, though it was asked.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = false;
    EXPECT_EQ(Call1("Hdr", Wrap(camera)), "False");
    // The native getter returns the stored wish, which stays true while the script is told False.
    // The wish must survive so that HDR starts working when the format is supported.
    EXPECT_TRUE(camera->GetHDR());
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDefaultHDR] = true;
    EXPECT_EQ(Call1("Hdr", Wrap(camera)), "True");
    gGraphicsCaps = saved;
    // Rect (0.25, 0.25, 0.5, 0.5) of 1920 x 1080 is 960 x 540 pixels from (480, 270); the
    // implicit aspect follows it.
    EXPECT_EQ(Call1("Settings", Wrap(camera)), "45 0.5 500 3 2 5 2, 0.25 0.5 0.75, 0.25 0.5, 480 270 960 540 960 540, 1.77777779");
}

// Independent projections in double precision: a camera at the origin looking along +Z.
struct Expected { double x, y, z; };
Expected PerspectiveScreen(double x, double y, double z, double fov, double w, double h)
{
    // t is half the view's height at distance 1. For (1, 2, 10) at 60 degrees t is about 0.577, so
    // the half height is 5.77 and the half width 10.26. The point lands at about (1053.5, 727.1)
    // on a 1920 x 1080 window. z must not be zero.
    const double t = std::tan(fov * 0.5 * M_PI / 180.0), aspect = w / h;
    return { (x / (z * t * aspect) + 1.0) * w * 0.5, (y / (z * t) + 1.0) * h * 0.5, z };
}

TEST_F(CameraBindingsTest, PerspectiveConversionsMatchAnIndependentProjection)
{
    Camera* camera = MakeCamera();
    // Points on different sides of the axis and at different distances, all inside the view, so
    // that a swapped sign or a missing division by depth shows.
    const float points[][3] = { { 1.0f, 2.0f, 10.0f }, { -3.0f, 0.5f, 4.0f }, { 20.0f, -9.0f, 100.0f } };
    for (const auto& p : points)
    {
        const Expected e = PerspectiveScreen(p[0], p[1], p[2], 60.0, 1920.0, 1080.0);
        const std::vector<double> screen = Numbers(CallCP("ToScreen", camera, p[0], p[1], p[2]));
        ASSERT_EQ(screen.size(), 3u);
        // Neighbouring floats near 1920 are about 0.00012 apart, so a thousandth of a pixel leaves
        // room for a few rounding steps only.
        EXPECT_NEAR(screen[0], e.x, 1e-3);
        EXPECT_NEAR(screen[1], e.y, 1e-3);
        EXPECT_NEAR(screen[2], e.z, 1e-5);
        const std::vector<double> viewport = Numbers(CallCP("ToViewport", camera, p[0], p[1], p[2]));
        EXPECT_NEAR(viewport[0], e.x / 1920.0, 1e-6);
        EXPECT_NEAR(viewport[1], e.y / 1080.0, 1e-6);
        // Back from the screen at the point's distance.
        const std::vector<double> world = Numbers(CallCP("ToWorld", camera, float(e.x), float(e.y), p[2]));
        // A small error in the pixel position grows with distance when projected back, so the
        // tolerance does too: 0.0004 at distance 4 and 0.01 at distance 100.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(world[k], p[k], 1e-4 * std::fabs(p[2]));
        // The ray through the pixel starts on the near plane and points at the world point; z is ignored.
        const double length = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        const std::string ray = CallCP("Ray", camera, float(e.x), float(e.y), 0.0f);
        // The texts are compared whole, so a z of 77 may not change even the last printed digit.
        EXPECT_EQ(CallCP("Ray", camera, float(e.x), float(e.y), 77.0f), ray);
        const std::vector<double> r = Numbers(ray);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_NEAR(r[2], 0.3, 1e-5);
        for (int k = 0; k < 3; ++k)
        {
            // By similar triangles the near-plane point is the world point scaled by 0.3 / z. For
            // (1, 2, 10) the ray starts at (0.03, 0.06, 0.3).
            EXPECT_NEAR(r[k], p[k] * 0.3 / p[2], 1e-5);
            // The direction has length 1. For the same point the length is about 10.25, which
            // gives roughly (0.098, 0.195, 0.976).
            EXPECT_NEAR(r[3 + k], p[k] / length, 1e-5);
        }
        // Dividing by the window size rounds the coordinates once more, so later digits may
        // differ. Only the first four characters are compared.
        EXPECT_EQ(CallCP("ViewportRay", camera, float(e.x / 1920.0), float(e.y / 1080.0), 5.0f).substr(0, 4), ray.substr(0, 4));
    }
    // A point behind the camera has a negative distance.
    const std::vector<double> behind = Numbers(CallCP("ToScreen", camera, 0.0f, 0.0f, -5.0f));
    ASSERT_EQ(behind.size(), 3u);
    EXPECT_NEAR(behind[2], -5.0, 1e-5);
}

TEST_F(CameraBindingsTest, OrthographicConversionsMatchAnIndependentProjection)
{
    Camera* camera = MakeCamera();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    const double aspect = 1920.0 / 1080.0;
    const float points[][3] = { { 1.0f, 2.0f, 10.0f }, { -7.5f, -4.0f, 3.0f } };
    for (const auto& p : points)
    {
        // The size of 5 is half the view's height, so half the width is 5 * 16 / 9, about 8.89.
        // The point (1, 2) lands at (1068, 756), and its depth has no part in it.
        const double sx = (p[0] / (5.0 * aspect) + 1.0) * 960.0, sy = (p[1] / 5.0 + 1.0) * 540.0;
        const std::vector<double> screen = Numbers(CallCP("ToScreen", camera, p[0], p[1], p[2]));
        ASSERT_EQ(screen.size(), 3u);
        EXPECT_NEAR(screen[0], sx, 1e-3);
        EXPECT_NEAR(screen[1], sy, 1e-3);
        EXPECT_NEAR(screen[2], p[2], 1e-5);
        const std::vector<double> world = Numbers(CallCP("ToWorld", camera, float(sx), float(sy), p[2]));
        // The tolerance is fixed here, as the width of an orthographic view does not grow with
        // distance.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(world[k], p[k], 1e-4);
        const std::vector<double> fromViewport =
            Numbers(CallCP("ViewportToWorld", camera, float(sx / 1920.0), float(sy / 1080.0), p[2]));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(fromViewport[k], p[k], 1e-4);
        // Orthographic rays are parallel to the forward axis.
        const std::vector<double> r = Numbers(CallCP("Ray", camera, float(sx), float(sy), 3.0f));
        ASSERT_EQ(r.size(), 6u);
        // The ray starts at the point's own x and y, with no scaling towards the camera as in the
        // perspective case.
        EXPECT_NEAR(r[0], p[0], 1e-4);
        EXPECT_NEAR(r[1], p[1], 1e-4);
        EXPECT_NEAR(r[5], 1.0, 1e-6);
    }
}

// A ray from C# is the camera's own, bit for bit (the scripts print round-trip texts), on a moved
// and turned camera in a viewport; a null reference, a destroyed camera and a wrapper of another
// class raise NullReferenceException.
TEST_F(CameraBindingsTest, ScreenPointToRayIsTheCamerasOwnAndRaisesWithoutACamera)
{
    Camera* camera = MakeCamera();
    Transform* transform = camera->GetGameObject().QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1.5f, -2.0f, 4.0f));
    transform->SetRotation(EulerToQuaternion(Vector3f(0.2f, 0.7f, 0.0f)));
    // In pixels this viewport spans 192 to 1344 across and 216 to 972 up. Of the points below only
    // (960, 540) lies inside it, so rays through pixels outside the viewport are compared as well.
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.6f, 0.7f));
    const float points[][2] = { { 960.0f, 540.0f }, { 13.25f, 1001.5f }, { 1700.0f, 3.0f } };
    for (bool ortho : { false, true })
    {
        camera->SetOrthographic(ortho);
        for (const auto& p : points)
        {
            // The native call gets z 0 and the script z 5. The results must still be equal, since
            // z plays no part in the ray.
            const CameraRay expected = camera->ScreenPointToRay(Vector3f(p[0], p[1], 0.0f));
            std::istringstream in(CallCP("Ray", camera, p[0], p[1], 5.0f));
            float got[6] = {};
            for (float& v : got)
            {
                std::string token;
                in >> token;
                // Each token is converted straight to a float, without a detour through double, so
                // a round-trip text gives back the value that was printed.
                v = std::strtof(token.c_str(), nullptr);
            }
            const float want[6] = { expected.origin.x, expected.origin.y, expected.origin.z,
                                    expected.direction.x, expected.direction.y, expected.direction.z };
            // Plain equality is intended. gtest's float comparison would accept values a few
            // rounding steps apart.
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(got[k], want[k]) << (ortho ? "orthographic " : "perspective ") << p[0] << " " << p[1] << " #" << k;
        }
    }

    Vorna::GameObject* goneObject = MakeCamera("Gone")->GetGameObjectPtr();
    MonoObject* dead = Wrap(goneObject->QueryComponent<Camera>());
    DestroyObjectImmediate(goneObject);
    MonoObject* wrongClass = WrapperOfID("Camera", transform->GetInstanceID());
    // The null reference is the runtime's own exception; the others the binding's.
    struct Missing { MonoObject* self; const char* what; const char* expected; };
    // The text after the colon tells the first row from the others: the runtime's exception brings
    // its own message, while the binding's is empty.
    const Missing missing[] = {
        { nullptr, "null", "NullReferenceException:Object reference not set to an instance of an object" },
        { dead, "destroyed", "NullReferenceException:" },
        { wrongClass, "another class", "NullReferenceException:" },
    };
    for (const Missing& m : missing)
    {
        float p[3] = { 10.0f, 20.0f, 0.0f };
        void* arguments[] = { m.self, p };
        EXPECT_EQ(Call("Ray", arguments), m.expected) << m.what;
    }
}

TEST_F(CameraBindingsTest, StaticListsAndTheMainCamera)
{
    TestScreen screen;
    // The replacement lives on this test's stack, so the previous screen manager has to be put
    // back before the test returns.
    ScreenManager* previous = GetScreenManagerPtr();
    SetScreenManager(&screen);
    Camera* first = MakeCamera("First");
    Camera* offscreen = MakeCamera("Offscreen");
    Camera* second = MakeCamera("Second");
    offscreen->SetTargetTexture(MakeRenderTexture());
    second->SetDepth(-1.0f);
    auto name = [](const Camera* c) { return "Camera " + std::to_string(c->GetInstanceID()); };
    // Cameras drawing to the screen come first, ordered by depth, so Second at -1 precedes First.
    // Offscreen follows them because it has a target texture, though it was made before Second.
    EXPECT_EQ(Call("AllCameras", nullptr), "3, " + name(second) + ", " + name(first) + ", " + name(offscreen));
    EXPECT_EQ(Call("Statics", nullptr), "null, null, True, 1920 1080");
    // With no tagged camera and no current one, both names were null above. After this tag First
    // is answered as the main camera.
    first->GetGameObject().SetTag(5);
    m_Manager->SetCurrentCamera(second);
    EXPECT_EQ(Call("Statics", nullptr), name(first) + ", " + name(second) + ", True, 1920 1080");
    // First keeps its tag but leaves the list, and so it is no longer the main camera either.
    first->SetEnabled(false);
    m_Manager->SetCurrentCamera(nullptr);
    EXPECT_EQ(Call("AllCameras", nullptr), "2, " + name(second) + ", " + name(offscreen));
    EXPECT_EQ(Call("Statics", nullptr), "null, null, True, 1920 1080");
    SetScreenManager(previous);
}

TEST_F(CameraBindingsTest, CubeMapRendersCheckTheirTextureBeforeTheCamera)
{
    Camera* camera = MakeCamera();
    const char kNull[] = "Cubemap must not be null";
    struct Case { const char* call; MonoObject* camera; MonoObject* texture; const char* log; std::string result; };
    RenderTexture* flat = MakeRenderTexture();
    // A missing texture is reported before the camera is looked at, even for a dead camera. The
    // flat texture shows that the camera comes next: a dead one raises, and only a live one gets
    // as far as the complaint about the texture's shape.
    const Case cases[] = {
        { "CubemapRT", Wrap(camera), nullptr, kNull, "False" },
        { "CubemapRT", WrapperOfID("Camera", 0), nullptr, kNull, "False" },
        { "CubemapTexture", Wrap(camera), nullptr, kNull, "False" },
        { "CubemapTexture", WrapperOfID("Camera", 0), nullptr, kNull, "False" },
        // A wrapper naming a camera where a render texture is expected counts as none.
        { "CubemapRT", Wrap(camera), WrapperOfID("RenderTexture", camera->GetInstanceID()), kNull, "False" },
        { "CubemapRT", Wrap(camera), Wrap(flat), "Render texture must be a cubemap", "False" },
        { "CubemapRT", WrapperOfID("Camera", 0), Wrap(flat), nullptr, "NullReferenceException:" },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        void* arguments[] = { c.camera, c.texture };
        EXPECT_EQ(Call(c.call, arguments), c.result) << c.call;
        // Rows without a message check the answer alone; the log is not required to be empty
        // there.
        if (c.log != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.log)) << c.call << " " << log.Text();
        }
    }
}

TEST_F(CameraBindingsTest, SetupCurrentOfNothingBindsTheBackBuffer)
{
    Camera* camera = MakeCamera();
    EXPECT_EQ(Call1("SetupCurrent", Wrap(camera)), "Camera " + std::to_string(camera->GetInstanceID()));
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), camera);
    // A texture is made active first, so that the null active texture checked below must come from
    // the call and not from the starting state.
    RenderTexture::SetActive(MakeRenderTexture());
    EXPECT_EQ(Call1("SetupCurrent", nullptr), "null");
    EXPECT_EQ(m_Manager->GetCurrentCameraPtr(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // A wrapper of a destroyed camera is no camera either.
    EXPECT_EQ(Call1("SetupCurrent", WrapperOfID("Camera", 0)), "null");
}

TEST_F(CameraBindingsTest, RenderingOnDemandClearsAndDrawsOnlyAValidCamera)
{
    Camera* camera = MakeCamera();
    camera->SetClearFlags(2);
    struct Case { const char* call; bool clears; };
    const Case cases[] = { { "RenderNow", true }, { "RenderDontRestore", true }, { "DoClear", true } };
    for (const Case& c : cases)
    {
        // Calls recorded for the previous row are dropped, so each row has to issue a Clear of its
        // own.
        m_Device.ClearCalls();
        LogCapture log;
        EXPECT_EQ(Call1(c.call, Wrap(camera)), "done") << c.call;
        EXPECT_EQ(!m_Device.CallsNamed("Clear").empty(), c.clears) << c.call;
    }
    // A null replacement shader is accepted: the call must finish without raising.
    void* withShader[] = { Wrap(camera), nullptr };
    EXPECT_EQ(Call("RenderWithShader", withShader), "done");
    // Near equal to far: nothing drawn, nothing logged.
    camera->SetNear(5.0f);
    camera->SetFar(5.0f);
    m_Device.ClearCalls();
    LogCapture log;
    EXPECT_EQ(Call1("RenderNow", Wrap(camera)), "done");
    // Not even a Clear is recorded, so the camera is turned away before any drawing starts. The
    // script still gets "done", since this is not treated as an error.
    EXPECT_TRUE(m_Device.CallsNamed("Clear").empty());
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(Call1("RenderNow", WrapperOfID("Camera", 0)), "NullReferenceException:");
}

TEST_F(CameraBindingsTest, RenderingFromTheCamerasOwnPreRenderWarnsAndDrawsNothingMore)
{
    Camera* camera = MakeCamera();
    // The script sits on the camera's own game object, so its pre-render callback runs while
    // RenderNow is still at work and asks the same camera to render again.
    ASSERT_NE(world.AddBehaviour(camera->GetGameObject(), world.MakeScript("RenderAgainOnPreRender")), nullptr);
    LogCapture log;
    EXPECT_EQ(Call1("RenderNow", Wrap(camera)), "done");
    // The inner request is refused with a warning, and the outer call still ends with "done". The
    // text is matched letter for letter, spelling included, so it has to follow the engine's
    // message.
    EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                             "(Camear.CopyFrom) if you wish to do this."))
        << log.Text();
}
}
