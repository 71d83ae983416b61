// VornaEngine.RenderSettings, QualitySettings, LightmapSettings and Light reached from C#: the
// clamps of the stored values, the "apply on change" rule, the level index kept in PlayerPrefs,
// the lightmap list left whole by a bad array, a cleared skybox and the light's cookie rules.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Platform/Win32/Registry.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// These tests call a managed class through the fixture, compare the text it returns, and then
// often read the native managers to see that the value arrived there. The fixture puts its own
// settings managers into the context and installs quality services that write to this list instead
// of acting. The list sits at namespace scope because the service lambdas capture nothing; a test
// reads it to learn which services ran and in what order. It outlives a single test, so SetUp has
// to empty it.
std::vector<std::string> s_SettingsApplied;

class RenderingSettingsBindingsTest : public BindingCallTest
{
protected:
    RenderingSettingsBindingsTest() : BindingCallTest("RenderingSettingsCalls"), m_Scope(&m_Device) {}

    // The managers are plain members and the context holds bare pointers to them, so TearDown must
    // take each pointer out before the fixture is destroyed.
    TempFolder folder;
    PlayerSettings player{ MemLabelId(kMemManagerId), kCreateObjectDefault };
    QualitySettings quality{ MemLabelId(kMemManagerId), kCreateObjectDefault };
    RenderSettings render{ MemLabelId(kMemManagerId), kCreateObjectDefault };
    LightmapSettings lightmaps{ MemLabelId(kMemManagerId), kCreateObjectDefault };

    void SetUp() override
    {
        BindingCallTest::SetUp();
        SetRegistryStoreFolder(folder.Sub("store"));
        player.m_CompanyName = "Acme";
        player.m_ProductName = "Settings";
        quality.Reset();
        render.Reset();
        lightmaps.Reset();
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &player);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &render);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, &lightmaps);
        // Cleared after the managers are reset and before the services are installed, so a test
        // starts with an empty list and nothing done by quality.Reset() is recorded in it.
        s_SettingsApplied.clear();
        QualitySettingsServices services;
        // A limit of 1 is recorded as "limit 1 reload" when the reload flag is set and as "limit
        // 1" when it is not, so one string checks both arguments.
        services.setMasterTextureLimit = [](int limit, bool reload) {
            s_SettingsApplied.push_back("limit " + std::to_string(limit) + (reload ? " reload" : ""));
        };
        // std::to_string writes six decimals, so 2.5 becomes "bias 2.500000". Expected strings
        // must be built with the same function, not typed as "bias 2.5".
        services.setLODBias = [](float bias) { s_SettingsApplied.push_back("bias " + std::to_string(bias)); };
        SetQualitySettingsServices(services);
    }
    void TearDown() override
    {
        // Default services replace the recording ones first, so nothing done during the rest of
        // the teardown adds to the list.
        SetQualitySettingsServices(QualitySettingsServices());
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
        BindingCallTest::TearDown();
    }

    MonoObject* Text(const char* text) { return reinterpret_cast<MonoObject*>(CreateScriptingString(text)); }
    // Arguments follow Mono's invoke convention: a reference type is passed as the object pointer
    // itself, a value type as the address of the value. The address of the parameter is good here
    // because the call ends before the function returns.
    std::string SetQuality(const char* name, int value)
    {
        void* arguments[] = { Text(name), &value };
        return Call("SetQuality", arguments);
    }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(CLASS_Texture2D));
        texture->Reset();
        // EXPECT is used because gtest's fatal ASSERT macros need a function that returns void. A
        // failed initialisation is recorded and the helper carries on.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, 0, 1));
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        world.objects.push_back(texture->GetInstanceID());
        return texture;
    }
    // The managed side reads the flat list in pairs, one lightmap entry for two textures: { a, b,
    // c, nullptr } becomes the entries a/b and c/null. Pass an even number of elements, with
    // nullptr for a missing half.
    std::string SetLightmaps(const std::vector<Texture2D*>& textures)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), world.manager->FindClass("Texture2D", "VornaEngine"),
                                          textures.size());
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        for (size_t i = 0; i < textures.size(); ++i)
            StoreScriptingArrayReference(array, &elements[i], Wrap(textures[i]));
        void* arguments[] = { array };
        return Call("SetLightmaps", arguments);
    }

    // m_Device must stay declared before m_Scope. Members are constructed in declaration order and
    // destroyed in reverse, so the scope finds a finished device and is gone before the device is.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
};

std::string SettingsObjectId(const Object* o) { return std::to_string(o->GetInstanceID()); }
}  // namespace

TEST_F(RenderingSettingsBindingsTest, QualityValuesAreClampedAsTheyAreStored)
{
    struct Case { const char* name; int value; const char* stored; };
    // Cascades end up as 1, 2 or 4, with 3 going down to 2; the projection is held to 0..1 and the
    // queued frames to -1..10. The order of the rows matters, because the checks after the loop
    // look at what the last row of a name left behind.
    const Case cases[] = {
        { "shadowCascades", 3, "2" }, { "shadowCascades", 0, "1" }, { "shadowCascades", 9, "4" },
        { "shadowCascades", 4, "4" }, { "shadowCascades", -7, "1" },
        { "shadowProjection", 5, "1" }, { "shadowProjection", -2, "0" }, { "shadowProjection", 1, "1" },
        { "maxQueuedFrames", 20, "10" }, { "maxQueuedFrames", -5, "-1" }, { "maxQueuedFrames", 3, "3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetQuality(c.name, c.value), c.stored) << c.name << " " << c.value;
    // The last maxQueuedFrames row stores 3, which must have reached the device as well. The last
    // shadowCascades row is -7, so the current level is left with 1.
    EXPECT_EQ(m_Device.GetMaxBufferedFrames(), 3);
    EXPECT_EQ(quality.GetCurrent().shadowCascades, 1);
}

TEST_F(RenderingSettingsBindingsTest, AnUnchangedLodBiasAppliesNothingAndAChangedOneReappliesTheLevel)
{
    float same = quality.GetCurrent().lodBias;
    void* arguments[] = { &same };
    Call("SetLodBias", arguments);
    EXPECT_TRUE(s_SettingsApplied.empty());
    // The new bias must differ from the stored one or nothing would be applied. A level that
    // already has 2.5 gets 3.5, any other gets 2.5.
    float other = same == 2.5f ? 3.5f : 2.5f;
    arguments[0] = &other;
    EXPECT_EQ(Call("SetLodBias", arguments), other == 2.5f ? "2.5" : "3.5");
    // A changed bias makes exactly two service calls, the texture limit first and the bias second,
    // so the whole level is applied and not just the changed value.
    ASSERT_EQ(s_SettingsApplied.size(), 2u);
    EXPECT_EQ(s_SettingsApplied[0], "limit " + std::to_string(quality.GetCurrent().textureQuality) + " reload");
    EXPECT_EQ(s_SettingsApplied[1], "bias " + std::to_string(other));
}

TEST_F(RenderingSettingsBindingsTest, IncreasingTheLastLevelKeepsItAndStillWritesThePreference)
{
    quality.SetCurrentIndex(quality.GetLevelCount() - 1, false);
    // The preference starts at 0, and the test ends by expecting the last index there. The level
    // itself does not move, so only a write made by Increase can explain the new number.
    PlayerPrefs::SetInt("VornaGraphicsQuality", 0);
    std::string names;
    for (const EngineString& name : quality.GetNames())
        names += (names.empty() ? "" : ",") + std::string(name.c_str());
    // With three levels named A, B and C the expected text is "2 of A,B,C".
    const std::string last = std::to_string(quality.GetLevelCount() - 1);
    EXPECT_EQ(Call("Increase", nullptr), last + " of " + names);
    EXPECT_EQ(PlayerPrefs::GetInt("VornaGraphicsQuality", -1), quality.GetLevelCount() - 1);
}

TEST_F(RenderingSettingsBindingsTest, LightmapsRoundTripAndANullElementRaisesAndKeepsThem)
{
    Texture2D* a = MakeTexture(4, 4);
    Texture2D* b = MakeTexture(8, 8);
    Texture2D* c = MakeTexture(2, 2);
    EXPECT_EQ(SetLightmaps({ a, b, c, nullptr }), "2: " + SettingsObjectId(a) + "/" + SettingsObjectId(b) + " " + SettingsObjectId(c) + "/null");
    // The second pair is two nulls, which makes a null element and raises. The first pair, c/c, is
    // valid, yet it must not replace a/b: the array is taken whole or not at all. A half-empty
    // pair such as c/null was accepted by the call before.
    EXPECT_EQ(SetLightmaps({ c, c, nullptr, nullptr }),
              "NullReferenceException (null) 2: " + SettingsObjectId(a) + "/" + SettingsObjectId(b) + " " + SettingsObjectId(c) + "/null");
    ASSERT_EQ(lightmaps.GetLightmaps().size(), 2u);
    EXPECT_EQ(lightmaps.GetLightmaps()[0].m_Lightmap.GetInstanceID(), a->GetInstanceID());
    EXPECT_EQ(SetLightmaps({}), "0:");

    // The native value is 1 and the script passes 0; the expected answer is still 1.
    lightmaps.SetBakedColorSpace(1);
    int gamma = 0;
    void* arguments[] = { &gamma };
    EXPECT_EQ(Call("SetBakedColorSpace", arguments), "1");
}

TEST_F(RenderingSettingsBindingsTest, SkyboxAndFogAreTheScenesRenderSettings)
{
    Material* material = static_cast<Material*>(Object::Produce(CLASS_Material));
    material->Reset();
    world.objects.push_back(material->GetInstanceID());
    EXPECT_EQ(Call1("SetSkybox", Wrap(material)), SettingsObjectId(material));
    EXPECT_EQ(render.GetSkyboxMaterial(), material);
    EXPECT_EQ(Call1("SetSkybox", nullptr), "null");
    EXPECT_EQ(render.GetSkyboxMaterial(), nullptr);

    // Both numbers are exact in binary, so they print without rounding noise. The green value of
    // 0.5 checked below is not passed from here; it comes from the managed method.
    float density = 0.125f, red = 0.75f;
    void* arguments[] = { &density, &red };
    EXPECT_EQ(Call("SetFog", arguments), "True 0.125 0.75");
    EXPECT_TRUE(render.GetUseFog());
    EXPECT_EQ(render.GetFogColor().g, 0.5f);
}

namespace
{
class LightValueBindingsTest : public RenderingSettingsBindingsTest
{
protected:
    // Adds a Light through the same unchecked component call for any type and sets the type
    // afterwards. A failure to add it is reported with the engine's own error text.
    Light* MakeLight(int type)
    {
        Vorna::GameObject* go = world.MakeGameObject("Light");
        EngineString error;
        Light* light = static_cast<Light*>(AddComponentUnchecked(*go, CLASS_Light, nullptr, &error));
        EXPECT_NE(light, nullptr) << error;
        light->SetType(type);
        return light;
    }
    std::string SetValue(Light* light, const char* name, float value)
    {
        void* arguments[] = { Wrap(light), Text(name), &value };
        return Call("SetLightValue", arguments);
    }
};
}  // namespace

TEST_F(LightValueBindingsTest, LightValuesAreClampedByTheLightAndShadowValuesAreNot)
{
    Light* light = MakeLight(Light::kSpot);
    struct Case { const char* name; float value; const char* read; };
    // Intensity is held to 0..8, the range to at least 0 and the spot angle to 1..179. NaN fails
    // every ordered comparison, so it needs its own row: it must come out as 0. The shadow rows
    // show values read back just as they were given.
    const Case cases[] = {
        { "intensity", 9, "8" }, { "intensity", -1, "0" }, { "intensity", 0.5f, "0.5" },
        { "range", -5, "0" }, { "range", std::numeric_limits<float>::quiet_NaN(), "0" }, { "range", 12, "12" },
        { "spotAngle", 200, "179" }, { "spotAngle", 0, "1" }, { "spotAngle", 45, "45" },
        { "shadowBias", 20, "20" }, { "shadowSoftness", 0, "0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetValue(light, c.name, c.value), c.read) << c.name << " " << c.value;
    // The last range row stored 12, and the rows for other names that follow must leave it alone.
    EXPECT_EQ(light->GetRange(), 12.0f);
}

TEST_F(LightValueBindingsTest, ANonSquareCookieIsDroppedFromASpotLightOnlyWithItsMessage)
{
    Texture2D* wide = MakeTexture(64, 32);
    Light* spot = MakeLight(Light::kSpot);
    Light* sun = MakeLight(Light::kDirectional);
    {
        // The block ends this capture before the next one starts, so the message logged for the
        // spot light cannot be found by the later check that the directional light logs nothing of
        // the kind.
        LogCapture log;
        void* arguments[] = { Wrap(spot), Wrap(wide) };
        EXPECT_EQ(Call("SetCookie", arguments), "null");
        EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)"));
    }
    LogCapture log;
    void* arguments[] = { Wrap(sun), Wrap(wide) };
    EXPECT_EQ(Call("SetCookie", arguments), SettingsObjectId(wide));
    EXPECT_FALSE(log.Contains("Spotlight cookies"));
    void* clear[] = { Wrap(sun), nullptr };
    EXPECT_EQ(Call("SetCookie", clear), "null");
}

TEST_F(LightValueBindingsTest, TypeColourShadowsModeMaskAndThePixelLightCount)
{
    Light* light = MakeLight(Light::kSpot);
    // The light starts as a spot light, so "Point" proves that the type was written. The mask of
    // -2 is 0xFFFFFFFE unsigned: every layer bit but the lowest. The pixel light count is stored
    // in the current quality level, not in the light.
    EXPECT_EQ(Call1("SetLightMembers", Wrap(light)), "Point 0.75 Soft ForceVertex -2 3 3");
    EXPECT_EQ(light->GetType(), Light::kPoint);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFEu);
    EXPECT_EQ(quality.GetCurrent().pixelLightCount, 3);
}
