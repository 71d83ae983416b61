/*
 * Checks the table of graphics functions that the player loop calls, using a device that logs its
 * calls as strings. A test installs the table, makes a device (or none) current through a
 * ScopedGfxDevice, drives the table or a whole player frame, and then compares the log with an
 * exact list. The table is shared state reached through GetPlayerLoopServices(), so each test ends
 * by resetting it.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDevicePlayerLoopServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
// Adds the frame operations the recording device leaves to the base class.
class FrameRecordingDevice : public RecordingGfxDevice
{
public:
    int threaded = 0;
    // Leaves no log entry, so the threading queries below do not show up in the expected call
    // list.
    int IsRenderingThreaded() const override { return threaded; }
    bool HandleInvalidState() override
    {
        calls.push_back("HandleInvalidState()");
        return true;
    }
    void ResetFrameStats() override { calls.push_back("ResetFrameStats()"); }
    void BeginFrameStats() override { calls.push_back("BeginFrameStats()"); }
    void EndFrameStats() override { calls.push_back("EndFrameStats()"); }
    void SynchronizeStats() override { calls.push_back("SynchronizeStats()"); }
};
}

TEST(GfxDevicePlayerLoopServices, ForwardEachFrameOperationToTheCurrentDevice)
{
    InstallGfxDevicePlayerLoopServices();
    const PlayerLoopGfxServices& gfx = GetPlayerLoopServices().gfx;
    FrameRecordingDevice device;
    {
        ScopedGfxDevice scope(&device);
        EXPECT_EQ(0, gfx.isRenderingThreaded());
        // Changing the device between two queries shows that the table asks it each time and does
        // not keep the first answer.
        device.threaded = 1;
        EXPECT_EQ(1, gfx.isRenderingThreaded());
        gfx.beginFrame();
        EXPECT_TRUE(gfx.isInsideFrame());
        gfx.endFrame();
        EXPECT_FALSE(gfx.isInsideFrame());
        gfx.presentFrame();
        gfx.resetFrameStats();
        gfx.beginFrameStats();
        gfx.endFrameStats();
        // This shows up in the log as SynchronizeStats(), not under a name of its own.
        gfx.endProfiledFrame();
        EXPECT_TRUE(gfx.isValidState());
        device.validState = false;
        // Both validity queries are logged, hence the two IsValidState() entries, while
        // isInsideFrame() adds none.
        EXPECT_FALSE(gfx.isValidState());
        gfx.handleInvalidState();
    }
    const std::vector<std::string> expected = {"BeginFrame()",       "EndFrame()",        "PresentFrame()",
                                               "ResetFrameStats()",  "BeginFrameStats()", "EndFrameStats()",
                                               "SynchronizeStats()", "IsValidState()",    "IsValidState()",
                                               "HandleInvalidState()"};
    EXPECT_EQ(expected, device.calls);
    ResetPlayerLoopServices();
}

TEST(GfxDevicePlayerLoopServices, WithoutADeviceNothingHappensAndTheStateIsValid)
{
    InstallGfxDevicePlayerLoopServices();
    const PlayerLoopGfxServices& gfx = GetPlayerLoopServices().gfx;
    // A null device is current for the rest of the test, so the calls below must cope without one.
    ScopedGfxDevice scope(nullptr);
    EXPECT_EQ(0, gfx.isRenderingThreaded());
    EXPECT_FALSE(gfx.isInsideFrame());
    EXPECT_TRUE(gfx.isValidState());
    gfx.beginFrame();
    gfx.presentFrame();
    gfx.handleInvalidState();
    ResetPlayerLoopServices();
}

TEST(GfxDevicePlayerLoopServices, LostDeviceFrameAsksTheDeviceToRecover)
{
    InstallGfxDevicePlayerLoopServices();
    FrameRecordingDevice device;
    device.validState = false;
    {
        ScopedGfxDevice scope(&device);
        PlayerRenderFrame(true);
    }
    // The exact list also proves what is absent: after HandleInvalidState() the frame neither ends
    // nor presents through this device.
    const std::vector<std::string> expected = {"BeginFrame()", "IsValidState()", "HandleInvalidState()"};
    EXPECT_EQ(expected, device.calls);
    ResetPlayerLoopServices();
}
