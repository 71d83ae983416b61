// The engine teardown the player installs for an accepted quit.
#include <gtest/gtest.h>
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "PlatformDependent/WinPlayer/PlayerShellServices.h"
#include "PlatformDependent/WinPlayer/PlayerSubsystemSetup.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"

namespace
{
// Has static lifetime, so it outlives the profiler manager and can still be entered after the
// teardown.
ProfilerInformation gAfterShutdownMarker("Test.AfterShutdown", kProfilerRender);
}

TEST(PlayerEngineShutdown, TheCleanupDeletesTheProfilerAndLaterMarkersRecordNothing)
{
    ResetPlayerShellServices();
    ResetPlayerMainWindowState();
    // Assigned after the reset, so that PlayerCleanup reaches the real engine teardown through
    // this hook.
    GetPlayerShellServices().shutdownEngine = &ShutdownPlayerEngine;
    InitializeProfiler();
    ProfilerManager* manager = GetProfilerManagerPtr();
    ASSERT_NE(manager, nullptr);
    // Recording a frame when the player quits.
    manager->SetEnabled(true);
    // The frame and region are deliberately left open, so the teardown has to cope with a profiler
    // in the middle of recording.
    manager->StartNewFrame();
    manager->EnterRegion(kProfilerPlayerLoopRegion);

    PlayerCleanup();
    EXPECT_EQ(GetProfilerManagerPtr(), nullptr);
    EXPECT_FALSE(IsProfilerActive());
    {
        // Begins and ends the marker with no manager present; this must neither crash nor bring a
        // new manager into being.
        PROFILER_AUTO(gAfterShutdownMarker, nullptr);
    }
    EXPECT_EQ(GetProfilerManagerPtr(), nullptr);
    ResetPlayerShellServices();
    ResetPlayerMainWindowState();
}
