/*
 * Drives device selection from command line options and player settings through to a created
 * device or a fatal error. A fake factory logs each attempt as "kind:flags" and succeeds only for
 * the kinds a test switches on, so the log shows the order of fallbacks and the flags passed. The
 * options, attempts and switches are file-level variables because the hooks are plain functions;
 * the fixture clears them before each test and removes the hooks afterwards. Later tests take the
 * factory away to reach direct creation, and the last one follows device events into a loaded
 * plug-in.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"

namespace
{
std::vector<std::string> s_Args;
bool HasArg(const char* name)
{
    // The dash is added here and case is ignored, so "-FORCE-GFX-MT" matches "force-gfx-mt" while
    // an argument without a dash cannot match.
    for (const std::string& a : s_Args)
        if (strcasecmp(a.c_str(), (std::string("-") + name).c_str()) == 0)
            return true;
    return false;
}

// Records which kinds were attempted (with their flags) and which succeed.
std::vector<std::string> s_Attempts;
// Indexed by device kind, 0 to 8.
bool s_Succeeds[9];
std::vector<std::string> s_FatalErrors;

GfxDevice* RecordingFactory(int kind, UInt32 flags)
{
    // Logged before the success check, so failed attempts are visible too. In the flags, 1 stands
    // for threaded, 2 for the reference device and 4 for direct; they add up, as in "1:5".
    s_Attempts.push_back(std::to_string(kind) + ":" + std::to_string(flags));
    // The range test must come first, because kind is used as an array index.
    if (kind < 0 || kind > 8 || !s_Succeeds[kind])
        return nullptr;
    return VORNA_NEW(RecordingGfxDevice, kMemGfxDevice)(GfxDeviceKind(kind));
}
void CaptureFatal(const char* message) { s_FatalErrors.push_back(message); }

class GfxDeviceSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceSelection();
        s_Args.clear();
        s_Attempts.clear();
        s_FatalErrors.clear();
        std::memset(s_Succeeds, 0, sizeof(s_Succeeds));
        SetClientGfxDeviceFactory(RecordingFactory);
        SetGfxFatalErrorHandler(CaptureFatal);
        // Tests may change the global caps, so they are saved here and put back in TearDown().
        m_SavedCaps = gGraphicsCaps;
        // A value that is neither 0 nor 1, so a test can tell whether initialization chose a
        // colour space at all.
        SetActiveColorSpace(-1);
    }
    void TearDown() override
    {
        // Some tests have already destroyed their device; this second call then finds nothing
        // registered and does nothing.
        DestroyGfxDevice();
        SetClientGfxDeviceFactory(nullptr);
        SetGfxFatalErrorHandler(nullptr);
        ResetGfxDeviceSelection();
        gGraphicsCaps = m_SavedCaps;
    }
    void Parse(std::vector<std::string> args)
    {
        // Kept in the file-level list because HasArg() receives only an option name and has to
        // find the arguments there.
        s_Args = args;
        ParseGfxDeviceCommandLine(HasArg);
    }
    // Runs selection and returns its log.
    std::string Initialize(const GfxDeviceSetupInput& input, bool* result)
    {
        // The log goes to standard output, so capturing must start before the call. The success
        // flag leaves through the pointer and the text is returned.
        testing::internal::CaptureStdout();
        *result = InitializeGfxDevice(input);
        return testing::internal::GetCapturedStdout();
    }
    GraphicsCaps m_SavedCaps;
};
}

TEST_F(GfxDeviceSelection, CommandLineOptions)
{
    // A kind of -1 means nothing is forced, and 3 means no threading override. The pairs fix which
    // option wins: direct (0) and single-threaded (2) both beat mt (1), GLES 2.0 beats D3D9, and
    // GLES 1.1 and D3D11 beat OpenGL.
    struct Case { std::vector<std::string> args; int kind; int override_; bool ref; } cases[] = {
        { {}, -1, 3, false },
        { { "-force-gfx-direct", "-force-gfx-mt" }, -1, 0, false },
        { { "-force-gfx-st", "-force-gfx-mt" }, -1, 2, false },
        { { "-FORCE-GFX-MT" }, -1, 1, false },
        { { "-force-d3d9", "-force-gles20" }, 8, 3, false },
        { { "-force-gles11", "-force-opengl" }, 7, 3, false },
        { { "-force-d3d11", "-force-opengl" }, 2, 3, false },
        { { "-force-d3d9-ref" }, -1, 3, true },
        { { "force-opengl" }, -1, 3, false }, // without the dash it is no option
    };
    for (const Case& c : cases)
    {
        // SetUp() runs once for the whole test, so each case must clear the choices of the one
        // before.
        ResetGfxDeviceSelection();
        Parse(c.args);
        EXPECT_EQ(c.kind, GetForcedGfxDeviceKind());
        EXPECT_EQ(c.override_, GetGfxThreadingOverride());
        EXPECT_EQ(c.ref, GetForceD3D9RefDevice());
    }
}

TEST_F(GfxDeviceSelection, NormalOrderFallsBackToOpenGL)
{
    s_Succeeds[kGfxDeviceKindOpenGL] = true;
    // The fields ask for threading, no D3D11, and linear colour.
    GfxPlayerSettingsInput settings = { true, false, 1 };
    bool ok = false;
    const std::string log = Initialize(GfxDeviceSetupInput{ 4, false, false, &settings }, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ("D3D9 initialization failed, trying OpenGL\n", log);
    // D3D9 (1) is tried first and fails, then OpenGL (0) gets the same threaded flag.
    const std::vector<std::string> expected = { "1:1", "0:1" };
    EXPECT_EQ(expected, s_Attempts);
    EXPECT_EQ(kGfxDeviceKindOpenGL, GetGfxDevice().GetRenderer());
    EXPECT_EQ(0, GetActiveColorSpace()); // linear asked, but no sRGB support
}

TEST_F(GfxDeviceSelection, DX11FirstWhenSettingsAskAndLinearWithSRGB)
{
    s_Succeeds[kGfxDeviceKindD3D11] = true;
    gGraphicsCaps.hasSRGBReadWrite = true;
    GfxPlayerSettingsInput settings = { false, true, 1 };
    bool ok = false;
    const std::string log = Initialize(GfxDeviceSetupInput{ 4, false, false, &settings }, &ok);
    EXPECT_TRUE(ok);
    // The first attempt succeeds, so there is no fallback to report.
    EXPECT_EQ("", log);
    const std::vector<std::string> expected = { "2:0" }; // settings refuse threading
    EXPECT_EQ(expected, s_Attempts);
    EXPECT_EQ(1, GetActiveColorSpace());
}

TEST_F(GfxDeviceSelection, ForcedKindFailingFallsBackInOrder)
{
    Parse({ "-force-opengl" });
    s_Succeeds[kGfxDeviceKindOpenGL] = false;
    GfxPlayerSettingsInput settings = { true, true, 0 };
    // Starts as the opposite of the expected result, so the check fails if initialization never
    // writes it.
    bool ok = true;
    const std::string log = Initialize(GfxDeviceSetupInput{ 2, false, false, &settings }, &ok);
    EXPECT_FALSE(ok);
    // Only the D3D9 failure is logged; the failed forced attempt and the failed D3D11 attempt add
    // no line of their own.
    EXPECT_EQ("Forcing GfxDevice: 0\nD3D9 initialization failed, trying OpenGL\n", log);
    // The forced OpenGL device is direct (4) with the threaded bit (1); the normal order keeps flags 1.
    const std::vector<std::string> expected = { "0:5", "2:1", "1:1", "0:1" };
    EXPECT_EQ(expected, s_Attempts);
    ASSERT_EQ(1u, s_FatalErrors.size());
    // A result of 0 from find() means the message starts with this text. It names Direct3D 9
    // although OpenGL was the last kind tried.
    EXPECT_EQ(0u, s_FatalErrors[0].find("Failed to initialize Direct3D 9.\r\nMake sure"));
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceSelection, ThreadingRules)
{
    // One processor means no threading unless mt is forced, and two mean threading. Settings that
    // refuse it, an automated run or the st option turn it off again. Direct adds 4 to the
    // threaded bit (5), the reference option adds 2 (3).
    struct Case { int processors; bool batch, automated; bool hasSettings, mt; std::vector<std::string> args; const char* attempt; } cases[] = {
        { 1, false, false, false, false, {}, "1:0" },
        { 1, false, false, false, false, { "-force-gfx-mt" }, "1:1" },
        { 2, false, false, false, false, {}, "1:1" },
        { 2, false, false, true, false, {}, "1:0" },
        { 2, false, true, false, false, {}, "1:0" },
        { 2, false, false, false, false, { "-force-gfx-st" }, "1:0" },
        { 2, false, false, false, false, { "-force-gfx-direct" }, "1:5" },
        { 2, false, false, false, false, { "-force-d3d9-ref" }, "1:3" },
    };
    for (const Case& c : cases)
    {
        ResetGfxDeviceSelection();
        s_Attempts.clear();
        std::memset(s_Succeeds, 0, sizeof(s_Succeeds));
        s_Succeeds[kGfxDeviceKindD3D9] = true;
        Parse(c.args);
        GfxPlayerSettingsInput settings = { c.mt, false, 0 };
        bool ok = false;
        // Settings are passed as null when the case has none, which differs from settings that
        // refuse threading: with two processors the first gives "1:1", the second "1:0".
        Initialize(GfxDeviceSetupInput{ c.processors, c.batch, c.automated, c.hasSettings ? &settings : nullptr }, &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(1u, s_Attempts.size());
        EXPECT_EQ(c.attempt, s_Attempts[0]) << c.processors << " processors";
        // Each case must start without a device, so this one goes before the next is created.
        DestroyGfxDevice();
    }
}

TEST_F(GfxDeviceSelection, FailingReferenceDeviceStops)
{
    Parse({ "-force-d3d9-ref" });
    bool ok = true;
    const std::string log = Initialize(GfxDeviceSetupInput{ 1, false, false, nullptr }, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ("", log);
    // The single entry shows that OpenGL is not tried after a reference device fails. The flag is
    // a bare 2 because there is only one processor.
    const std::vector<std::string> expected = { "1:2" };
    EXPECT_EQ(expected, s_Attempts);
    ASSERT_EQ(1u, s_FatalErrors.size());
    EXPECT_EQ("Failed to initialize Direct3D 9 REF device.\r\nMake sure you have DX9 SDK installed.", s_FatalErrors[0]);
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceSelection, UnknownKindsCreateNothing)
{
    EXPECT_EQ(nullptr, CreateRealGfxDevice(3, false));
    EXPECT_EQ(nullptr, CreateRealGfxDevice(6, false));
    EXPECT_EQ(nullptr, CreateRealGfxDevice(-1, false));
    EXPECT_EQ(nullptr, CreateRealGfxDevice(99, false));
    // No Direct3D or OpenGL backend is installed here.
    EXPECT_EQ(nullptr, CreateRealGfxDevice(kGfxDeviceKindD3D9, false));
    EXPECT_EQ(nullptr, CreateRealGfxDevice(kGfxDeviceKindOpenGL, false));
}

namespace
{
bool s_RefSeen = false;
GfxDevice* D3D9Creator(bool useRef)
{
    // Remembers the flag and creates nothing, so the test can watch the argument without needing a
    // backend.
    s_RefSeen = useRef;
    return nullptr;
}
}

TEST_F(GfxDeviceSelection, ReferenceFlagReachesOnlyDirect3D9)
{
    SetClientGfxDeviceFactory(nullptr); // direct creation through the creators
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, D3D9Creator);
    EXPECT_EQ(nullptr, CreateClientGfxDevice(kGfxDeviceKindD3D9, kGfxCreateDeviceUseRef));
    EXPECT_TRUE(s_RefSeen);
    // Undone here because TearDown() clears the factory and the error handler but does not name
    // this creator.
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
}

TEST_F(GfxDeviceSelection, BatchModeCreatesTheNullDeviceDirectly)
{
    // With no factory, selection creates the device itself, which is why the client and the real
    // device turn out to be the same object below.
    SetClientGfxDeviceFactory(nullptr);
    SetForcedGfxDeviceKind(kGfxDeviceKindNull);
    bool ok = false;
    const std::string log = Initialize(GfxDeviceSetupInput{ 8, true, false, nullptr }, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ("Forcing GfxDevice: 4\n"
              "NullGfxDevice:\n"
              "    Version:  NULL 1.0 [1.0]\n"
              "    Renderer: Null Device\n"
              "    Vendor:   Vorna Technologies\n",
              log);
    EXPECT_EQ(kGfxDeviceKindNull, GetGfxDevice().GetRenderer());
    EXPECT_EQ(&GetGfxDevice(), &GetRealGfxDevice());
    UInt8 pixels[16];
    // The pattern makes a write visible: the null device reports success for the 2 x 2 capture but
    // must leave all 16 bytes as they were.
    std::memset(pixels, 0xAB, sizeof(pixels));
    EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, 2, 2, pixels));
    for (UInt8 p : pixels)
        EXPECT_EQ(0xAB, p);
    EXPECT_EQ(-1, GetActiveColorSpace()); // no player settings given
}

TEST_F(GfxDeviceSelection, PluginsLearnOfTheDevicesStartAndShutdown)
{
    // Loaded before any device exists, the plug-in hears of the device when it is made. Its end
    // is the backend's to tell (from its destruction): the registry's DestroyGfxDevice adds no
    // second event, so this recording device, which tells nothing, goes silently.
    void* module = dlopen(VORNA_TEST_DEVICE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    ASSERT_GE(LoadPluginGraphicsCallbacks(module), 0);
    // These references point at the plug-in's own variables, so later reads see each change
    // without another lookup.
    int& calls = *static_cast<int*>(dlsym(module, "g_DeviceCalls"));
    int& lastEvent = *static_cast<int*>(dlsym(module, "g_LastDeviceEvent"));
    int& lastKind = *static_cast<int*>(dlsym(module, "g_LastDeviceKind"));
    // The checks compare with this starting count, so events from earlier use of the plug-in do
    // not matter.
    const int before = calls;
    s_Succeeds[kGfxDeviceKindOpenGL] = true;
    bool ok = false;
    Initialize(GfxDeviceSetupInput{1, false, false, nullptr}, &ok);
    ASSERT_TRUE(ok);
    // Exactly one event, although D3D9 comes before OpenGL in the normal order and fails here: a
    // failed attempt must not reach the plug-in.
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(lastEvent, kGfxDeviceEventInitialize);
    EXPECT_EQ(lastKind, int(kGfxDeviceKindOpenGL));
    DestroyGfxDevice();
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(lastEvent, kGfxDeviceEventInitialize);
}
