// The Direct3D 9 device object: its base fields, target and window sizes, profiler markers,
// destruction order and the fatal end of a missing reference rasterizer.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

TEST(D3D9GfxDevice, BaseFieldsAndSizes)
{
    D3D9TestEnvironment env;
    GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    D3D9GfxDevice& d3d = *static_cast<D3D9GfxDevice*>(device);
    EXPECT_EQ(kGfxDeviceKindD3D9, device->GetRenderer());
    EXPECT_FALSE(device->UsesOpenGLTextureCoords());
    EXPECT_TRUE(device->UsesHalfTexelOffset());
    EXPECT_EQ(1, device->GetMaxBufferedFrames());
    EXPECT_EQ(GetD3D9Device(), device->GetNativeGfxDevice());
    EXPECT_EQ(0, d3d.GetWindowWidth());
    EXPECT_EQ(0, d3d.GetWindowHeight());
    device->SetCurrentWindowSize(320, 200);
    EXPECT_EQ(320, d3d.GetWindowWidth());
    EXPECT_EQ(200, device->GetCurrentTargetHeight());
    // Binding the back buffer again after another target makes its size current.
    device->SetCurrentTargetSize(64, 64);
    RenderSurfaceRef none = nullptr;
    device->SetRenderTargets(1, &none, nullptr, -1);
    EXPECT_EQ(320, device->GetCurrentTargetWidth());
}

TEST(D3D9GfxDevice, ProfilerMarkers)
{
    {
        D3D9TestEnvironment env(true, false);
        ASSERT_NE(nullptr, env.CreateDevice());
        env.device->BeginProfileEvent("Frame");
        env.device->EndProfileEvent();
        EXPECT_EQ(0, env.layer.CountCalls("D3DPERF_BeginEvent"));
        EXPECT_EQ(0, env.layer.CountCalls("D3DPERF_EndEvent"));
    }
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    env.device->BeginProfileEvent("Camera.Render");
    ASSERT_EQ(1u, env.layer.openMarkers.size());
    EXPECT_EQ(u"Camera.Render", env.layer.openMarkers[0]);
    // 99 characters fit with the terminator; 100 do not.
    env.device->BeginProfileEvent(std::string(99, 'a').c_str());
    EXPECT_EQ(std::u16string(99, u'a'), env.layer.openMarkers.back());
    env.device->BeginProfileEvent(std::string(100, 'b').c_str());
    EXPECT_EQ(u"", env.layer.openMarkers.back());
    for (int i = 0; i < 3; ++i)
        env.device->EndProfileEvent();
    EXPECT_TRUE(env.layer.openMarkers.empty());
}

TEST(D3D9GfxDevice, PluginsHearOfTheEndBeforeAnyRelease)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    const int liveBefore = env.layer.liveObjects;
    ASSERT_GT(liveBefore, 0);
    D3D9TestEnvironment::PluginEvents().clear();
    D3D9TestEnvironment::PluginEventLiveObjects().clear();
    // Through the registry, as the player ends it: one shutdown event, from the device itself.
    D3D9TestEnvironment::DestroyThroughRegistry(env.device);
    env.device = nullptr;
    ASSERT_EQ(std::vector<int>{1}, D3D9TestEnvironment::PluginEvents());
    // The event came while every Direct3D object was alive; afterwards none is.
    EXPECT_EQ(std::vector<int>{liveBefore}, D3D9TestEnvironment::PluginEventLiveObjects());
    EXPECT_EQ(0, env.layer.liveObjects);
    EXPECT_EQ(nullptr, GetD3D9Object());
    EXPECT_EQ(0, env.layer.moduleLoads);
}

TEST(D3D9GfxDeviceDeathTest, AMissingReferenceRasterizerEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            D3D9TestEnvironment env;
            env.layer.createDeviceResult = D3DERR_NOTAVAILABLE;
            env.CreateDevice(true);
        },
        ::testing::ExitedWithCode(1), "REFRAST not available");
}

// A device made without a window is still released with its object.
TEST(D3D9GfxDevice, ADeviceWithoutAWindowIsReleasedToo)
{
    D3D9TestEnvironment env;
    SetD3D9ContextServices(D3D9ContextServices());
    ASSERT_NE(nullptr, env.CreateDevice());
    EXPECT_EQ(nullptr, GetD3D9DeviceWindow());
    EXPECT_EQ(1, env.layer.CountCalls("CreateDevice"));
    env.DestroyDevice();
    EXPECT_EQ(0, env.layer.liveObjects);
    EXPECT_EQ(nullptr, GetD3D9Device());
}
