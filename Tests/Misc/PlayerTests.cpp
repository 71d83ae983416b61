/*
 * Runs PlayerLoop against recording services and compares the calls it makes, in order, with lists
 * of text lines. kSteadyFrame is the reference; tests derive their expected frame from it by
 * removing or inserting lines, or check the presence and position of single lines. Whether the
 * last frame still waits to be presented, and how many frames have run, is kept between calls. For
 * that reason a global environment records the first three frames before any test, and the
 * PlayerLoopTest fixture runs one frame ahead of each test to reach a known state.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <gtest/gtest.h>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Misc/PlayerLoopRecorder.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<std::string> Calls;

// A steady frame (not the first two): non-threaded device, visible window,
// rendering, two fixed steps of 0.02, frame delta 0.016, time scale 1, no
// reproduction log, profiler off, the previous frame rendered and not presented.
const Calls kSteadyFrame = {
    "PlayerConnection.Poll",
    "Profiler.CollectGPUTimerQueries",
    "Begin Substance.Update", "Substance.Update(0)", "End Substance.Update",
    "Screen.SetMouseInsideWindow(1)",
    "Begin Graphics.PresentAndSync",
    "Begin Device.Present", "Gfx.PresentFrame", "Profiler.CollectGPUTimerQueries",
    "End Device.Present",
    "End Graphics.PresentAndSync",
    "Gfx.ResetFrameStats",
    "Begin WaitForTargetFPS", "Time.Sync(1000)", "End WaitForTargetFPS", "Time.Update",
    "Reproduction.KeyInjectionStep", "Reproduction.TimeStep",
    "WebStreams.Update",
    "Begin Loading.UpdatePreloading", "Preload.UpdatePreloading", "End Loading.UpdatePreloading",
    "Scene.BeginFrame",
    "Begin Cleanup Unused Cached Data", "RenderTexture.GarbageCollectTemporary", "TextRendering.Cleanup",
    "End Cleanup Unused Cached Data",
    "Input.ProcessInput",
    "Begin ProcessRemoteInput", "End ProcessRemoteInput",
    "DelayedCalls(4)",
    "Time.StepFixedTime",
    "Physics.ResetInterpolatedTransformPosition", "Audio.FixedUpdate", "Behaviours.FixedUpdate",
    "Animators.PhysicsFirstHalf(0.02)", "AnimationManager.Update", "Physics.FixedUpdate",
    "Animators.PhysicsSecondHalf(0.02)", "DelayedCalls(1)",
    "Time.StepFixedTime",
    "Audio.FixedUpdate", "Behaviours.FixedUpdate", "Animators.PhysicsFirstHalf(0.02)", "AnimationManager.Update",
    "Physics.FixedUpdate", "Animators.PhysicsSecondHalf(0.02)", "DelayedCalls(1)",
    "Time.StepFixedTime",
    "Physics.DynamicUpdate",
    "GUI.DispatchQueuedEvents",
    "Begin Monobehaviour.OnMouse_", "Scripting.SendMouseEvents(0, 1)", "End Monobehaviour.OnMouse_",
    "NavMesh.Update",
    "Behaviours.Update", "DelayedCalls(2)",
    "Animators.FirstHalf(0.016)", "AnimationManager.Update", "Animators.SecondHalf(0.016)",
    "NetworkManager.NetworkUpdate", "MasterServerInterface.NetworkUpdate",
    "ParticleSystem.BeginUpdateAll(0.016)",
    "Behaviours.LateUpdate", "DelayedCalls(2)",
    "Audio.Update",
    "ParticleEmitter.UpdateAll(0.016)",
    "Physics.SkinnedClothUpdate",
    "ParticleSystem.EndUpdateAll", "Scene.UpdateChangedRendererNodes",
    "SkinnedMeshRenderer.UpdateAllSkinnedMeshes(1)",
    "Behaviours.PostLateUpdate",
    "VideoTextures.Update",
    "Gfx.BeginFrame", "RenderManager.RenderOffscreenCameras", "RenderManager.RenderCameras", "GUI.RepaintAll",
    "Cursor.DrawSoftwareCursor",
    "DelayedCalls(32)",
    "Screenshot.Update", "Reproduction.ScreenshotStep",
    "Gfx.EndFrame",
    "Scene.EndFrame", "Reproduction.EndOfFrame", "Screen.Update", "Input.InputEndFrame",
    "Memory.FrameMaintenance",
};

// The same four lines that kSteadyFrame has at its start, for frames that present at their end
// instead.
const Calls kPresentBlock = {"Begin Device.Present", "Gfx.PresentFrame", "Profiler.CollectGPUTimerQueries",
                             "End Device.Present"};

Calls::const_iterator Find(const Calls& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line);
}
bool Has(const Calls& calls, const std::string& line) { return Find(calls, line) != calls.end(); }
// Position of the first match, or -1. Some lines occur several times in a frame, such as
// "Time.StepFixedTime", and only the first of them is found.
int IndexOf(const Calls& calls, const std::string& line)
{
    auto it = Find(calls, line);
    return it == calls.end() ? -1 : int(it - calls.begin());
}
int Count(const Calls& calls, const std::string& line) { return int(std::count(calls.begin(), calls.end(), line)); }

// The steady frame without its start-of-frame present ("Begin Graphics.PresentAndSync" .. "End ...").
Calls WithoutPresentAtStart(Calls calls)
{
    // Both markers must be present in the list. The end marker is erased too, hence the + 1.
    const int begin = IndexOf(calls, "Begin Graphics.PresentAndSync");
    const int end = IndexOf(calls, "End Graphics.PresentAndSync");
    calls.erase(calls.begin() + begin, calls.begin() + end + 1);
    return calls;
}
// Takes the list by value and returns the changed copy, so kSteadyFrame stays intact. If the line
// to insert after is missing, IndexOf gives -1 and the new lines land at the front, where the
// comparison then shows them.
Calls Inserted(Calls calls, const std::string& after, const Calls& lines)
{
    calls.insert(calls.begin() + IndexOf(calls, after) + 1, lines.begin(), lines.end());
    return calls;
}

// The first three frames of the process, recorded before any test runs.
struct FirstFrames
{
    Calls frames[3];
    int frameCountAfter = 0;
};
// Filled once by the environment below and only read by the test of the first frames.
FirstFrames s_FirstFrames;

// Frames one and two behave differently and can be seen only once per process. An environment's
// SetUp runs before the first test, so no other test can use them up.
class FirstFramesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InstallRecordingPlayerLoopServices();
        for (Calls& frame : s_FirstFrames.frames)
        {
            // The recorder keeps appending, so it is emptied before each frame to keep the three
            // lists apart.
            Recorder().calls.clear();
            PlayerLoop(false, true);
            frame = Recorder().calls;
        }
        // Read here because later tests run more frames and raise the counter.
        s_FirstFrames.frameCountAfter = GetPlayerFrameCount();
        RemoveRecordingPlayerLoopServices();
    }
};
// The variable exists so that the registration happens during static initialization, before the
// tests start. Google Test takes ownership of the environment and deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new FirstFramesEnvironment);

// Every test starts after one standard frame (so the last frame is rendered and not presented).
class PlayerLoopTest : public testing::Test
{
protected:
    // Installing resets the knobs, so a test may change them without restoring them. The extra
    // frame leaves one rendered frame waiting for presentation, as kSteadyFrame assumes, and its
    // calls are then dropped.
    void SetUp() override
    {
        InstallRecordingPlayerLoopServices();
        PlayerLoop(false, true);
        Recorder().calls.clear();
    }
    void TearDown() override { RemoveRecordingPlayerLoopServices(); }

    // Runs one frame and returns a copy of its calls alone. Knobs and the loop's own state carry
    // over between calls within a test, which several tests use to follow one frame with the next.
    Calls RunFrame(bool batchMode = false, bool performRendering = true, PlayerLoopCallback* callback = nullptr)
    {
        Recorder().calls.clear();
        EXPECT_TRUE(PlayerLoop(batchMode, performRendering, callback));
        return Recorder().calls;
    }
};
}

TEST(PlayerLoopFirstFrames, FirstFrameIsPresentedAtItsEndLaterOnesAtTheNextStart)
{
    // Frame 1: nothing to present at the start, the screen size goes to the
    // reproduction log, and the frame is presented at its end.
    Calls first = WithoutPresentAtStart(kSteadyFrame);
    // The default window is 640 by 480; this line appears in the first frame only, as the two
    // comparisons after it confirm.
    first = Inserted(first, "End Substance.Update", {"Reproduction.SetScreenSize(640, 480)"});
    first = Inserted(first, "Gfx.EndFrame", kPresentBlock);
    EXPECT_EQ(first, s_FirstFrames.frames[0]);
    // Frame 2: frame 1 is already presented; frame 2 waits for the next start.
    EXPECT_EQ(WithoutPresentAtStart(kSteadyFrame), s_FirstFrames.frames[1]);
    // Frame 3: presents frame 2 before the frame-rate wait.
    EXPECT_EQ(kSteadyFrame, s_FirstFrames.frames[2]);
    EXPECT_EQ(3, s_FirstFrames.frameCountAfter);
}

// Two fixed steps are granted per frame, yet "Time.StepFixedTime" appears three times: the third
// call is refused and ends the loop. The physics reset of interpolated positions comes before the
// first step's work and is not repeated in the second.
TEST_F(PlayerLoopTest, SteadyFrameRunsEveryStepInOrder)
{
    EXPECT_EQ(kSteadyFrame, RunFrame());
}

TEST_F(PlayerLoopTest, FrameCounterAdvancesOncePerFrame)
{
    // Compared as a difference, since the count at this point depends on the tests that ran
    // before. A batch-mode frame without rendering counts as well.
    const int before = GetPlayerFrameCount();
    RunFrame();
    RunFrame(true, false);
    EXPECT_EQ(before + 2, GetPlayerFrameCount());
}

namespace
{
// Calls PlayerLoop from inside a running frame. The line "Callback" marks where it was invoked, so
// calls of a nested frame would show up right behind it.
class ReenteringCallback : public PlayerLoopCallback
{
public:
    void Invoke() override
    {
        Recorder().calls.push_back("Callback");
        // PlayerLoop stands first in the expression, so it is called even after an earlier false
        // result; the other way round, && would skip it.
        result = PlayerLoop(false, true) && result;
    }
    bool result = true;
};
}

// The callback runs twice per frame, so two nested calls are made. Both return true, log an error
// and do nothing else: no recorded calls and no step of the frame counter.
TEST_F(PlayerLoopTest, RecursiveCallLogsAnErrorAndRunsNoSecondFrame)
{
    ReenteringCallback callback;
    LogCapture log;
    const int before = GetPlayerFrameCount();
    const Calls calls = RunFrame(false, true, &callback);

    // The two insertions show where the callback is invoked: after the changed renderer nodes are
    // updated, and again after the late behaviour pass.
    Calls expected = Inserted(kSteadyFrame, "Scene.UpdateChangedRendererNodes", {"Callback"});
    expected = Inserted(expected, "Behaviours.PostLateUpdate", {"Callback"});
    EXPECT_EQ(expected, calls);
    EXPECT_TRUE(callback.result);
    EXPECT_EQ(before + 1, GetPlayerFrameCount());

    int errors = 0;
    for (const CapturedLine& line : log.Lines())
        if (line.text.find("PlayerLoop called recursively!") != std::string::npos)
        {
            ++errors;
            EXPECT_EQ(kLogTypeError, line.type);
        }
    // One error for each of the two callback invocations.
    EXPECT_EQ(2, errors);
    // The guard is cleared again: the next frame runs.
    EXPECT_EQ(kSteadyFrame, RunFrame());
}

// An invalid device is handled inside the frame: BeginFrame is followed at once by
// HandleInvalidState, and EndFrame still closes the frame. Drawing, skinning, cloth and video
// textures are left out, while behaviours, input and the end-of-frame delayed calls go on.
TEST_F(PlayerLoopTest, LostDeviceSkipsRenderingButRunsTheSimulation)
{
    Recorder().validState = false;
    LogCapture log;
    const Calls calls = RunFrame();

    bool logged = false;
    for (const CapturedLine& line : log.Lines())
        if (line.text.find("Skipped rendering frame because GfxDevice is in invalid state (device lost)") !=
            std::string::npos)
        {
            logged = true;
            // Logged as a plain message, not as an error.
            EXPECT_EQ(kLogTypeLog, line.type);
        }
    EXPECT_TRUE(logged);

    EXPECT_EQ(IndexOf(calls, "Gfx.BeginFrame") + 1, IndexOf(calls, "Gfx.HandleInvalidState"));
    for (const char* skipped : {"RenderManager.RenderOffscreenCameras", "RenderManager.RenderCameras",
                                "GUI.RepaintAll", "Cursor.DrawSoftwareCursor", "Physics.SkinnedClothUpdate",
                                "SkinnedMeshRenderer.UpdateAllSkinnedMeshes(1)", "VideoTextures.Update"})
        EXPECT_FALSE(Has(calls, skipped)) << skipped;
    for (const char* kept : {"Behaviours.FixedUpdate", "Behaviours.Update", "Behaviours.LateUpdate",
                             "DelayedCalls(32)", "Gfx.EndFrame", "Input.InputEndFrame"})
        EXPECT_TRUE(Has(calls, kept)) << kept;
}

TEST_F(PlayerLoopTest, HiddenWindowRendersButIsNeverPresented)
{
    Recorder().windowVisible = false;
    // Several frames in a row, because a frame could be presented at its own end or at the start
    // of the next one; neither may happen while the window is hidden.
    for (int i = 0; i < 3; ++i)
    {
        const Calls calls = RunFrame();
        EXPECT_FALSE(Has(calls, "Gfx.PresentFrame"));
        EXPECT_FALSE(Has(calls, "Begin Device.Present"));
        EXPECT_TRUE(Has(calls, "RenderManager.RenderCameras"));
    }
    // Shown again: the frame rendered while hidden is presented at the next start.
    Recorder().windowVisible = true;
    EXPECT_EQ(kSteadyFrame, RunFrame());
}

// With a threaded device the present moves from the next frame's start to the end of the same
// frame, right after Gfx.EndFrame. The statistics reset moves too, from before the frame-rate wait
// to the very last call.
TEST_F(PlayerLoopTest, ThreadedDevicePresentsAtTheEndAndRestartsStatisticsLast)
{
    Recorder().threaded = 1;
    const Calls calls = RunFrame();
    Calls expected = WithoutPresentAtStart(kSteadyFrame);
    // Taken out at its usual place here and appended at the end below, so the expected frame still
    // holds it exactly once.
    expected.erase(expected.begin() + IndexOf(expected, "Gfx.ResetFrameStats"));
    expected = Inserted(expected, "Gfx.EndFrame", kPresentBlock);
    expected.push_back("Gfx.ResetFrameStats");
    EXPECT_EQ(expected, calls);
}

// Batch mode wins over the request to render, and the frame left waiting by SetUp is not presented
// either. The end-of-frame delayed calls and the screenshot steps still run, now directly followed
// by Scene.EndFrame because Gfx.EndFrame is missing.
TEST_F(PlayerLoopTest, BatchModeNeitherRendersNorPresents)
{
    const Calls calls = RunFrame(true, true);
    for (const char* skipped : {"Screen.SetMouseInsideWindow(1)", "Begin Graphics.PresentAndSync", "Gfx.BeginFrame",
                                "RenderManager.RenderCameras", "Gfx.EndFrame", "Gfx.PresentFrame"})
        EXPECT_FALSE(Has(calls, skipped)) << skipped;
    EXPECT_EQ(IndexOf(calls, "Gfx.ResetFrameStats") + 1, IndexOf(calls, "Begin WaitForTargetFPS"));
    const int endOfFrame = IndexOf(calls, "DelayedCalls(32)");
    EXPECT_GT(endOfFrame, IndexOf(calls, "VideoTextures.Update"));
    EXPECT_EQ(endOfFrame + 1, IndexOf(calls, "Screenshot.Update"));
    EXPECT_EQ(endOfFrame + 2, IndexOf(calls, "Reproduction.ScreenshotStep"));
    EXPECT_EQ(endOfFrame + 3, IndexOf(calls, "Scene.EndFrame"));
}

// Unlike batch mode, a frame that is not to be rendered also drops the end-of-frame delayed calls
// and the screenshot update, but the previous frame is still presented.
TEST_F(PlayerLoopTest, NoRenderingSkipsTheRenderStepAndTheDeviceWork)
{
    const Calls calls = RunFrame(false, false);
    for (const char* skipped : {"Gfx.BeginFrame", "DelayedCalls(32)", "Screenshot.Update", "Gfx.EndFrame",
                                "Physics.SkinnedClothUpdate", "SkinnedMeshRenderer.UpdateAllSkinnedMeshes(1)",
                                "VideoTextures.Update"})
        EXPECT_FALSE(Has(calls, skipped)) << skipped;
    EXPECT_TRUE(Has(calls, "Gfx.PresentFrame"));  // the previous frame is still presented at the start
}

// With a reproduction log active, input is processed before preloading instead of after it, and
// pending asynchronous loads are waited for, so that both come at a fixed point of the frame.
TEST_F(PlayerLoopTest, ReproductionLogTakesInputAndLoadingEarly)
{
    Recorder().reproductionActive = true;
    const Calls calls = RunFrame();
    const int start = IndexOf(calls, "Reproduction.KeyInjectionStep");
    const Calls expected = {"Reproduction.KeyInjectionStep", "Reproduction.TimeStep", "WebStreams.Update",
                            "Input.ProcessInput", "Reproduction.InputStep",
                            "Preload.WaitForAllAsyncOperationsToComplete", "Begin Loading.UpdatePreloading"};
    // Guards the slice below: with -1 it would begin before the start of the list.
    ASSERT_GE(start, 0);
    EXPECT_EQ(expected, Calls(calls.begin() + start, calls.begin() + start + int(expected.size())));
    // Input was moved forward, not added: the usual later call must be gone.
    EXPECT_EQ(1, Count(calls, "Input.ProcessInput"));
}

// Rendering is held back only when the log is active, the reference rasteriser is in use and the
// render key is up. The end-of-frame delayed calls follow the same condition.
TEST_F(PlayerLoopTest, ReferenceRasterizerUnderReproductionRendersOnlyWithTheRenderKey)
{
    Recorder().reproductionActive = true;
    Recorder().referenceRasterizer = true;
    Calls calls = RunFrame();
    EXPECT_FALSE(Has(calls, "Gfx.BeginFrame"));
    EXPECT_FALSE(Has(calls, "DelayedCalls(32)"));
    Recorder().renderKeyHeld = true;
    calls = RunFrame();
    EXPECT_TRUE(Has(calls, "Gfx.BeginFrame"));
    EXPECT_TRUE(Has(calls, "DelayedCalls(32)"));
    // Without the reproduction log the reference rasteriser renders every frame.
    Recorder().reproductionActive = false;
    Recorder().renderKeyHeld = false;
    EXPECT_TRUE(Has(RunFrame(), "DelayedCalls(32)"));
}

TEST_F(PlayerLoopTest, ZeroTimeScaleRefreshesPhysicsAndRunsOnlyGrantedSteps)
{
    Recorder().timeScale = 0.0f;
    // No steps are granted, so the one call of Time.StepFixedTime is refused at once and the loop
    // goes straight on to the dynamic physics update. The refresh for paused physics comes before
    // that call.
    Recorder().fixedStepsPerFrame = 0;
    const Calls calls = RunFrame();
    const int delayed = IndexOf(calls, "DelayedCalls(4)");
    EXPECT_EQ(delayed + 1, IndexOf(calls, "Physics.RefreshWhenPaused"));
    EXPECT_EQ(delayed + 2, IndexOf(calls, "Time.StepFixedTime"));
    EXPECT_EQ(delayed + 3, IndexOf(calls, "Physics.DynamicUpdate"));
    EXPECT_EQ(1, Count(calls, "Time.StepFixedTime"));
    EXPECT_FALSE(Has(calls, "Behaviours.FixedUpdate"));
    // Below 1e-6 in magnitude counts as zero, either sign; 1e-5 does not.
    for (float scale : {5e-7f, -5e-7f})
    {
        Recorder().timeScale = scale;
        EXPECT_TRUE(Has(RunFrame(), "Physics.RefreshWhenPaused")) << scale;
    }
    Recorder().timeScale = 1e-5f;
    EXPECT_FALSE(Has(RunFrame(), "Physics.RefreshWhenPaused"));
}

TEST_F(PlayerLoopTest, TheLegacyAnimationUpdatesTimeIsTheFramesAnimationTiming)
{
    // Each legacy update lasts at least 5 ms of the process clock; the steady frame runs it in
    // both fixed steps and once in the frame.
    PlayerLoopAnimationServices animation = GetPlayerLoopServices().animation;
    // Replaces only this one service in a copy of the installed set. The lambda captures nothing,
    // so it can be stored as a plain function.
    animation.animationManagerUpdate = [] {
        // Loops until the clock has really advanced by 5 ms, because a single sleep need not match
        // this clock exactly.
        const double start = GetTimeSinceStartup();
        while (GetTimeSinceStartup() - start < 0.005)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    SetPlayerLoopServices(animation);
    RunFrame();
    // Two fixed steps and one frame update give three calls, at least 15 ms together. Only a lower
    // bound is checked, as sleeping may take longer than asked.
    EXPECT_GE(GetPlayerLoopAnimationTime(), 3 * 0.005);
    // The next frame starts its timing anew; without the update nothing is timed.
    animation.animationManagerUpdate = nullptr;
    SetPlayerLoopServices(animation);
    RunFrame();
    // Exactly zero: nothing is added when the service is absent, and the 15 ms of the frame before
    // must not remain.
    EXPECT_EQ(0.0, GetPlayerLoopAnimationTime());
}

// The reset depends on the change from no focus to focus within a frame, not on focus itself. The
// first frame gains it in the Update pass and resets the axes right after the input frame ends.
TEST_F(PlayerLoopTest, TextFieldFocusGainedDuringTheFrameResetsTheAxes)
{
    Recorder().duringUpdate = [] { Recorder().textFieldInput = true; };
    Calls calls = RunFrame();
    EXPECT_EQ(IndexOf(calls, "Input.InputEndFrame") + 1, IndexOf(calls, "Input.ResetInputAxes"));
    // Focus that was already held does not reset again.
    EXPECT_FALSE(Has(RunFrame(), "Input.ResetInputAxes"));
}

// Bit 0 of the mode decides whether a profiler frame is opened. Mode 3 adds calls near both ends
// of the frame, and the closing ones come before the memory maintenance; mode 2 leaves the steady
// frame exactly as it is.
TEST_F(PlayerLoopTest, ProfiledFrameOpensAndClosesTheProfilerFrame)
{
    Recorder().profilerMode = 3;
    const Calls calls = RunFrame();
    const Calls head = {"PlayerConnection.Poll", "Gfx.BeginFrameStats", "Profiler.BeginFrame",
                        "Profiler.BeginRootSample(2)", "Profiler.CollectGPUTimerQueries"};
    EXPECT_EQ(head, Calls(calls.begin(), calls.begin() + 5));
    const Calls tail = {"Input.InputEndFrame", "Gfx.EndFrameStats", "Gfx.EndProfiledFrame",
                        "Profiler.EndRootSample(2)", "Profiler.EndFrame", "Memory.FrameMaintenance"};
    EXPECT_EQ(tail, Calls(calls.end() - 6, calls.end()));
    // Bit 0 clear: no profiler frame.
    Recorder().profilerMode = 2;
    EXPECT_EQ(kSteadyFrame, RunFrame());
}

TEST_F(PlayerLoopTest, ProfiledFramesKeepTheirStatisticsFromRenderingUntilTheyEnd)
{
    // The device's statistics restart once per frame, never between a frame's rendering and the
    // profiler's end of frame, which reads them: not at a present at the frame's end either.
    for (int threaded : {0, 1})
    {
        // Adds the device kind to the failure messages, since both passes of the loop share the
        // same checks.
        SCOPED_TRACE(threaded ? "threaded device" : "non-threaded device");
        Recorder().threaded = threaded;
        Recorder().profilerMode = 3;
        const Calls calls = RunFrame();
        const int rendered = IndexOf(calls, "RenderManager.RenderCameras");
        const int ended = IndexOf(calls, "Profiler.EndFrame");
        // Both positions must exist and be in order before they are used as the bounds of the
        // slice below.
        ASSERT_LT(0, rendered);
        ASSERT_LT(rendered, ended);
        EXPECT_EQ(1, Count(calls, "Gfx.ResetFrameStats"));
        // The reset may fall before rendering (non-threaded) or after the profiler's frame end
        // (threaded), but not in between, where it would wipe the numbers the profiler is about to
        // read.
        EXPECT_FALSE(Has(Calls(calls.begin() + rendered, calls.begin() + ended), "Gfx.ResetFrameStats"));
        EXPECT_TRUE(Has(calls, "Gfx.PresentFrame"));
    }
}

// The first argument of the mouse event call follows the GUI's use of the mouse. With the build
// setting off, the whole step disappears, its profiler markers included, so the navigation update
// comes directly after the queued GUI events.
TEST_F(PlayerLoopTest, MouseEventsCarryTheGUIsMouseUseAndNeedTheBuildSetting)
{
    Recorder().mouseUsedByGUI = true;
    EXPECT_TRUE(Has(RunFrame(), "Scripting.SendMouseEvents(1, 1)"));
    Recorder().usesOnMouseEvents = false;
    const Calls calls = RunFrame();
    EXPECT_FALSE(Has(calls, "Begin Monobehaviour.OnMouse_"));
    EXPECT_EQ(IndexOf(calls, "GUI.DispatchQueuedEvents") + 1, IndexOf(calls, "NavMesh.Update"));
}

// Inside means 0 <= x < 640 and 0 <= y < 480: the point 639, 479 counts, while x = 640 or y = 480
// does not. A cursor that is not over the window is outside wherever it stands.
TEST_F(PlayerLoopTest, MouseIsInsideOnlyWithinTheClientArea)
{
    struct Case
    {
        bool overWindow;
        int x, y;
        int inside;
    };
    const Case cases[] = {{true, 0, 0, 1},    {true, 639, 479, 1}, {true, 640, 10, 0}, {true, 10, 480, 0},
                          {true, -1, 10, 0},  {true, 10, -1, 0},   {false, 10, 10, 0}};
    for (const Case& c : cases)
    {
        Recorder().cursorOverWindow = c.overWindow;
        Recorder().cursorX = c.x;
        Recorder().cursorY = c.y;
        const std::string expected = "Screen.SetMouseInsideWindow(" + std::to_string(c.inside) + ")";
        EXPECT_TRUE(Has(RunFrame(), expected)) << c.x << ", " << c.y;
    }
}

// A vSync count of 2 at 60 Hz gives 60 / 2 = 30, and the script target of 200 has no say.
TEST_F(PlayerLoopTest, WaitUsesTheQualityLevelsVSync)
{
    Recorder().vSyncCount = 2;
    Recorder().refreshRate = 60;
    SetApplicationTargetFrameRate(200);
    const Calls calls = RunFrame();
    // Back to -1, for which the target rate is 1000; kSteadyFrame expects that value in its
    // Time.Sync line.
    SetApplicationTargetFrameRate(-1);
    EXPECT_TRUE(Has(calls, "Time.Sync(30)"));
}

// With no service installed the loop must still complete, both with rendering and in batch mode,
// and count its frames.
TEST(PlayerLoop, RunsWithNoServiceInstalled)
{
    ResetPlayerLoopServices();
    const int before = GetPlayerFrameCount();
    EXPECT_TRUE(PlayerLoop(false, true));
    EXPECT_TRUE(PlayerLoop(true, false));
    EXPECT_EQ(before + 2, GetPlayerFrameCount());
}

// A vSync count above 0 gives refresh rate / count, with an unknown refresh rate taken as 60.
// Without vSync, recording and playback at normal speed use 20, and plain playback uses 1000.
// Otherwise the script target applies, limited to 1000, and a target of zero or less means 1000 as
// well.
TEST(PlayerLoop, TargetFrameRateFollowsTheTable)
{
    struct Case
    {
        int target;
        int vSync;
        int refresh;
        int reproductionMode;
        bool normalPlayback;
        float expected;
    };
    const Case cases[] = {
        {30, 0, 60, 0, false, 30.0f},     // the script target
        {200, 2, 60, 0, false, 30.0f},    // vSync 2 at 60 Hz, whatever the target
        {-1, 1, 0, 0, false, 60.0f},      // unknown refresh counts as 60
        {-1, 1, -5, 0, false, 60.0f},
        {-1, 3, 75, 0, false, 25.0f},
        {-1, 0, 60, 0, false, 1000.0f},   // as fast as possible
        {0, 0, 60, 0, false, 1000.0f},
        {-30, 0, 60, 0, false, 1000.0f},
        {1000, 0, 60, 0, false, 1000.0f},
        {1001, 0, 60, 0, false, 1000.0f}, // clamped
        {5000, 0, 60, 0, false, 1000.0f},
        {30, 0, 60, 1, false, 20.0f},     // recording
        {30, 0, 60, 3, false, 20.0f},     // recording with remap
        {30, 0, 60, 2, false, 1000.0f},   // playback
        {30, 0, 60, 0, true, 20.0f},      // playback at normal speed
        {30, 1, 50, 2, false, 50.0f},     // vSync wins over playback
    };
    InstallRecordingPlayerLoopServices();
    for (const Case& c : cases)
    {
        SetApplicationTargetFrameRate(c.target);
        // The getter returns the target as it was set, even -30 or 5000; the limits are applied
        // only in GetTargetFrameRate.
        EXPECT_EQ(c.target, GetApplicationTargetFrameRate());
        Recorder().refreshRate = c.refresh;
        Recorder().reproductionMode = c.reproductionMode;
        Recorder().normalPlaybackSpeed = c.normalPlayback;
        // Exact comparison is fine here, since the quotients in the table, such as 75 / 3 = 25,
        // have no rounding error.
        EXPECT_EQ(c.expected, GetTargetFrameRate(c.vSync)) << c.target << " " << c.vSync << " " << c.refresh;
    }
    RemoveRecordingPlayerLoopServices();
    // No screen manager: a vSync count uses 60 Hz.
    SetApplicationTargetFrameRate(-1);
    // 60 / 2 = 30, the same result as for a refresh rate that is reported as zero or negative.
    EXPECT_EQ(30.0f, GetTargetFrameRate(2));
    EXPECT_EQ(1000.0f, GetTargetFrameRate(0));
}

// Asked to present at once, PlayerRenderFrame closes and presents the frame itself. The present
// comes directly after Gfx.EndFrame, without the profiler markers that PlayerLoop puts around it,
// and no delayed calls or screenshot steps are made.
TEST(PlayerLoop, PresentNowEndsAndPresentsTheFrame)
{
    InstallRecordingPlayerLoopServices();
    PlayerRenderFrame(true);
    const Calls expected = {"Gfx.BeginFrame", "RenderManager.RenderOffscreenCameras", "RenderManager.RenderCameras",
                            "GUI.RepaintAll", "Cursor.DrawSoftwareCursor", "Gfx.EndFrame", "Gfx.PresentFrame"};
    EXPECT_EQ(expected, Recorder().calls);
    // Already inside a frame: no second BeginFrame; the flag was cleared, so nothing waits to present.
    Recorder().calls.clear();
    // Imitates a device whose frame is already open, in which case rendering joins that frame.
    Recorder().insideFrame = true;
    PlayerRenderFrame(false);
    EXPECT_FALSE(Has(Recorder().calls, "Gfx.BeginFrame"));
    RemoveRecordingPlayerLoopServices();
}
