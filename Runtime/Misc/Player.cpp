// One frame of the player. Sections: frame state and seam helpers / present and
// render steps / target frame rate / the frame itself.
#include "Runtime/Misc/Player.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/INavMeshManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Frame state (main thread only); persists across frames and scenes.
bool s_InPlayerLoop = false;
// Set when PlayerRenderFrame draws without presenting, cleared by a present. It stays set while
// the window is hidden, so a non-threaded loop tries again at the start of its next frame.
bool s_FrameRenderedNotPresented = false;
bool s_PresentAtEndPending = true;  // consumed by the first frame
bool s_FirstFrameDone = false;
int s_FrameCounter = 0;
int s_TargetFrameRate = -1;
double s_AnimationTime = 0.0;  // seconds of the frame's legacy animation updates

// Key the reproduction log presses to let a frame render on the reference rasteriser.
const int kReproductionRenderKey = 286;
const int kRootSampleMode = 2;

// Delayed-call phases of a frame.
enum
{
    kAfterFixedStepPhase = 1,
    // Passed twice a frame, once after the update pass and once after the late pass, so calls
    // queued for this phase by a late update need not wait for the next frame.
    kAfterUpdatePhase = 2,
    kBeforeFixedStepsPhase = 4,
    kEndOfFramePhase = 32
};

// Keeps the fallback out of template deduction. R then comes from the function pointer alone, and
// a fallback of another type is converted instead of making the deduction fail.
template<class T> struct NonDeduced { typedef T type; };

// Calls a seam entry when it is installed.
template<class... Params, class... Args>
inline void Call(void (*fn)(Params...), Args... args)
{
    if (fn != nullptr)
        fn(args...);
}

// Asks a seam entry, or answers the fallback when it is not installed.
template<class R, class... Params, class... Args>
inline R Ask(R (*fn)(Params...), typename NonDeduced<R>::type fallback, Args... args)
{
    return fn != nullptr ? fn(args...) : fallback;
}

const PlayerLoopServices& Services() { return GetPlayerLoopServices(); }

// The legacy animation update, its time added to the frame's animation timing.
void UpdateLegacyAnimation()
{
    void (*update)() = Services().animation.animationManagerUpdate;
    if (update == nullptr)
        return;
    // The time is added, not assigned, because this runs once in each fixed step and once more in
    // RunUpdates. Three steps of 2 ms and a final update of 4 ms leave 0.010 seconds.
    const double start = GetTimeSinceStartup();
    update();
    s_AnimationTime += GetTimeSinceStartup() - start;
}

typedef PlayerLoopProfilerSample ProfilerSample;

// Gives null for an empty slot and for an object that is not a GameManager, so callers have to
// test the result.
GameManager* GetGameManager(int slot) { return dynamic_cast<GameManager*>(GetManagerFromContext(slot)); }

// Without an installed entry the device counts as valid, so rendering is not blocked by a missing
// query.
bool IsDeviceValid() { return Ask(Services().gfx.isValidState, true); }

void UpdateMouseOverWindow()
{
    const PlayerLoopScreenServices& screen = Services().screen;
    int x = 0, y = 0;
    bool inside = false;
    // The upper bounds are exclusive: in a window 800 wide, x = 799 is inside and x = 800 is not.
    // With no cursor position, or a size of 0, the mouse counts as outside.
    if (Ask(screen.getCursorClientPosition, false, &x, &y))
        inside = x >= 0 && x < Ask(screen.getWidth, 0) && y >= 0 && y < Ask(screen.getHeight, 0);
    Call(screen.setMouseInsideWindow, inside);
}

// Step 22 of the frame: as many fixed steps as the time manager grants.
void RunFixedSteps(bool worldPlaying)
{
    const PlayerLoopServices& s = Services();
    GameManager* physics = GetGameManager(ManagerContext::kPhysicsManager);
    bool firstStep = true;
    while (Ask(s.time.stepFixedTime, false))
    {
        // Steps are still drawn from the time manager while the world is not playing, but nothing
        // is simulated for them. Leaving the loop here instead would leave granted steps pending
        // for later.
        if (!worldPlaying)
            continue;
        // Done once per frame, before the first simulated step, so that the step starts from the
        // physics poses and not from interpolated ones. A frame that is granted no step leaves the
        // transforms alone.
        if (firstStep && physics != nullptr)
            physics->PhysicsResetInterpolatedTransformPosition();
        firstStep = false;
        const float fixedDeltaTime = Ask(s.time.getFixedDeltaTime, 0.0f);
        Call(s.audio.fixedUpdate);
        Call(s.objects.fixedBehaviourUpdate);
        // The physics-driven animators are split around the simulation: the first half and the
        // legacy animation run before PhysicsFixedUpdate, the second half after it. Both halves
        // get the same step length.
        Call(s.animation.physicsAnimatorsFirstHalf, fixedDeltaTime);
        UpdateLegacyAnimation();
        if (physics != nullptr)
            physics->PhysicsFixedUpdate();
        Call(s.animation.physicsAnimatorsSecondHalf, fixedDeltaTime);
        Call(s.objects.updateDelayedCalls, int(kAfterFixedStepPhase));
    }
}

// Step 27: script updates, animation, networking, particles, skinning and video textures.
void RunUpdates(bool worldPlaying, bool performRendering, PlayerLoopCallback* callback)
{
    const PlayerLoopServices& s = Services();
    Call(s.objects.behaviourUpdate);
    Call(s.objects.updateDelayedCalls, int(kAfterUpdatePhase));

    // Read once, so the animators and the particle systems of this frame all advance by the same
    // amount.
    const float deltaTime = Ask(s.time.getDeltaTime, 0.0f);
    if (worldPlaying)
    {
        Call(s.animation.animatorsFirstHalf, deltaTime);
        UpdateLegacyAnimation();
        Call(s.animation.animatorsSecondHalf, deltaTime);
        if (GameManager* network = GetGameManager(ManagerContext::kNetworkManager))
            network->NetworkUpdate();
        if (GameManager* masterServer = GetGameManager(ManagerContext::kMasterServerInterface))
            masterServer->NetworkUpdate();
    }
    // Opens the particle update that endUpdateAll closes further down; the late scripts, audio and
    // cloth run in between. Keep the two calls paired and in this order.
    Call(s.particles.beginUpdateAll, deltaTime);

    Call(s.objects.lateBehaviourUpdate);
    Call(s.objects.updateDelayedCalls, int(kAfterUpdatePhase));
    Call(s.audio.update);
    Call(s.particles.updateAllLegacyEmitters, deltaTime);

    // The device is asked about afresh before cloth, skinning and video textures, so a device lost
    // during one of the steps between them is noticed at the next test.
    if (worldPlaying && performRendering && IsDeviceValid())
        if (GameManager* physics = GetGameManager(ManagerContext::kPhysicsManager))
            physics->PhysicsSkinnedClothUpdate();
    Call(s.particles.endUpdateAll);
    // Comes after the late scripts, so that renderers they changed are registered anew before the
    // callback and the skinning below.
    Call(s.camera.updateChangedRendererNodes);
    if (callback != nullptr)
        callback->Invoke();
    if (performRendering && IsDeviceValid())
        Call(s.meshes.updateAllSkinnedMeshes, true);
    Call(s.objects.postLateUpdateBehaviourUpdate);
    if (callback != nullptr)
        callback->Invoke();
    if (performRendering && IsDeviceValid())
        Call(s.textures.updateVideoTextures);
}

// Whether this frame renders: while the reference rasteriser runs under the
// reproduction log, only on frames where the log holds its render key.
bool ShouldRenderFrame(bool performRendering)
{
    const PlayerLoopServices& s = Services();
    if (!performRendering)
        return false;
    // Both conditions must hold for the key to matter; with either one missing the frame renders
    // normally. Without an installed key query the answer is false and the frame is skipped.
    if (Ask(s.gfx.isReferenceRasterizer, false) && Ask(s.reproduction.isActive, false))
        return Ask(s.input.getKeyOrKeyDown, false, kReproductionRenderKey);
    return true;
}
}

// Present and render ------------------------------------------------------

void PresentFrameIfVisible()
{
    const PlayerLoopServices& s = Services();
    // Returns before the flag is cleared, so a frame drawn while the window is hidden remains
    // marked as not presented. An uninstalled visibility entry counts as hidden.
    if (!Ask(s.screen.isWindowVisible, false))
        return;
    ProfilerSample sample("Device.Present");
    Call(s.gfx.presentFrame);
    s_FrameRenderedNotPresented = false;
    Call(s.profiler.collectGPUTimerQueries);
    // No statistics reset here: a present at the end of a frame (threaded device, first
    // frame) comes before the profiler reads the frame's statistics. The frame's start
    // (non-threaded) or its end (threaded) restarts them.
}

void PresentAfterThreadedFrame(int threaded)
{
    if (threaded == 1)
        PresentFrameIfVisible();
    else if (threaded == 0 && s_PresentAtEndPending)
        PresentFrameIfVisible();
    // Cleared on the first call whatever the device kind. From then on a non-threaded frame is
    // presented by the next PlayerLoop call, before its frame-rate wait.
    s_PresentAtEndPending = false;
}

void RenderPlayerFrameContents()
{
    const PlayerLoopServices& s = Services();
    // The order matters: off-screen cameras go first so that their results are ready for the
    // on-screen cameras, the GUI is drawn over the scene, and the cursor comes last so that
    // nothing covers it.
    Call(s.camera.renderOffscreenCameras);
    Call(s.camera.renderCameras);
    Call(s.gui.repaintAll);
    Call(s.input.drawSoftwareCursor);
}

void PlayerRenderFrame(bool presentNow)
{
    const PlayerLoopServices& s = Services();
    // The frame may already have been begun by the caller, and a second begin inside it has to be
    // avoided.
    if (!Ask(s.gfx.isInsideFrame, false))
        Call(s.gfx.beginFrame);
    if (!IsDeviceValid())
    {
        DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0,
                          "Runtime/Misc/Player", 1385, kLog);
        // Returns without marking a frame as rendered, so this attempt alone does not lead to a
        // present at the start of the next frame.
        Call(s.gfx.handleInvalidState);
        return;
    }
    RenderPlayerFrameContents();
    s_FrameRenderedNotPresented = true;
    if (presentNow)
    {
        // Ends and presents directly, without the window visibility test of PresentFrameIfVisible.
        // Clearing the flag keeps PlayerLoop from presenting the same frame again.
        Call(s.gfx.endFrame);
        Call(s.gfx.presentFrame);
        s_FrameRenderedNotPresented = false;
    }
}

// Target frame rate -------------------------------------------------------

int GetApplicationTargetFrameRate() { return s_TargetFrameRate; }
void SetApplicationTargetFrameRate(int targetFrameRate) { s_TargetFrameRate = targetFrameRate; }
int GetPlayerFrameCount() { return s_FrameCounter; }

float GetTargetFrameRate(int vSyncCount)
{
    const PlayerLoopServices& s = Services();
    const int mode = Ask(s.reproduction.getMode, 0);
    float rate;
    if (Ask(s.reproduction.isNormalPlaybackSpeed, false) || mode == 1 || mode == 3)
        rate = 20.0f;
    else if (mode == 2)
        rate = 1000.0f;
    else
        rate = float(s_TargetFrameRate);

    // Vertical sync overrides whatever was chosen above, the reproduction rates included. At 60 Hz
    // a count of 2 gives 30 frames per second; an unknown refresh rate is taken as 60.
    if (vSyncCount > 0)
    {
        int refreshRate = Ask(s.screen.getRefreshRate, 0);
        if (refreshRate <= 0)
            refreshRate = 60;
        rate = float(refreshRate) / float(vSyncCount);
    }
    // Turns "as fast as possible" into the cap: a target of -1 gives 1000, as does a target of
    // 5000, while 30 passes unchanged.
    if (rate <= 0.0f || rate > 1000.0f)
        rate = 1000.0f;
    return rate;
}

void WaitForTargetFrameRate()
{
    const PlayerLoopServices& s = Services();
    const int vSyncCount = Ask(s.settings.getVSyncCount, 0);
    {
        ProfilerSample sample("WaitForTargetFPS");
        Call(s.time.sync, GetTargetFrameRate(vSyncCount));
    }
    // Must follow the wait, so that the new frame's time includes the time spent waiting.
    Call(s.time.update);
}

// The frame ---------------------------------------------------------------

bool PlayerLoop(bool batchMode, bool performRendering, PlayerLoopCallback* callback)
{
    if (s_InPlayerLoop)
    {
        DebugStringToFile("PlayerLoop called recursively!", 0, "Runtime/Misc/Player", 1471, kError);
        return true;
    }
    s_InPlayerLoop = true;
    const PlayerLoopServices& s = Services();

    Call(s.profiler.pollPlayerConnection);
    // Only bit 0 is tested, so mode 3 profiles and mode 2 does not. The answer is kept for the
    // whole frame, so every begin call here is matched by its end call even if the mode changes in
    // between.
    const bool profiling = (Ask(s.profiler.getProfilerMode, 0) & 1) != 0;
    if (profiling)
    {
        Call(s.gfx.beginFrameStats);
        Call(s.profiler.beginFrame);
        Call(s.profiler.beginRootSample, kRootSampleMode);
    }
    Call(s.profiler.collectGPUTimerQueries);

    if (Ask(s.textures.hasSubstanceSystem, false))
    {
        ProfilerSample sample("Substance.Update");
        Call(s.textures.updateSubstanceSystem, 0);
    }
    // Done once per process, since the flag is not cleared again, not even by a scene change.
    if (!s_FirstFrameDone)
    {
        Call(s.reproduction.setScreenSize, Ask(s.screen.getWidth, 0), Ask(s.screen.getHeight, 0));
        s_FirstFrameDone = true;
    }
    if (!batchMode)
        UpdateMouseOverWindow();

    // Both values are read once and hold for the rest of the frame. A script that changes the
    // playing state therefore affects these branches only from the next frame on.
    const int threaded = Ask(s.gfx.isRenderingThreaded, 0);
    const bool worldPlaying = IsWorldPlaying();

    // A non-threaded frame is presented here, after the previous frame's work;
    // a threaded one at the end of its own frame.
    if (!threaded)
    {
        if (!batchMode && s_FrameRenderedNotPresented)
        {
            ProfilerSample sample("Graphics.PresentAndSync");
            PresentFrameIfVisible();
        }
        Call(s.gfx.resetFrameStats);
    }

    WaitForTargetFrameRate();

    Call(s.reproduction.keyInjectionStep);
    Call(s.reproduction.timeStep);
    Call(s.serialize.updateAllWebStreams);
    // Input is processed once per playing frame, at one of two places: here, before the log's
    // input step, or after loading when no log is active. Using the stored answer for both tests
    // keeps it from running twice or not at all.
    const bool reproductionActive = Ask(s.reproduction.isActive, false);
    if (reproductionActive)
    {
        if (worldPlaying)
            Call(s.input.processInput);
        Call(s.reproduction.inputStep);
        // Under the log, outstanding loads are finished before the preloading step; otherwise that
        // step takes them as far as they have come.
        Call(s.loading.waitForAllAsyncOperationsToComplete);
    }
    {
        ProfilerSample sample("Loading.UpdatePreloading");
        Call(s.loading.updatePreloading);
    }
    Call(s.camera.sceneBeginFrame);
    {
        ProfilerSample sample("Cleanup Unused Cached Data");
        Call(s.textures.garbageCollectTemporaryRenderTextures);
        Call(s.gui.textRenderingCleanup);
    }
    if (!reproductionActive && worldPlaying)
        Call(s.input.processInput);
    {
        ProfilerSample sample("ProcessRemoteInput");
    }
    Call(s.objects.updateDelayedCalls, int(kBeforeFixedStepsPhase));
    // Reset here and not at the top of the frame, so until this point GetPlayerLoopAnimationTime
    // still reports the previous frame.
    s_AnimationTime = 0.0;

    const float timeScale = Ask(s.time.getTimeScale, 1.0f);
    // A tolerance instead of a comparison with zero: a scale of 0.0000005 counts as paused,
    // 0.00001 does not. The refresh does not depend on the world playing.
    if (timeScale < 1e-6f && timeScale > -1e-6f)
        if (GameManager* physics = GetGameManager(ManagerContext::kPhysicsManager))
            physics->PhysicsRefreshWhenPaused();
    RunFixedSteps(worldPlaying);
    if (worldPlaying)
        if (GameManager* physics = GetGameManager(ManagerContext::kPhysicsManager))
            physics->PhysicsDynamicUpdate();

    // Taken before the GUI events and scripts run, as either may give a text field the focus;
    // compared again at the end of the frame.
    const bool textFieldInputBefore = Ask(s.input.getTextFieldInput, false);
    Call(s.gui.dispatchQueuedEvents);
    if (worldPlaying && Ask(s.settings.usesOnMouseEvents, false))
    {
        ProfilerSample sample("Monobehaviour.OnMouse_");
        Call(s.scripting.sendMouseEvents, Ask(s.gui.getMouseUsed, false) ? 1 : 0, 1);
    }
    if (INavMeshManager* navigation = GetINavMeshManager())
        navigation->Update();

    RunUpdates(worldPlaying, performRendering, callback);

    if (ShouldRenderFrame(performRendering))
    {
        if (!batchMode)
            PlayerRenderFrame(false);
        // End-of-frame calls and screenshots run after drawing but before endFrame, while the
        // frame's contents are still at hand. In batch mode they run too, although nothing was
        // drawn.
        Call(s.objects.updateDelayedCalls, int(kEndOfFramePhase));
        Call(s.loading.updateCaptureScreenshot);
        Call(s.reproduction.screenshotStep);
        if (!batchMode)
        {
            Call(s.gfx.endFrame);
            PresentAfterThreadedFrame(threaded);
        }
    }

    Call(s.camera.sceneEndFrame);
    Call(s.reproduction.endOfFrame);
    Call(s.screen.update);
    Call(s.input.inputEndFrame);
    // Counts frames that rendered nothing as well, but not a recursive call, which returned at the
    // top.
    ++s_FrameCounter;

    // Only the change from no text input to text input resets the axes, so keys held at that
    // moment do not go on steering the game. While the field keeps the focus, nothing is reset
    // again.
    if (Ask(s.input.getTextFieldInput, false) && !textFieldInputBefore)
        Call(s.input.resetInputAxes);

    if (profiling)
    {
        // Closed after all the work of the frame, with the root sample ended before the profiler's
        // frame that contains it.
        Call(s.gfx.endFrameStats);
        Call(s.gfx.endProfiledFrame);
        Call(s.profiler.endRootSample, kRootSampleMode);
        Call(s.profiler.endFrame);
    }
    Call(s.memory.frameMaintenance);
    if (threaded)
        Call(s.gfx.resetFrameStats);

    // Has to be reached on every path after the flag was set: an early return added above would
    // make all later calls count as recursive.
    s_InPlayerLoop = false;
    return true;
}

double GetPlayerLoopAnimationTime() { return s_AnimationTime; }
