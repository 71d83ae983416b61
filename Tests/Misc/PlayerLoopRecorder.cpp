/*
 * Replaces the player loop's services and managers with stubs that append a text line per call to
 * one shared list, so a test can compare the order and arguments of the calls with expected
 * strings. Stubs that merely answer a question record nothing and read the same shared state,
 * which a test edits through Recorder(). A few stubs also change that state, so that later answers
 * follow from earlier calls. Install first and set the state afterwards, because installing resets
 * it; removal resets the services and deletes the managers.
 */
#include "Tests/Misc/PlayerLoopRecorder.h"
#include <cstdio>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/INavMeshManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
// The service lambdas capture nothing, so whatever they read or change has to live at file scope.
// This object is assigned to, never replaced, so a reference taken from Recorder() stays valid
// across installs.
PlayerLoopRecorderState s_State;

void Record(const std::string& line) { s_State.calls.push_back(line); }
// %g prints up to six significant digits and drops trailing zeros: 0.02f becomes "Name(0.02)" and
// 1.0f becomes "Name(1)". Expected strings must be written that way. Text beyond 95 characters
// would be cut.
std::string WithFloat(const char* name, float value)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s(%g)", name, value);
    return text;
}
std::string WithInts(const char* name, int a, int b)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s(%d, %d)", name, a, b);
    return text;
}
std::string WithInt(const char* name, int a)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s(%d)", name, a);
    return text;
}

// One class stands in for three managers, and the prefix tells their lines apart: "Physics" with
// PhysicsFixedUpdate records "Physics.FixedUpdate". The "Physics" at the start of a method's name
// is not part of what it says, so the same call on another instance shows that instance's prefix
// instead.
class RecordingManager : public GlobalGameManager
{
public:
    explicit RecordingManager(const char* prefix)
        : GlobalGameManager(MemLabelId(kMemManagerId), kCreateObjectDefault), m_Prefix(prefix) {}
    void PhysicsResetInterpolatedTransformPosition() override { Say("ResetInterpolatedTransformPosition"); }
    void PhysicsSkinnedClothUpdate() override { Say("SkinnedClothUpdate"); }
    void PhysicsFixedUpdate() override { Say("FixedUpdate"); }
    void PhysicsDynamicUpdate() override { Say("DynamicUpdate"); }
    void PhysicsRefreshWhenPaused() override { Say("RefreshWhenPaused"); }
    void NetworkUpdate() override { Say("NetworkUpdate"); }

private:
    void Say(const char* what) { Record(std::string(m_Prefix) + "." + what); }
    // Kept as a pointer, not copied, so the text must outlive the manager; the string literals
    // passed at install do.
    const char* m_Prefix;
};

class RecordingNavMeshManager : public INavMeshManager
{
public:
    void Update() override { Record("NavMesh.Update"); }
};

// These three are owned by this file: created on install, deleted and set to null on removal.
RecordingManager* s_Physics = nullptr;
RecordingManager* s_Network = nullptr;
RecordingManager* s_MasterServer = nullptr;
// Static, unlike the managers above: it is registered and unregistered, but never created or
// deleted per install.
RecordingNavMeshManager s_NavMesh;

// Fills a fresh local struct for each group of services and hands it over; the struct's type
// selects the SetPlayerLoopServices overload. The answers are read from s_State when a stub is
// called, not when it is installed, so a test can change them between frames without installing
// again.
void InstallServices()
{
    PlayerLoopMemoryServices memory;
    memory.frameMaintenance = [] { Record("Memory.FrameMaintenance"); };
    SetPlayerLoopServices(memory);

    PlayerLoopObjectServices objects;
    objects.updateDelayedCalls = [](int mask) { Record(WithInt("DelayedCalls", mask)); };
    objects.fixedBehaviourUpdate = [] { Record("Behaviours.FixedUpdate"); };
    // The line is recorded before the test's hook runs, so anything the hook causes to be recorded
    // comes after "Behaviours.Update". An unset hook is skipped.
    objects.behaviourUpdate = [] {
        Record("Behaviours.Update");
        if (s_State.duringUpdate)
            s_State.duringUpdate();
    };
    objects.lateBehaviourUpdate = [] { Record("Behaviours.LateUpdate"); };
    objects.postLateUpdateBehaviourUpdate = [] { Record("Behaviours.PostLateUpdate"); };
    SetPlayerLoopServices(objects);

    PlayerLoopSerializeServices serialize;
    serialize.updateAllWebStreams = [] { Record("WebStreams.Update"); };
    SetPlayerLoopServices(serialize);

    PlayerLoopGfxServices gfx;
    gfx.isRenderingThreaded = [] { return s_State.threaded; };
    gfx.isInsideFrame = [] { return s_State.insideFrame; };
    gfx.isValidState = [] { return s_State.validState; };
    gfx.isReferenceRasterizer = [] { return s_State.referenceRasterizer; };
    // Beginning and ending a frame change what isInsideFrame answers next, so the caller sees the
    // result of its own calls. A test may also set insideFrame beforehand to start in the middle
    // of a frame.
    gfx.beginFrame = [] {
        Record("Gfx.BeginFrame");
        s_State.insideFrame = true;
    };
    gfx.endFrame = [] {
        Record("Gfx.EndFrame");
        s_State.insideFrame = false;
    };
    gfx.presentFrame = [] { Record("Gfx.PresentFrame"); };
    gfx.handleInvalidState = [] { Record("Gfx.HandleInvalidState"); };
    gfx.resetFrameStats = [] { Record("Gfx.ResetFrameStats"); };
    gfx.beginFrameStats = [] { Record("Gfx.BeginFrameStats"); };
    gfx.endFrameStats = [] { Record("Gfx.EndFrameStats"); };
    gfx.endProfiledFrame = [] { Record("Gfx.EndProfiledFrame"); };
    SetPlayerLoopServices(gfx);

    PlayerLoopTextureServices textures;
    textures.hasSubstanceSystem = [] { return s_State.hasSubstanceSystem; };
    textures.updateSubstanceSystem = [](int flag) { Record(WithInt("Substance.Update", flag)); };
    textures.garbageCollectTemporaryRenderTextures = [] { Record("RenderTexture.GarbageCollectTemporary"); };
    textures.updateVideoTextures = [] { Record("VideoTextures.Update"); };
    SetPlayerLoopServices(textures);

    PlayerLoopMeshServices meshes;
    // Flags are recorded as numbers: true ends the line with "(1)", false with "(0)".
    meshes.updateAllSkinnedMeshes = [](bool visibleOnly) {
        Record(WithInt("SkinnedMeshRenderer.UpdateAllSkinnedMeshes", visibleOnly ? 1 : 0));
    };
    SetPlayerLoopServices(meshes);

    PlayerLoopCameraServices camera;
    camera.sceneBeginFrame = [] { Record("Scene.BeginFrame"); };
    camera.sceneEndFrame = [] { Record("Scene.EndFrame"); };
    camera.updateChangedRendererNodes = [] { Record("Scene.UpdateChangedRendererNodes"); };
    camera.renderOffscreenCameras = [] { Record("RenderManager.RenderOffscreenCameras"); };
    camera.renderCameras = [] { Record("RenderManager.RenderCameras"); };
    SetPlayerLoopServices(camera);

    PlayerLoopAnimationServices animation;
    animation.animationManagerUpdate = [] { Record("AnimationManager.Update"); };
    animation.physicsAnimatorsFirstHalf = [](float dt) { Record(WithFloat("Animators.PhysicsFirstHalf", dt)); };
    animation.physicsAnimatorsSecondHalf = [](float dt) { Record(WithFloat("Animators.PhysicsSecondHalf", dt)); };
    animation.animatorsFirstHalf = [](float dt) { Record(WithFloat("Animators.FirstHalf", dt)); };
    animation.animatorsSecondHalf = [](float dt) { Record(WithFloat("Animators.SecondHalf", dt)); };
    SetPlayerLoopServices(animation);

    PlayerLoopAudioServices audio;
    audio.fixedUpdate = [] { Record("Audio.FixedUpdate"); };
    audio.update = [] { Record("Audio.Update"); };
    SetPlayerLoopServices(audio);

    PlayerLoopParticleServices particles;
    particles.beginUpdateAll = [](float dt) { Record(WithFloat("ParticleSystem.BeginUpdateAll", dt)); };
    particles.endUpdateAll = [] { Record("ParticleSystem.EndUpdateAll"); };
    particles.updateAllLegacyEmitters = [](float dt) { Record(WithFloat("ParticleEmitter.UpdateAll", dt)); };
    SetPlayerLoopServices(particles);

    PlayerLoopGUIServices gui;
    gui.dispatchQueuedEvents = [] { Record("GUI.DispatchQueuedEvents"); };
    gui.getMouseUsed = [] { return s_State.mouseUsedByGUI; };
    gui.repaintAll = [] { Record("GUI.RepaintAll"); };
    gui.textRenderingCleanup = [] { Record("TextRendering.Cleanup"); };
    SetPlayerLoopServices(gui);

    PlayerLoopProfilerServices profiler;
    profiler.pollPlayerConnection = [] { Record("PlayerConnection.Poll"); };
    profiler.getProfilerMode = [] { return s_State.profilerMode; };
    profiler.beginFrame = [] { Record("Profiler.BeginFrame"); };
    profiler.endFrame = [] { Record("Profiler.EndFrame"); };
    profiler.beginRootSample = [](int mode) { Record(WithInt("Profiler.BeginRootSample", mode)); };
    profiler.endRootSample = [](int mode) { Record(WithInt("Profiler.EndRootSample", mode)); };
    profiler.collectGPUTimerQueries = [] { Record("Profiler.CollectGPUTimerQueries"); };
    // The sample's name is part of both lines, so the nesting of samples can be checked from the
    // list alone.
    profiler.beginSample = [](const char* name) { Record(std::string("Begin ") + name); };
    profiler.endSample = [](const char* name) { Record(std::string("End ") + name); };
    SetPlayerLoopServices(profiler);

    PlayerLoopScriptingServices scripting;
    scripting.sendMouseEvents = [](int used, int second) { Record(WithInts("Scripting.SendMouseEvents", used, second)); };
    SetPlayerLoopServices(scripting);

    PlayerLoopTimeServices time;
    time.sync = [](float rate) { Record(WithFloat("Time.Sync", rate)); };
    // Refills the count that stepFixedTime spends, so each time update allows a new run of fixed
    // steps.
    time.update = [] {
        Record("Time.Update");
        s_State.fixedStepsLeft = s_State.fixedStepsPerFrame;
    };
    // Records before looking at the count, so the refused call leaves a line as well. With
    // fixedStepsPerFrame at 2, the calls after an update return true, true and false, and
    // "Time.StepFixedTime" appears three times. The false is what ends a caller that steps until
    // it is refused.
    time.stepFixedTime = [] {
        Record("Time.StepFixedTime");
        if (s_State.fixedStepsLeft <= 0)
            return false;
        --s_State.fixedStepsLeft;
        return true;
    };
    time.getTimeScale = [] { return s_State.timeScale; };
    time.getDeltaTime = [] { return s_State.deltaTime; };
    time.getFixedDeltaTime = [] { return s_State.fixedDeltaTime; };
    SetPlayerLoopServices(time);

    PlayerLoopInputServices input;
    input.processInput = [] { Record("Input.ProcessInput"); };
    input.inputEndFrame = [] { Record("Input.InputEndFrame"); };
    input.resetInputAxes = [] { Record("Input.ResetInputAxes"); };
    input.getTextFieldInput = [] { return s_State.textFieldInput; };
    // Key 286 alone can read as held, and only while renderKeyHeld is set; other keys get false.
    input.getKeyOrKeyDown = [](int key) { return key == 286 && s_State.renderKeyHeld; };
    input.drawSoftwareCursor = [] { Record("Cursor.DrawSoftwareCursor"); };
    SetPlayerLoopServices(input);

    PlayerLoopScreenServices screen;
    screen.getWidth = [] { return s_State.width; };
    screen.getHeight = [] { return s_State.height; };
    screen.getRefreshRate = [] { return s_State.refreshRate; };
    screen.isWindowVisible = [] { return s_State.windowVisible; };
    // The position is written even when the result says that the cursor is outside the window.
    // Both pointers must be valid.
    screen.getCursorClientPosition = [](int* x, int* y) {
        *x = s_State.cursorX;
        *y = s_State.cursorY;
        return s_State.cursorOverWindow;
    };
    screen.setMouseInsideWindow = [](bool inside) { Record(WithInt("Screen.SetMouseInsideWindow", inside ? 1 : 0)); };
    screen.update = [] { Record("Screen.Update"); };
    SetPlayerLoopServices(screen);

    PlayerLoopSettingsServices settings;
    settings.getVSyncCount = [] { return s_State.vSyncCount; };
    settings.usesOnMouseEvents = [] { return s_State.usesOnMouseEvents; };
    SetPlayerLoopServices(settings);

    PlayerLoopReproductionServices reproduction;
    reproduction.isActive = [] { return s_State.reproductionActive; };
    reproduction.getMode = [] { return s_State.reproductionMode; };
    reproduction.isNormalPlaybackSpeed = [] { return s_State.normalPlaybackSpeed; };
    // Width comes before height: 640 and 480 give "Reproduction.SetScreenSize(640, 480)".
    reproduction.setScreenSize = [](int w, int h) { Record(WithInts("Reproduction.SetScreenSize", w, h)); };
    reproduction.keyInjectionStep = [] { Record("Reproduction.KeyInjectionStep"); };
    reproduction.timeStep = [] { Record("Reproduction.TimeStep"); };
    reproduction.inputStep = [] { Record("Reproduction.InputStep"); };
    reproduction.screenshotStep = [] { Record("Reproduction.ScreenshotStep"); };
    reproduction.endOfFrame = [] { Record("Reproduction.EndOfFrame"); };
    SetPlayerLoopServices(reproduction);

    PlayerLoopLoadingServices loading;
    loading.waitForAllAsyncOperationsToComplete = [] { Record("Preload.WaitForAllAsyncOperationsToComplete"); };
    loading.updatePreloading = [] { Record("Preload.UpdatePreloading"); };
    loading.updateCaptureScreenshot = [] { Record("Screenshot.Update"); };
    SetPlayerLoopServices(loading);
}
}

// Gives the live state, not a copy: tests set the stubs' answers and read the recorded calls
// through it.
PlayerLoopRecorderState& Recorder() { return s_State; }

void InstallRecordingPlayerLoopServices()
{
    // Deletes managers left from an earlier install, which would leak once the pointers below are
    // overwritten.
    RemoveRecordingPlayerLoopServices();
    // Clears the recorded calls and puts every answer back to its default, so settings made before
    // the install are lost.
    s_State = PlayerLoopRecorderState();
    InstallServices();
    s_Physics = new RecordingManager("Physics");
    s_Network = new RecordingManager("NetworkManager");
    s_MasterServer = new RecordingManager("MasterServerInterface");
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, s_Physics);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, s_Network);
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, s_MasterServer);
    SetINavMeshManager(&s_NavMesh);
}

// Also works with nothing installed, since deleting a null pointer does nothing. The recorded
// state is not cleared here, so a test can still read its calls until the next install.
void RemoveRecordingPlayerLoopServices()
{
    ResetPlayerLoopServices();
    // A manager's destructor empties its context slots.
    delete s_Physics;
    delete s_Network;
    delete s_MasterServer;
    // Without this, the removal that opens the next install would delete the same managers a
    // second time.
    s_Physics = s_Network = s_MasterServer = nullptr;
    SetINavMeshManager(nullptr);
}
