// The general binding file's calls reached from C#: the scripts' preferences over a registry
// store of a temporary folder (round trips, a refused write, a null default, the guard) and
// the layer names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <vector>
#include "Platform/Win32/Registry.h"
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "BaseClassBindings.gen.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Gives each test its own preference store and player settings. Both are members, and gtest builds
// a new fixture for each test, so nothing written by one test is seen by the next.
class BaseClassBindingsTest : public BindingCallTest
{
protected:
    BaseClassBindingsTest() : BindingCallTest("BaseClassCalls") {}

    TempFolder folder;
    // Owned by the fixture while the manager context holds only a pointer to it, so the context
    // must let go of it before the fixture is destroyed.
    PlayerSettings settings{ MemLabelId(kMemManagerId), kCreateObjectDefault };

    void SetUp() override
    {
        BindingCallTest::SetUp();
        SetRegistryStoreFolder(folder.Sub("store"));
        settings.m_CompanyName = "Acme";
        settings.m_ProductName = "Rocket";
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, &settings);
    }
    void TearDown() override
    {
        // Undoes SetUp before the members die: first the pointer to the settings, then the store
        // inside the temporary folder, and the base fixture last.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        SetRegistryStoreFolder("");
        BindingCallTest::TearDown();
    }
    // A managed string is also a managed object, so the cast only fits the pointer to the
    // parameter type of Call1.
    MonoObject* Text(const char* text) { return reinterpret_cast<MonoObject*>(CreateScriptingString(text)); }
    std::string CallInt(const char* name, int value)
    {
        // Mono's calling convention takes a value type by the address of its value, here the
        // parameter, which lives until the call returns.
        void* arguments[] = { &value };
        return Call(name, arguments);
    }
    std::string CallKeyInt(const char* name, const char* key, int value)
    {
        // The two kinds of argument differ: the string is passed as the object pointer itself, the
        // int by its address.
        void* arguments[] = { Text(key), &value };
        return Call(name, arguments);
    }
};

TEST_F(BaseClassBindingsTest, PreferencesRoundTripAndKeepTheirKinds)
{
    // The answer holds the setter's result, the value read back and whether the key exists. The
    // second write goes to the same key, so it also shows that a value is replaced and that a
    // negative one keeps its sign.
    EXPECT_EQ(CallKeyInt("SetAndGetInt", "score", 42), "True 42 True");
    EXPECT_EQ(CallKeyInt("SetAndGetInt", "score", -7), "True -7 True");
    // A string read as an int, and an int read as a string, give the defaults.
    EXPECT_EQ(Call("Kinds", nullptr), "True True 2.5 tea none 7");
    EXPECT_EQ(Call("DeleteAndSave", nullptr), "1 2 False True False");
}

TEST_F(BaseClassBindingsTest, AMissingStringGivesTheDefaultItselfEvenNull)
{
    // The quotes in the answer keep a null string apart from an empty one: null gives the bare
    // word, an empty default gives two quotes with nothing between.
    EXPECT_EQ(Call1("MissingString", nullptr), "null");
    EXPECT_EQ(Call1("MissingString", Text("fallback")), "'fallback'");
    EXPECT_EQ(Call1("MissingString", Text("")), "''");
}

TEST_F(BaseClassBindingsTest, ARefusedWriteAnswersFalseWithoutAnException)
{
    // Stores 5 first, so that the refused write of 6 has an older value it must leave in place.
    EXPECT_EQ(CallKeyInt("SetAndGetInt", "score", 5), "True 5 True");
    // The key opens, but the store can no longer be rewritten: its temporary file's place is taken.
    ASSERT_EQ(0, mkdir((std::string(folder.Sub("store").c_str()) + "/HKEY_CURRENT_USER.reg.tmp").c_str(), 0700));
    // False is the refused write, 5 the value from before it, and True says the key still exists.
    EXPECT_EQ(CallKeyInt("SetAndGetInt", "score", 6), "False 5 True");
    // The managed setter turns the refusal into its own exception.
    EXPECT_EQ(CallKeyInt("SetInt", "score", 6), "PlayerPrefsException:Could not store preference value");
    // Without a product name nothing is written either.
    settings.m_ProductName = "";
    // The context points at this same settings object, so the emptied name takes effect without
    // installing it again. The key was never written: -1 is the default of the read, and the last
    // False says the key is absent.
    EXPECT_EQ(CallKeyInt("SetAndGetInt", "other", 1), "False -1 False");
}

TEST_F(BaseClassBindingsTest, PreferencesFromAnotherThreadRaiseTheGuardsText)
{
    // The guard names the internal call TrySetInt, not the managed method that leads to it.
    const std::string guard = "TrySetInt  can only be called from the main thread.\n"
                              "Constructors and field initializers will be executed from the loading thread when "
                              "loading a scene.\nDon't use this function in the constructor or field initializers, "
                              "instead move initialization code to the Awake or Start function.";
    // Must exist before the call, since the same text is expected twice: in the exception that
    // reaches the caller and in the log.
    LogCapture log;
    EXPECT_EQ(Call("SetOnAnotherThread", nullptr), "ArgumentException:" + guard);
    EXPECT_TRUE(log.Contains(guard.c_str())) << log.Text();
}

TEST_F(BaseClassBindingsTest, LayerNamesAndTheirBounds)
{
    RegisterDefaultLayer(9, "Water Plants");
    EXPECT_EQ(CallInt("LayerToName", 9), "'Water Plants'");
    // An index within range but without a name gives an empty string too, so the answer alone does
    // not tell it from a bad index.
    EXPECT_EQ(CallInt("LayerToName", 30), "''");
    // Valid layers run from 0 to 31, so 32 and -1 are the nearest indexes outside on either side.
    for (int outside : { 32, -1, 1000 })
    {
        // A new capture for each index, so that the message of one round cannot satisfy the check
        // of the next.
        LogCapture log;
        EXPECT_EQ(CallInt("LayerToName", outside), "''") << outside;
        EXPECT_TRUE(log.Contains("Layer index out of bounds")) << outside;
    }
    void* plants[] = { Text("Water Plants") };
    // Invoke gives back the boxed int instead of a text. Unboxing yields a pointer into that
    // object, so the value is read at once, and the call must not have returned null.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Invoke("NameToLayer", plants))), 9);
    void* unknown[] = { Text("No Such Layer") };
    // An unknown name gives -1, because 0 is itself a valid layer.
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(Invoke("NameToLayer", unknown))), -1);
    // Layer names are global, so the defaults are put back for later tests. The checks above are
    // all EXPECTs, which carry on after a failure, so this line is still reached.
    RegisterDefaultTagsAndLayers();
}

TEST_F(BaseClassBindingsTest, TheTableHoldsTheCallsInOrder)
{
    // The arrays hold names without their common prefix: "LayerMask::LayerToName" is compared as
    // "VornaEngine.LayerMask::LayerToName".
    const char* const expected[] = {
        "LayerMask::LayerToName", "LayerMask::NameToLayer", "PlayerPrefs::TrySetInt", "PlayerPrefs::TrySetFloat",
        "PlayerPrefs::TrySetSetString", "PlayerPrefs::GetInt", "PlayerPrefs::GetFloat", "PlayerPrefs::GetString",
        "PlayerPrefs::HasKey", "PlayerPrefs::DeleteKey", "PlayerPrefs::DeleteAll", "PlayerPrefs::Save",
    };
    const char* const systemInfo[] = {
        "get_operatingSystem", "get_processorType", "get_processorCount", "get_systemMemorySize",
        "get_graphicsMemorySize", "get_graphicsDeviceName", "get_graphicsDeviceVendor", "get_graphicsDeviceID",
        "get_graphicsDeviceVendorID", "get_graphicsDeviceVersion", "get_graphicsShaderLevel",
        "get_graphicsPixelFillrate", "get_supportsShadows", "get_supportsRenderTextures", "get_supportsImageEffects",
        "get_supports3DTextures", "get_supportsComputeShaders", "get_supportsInstancing",
        "get_supportedRenderTargetCount", "get_supportsVertexPrograms", "SupportsRenderTextureFormat",
        "get_npotSupport", "get_deviceUniqueIdentifier", "get_deviceName", "get_deviceModel",
        "get_supportsAccelerometer", "get_supportsGyroscope", "get_supportsLocationService", "get_supportsVibration",
        "get_deviceType", "get_maxTextureSize",
    };
    const char* const after[] = {
        "Coroutine::ReleaseCoroutine", "ScriptableObject::CreateInstance", "ScriptableObject::CreateInstanceFromType",
        "ScriptableObject::Internal_CreateScriptableObject", "Resources::FindObjectsOfTypeAll",
        "Resources::GetBuiltinResource", "Resources::LoadAssetAtPath", "Resources::Load", "Resources::LoadAll",
        "Resources::UnloadAsset", "Resources::UnloadUnusedAssets", "AssetBundleCreateRequest::get_assetBundle",
        "AssetBundle::CreateFromMemory", "AssetBundle::CreateFromFile",
        "AudioSettings::get_driverCaps", "AudioSettings::get_speakerMode", "AudioSettings::set_speakerMode",
        "AudioSettings::get_dspTime", "AudioSettings::get_outputSampleRate", "AudioSettings::set_outputSampleRate",
        "AudioSettings::SetDSPBufferSize", "AudioSettings::GetDSPBufferSize", "AudioListener::get_volume",
        "AudioListener::set_volume", "AudioListener::get_pause", "AudioListener::set_pause",
        "AudioListener::GetOutputDataHelper", "AudioListener::GetSpectrumDataHelper", "Microphone::Start",
        "Microphone::End", "Microphone::IsRecording", "Microphone::GetPosition", "Microphone::GetDeviceCaps",
        "AudioClip::Construct_Internal", "AudioSource::get_minVolume",
        "AudioSource::set_minVolume", "AudioSource::get_maxVolume",
        "AudioSource::set_maxVolume", "AudioSource::get_rolloffFactor", "AudioSource::set_rolloffFactor",
        "ScriptableObject::INTERNAL_CALL_SetDirty", "AssetBundle::get_mainAsset", "AssetBundle::Contains",
        "AssetBundle::Load", "AssetBundle::LoadAsync", "AssetBundle::LoadAll", "AssetBundle::Unload",
        "Profiler::GetRuntimeMemorySize", "Microphone::get_devices",
    };
    // Appends the groups in table order. The first 12 names fill rows 0 to 11, the 31 of
    // SystemInfo rows 12 to 42, and the next group starts at row 43, so a call added to the table
    // must be added here at the same place.
    std::vector<std::string> all;
    for (const char* name : expected)
        all.push_back(std::string("VornaEngine.") + name);
    for (const char* name : systemInfo)
        all.push_back(std::string("VornaEngine.SystemInfo::") + name);
    for (const char* name : after)
        all.push_back(std::string("VornaEngine.") + name);
    for (const char* name : {"get_enabled", "set_enabled", "get_enableBinaryLog", "set_enableBinaryLog", "get_logFile",
                             "set_logFile", "AddFramesFromFile", "BeginSample", "BeginSampleOnly", "EndSample",
                             "get_usedHeapSize", "GetMonoHeapSize", "GetMonoUsedSize"})
        all.push_back(std::string("VornaEngine.Profiler::") + name);
    // Written out in full because its namespace differs from that of the other rows.
    all.push_back("VornaEngineInternal.Reproduction::CaptureScreenshot");
    // The host's own rows; the player puts the audio components' rows before them in slot 1.
    const InternalCallTable& table = GetBaseClassBindingsTable();
    // The table carries no length, so its rows are counted up to the null name; a table without
    // names counts as 0.
    size_t count = 0;
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // An ASSERT, because the loop below indexes both lists with this one count and would run past
    // the end of the shorter list.
    ASSERT_EQ(count, all.size());
    // Made into a std::string so that the texts are compared, not the addresses.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), all[i]);
}

// The obsolete properties only report; reads give 0 and writes change nothing.
TEST_F(BaseClassBindingsTest, ObsoleteAudioSourcePropertiesReportOncePerCall)
{
    // mono_object_new allocates the object without running a constructor, so no native audio
    // source is attached here and the properties have to answer without one.
    MonoObject* source = mono_object_new(mono_domain_get(), world.manager->FindClass("AudioSource", "VornaEngine"));
    LogCapture capture;
    void* arguments[] = { source };
    EXPECT_EQ(Call("ObsoleteAudioSource", arguments), "0 0 0 0");
    for (const char* property : { "minVolume", "maxVolume", "rolloffFactor" })
    {
        const std::string message =
            std::string(property) + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
        int reports = 0;
        for (const CapturedLine& line : capture.Lines())
            reports += line.text.find(message) != std::string::npos ? 1 : 0;
        // Seven reports in all: two for minVolume, two for maxVolume and three for rolloffFactor.
        // Repeats have to stay separate lines, so a log that merged equal messages would fail
        // here.
        EXPECT_EQ(reports, std::string(property) == "rolloffFactor" ? 3 : 2) << property;
    }
}
}
