// Render settings on the recording device: fog into the device's vectors and the current fog mode,
// the ambient for the device, the fog factor, the stored form (the old ambient name, the clamps of
// a loaded file), the spot cookie's fallback, the halo refresh of every live light and the class hooks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/ShaderServices.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Camera/ScopedGlobalProperties.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// RecordRefresh is installed as a plain function address and can carry no state, so it reports
// here. The fixture empties the list for each test.
std::vector<int>& RefreshedLights()
{
    static std::vector<int> lights;
    return lights;
}
void RecordRefresh(Object& light) { RefreshedLights().push_back(light.GetInstanceID()); }

// The light manager hooks installed by the class hook test capture nothing either, so they log
// their calls here.
std::vector<const char*>& HookLog()
{
    static std::vector<const char*> log;
    return log;
}
}  // namespace

// The settings object under test is put into the manager context for the length of one test. The
// destructor body runs before the members go, so the objects are destroyed while the recording
// device is still alive.
class RenderSettingsTest : public testing::Test
{
protected:
    // The services are copied here, before a test body can replace one, so the destructor can put
    // back exactly what was installed.
    RenderSettingsTest() : scope(&device), savedServices(GetRenderSettingsServices())
    {
        settings = NewTestObject<RenderSettings>();
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        RefreshedLights().clear();
        HookLog().clear();
    }
    ~RenderSettingsTest() override
    {
        // The light code's hooks stay installed for the rest of the run.
        GetRenderSettingsServices() = savedServices;
        // Cleared before the settings are destroyed, so the context does not keep a pointer to a
        // dead object.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (Object* o : objects)
            DestroySingleObject(o);
        DestroySingleObject(settings);
        // The current fog mode is held outside the settings object and would carry over into the
        // next test. 0 is the value that goes with fog off.
        Prismel::SetCurrentFogMode(0);
    }
    // Settings read from a stream whose last two references (halo texture, spot cookie) name the
    // textures by instance ID (a stream read without a file maps no IDs).
    RenderSettings* WithTextures(Texture2D* halo, Texture2D* cookie)
    {
        // The two references are not set on a live object but patched into its written form: they
        // take the last 16 bytes, 8 each, so halo is written at size - 16 and cookie at size - 8.
        // A null texture is stored as ID 0.
        ByteArray bytes = WriteObject(*settings);
        const int ids[2] = {halo != nullptr ? halo->GetInstanceID() : 0, cookie != nullptr ? cookie->GetInstanceID() : 0};
        for (int i = 0; i < 2; ++i)
        {
            // The ID fills the first 4 bytes of a reference and the other 4 are zeroed. A field
            // added after the spot cookie in the stored form would shift these offsets.
            const size_t at = bytes.size() - 16 + size_t(i) * 8;
            std::memcpy(&bytes[at], &ids[i], 4);
            std::memset(&bytes[at + 4], 0, 4);
        }
        RenderSettings* loaded = NewTestObject<RenderSettings>();
        objects.push_back(loaded);
        // The read has to use up the whole stream; a different count means the layout assumed
        // above no longer holds.
        EXPECT_EQ(bytes.size(), ReadObject(*loaded, bytes));
        return loaded;
    }
    // Points into the device's own parameter values, so it shows what the last setter sent.
    const float* Vector(int index) { return device.GetBuiltinParamValues().GetVectorParam(index); }

    RecordingGfxDevice device;
    ScopedGfxDevice scope;
    ScopedGlobalProperties globalSheet;  // the light textures Awake publishes point into this device
    RenderSettingsServices savedServices;
    RenderSettings* settings = nullptr;
    // Objects a test makes besides the settings. The destructor destroys them in the order they
    // were added, before the settings.
    std::vector<Object*> objects;
};

// Each row sets the same 5, 50 and 0.25 and changes the mode and the fog switch, so a differing
// expectation comes from those two alone.
TEST_F(RenderSettingsTest, FogReachesTheDeviceAndTheCurrentFogMode)
{
    struct Case
    {
        bool fog;
        int mode;
        float start, end, density;  // what the device gets
        int currentMode;
    };
    const Case cases[] = {
        {false, 2, 10000.0f, 20000.0f, 0.0f, 0},  // fog off: far away, whatever the mode
        {true, 1, 5.0f, 50.0f, 0.25f, 1},
        {true, 3, 5.0f, 50.0f, 0.25f, 3},
    };
    for (const Case& c : cases)
    {
        settings->SetFogMode(c.mode);
        settings->SetLinearFogStart(5.0f);
        settings->SetLinearFogEnd(50.0f);
        settings->SetFogDensity(0.25f);
        settings->SetFogColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        // Set last: the row's expectations are read after this call, when all other fog values are
        // in place.
        settings->SetUseFog(c.fog);
        EXPECT_EQ(c.currentMode, Prismel::GetCurrentFogMode()) << c.mode;
        // Start, end and density are single numbers spread over all four components of their
        // vectors.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(c.start, Vector(kShaderVecFogStart)[i]);
            EXPECT_EQ(c.end, Vector(kShaderVecFogEnd)[i]);
            EXPECT_EQ(c.density, Vector(kShaderVecFogDensity)[i]);
        }
        // The colour goes to the device with fog off as well, since this also holds for the first
        // row.
        EXPECT_EQ(0.5f, Vector(kShaderVecFogColor)[1]);
    }
}

TEST_F(RenderSettingsTest, FogFactorIsExponentialSquaredInEveryModeAndZeroWithFogOff)
{
    settings->SetFogDensity(0.1f);
    settings->SetFogMode(1);
    // Fog is still off here, so the factor is 0 although density and distance are not.
    EXPECT_EQ(0.0f, settings->CalculateFogFactor(20.0f));
    settings->SetUseFog(true);
    // With density 0.1 and distance 20, d is 2 and the factor is 1 - exp(-4), about 0.982. It
    // starts from the float 0.1f so that both sides share the same rounding of the density.
    const double d = double(0.1f) * 20.0;
    EXPECT_NEAR(1.0 - std::exp(-(d * d)), double(settings->CalculateFogFactor(20.0f)), 1e-6);
    settings->SetFogMode(2);
    EXPECT_NEAR(1.0 - std::exp(-(d * d)), double(settings->CalculateFogFactor(20.0f)), 1e-6);
    // Fog is on here; the 0 comes from the formula, as 1 - exp(0) is 0.
    EXPECT_EQ(0.0f, settings->CalculateFogFactor(0.0f));
}

TEST_F(RenderSettingsTest, AmbientForTheDeviceIsHalvedInTheActiveColourSpace)
{
    settings->SetAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    // Drops what was recorded up to now, so the single call counted below belongs to SetupAmbient.
    device.ClearCalls();
    settings->SetupAmbient();
    ASSERT_EQ(1u, device.CallsNamed("SetAmbient").size());
    // Alpha is halved along with the colour: 0.2, 0.4, 0.6, 1 becomes 0.1, 0.2, 0.3, 0.5.
    EXPECT_EQ("SetAmbient([0.1 0.2 0.3 0.5])", device.CallsNamed("SetAmbient")[0]);
}

TEST_F(RenderSettingsTest, DefaultsAndTheStoredForm)
{
    // These are the values left by Reset in the fixture's constructor.
    EXPECT_FALSE(settings->GetUseFog());
    EXPECT_EQ(3, settings->GetFogMode());
    EXPECT_EQ(0.01f, settings->GetFogDensity());
    EXPECT_EQ(300.0f, settings->GetLinearFogEnd());
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), settings->GetAmbientLight());
    EXPECT_EQ(0.5f, settings->GetHaloStrength());
    EXPECT_EQ(1.0f, settings->GetFlareStrength());

    TypeTree tree;
    BuildObjectTree(*settings, tree);
    const char* const flagged[] = {"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart",
                                   "m_LinearFogEnd", "m_AmbientLight", "m_SkyboxMaterial"};
    // Masking with 0x800 checks this one bit and leaves the other meta flags of a field free to
    // change.
    for (const char* name : flagged)
        EXPECT_EQ(0x800, FindField(tree, name).m_MetaFlag & 0x800) << name;
    const char* const plain[] = {"m_HaloStrength", "m_FlareStrength", "m_HaloTexture", "m_SpotCookie"};
    for (const char* name : plain)
        EXPECT_EQ(0, FindField(tree, name).m_MetaFlag & 0x800) << name;
}

TEST_F(RenderSettingsTest, AFileThatStoresTheAmbientUnderItsOldNameLoadsIt)
{
    settings->SetAmbientLight(ColorRGBAf(0.1f, 0.3f, 0.5f, 0.7f));
    TypeTree stored;
    BuildObjectTree(*settings, stored);
    // Renaming the field in the type tree is enough to imitate the old file: the tree carries the
    // names, while the bytes written below hold the values.
    FindField(stored, "m_AmbientLight").m_Name = "m_Ambient";
    const ByteArray bytes = WriteObject(*settings);

    RenderSettings* loaded = NewTestObject<RenderSettings>();
    objects.push_back(loaded);
    // Reset gives the target the default ambient of 0.2, 0.2, 0.2, 1, so a field that was not
    // matched would show up as that colour.
    loaded->Reset();
    SafeReadObject(*loaded, stored, bytes);
    EXPECT_EQ(ColorRGBAf(0.1f, 0.3f, 0.5f, 0.7f), loaded->GetAmbientLight());
}

TEST_F(RenderSettingsTest, LoadedDensityAndHaloStrengthAreClampedAndTheFlareStrengthIsNot)
{
    // The setters store these out-of-range values as they are, which is how the written bytes come
    // to hold them.
    settings->SetFogDensity(2.0f);
    settings->SetHaloStrength(-1.0f);
    settings->SetFlareStrength(5.0f);
    const ByteArray bytes = WriteObject(*settings);
    RenderSettings* loaded = NewTestObject<RenderSettings>();
    objects.push_back(loaded);
    ReadObject(*loaded, bytes);
    // Reading alone does not clamp. CheckConsistency does: density goes from 2 to 1 and halo
    // strength from -1 to 0, while the flare strength stays 5.
    EXPECT_EQ(2.0f, loaded->GetFogDensity());
    loaded->CheckConsistency();
    EXPECT_EQ(1.0f, loaded->GetFogDensity());
    EXPECT_EQ(0.0f, loaded->GetHaloStrength());
    EXPECT_EQ(5.0f, loaded->GetFlareStrength());
}

TEST_F(RenderSettingsTest, HaloAndFlareStrengthsRefreshEveryLiveLight)
{
    // Replaces the light code's hook; the fixture's destructor puts it back.
    GetRenderSettingsServices().setupLightHaloAndFlare = &RecordRefresh;
    // Lights on no game object and in no scene list are refreshed too.
    Object* first = Object::Produce(CLASS_Light);
    Object* second = Object::Produce(CLASS_Light);
    objects.push_back(first);
    objects.push_back(second);
    // Each of them refreshed once (other live lights of the process may be there too).
    const auto refreshedOnce = [&]() -> testing::AssertionResult {
        // A reference to the shared list, not a copy: the message text has to be built before the
        // clear below empties it.
        const std::vector<int>& got = RefreshedLights();
        const bool once = std::count(got.begin(), got.end(), first->GetInstanceID()) == 1 &&
                          std::count(got.begin(), got.end(), second->GetInstanceID()) == 1;
        std::string ids;
        for (int id : got)
            ids += std::to_string(id) + " ";
        // Emptied after each check, so the next check sees the refreshes of one call alone.
        RefreshedLights().clear();
        return once ? testing::AssertionSuccess()
                    : testing::AssertionFailure() << "refreshed " << ids << "for " << first->GetInstanceID() << " and "
                                                  << second->GetInstanceID();
    };
    settings->SetHaloStrength(0.25f);
    EXPECT_TRUE(refreshedOnce());
    settings->SetFlareStrength(0.5f);
    EXPECT_TRUE(refreshedOnce());

    // Awake refreshes them unless bit 0 of the mode is set.
    settings->AwakeFromLoad(AwakeFromLoadMode(1));
    // The list was emptied by the last check, so it being empty now means that no light at all was
    // refreshed.
    EXPECT_TRUE(RefreshedLights().empty());
    settings->AwakeFromLoad(AwakeFromLoadMode(0));
    EXPECT_TRUE(refreshedOnce());
}

TEST_F(RenderSettingsTest, AwakePublishesTheLightTexturesAndTurnsTheDeviceLightsOff)
{
    CreateBuiltinTextures();
    // The sheet below is local to this test, so the previous one must be back in place before the
    // test returns.
    Prismel::PropertyValueSheet* previous = Prismel::GetGlobalProperties();
    Prismel::PropertyValueSheet globals;
    Prismel::SetGlobalProperties(&globals);
    // The device texture a global texture property names (0 when unset).
    const auto textureOf = [&](const char* name) {
        // A name nobody has set finds no entry and gives 0, so a texture that was never published
        // does not match a real device ID.
        const Prismel::TexEnv* env = globals.FindTexEnv(FastPropertyName(name).index);
        return env != nullptr ? env->GetTextureID() : 0u;
    };
    const auto idOf = [](Texture* texture) { return texture->GetTextureID(); };

    device.ClearCalls();
    settings->AwakeFromLoad(AwakeFromLoadMode(1));
    EXPECT_EQ(idOf(GetAttenuationTexture()), textureOf("_LightTextureB0"));
    // These settings have no halo texture of their own, so the built-in falloff is published.
    EXPECT_EQ(idOf(GetDefaultHaloFalloffTexture()), textureOf("_HaloFalloff"));
    EXPECT_EQ(std::vector<std::string>{"DisableLights(0)"}, device.CallsNamed("DisableLights"));

    Texture2D* halo = NewTestObject<Texture2D>();
    objects.push_back(halo);
    halo->InitTexture(4, 4, kTexFormatRGBA32, 0);
    halo->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    RenderSettings* withHalo = WithTextures(halo, nullptr);
    withHalo->AwakeFromLoad(AwakeFromLoadMode(1));
    // The second Awake overwrites the name published by the first: the settings' own halo texture
    // takes the place of the built-in one.
    EXPECT_EQ(idOf(halo), textureOf("_HaloFalloff"));

    // Done before the built-in textures are released and before the local sheet goes out of scope.
    Prismel::SetGlobalProperties(previous);
    CleanupBuiltinTextures();
}

TEST_F(RenderSettingsTest, SpotCookieIsTheSettingsOwnElseTheBuiltinSoftCookie)
{
    PlayerPersistentManager persistence(2);
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.InitializeResources();
    Object* soft = builtins.GetResource(CLASS_Texture2D, "Soft.psd");
    // Not loadable here (no resource file): no cookie, and a later call looks again.
    if (soft == nullptr)
    {
        // The null must not be remembered: the same settings object is asked again below and has
        // to find the texture by then.
        EXPECT_EQ(nullptr, settings->GetSpotCookie());
        int softID = 0;
        for (const BuiltinResourceManager::Resource& r : builtins.GetResources())
            if (std::string(r.name) == "Soft.psd")
                softID = r.instanceID;
        // 0 means that the built-in list has no resource of that name.
        ASSERT_NE(0, softID);
        // Producing a texture under the registered ID makes the built-in cookie available without
        // a resource file.
        soft = Object::Produce(CLASS_Texture2D, softID);
        objects.push_back(soft);
    }
    EXPECT_EQ(soft, settings->GetSpotCookie());

    Texture2D* own = NewTestObject<Texture2D>();
    objects.push_back(own);
    RenderSettings* withCookie = WithTextures(nullptr, own);
    EXPECT_EQ(own, withCookie->GetSpotCookie());
}

TEST_F(RenderSettingsTest, ClassHooksCreateTheLightManagerAndTheBuiltinTexturesAndDestroyTheManager)
{
    RenderSettingsServices& services = GetRenderSettingsServices();
    services.createLightManager = [] { HookLog().push_back("create"); };
    services.destroyLightManager = [] { HookLog().push_back("destroy"); };
    const ClassRegistrationEntry* entry = GetClassRegistration(CLASS_RenderSettings);
    ASSERT_NE(nullptr, entry);
    // All four are called below without a further check, so each has to be there.
    ASSERT_TRUE(entry->registerClass && entry->initializeClass && entry->postInitializeClass && entry->cleanupClass);
    // The registry's order: register, initialise, post-initialise, clean up.
    entry->registerClass();
    // Registering alone must not create the light manager.
    EXPECT_TRUE(HookLog().empty());
    entry->initializeClass();
    EXPECT_EQ(std::vector<const char*>{"create"}, HookLog());
    // Holds only while earlier tests release their built-in textures, as the Awake test does at
    // its end. The initialise step makes the light manager; the textures wait for the
    // post-initialise step.
    EXPECT_EQ(nullptr, GetAttenuationTexture());
    entry->postInitializeClass();
    EXPECT_NE(nullptr, GetAttenuationTexture());
    EXPECT_NE(nullptr, GetDefaultHaloFalloffTexture());
    entry->cleanupClass();
    EXPECT_EQ((std::vector<const char*>{"create", "destroy"}), HookLog());
    CleanupBuiltinTextures();
}
