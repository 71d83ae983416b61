// VornaEngine.Screen and VornaEngine.Display reached from C#: the size from another thread, requests
// that take effect at the next frame only, the full-screen request recorded only for a change, the
// platform's answers, one auto-rotation bit, the display modes and the display's screen buffers.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/ScriptingRenderBuffer.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// A screen whose switches take effect at once and are counted.
class SwitchCountingScreen : public ScreenManager
{
public:
    int switches = 0;
    int lastRefreshRate = 0;
    bool lastFullscreen = false;
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        ++switches;
        lastRefreshRate = refreshRate;
        lastFullscreen = fullscreen;
        SetBaseSize(width, height);
        SetBaseFullscreen(fullscreen);
        return true;
    }
    Resolutions GetResolutions() const override { return { { 640, 480, 60 }, { 1024, 768, 75 } }; }
    Resolution GetCurrentResolution() const override { return { 1920, 1080, 60 }; }
    void ForceWindowed() { SetBaseFullscreen(false); }
};

class ScreenBindingsTest : public BindingCallTest
{
protected:
    ScreenBindingsTest() : BindingCallTest("ScreenCalls") {}
    void SetUp() override
    {
        BindingCallTest::SetUp();
        m_Previous = GetScreenManagerPtr();
        screen.SetBaseSize(640, 480);
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        SetScreenManager(m_Previous);
        BindingCallTest::TearDown();
    }
    std::string Request(int width, int height, bool fullscreen, int refreshRate)
    {
        void* arguments[] = { &width, &height, &fullscreen, &refreshRate };
        return Call("RequestResolution", arguments);
    }
    ScriptingRenderBuffer Buffer(const char* name)
    {
        MonoObject* boxed = Invoke(name, nullptr);
        return boxed != nullptr ? *static_cast<ScriptingRenderBuffer*>(mono_object_unbox(boxed)) : ScriptingRenderBuffer{ -1, nullptr };
    }

    SwitchCountingScreen screen;

private:
    ScreenManager* m_Previous = nullptr;
};
}  // namespace

TEST_F(ScreenBindingsTest, TheSizeIsReadableFromAnotherThread)
{
    EXPECT_EQ(Call("SizeFromAnotherThread", nullptr), "640x480");
}

TEST_F(ScreenBindingsTest, ARequestedResolutionTakesEffectAtTheNextFrameOnly)
{
    EXPECT_EQ(Request(800, 600, false, 60), "640x480");
    EXPECT_EQ(screen.switches, 0);
    screen.Update();
    EXPECT_EQ(Call("Size", nullptr), "800x600");
    EXPECT_EQ(screen.switches, 1);
    EXPECT_EQ(screen.lastRefreshRate, 60);

    // The display's request: full screen, refresh rate -1.
    int w = 320, h = 200;
    void* arguments[] = { &w, &h };
    Call("SetDisplayResolution", arguments);
    EXPECT_EQ(Call("DisplaySize", nullptr), "800x600 800x600");
    screen.Update();
    EXPECT_EQ(Call("DisplaySize", nullptr), "320x200 320x200");
    EXPECT_TRUE(screen.lastFullscreen);
    EXPECT_EQ(screen.lastRefreshRate, -1);
}

TEST_F(ScreenBindingsTest, FullScreenIsRequestedOnlyForAChange)
{
    bool on = true;
    void* arguments[] = { &on };
    EXPECT_EQ(Call("SetFullScreen", arguments), "False");  // requested, not yet applied
    screen.Update();
    EXPECT_EQ(screen.switches, 1);
    EXPECT_EQ(Call("SetFullScreen", arguments), "True");  // already full screen: nothing recorded
    screen.ForceWindowed();
    screen.Update();  // a recorded request would switch back to full screen here
    EXPECT_EQ(screen.switches, 1);
}

TEST_F(ScreenBindingsTest, PlatformAnswersAutorotationAndDisplayModes)
{
    EXPECT_EQ(Call("PlatformValues", nullptr), "0 -1");
    const int all = ScreenManager::kAutorotateToPortrait | ScreenManager::kAutorotateToPortraitUpsideDown |
                    ScreenManager::kAutorotateToLandscapeLeft | ScreenManager::kAutorotateToLandscapeRight;
    screen.SetAutorotationFlag(all, true);
    EXPECT_EQ(Call("ClearLandscapeLeft", nullptr), "True True False True");
    EXPECT_EQ(Call("Resolutions", nullptr), "2: 640x480@60 1024x768@75 current 1920x1080@60");
}

TEST_F(ScreenBindingsTest, TheDisplaysBuffersHaveNullHandles)
{
    for (const char* name : { "DisplayColorBuffer", "DisplayDepthBuffer" })
    {
        const ScriptingRenderBuffer buffer = Buffer(name);
        EXPECT_EQ(buffer.m_RenderTextureInstanceID, 0) << name;
        EXPECT_EQ(buffer.m_BufferPtr, nullptr) << name;
    }
}

// Before start-up makes the screen manager (or after clean-up releases it) a loading thread may
// still ask for the size: it reads zero instead of dereferencing the missing manager.
TEST_F(ScreenBindingsTest, WithoutAScreenManagerTheSizeIsZeroOnEveryThread)
{
    SetScreenManager(nullptr);
    EXPECT_EQ(Call("Size", nullptr), "0x0");
    EXPECT_EQ(Call("SizeFromAnotherThread", nullptr), "0x0");
    EXPECT_EQ(Call("DisplaySize", nullptr), "0x0 0x0");
}
