// The light manager: the main light, per-camera culling at once and as a job (with the group
// shortage), the per-object split into main, per-pixel, vertex and SH lights with their fades, the
// vertex-lit list, the SH constants against a double-precision evaluation, the forward base set-up
// and the light scissor.
#include <cmath>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Camera/RendererTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/AllocationCounter.h"

namespace LightManagerTests
{

namespace
{
// An unknown name fails the expectation but still reads index 0, so the test goes on and reports
// instead of indexing with -1.
const float* Vector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVectorParam(index < 0 ? 0 : index);
}

// Reads the process-wide keyword set, not something the fixture owns, so a keyword may still be on
// from earlier work; a test that expects one to be off should turn it on first.
bool KeywordOn(const char* name)
{
    return GetGlobalShaderKeywordSet().IsEnabled(ShaderKeywords::GetKeywordIndex(name));
}
}  // namespace

// Tests follow one order: make lights, call Cull to fill the light manager's visible list, then
// call Forward or FindVertexLightsForObject to split that list for the single object in node. What
// reaches the shaders is then read back from the recording device and the global keywords.
class LightManagerTest : public RendererTest
{
protected:
    LightManagerTest() : scope(&device)
    {
        // The device limit is a global that some tests overwrite, so its value is kept here and
        // put back in the destructor.
        savedMaxLights = gGraphicsCaps.maxLights;
        manager = NewTestObject<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, manager);
        manager->SetWindowRect(Rectf(0, 0, 64, 64));
        Vorna::GameObject* go = MakeGameObject("Camera");
        made.push_back(go);
        camera = NewTestObject<Camera>();
        camera->Reset();
        go->AddComponentInternal(camera);
        camera->SetEnabled(true);
        object = MakeRenderer("Object", Vector3f(0, 0, 10));
        node.renderer = object;
        node.lodFade = 0.999f;
        SetObjectAt(Vector3f(0, 0, 10));
    }
    ~LightManagerTest() override
    {
        // The visible list holds pointers to the lights, and a culling job may still be using
        // them, so it has to be cleared before the game objects below are destroyed.
        GetLightManager().ClearCulledLights();
        gGraphicsCaps.maxLights = savedMaxLights;
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        made.clear();
        // Assets such as a cookie texture go after the lights that refer to them.
        for (Object* o : objects)
            DestroySingleObject(o);
        // The context pointer is cleared first, so it never points to a destroyed manager; the
        // camera was already destroyed above, while the manager still existed.
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
    // Fills in by hand the placement that the light manager reads, without consulting the
    // renderer's transform. Matrix and boxes must agree: at (0, 0, 10) the unit box covers z from
    // 9.5 to 10.5, with no rotation and a scale of 1.
    void SetObjectAt(const Vector3f& p)
    {
        node.placement.worldMatrix.SetTranslate(p);
        node.placement.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.placement.worldAABB = AABB(p, Vector3f(0.5f, 0.5f, 0.5f));
        node.placement.invScale = 1.0f;
        node.placement.transformType = 0;
    }
    // A point light at the object's centre whose importance there is its colour's luminance.
    Light* MakeLight(int type, float luminance, int mode = Light::kRenderAuto, const Vector3f& at = Vector3f(0, 0, 10))
    {
        Vorna::GameObject* go = MakeGameObject("Light");
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(at);
        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(type);
        // Equal channels make the colour's luminance the argument itself, so tests can state
        // importances directly as numbers.
        light->SetColor(ColorRGBAf(luminance, luminance, luminance, 1.0f));
        light->SetRenderMode(mode);
        go->AddComponentInternal(light);
        // Enabling comes last, when position, type, colour and mode are already set. The order of
        // MakeLight calls matters to tests that check ties or the order of the visible list.
        light->SetEnabled(true);
        return light;
    }
    // Replaces the results of the previous culling. With asJob the work may still be running on
    // return, so call FinishLightCulling before reading the results; cullData is a member and
    // therefore still exists while that happens.
    void Cull(bool asJob = false)
    {
        LightManager& lights = GetLightManager();
        lights.ClearCulledLights();
        SetupShadowCullData(*camera, camera->GetPosition(), cullData);
        lights.StartLightCulling(cullData, asJob);
    }
    // Builds the object's light block at the start of the emptied byte buffer and returns a
    // reference into that buffer. The next Forward call, or any other reuse of blocks, overwrites
    // it, so finish with one result before asking for another. The limit is the number of
    // per-pixel lights allowed besides the main light.
    const ForwardLightsBlock& Forward(int limit, bool lightmapped = false, bool noPixelLights = false,
                                      const ColorRGBAf& ambient = ColorRGBAf())
    {
        blocks.resize_uninitialized(0);
        GetLightManager().FindForwardLightsForObject(node, lightmapped, false, false, limit, noPixelLights, ambient,
                                                     blocks, scratch);
        EXPECT_EQ(0u, scratch.size()) << "the scratch block's size is restored";
        return *reinterpret_cast<const ForwardLightsBlock*>(blocks.data());
    }
    // The block stores one run of pointers, per-pixel lights first and vertex lights after them;
    // the main light is kept apart and is not in it. Two per-pixel and three vertex lights give
    // five entries.
    static std::vector<const Light*> Lights(const ForwardLightsBlock& b)
    {
        return std::vector<const Light*>(b.GetLights(), b.GetLights() + b.addLightCount + b.vertexLightCount);
    }

    // Declared before scope, which takes its address: members are built in this order and
    // destroyed in reverse, so the device outlives the scope that installs it.
    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    RenderManager* manager = nullptr;
    Camera* camera = nullptr;
    TestRenderer* object = nullptr;
    VisibleRendererRecord node;
    ShadowCullData cullData;
    ForwardLightBlockBytes blocks, scratch;
    std::vector<Object*> objects;
    int savedMaxLights = 8;
};

// The point light is the brightest of the three but can't win, since only directional lights
// compete. A tie does not displace the current main light, which is why the answer depends on what
// happened before and not just on the present values.
TEST_F(LightManagerTest, MainLightIsTheBrightestDirectionalFirstAddedOnTies)
{
    LightManager& lights = GetLightManager();
    Light* first = MakeLight(Light::kDirectional, 0.5f);
    Light* second = MakeLight(Light::kDirectional, 0.5f);
    MakeLight(Light::kPoint, 4.0f);
    EXPECT_EQ(first, lights.GetMainLight());
    // Colour 0.5 times intensity 0.5 gives 0.25, below the other light's 0.5.
    first->SetIntensity(0.5f);
    EXPECT_EQ(second, lights.GetMainLight()) << "dimmed below the other";
    first->SetIntensity(1.0f);
    EXPECT_EQ(second, lights.GetMainLight()) << "equal again: the current one stays";
    second->SetEnabled(false);
    EXPECT_EQ(first, lights.GetMainLight()) << "removed: the next brightest";
    first->SetShadows(1);
    // Shadows multiply the brightness by 16, so a shadowed light of 0.5 counts as 8 and would beat
    // an unshadowed one of 7.
    EXPECT_FLOAT_EQ(16.0f * 0.5f, lights.GetMainLightBrightness());
    first->SetEnabled(false);
    EXPECT_EQ(nullptr, lights.GetMainLight());
}

TEST_F(LightManagerTest, ADirectionalLightWithCookieIsNeverAnObjectsMainLight)
{
    Light* cookied = MakeLight(Light::kDirectional, 1.0f, Light::kRenderImportant);
    Texture2D* cookie = CreateObjectFromCode<Texture2D>();
    objects.push_back(cookie);
    ASSERT_TRUE(cookie->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    cookied->SetCookie(cookie);
    // The scene-wide main light ignores the cookie; it is the split for one object that refuses
    // it, as the null mainLight below shows.
    ASSERT_EQ(cookied, GetLightManager().GetMainLight());
    Cull();
    const ForwardLightsBlock& block = Forward(2);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(std::vector<const Light*>{cookied}, Lights(block)) << "it competes as a per-pixel light";
    EXPECT_EQ(1, block.addLightCount);
}

// With a limit of two, the second per-pixel light fades out as the next candidate comes close to
// it. To keep the total constant it is listed again as the first vertex light with the remaining
// weight, which is why l5 appears twice and the vertex count is three.
TEST_F(LightManagerTest, SplitWithAPixelLightLimitOfTwo)
{
    // Automatic point lights of importance 6, 5, 4, 3.
    Light* l6 = MakeLight(Light::kPoint, 6.0f);
    Light* l5 = MakeLight(Light::kPoint, 5.0f);
    Light* l4 = MakeLight(Light::kPoint, 4.0f);
    Light* l3 = MakeLight(Light::kPoint, 3.0f);
    for (Light* l : {l3, l5, l4, l6})
        l->SetRange(20.0f);
    Cull();
    {
        const ForwardLightsBlock& b = Forward(2);
        EXPECT_EQ(2, b.addLightCount);
        EXPECT_EQ(3, b.vertexLightCount);
        EXPECT_EQ((std::vector<const Light*>{l6, l5, l5, l4, l3}), Lights(b));
        // Here the fade is 1 / 2.001, about 0.49975: l5's lead over l4 divided by l6's lead over
        // l4, with 0.001 keeping the divisor above zero when all are equal.
        EXPECT_NEAR((5.0 - 4.0) / (6.0 - 4.0 + 0.001), b.lastAddLightFade, 1e-5);
        EXPECT_EQ(1.0f, b.lastVertexLightFade);
        // The duplicate, as first vertex light, carries the complementary weight.
        SetupForwardBaseLights(b);
        const float* c0 = Vector(device, "vorna_LightColor0");
        // The vertex share is 1 - 0.49975, so the doubled colour 10 becomes about 5.0025.
        EXPECT_NEAR(2.0 * 5.0 * (1.0 - (5.0 - 4.0) / 2.001), c0[0], 1e-4);
        EXPECT_TRUE(KeywordOn("VERTEXLIGHT_ON"));
    }
    {
        // A lightmapped object takes no vertex or SH lights; its realtime lights stay per-pixel.
        const ForwardLightsBlock& b = Forward(2, true);
        // With no vertex lights to take over the rest, l5 is listed once.
        EXPECT_EQ((std::vector<const Light*>{l6, l5}), Lights(b));
        EXPECT_EQ(0, b.vertexLightCount);
        // Coefficients are stored as three colour channels per basis function. The first three are
        // the constant term, which also takes the ambient colour, so the check starts after them.
        for (int i = 3; i < 27; ++i)
            EXPECT_EQ(0.0f, b.sh[i]) << i;
    }
}

TEST_F(LightManagerTest, FadesAtTheImportantBorderAndTheStrictLimit)
{
    // 1010 (important), 5, 4, 3.5: 1010 - 4 is not below 1000, no fade and no duplicate.
    Light* important = MakeLight(Light::kPoint, 10.0f, Light::kRenderImportant);
    // An important light gets 1000 added to its importance, so colour 10 at intensity 1 counts as
    // 1010.
    important->SetIntensity(1.0f);
    Light* l5 = MakeLight(Light::kPoint, 5.0f);
    Light* l4 = MakeLight(Light::kPoint, 4.0f);
    Light* l35 = MakeLight(Light::kPoint, 3.5f);
    Cull();
    const ForwardLightsBlock& b = Forward(2);
    EXPECT_EQ((std::vector<const Light*>{important, l5, l4, l35}), Lights(b));
    EXPECT_EQ(1.0f, b.lastAddLightFade);

    const struct { float a, b, c; bool fades; float fade; } cases[] = {
        {1001.0f, 5.0f, 4.0f, true, 1.0f / 997.001f},  // 1001 - 4 = 997
        {1004.0f, 5.0f, 4.0f, false, 0.0f},            // exactly 1000 apart
        {6.0f, 5.0f, 4.0f, true, 1.0f / 2.001f},
    };
    for (const auto& c : cases)
    {
        // The fade for index 1 is (b - c) / (a - c + 0.001), and it applies only while a - c is
        // strictly below 1000. The lights may be null because the function works on the
        // importances alone.
        const LightCandidate candidates[3] = {{nullptr, c.a, 1}, {nullptr, c.b, 1}, {nullptr, c.c, 1}};
        float fade = -1.0f;
        EXPECT_EQ(c.fades, CalculateLightFade(candidates, 3, 1, fade)) << c.a;
        if (c.fades)
        {
            EXPECT_NEAR(c.fade, fade, 1e-6f) << c.a;
        }
        // The formula needs a candidate on both sides, one before to scale by and one after to
        // fade towards.
        EXPECT_FALSE(CalculateLightFade(candidates, 3, 0, fade)) << "the first has no fade";
        EXPECT_FALSE(CalculateLightFade(candidates, 3, 2, fade)) << "nor the last";
    }
}

// Importances are 5, 4, 3, 2 and 1 with no per-pixel lights allowed. The first four fill the
// vertex slots, and the fifth is added to the SH coefficients together with the directional light,
// which takes no vertex slot.
TEST_F(LightManagerTest, VertexCandidatesBeyondFourAndDirectionalsGoIntoSH)
{
    std::vector<Light*> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(MakeLight(Light::kPoint, 5.0f - float(i)));
    Light* dim = MakeLight(Light::kDirectional, 0.5f, Light::kRenderNotImportant);
    Cull();
    const ForwardLightsBlock& b = Forward(0);
    EXPECT_EQ(0, b.addLightCount);
    EXPECT_EQ(4, b.vertexLightCount);
    EXPECT_EQ((std::vector<const Light*>{points[0], points[1], points[2], points[3]}), Lights(b));
    EXPECT_EQ(nullptr, b.mainLight) << "a not-important directional light is not a main light";
    // AddLightToSH accumulates, so the array must start at zero; both lights go in at full weight,
    // and the result must match the block's coefficients.
    float sh[27] = {};
    AddLightToSH(*points[4], sh, node, 1.0f);
    AddLightToSH(*dim, sh, node, 1.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(sh[i], b.sh[i], 1e-6f) << i;
}

TEST_F(LightManagerTest, VertexLitListHoldsAtMostEightOrTheDevicesMaximum)
{
    for (int i = 0; i < 10; ++i)
        MakeLight(Light::kPoint, 1.0f + float(i));
    Cull();
    for (int maxLights : {8, 3})
    {
        // The device limit is read when the list is built, so one culling serves both rounds: 8 of
        // the 10 lights fit the first time and 3 the second.
        gGraphicsCaps.maxLights = maxLights;
        blocks.resize_uninitialized(0);
        GetLightManager().FindVertexLightsForObject(node, false, blocks, scratch);
        EXPECT_EQ(0u, scratch.size());
        const VertexLightList& list = *reinterpret_cast<const VertexLightList*>(blocks.data());
        EXPECT_EQ(std::min(8, maxLights), list.count);
        // The pointers follow the header directly in the same buffer, so the byte size must be
        // exactly the header plus count pointers.
        EXPECT_EQ(sizeof(VertexLightList) + size_t(list.count) * sizeof(Light*), blocks.size());
        EXPECT_FLOAT_EQ(10.0f, list.GetLights()[0]->GetColor().r) << "the brightest first";
    }
}

// Carries one light through culling, the split and SetSHConstants, then rebuilds the shader
// constants in double precision from the basis functions. An error in sign, order or scale at any
// of these stages shows up as a mismatch.
TEST_F(LightManagerTest, SHConstantsOfOneDirectionalLightMatchADoubleEvaluation)
{
    Light* light = MakeLight(Light::kDirectional, 0.0f, Light::kRenderNotImportant);
    light->SetColor(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f));
    light->SetIntensity(1.5f);
    const float h = 0.6f;
    // The axis (0.6, 0.8, 0) has length 1, so this is a unit quaternion turning by 1.2 radians.
    // The tilt gives x, y and z all non-zero values, so no basis term drops out of the comparison.
    light->GetGameObject().QueryComponent<Transform>()->SetLocalRotation(Quaternionf(std::sin(h) * 0.6f, std::sin(h) * 0.8f, 0, std::cos(h)));
    Cull();
    const ColorRGBAf ambient(0.1f, 0.2f, 0.3f, 1.0f);
    // Four per-pixel lights are allowed, but a not-important directional light still goes into SH,
    // which is what this test needs.
    const ForwardLightsBlock& b = Forward(4, false, false, ambient);
    SetSHConstants(b.sh);

    // Independently: the light shines along its local +z; SH of the direction towards it.
    const Vector3f f = light->GetWorldForward();
    const double x = -f.x, y = -f.y, z = -f.z;
    // The order is constant, y, z, x, xy, yz, z squared, xz, x squared minus y squared. The
    // indices used with C below depend on it.
    const double basis[9] = {0.2820948, -0.48860252 * y, 0.48860252 * z, -0.48860252 * x, 1.0925485 * x * y,
                             -1.0925485 * y * z, 0.9461747 * (z * z - 1.0 / 3.0), -1.0925485 * x * z,
                             0.54627424 * (x * x - y * y)};
    // Colour times intensity times 2; red is 0.8 * 1.5 * 2 = 2.4.
    const double color[3] = {0.8 * 1.5 * 2.0, 0.4 * 1.5 * 2.0, 0.2 * 1.5 * 2.0};
    const double amb[3] = {0.1, 0.2, 0.3};
    double sh[27];
    // Ambient enters only the constant term. Its factor of 2 sqrt(pi) cancels against k0 below, so
    // an ambient red of 0.1 comes out as 0.1 in the shader constant.
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c)
            sh[3 * i + c] = basis[i] * color[c] * 2.956793 + (i == 0 ? amb[c] * 2.0 * std::sqrt(M_PI) : 0.0);
    const double sp = std::sqrt(M_PI);
    const double k0 = 1.0 / (2.0 * sp), k1 = std::sqrt(3.0) / (3.0 * sp), k2 = std::sqrt(15.0) / (8.0 * sp),
                 k3 = std::sqrt(5.0) / (16.0 * sp);
    auto C = [&sh](int i, int c) { return sh[3 * i + c]; };
    const char* a[3] = {"vorna_SHAr", "vorna_SHAg", "vorna_SHAb"};
    const char* bb[3] = {"vorna_SHBr", "vorna_SHBg", "vorna_SHBb"};
    for (int c = 0; c < 3; ++c)
    {
        // The linear terms go into x, y and z and the constant into w. The z squared function has
        // the form 3z² - 1: its -1 part is subtracted here in w, while the 3z² part is in the
        // third component of eb.
        const double ea[4] = {-k1 * C(3, c), -k1 * C(1, c), k1 * C(2, c), k0 * C(0, c) - k3 * C(6, c)};
        const double eb[4] = {k2 * C(4, c), -k2 * C(5, c), 3.0 * k3 * C(6, c), -k2 * C(7, c)};
        const float* va = Vector(device, a[c]);
        const float* vb = Vector(device, bb[c]);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(ea[i], va[i], 1e-5) << a[c] << i;
            EXPECT_NEAR(eb[i], vb[i], 1e-5) << bb[c] << i;
        }
    }
    const float* vc = Vector(device, "vorna_SHC");
    // The last basis function, x squared minus y squared, has one coefficient per channel, so all
    // three channels share a single vector.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(k2 / 2.0 * C(8, c), vc[c], 1e-5);
    EXPECT_EQ(1.0f, vc[3]);
}

TEST_F(LightManagerTest, ASceneWithoutLightsGivesTheAmbientSHOnly)
{
    Cull();
    const ColorRGBAf ambient(0.2f, 0.4f, 0.6f, 1.0f);
    const ForwardLightsBlock& b = Forward(4, false, false, ambient);
    EXPECT_EQ(nullptr, b.mainLight);
    EXPECT_EQ(0, b.addLightCount + b.vertexLightCount);
    EXPECT_FLOAT_EQ(0.2f * 3.5449078f, b.sh[0]);
    EXPECT_FLOAT_EQ(0.6f * 3.5449078f, b.sh[2]);
    // Leaves the keyword on and the light colour white on purpose, so the checks below prove that
    // SetupForwardBaseLights resets both and does not merely find them at their defaults.
    GetGlobalShaderKeywordSet().Enable(ShaderKeywords::GetKeywordIndex("VERTEXLIGHT_ON"));
    const float lit[4] = {1, 1, 1, 1};
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightColor0", &index));
    device.GetBuiltinParamValues().SetVectorParam(index, lit);
    SetupForwardBaseLights(b);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(Vector(device, "_LightColor0"), Vector(device, "_LightColor0") + 4));
    EXPECT_FALSE(KeywordOn("VERTEXLIGHT_ON"));
    // With no light, w holds just the ambient red: the factor 2 sqrt(pi), about 3.5449, is divided
    // out again and leaves 0.2.
    EXPECT_NEAR(0.2 * 3.5449078 / (2.0 * std::sqrt(M_PI)), Vector(device, "vorna_SHAr")[3], 1e-6);
}

// Lights are rejected in two ways. Those with an empty mask, too little intensity, or an area or
// unknown type never enter the list; those that fail the view test stay in it with visible set to
// 0, so a reader of the list must check that flag.
TEST_F(LightManagerTest, CullingSkipsUnusableLightsAndTinyRectangles)
{
    Light* shown = MakeLight(Light::kPoint, 1.0f);
    Light* masked = MakeLight(Light::kPoint, 1.0f);
    masked->SetCullingMask(0);
    Light* dark = MakeLight(Light::kPoint, 1.0f);
    dark->SetIntensity(0.005f);
    Light* area = MakeLight(Light::kArea, 1.0f);
    Light* unknown = MakeLight(Light::kPoint, 1.0f);
    unknown->SetType(9);
    Light* tiny = MakeLight(Light::kPoint, 1.0f, Light::kRenderAuto, Vector3f(0, 0, 500));
    tiny->SetRange(0.0001f);
    Light* behind = MakeLight(Light::kPoint, 1.0f, Light::kRenderAuto, Vector3f(0, 0, -50));
    Light* sun = MakeLight(Light::kDirectional, 1.0f);
    Cull();
    const VisibleLights& visible = GetLightManager().GetVisibleLights();
    std::vector<const Light*> listed;
    for (const VisibleLight& v : visible)
        listed.push_back(v.light);
    // The survivors keep the order in which they were made.
    EXPECT_EQ((std::vector<const Light*>{shown, tiny, behind, sun}), listed);
    (void)area;
    (void)dark;
    (void)unknown;
    ASSERT_EQ(4u, visible.size());
    EXPECT_EQ(1, visible[0].visible);
    EXPECT_GT(shown->GetScreenRect().width, 0.0f);
    EXPECT_EQ(0, visible[1].visible) << "a screen rectangle of width 1e-5 or less";
    EXPECT_LE(tiny->GetScreenRect().width, 1e-5f);
    EXPECT_GT(tiny->GetScreenRect().width, 0.0f) << "the computed rectangle still goes into the light";
    EXPECT_EQ(0, visible[2].visible);
    EXPECT_EQ(Rectf(0, 0, 0, 0), behind->GetScreenRect());
    EXPECT_EQ(1, visible[3].visible);
    EXPECT_EQ(Rectf(0, 0, 1, 1), sun->GetScreenRect());
    // A directional light has no position to measure a depth from, so it gets minus infinity,
    // which sorts in front of any finite depth.
    EXPECT_TRUE(std::isinf(visible[3].viewDepth) && visible[3].viewDepth < 0);
    EXPECT_NEAR(10.0f, visible[0].viewDepth, 1e-4f);

    // The next camera's culling, immediate or as a job, fills the arrays the last one left
    // without an allocation, and gives the same lights.
    for (bool asJob : { false, true })
    {
        // Counting starts after the first Cull has grown the arrays and includes
        // FinishLightCulling, so allocations made before the culling is finished count too.
        AllocationCounter counter;
        Cull(asJob);
        GetLightManager().FinishLightCulling();
        EXPECT_EQ(0, counter.GetCount()) << asJob;
        EXPECT_EQ(4u, GetLightManager().GetVisibleLights().size()) << asJob;
    }
}

TEST_F(LightManagerTest, TheJobGivesTheImmediateResultRecordForRecord)
{
    // A scheduler may already exist. The test creates one only if there is none, and destroys only
    // the one it created.
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    for (int i = 0; i < 40; ++i)
    {
        // Mixes 14 spot and 26 point lights with z from -5 to 34 and ranges from 2 to 5, so that
        // some lie behind the camera and others in front.
        Light* l = MakeLight(i % 3 == 0 ? Light::kSpot : Light::kPoint, 1.0f, Light::kRenderAuto,
                             Vector3f(float(i % 7) - 3.0f, float(i % 5) - 2.0f, float(i) - 5.0f));
        l->SetRange(2.0f + float(i % 4));
    }
    Cull(false);
    // Copied out, because the next Cull clears the manager's array.
    std::vector<VisibleLight> immediate(GetLightManager().GetVisibleLights().begin(), GetLightManager().GetVisibleLights().end());
    std::vector<Rectf> rects;
    for (const VisibleLight& v : immediate)
        rects.push_back(v.light->GetScreenRect());
    // Screen rectangles live in the lights, not in the records, and would survive from the first
    // run. Overwriting them with an impossible value proves that the job writes them itself.
    for (const VisibleLight& v : immediate)
        v.light->SetScreenRect(Rectf(-1, -1, -1, -1));
    Cull(true);
    EXPECT_FALSE(GetLightManager().IsCullingJob() && GetJobScheduler() == nullptr);
    // The records may be read only after this; until then the job may still be filling them.
    GetLightManager().FinishLightCulling();
    const VisibleLights& job = GetLightManager().GetVisibleLights();
    ASSERT_EQ(immediate.size(), job.size());
    for (size_t i = 0; i < job.size(); ++i)
    {
        EXPECT_EQ(immediate[i].light, job[i].light) << i;
        EXPECT_EQ(immediate[i].visible, job[i].visible) << i;
        EXPECT_EQ(immediate[i].shadowsInView, job[i].shadowsInView) << i;
        EXPECT_EQ(immediate[i].viewDepth, job[i].viewDepth) << i;
        EXPECT_EQ(immediate[i].bounds.GetCenter(), job[i].bounds.GetCenter()) << i;
        EXPECT_EQ(immediate[i].bounds.GetExtent(), job[i].bounds.GetExtent()) << i;
        EXPECT_EQ(rects[i], job[i].light->GetScreenRect()) << i;
    }
    GetLightManager().ClearCulledLights();
    // Cleared while the job may still run: it is waited for before its array goes.
    Cull(true);
    GetLightManager().ClearCulledLights();
    EXPECT_FALSE(GetLightManager().IsCullingStarted());
    if (ownScheduler)
        DestroyJobScheduler();
}

// Takes all the scheduler's groups first, so the culling can't get one. It must then log the
// shortage and do the work within the call, leaving the same kind of result.
TEST_F(LightManagerTest, WithoutAFreeJobGroupTheCullingRunsAtOnce)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    JobScheduler& scheduler = *GetJobScheduler();
    std::vector<int> held;
    for (int i = 0; i < scheduler.GetGroupCount(); ++i)
        held.push_back(scheduler.BeginGroup(1));
    MakeLight(Light::kPoint, 1.0f);
    {
        LogCapture log;
        Cull(true);
        EXPECT_TRUE(log.Contains("JobScheduler: too many job groups"));
    }
    // Results are ready although FinishLightCulling was not called, which shows that no job is
    // pending.
    EXPECT_TRUE(GetLightManager().AreResultsReady());
    EXPECT_EQ(1u, GetLightManager().GetVisibleLights().size());
    GetLightManager().ClearCulledLights();
    // Gives the held groups back, so that later users of a shared scheduler find them free.
    for (int group : held)
        scheduler.WaitForGroup(group);
    if (ownScheduler)
        DestroyJobScheduler();
}

TEST_F(LightManagerTest, LightScissorInCameraPixels)
{
    // The light's rectangle is a fraction of the camera's: 0.25 * 200 = 50 and 0.25 * 100 = 25,
    // for offset and size alike. The absolute case adds the camera's corner, giving 60 and 45; the
    // relative case leaves it out.
    const struct { bool relative; Rectf camera; std::string call; } cases[] = {
        {false, Rectf(10, 20, 200, 100), "SetScissorRect(60, 45, 50, 25)"},
        {true, Rectf(10, 20, 200, 100), "SetScissorRect(50, 25, 50, 25)"},
    };
    for (const auto& c : cases)
    {
        device.calls.clear();
        SetLightScissorRect(Rectf(0.25f, 0.25f, 0.25f, 0.25f), c.camera, c.relative, device);
        EXPECT_EQ(std::vector<std::string>{c.call}, device.calls);
    }
    device.calls.clear();
    const int rect[4] = {1, 2, 3, 4};
    // The flag decides between setting and disabling; with false the rectangle is not used.
    ApplyScissorRect(true, rect, device);
    ApplyScissorRect(false, rect, device);
    EXPECT_EQ((std::vector<std::string>{"SetScissorRect(1, 2, 3, 4)", "DisableScissor()"}), device.calls);
}

TEST_F(LightManagerTest, ForwardAddLightSetsPositionKeywordAndFadedColour)
{
    Light* point = MakeLight(Light::kPoint, 0.5f, Light::kRenderAuto, Vector3f(1, 2, 3));
    SetupForwardAddLight(*point, 0.5f);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 1}), std::vector<float>(Vector(device, "_WorldSpaceLightPos0"), Vector(device, "_WorldSpaceLightPos0") + 4));
    // The fade scales all four components: 0.5 * 0.5 = 0.25 for the colour and 1 * 0.5 for alpha.
    // Unlike the vertex light colours, this one is not doubled.
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f, 0.25f, 0.5f}), std::vector<float>(Vector(device, "_LightColor0"), Vector(device, "_LightColor0") + 4));
    EXPECT_TRUE(KeywordOn("POINT"));
    EXPECT_FALSE(KeywordOn("DIRECTIONAL"));
    Light* sun = MakeLight(Light::kDirectional, 1.0f);
    SetupForwardAddLight(*sun, 1.0f);
    // The w component tells the two kinds apart: 1 for a position, 0 for a direction. An unrotated
    // light shines along +z, so the direction towards it is (0, 0, -1).
    EXPECT_EQ((std::vector<float>{0, 0, -1, 0}), std::vector<float>(Vector(device, "_WorldSpaceLightPos0"), Vector(device, "_WorldSpaceLightPos0") + 4));
    EXPECT_TRUE(KeywordOn("DIRECTIONAL"));

    device.calls.clear();
    const Light* list[2] = {point, sun};
    // Two lights compete for a single device slot: the first is set in slot 0, the sun is dropped,
    // and DisableLights(1) switches off the slots from 1 on.
    gGraphicsCaps.maxLights = 1;
    SetVertexLightsFromList(2, list);
    ASSERT_EQ(2u, device.calls.size());
    // Only the start of the recorded call is compared, so the slot and position are checked and
    // the remaining light values are left open.
    EXPECT_EQ(0u, device.calls[0].find("SetLight(0, [1 2 3 1]"));
    EXPECT_EQ("DisableLights(1)", device.calls[1]);
}
}  // namespace LightManagerTests
