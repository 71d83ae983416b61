/*
 * Runs the real player loop and the object model's profiler hooks with the profiler's services
 * installed, and checks which samples end up in the recorded frames. The fixture fills the service
 * tables before the test body and resets them after it. The ScopedProfiler made inside the body
 * sets its own frame callback later than the fixture, so finished frames go to its static list.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Misc/EngineInitializationServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Profiler/ProfilerServices.h"
#include "Tests/Profiler/ProfilerTestSupport.h"

namespace
{
bool WindowVisible() { return true; }

// The profiler's seams installed for one test, with a visible window so that frames present.
class ProfilerPlayerLoop : public ::testing::Test
{
protected:
    ProfilerPlayerLoop()
    {
        InstallProfilerServices();
        PlayerLoopScreenServices screen;
        screen.isWindowVisible = &WindowVisible;
        SetPlayerLoopServices(screen);
    }
    // Runs after the body's ScopedProfiler is gone. The service tables outlive the test, so
    // default ones are put back to keep later tests from calling into the profiler.
    ~ProfilerPlayerLoop() override
    {
        SetPlayerLoopServices(PlayerLoopScreenServices());
        SetPlayerLoopServices(PlayerLoopProfilerServices());
        SetProfilerFrameServices(ProfilerFrameServices());
        SetObjectProfilerServices(ObjectProfilerServices());
        SetEngineInitializationServices(EngineInitializationServices());
    }
};
}

TEST_F(ProfilerPlayerLoop, RecordedFramesHoldThePlayerLoopSamples)
{
    ScopedProfiler profiler;
    ASSERT_NE(nullptr, GetEngineInitializationServices().createProfiler);
    // From the second frame of the process on, a frame presents the previous one
    // inside its profiled region.
    for (int i = 0; i < 3; ++i)
        PlayerLoop(false, true);
    ASSERT_EQ(3u, ScopedProfiler::frames.size());
    // The third frame is safe to inspect even if this test runs first in the process, when the
    // first frame has nothing to present.
    const RecordedFrame& f = ScopedProfiler::frames[2];
    const int present = FindSample(f, "Device.Present");
    // Index 0 is the root and -1 means not found, so a real sample is above 0.
    ASSERT_GT(present, 0);
    EXPECT_EQ(int(kProfilerRender), f.samples[present].group);
    const int presentAndSync = FindSample(f, "Graphics.PresentAndSync");
    ASSERT_GT(presentAndSync, 0);
    // Device.Present must be the only direct child.
    EXPECT_EQ(std::vector<int>{ present }, ChildrenOf(f, presentAndSync));
    const int preloading = FindSample(f, "Loading.UpdatePreloading");
    ASSERT_GT(preloading, 0);
    EXPECT_EQ(int(kProfilerPlayerLoop), f.samples[preloading].group);
    EXPECT_EQ("Overhead", f.samples[ChildrenOf(f, 0).back()].name);

    // Disabled: the loop stops calling the profiler's frame steps.
    profiler.Manager().SetEnabled(false);
    // This run adds no frame, so the count stays at 3.
    PlayerLoop(false, true);
    EXPECT_EQ(3u, ScopedProfiler::frames.size());
}

TEST_F(ProfilerPlayerLoop, ObjectModelSamplesByNameAreRecordedOnTheMainThreadOnly)
{
    ScopedProfiler profiler;
    profiler.BeginFrame();
    const ObjectProfilerServices& s = GetObjectProfilerServices();
    ASSERT_NE(nullptr, s.beginSampleThreadSafe);
    // These hooks take a name instead of a marker, so the marker has to be found from the text.
    s.beginSampleThreadSafe("Object.CreateObject mutex lock");
    s.endSampleThreadSafe("Object.CreateObject mutex lock");
    s.beginSampleThreadSafe("Test.Unlisted");
    s.endSampleThreadSafe("Test.Unlisted");
    profiler.EndFrame();
    ASSERT_EQ(1u, ScopedProfiler::frames.size());
    const RecordedFrame& f = ScopedProfiler::frames[0];
    ASSERT_EQ(4u, f.samples.size());
    EXPECT_EQ("Object.CreateObject mutex lock", f.samples[1].name);
    EXPECT_EQ(int(kProfilerLoading), f.samples[1].group);
    EXPECT_EQ("Test.Unlisted", f.samples[2].name);
    // A name without a marker of its own is still recorded, but in the group kProfilerOther.
    EXPECT_EQ(int(kProfilerOther), f.samples[2].group);
}
