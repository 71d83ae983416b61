#pragma once
// The services of other subsystems that one frame of the player loop calls.
// Each table belongs to the subsystem that implements it; that subsystem
// installs it at start-up (main thread, before the first frame). Until then
// every entry is null and the loop behaves as if the service were absent:
// actions are skipped, queries give the value noted beside them.
//
// The physics and network managers are reached through the GameManager virtuals
// of their manager-context slots and the navigation manager through
// GetINavMeshManager; they need no table here.

// Memory manager (core).
struct PlayerLoopMemoryServices
{
    void (*frameMaintenance)() = nullptr;  // end-of-frame step; records the frame for the memory profiler
};

// Delayed calls and behaviour update passes (object model).
struct PlayerLoopObjectServices
{
    void (*updateDelayedCalls)(int phaseMask) = nullptr;  // runs the delayed calls of the phases in the mask
    void (*fixedBehaviourUpdate)() = nullptr;             // every FixedUpdate
    void (*behaviourUpdate)() = nullptr;                  // every Update, then the coroutines due in that pass
    void (*lateBehaviourUpdate)() = nullptr;              // every LateUpdate
    void (*postLateUpdateBehaviourUpdate)() = nullptr;    // the post-late pass
};

// Serialization and asset loading.
struct PlayerLoopSerializeServices
{
    void (*updateAllWebStreams)() = nullptr;  // lets every open web-stream file advance on the main thread
};

// The graphics device (the current device; the client device when threaded).
struct PlayerLoopGfxServices
{
    int (*isRenderingThreaded)() = nullptr;   // null: 0
    bool (*isInsideFrame)() = nullptr;        // null: false
    bool (*isValidState)() = nullptr;         // null: true (no device to lose)
    bool (*isReferenceRasterizer)() = nullptr;  // the Direct3D 9 reference rasteriser is in use; null: false
    void (*beginFrame)() = nullptr;
    void (*endFrame)() = nullptr;
    void (*presentFrame)() = nullptr;
    void (*handleInvalidState)() = nullptr;
    void (*resetFrameStats)() = nullptr;
    void (*beginFrameStats)() = nullptr;
    void (*endFrameStats)() = nullptr;
    void (*endProfiledFrame)() = nullptr;  // the device's end-of-profiled-frame hook
};

// Textures, render textures, video textures and procedural materials.
struct PlayerLoopTextureServices
{
    bool (*hasSubstanceSystem)() = nullptr;     // null: false
    void (*updateSubstanceSystem)(int flag) = nullptr;
    void (*garbageCollectTemporaryRenderTextures)() = nullptr;  // frees those unused for more than 15 frames
    void (*updateVideoTextures)() = nullptr;    // every playing video texture
};

// Skinned meshes.
struct PlayerLoopMeshServices
{
    void (*updateAllSkinnedMeshes)(bool visibleOnly) = nullptr;
};

// Cameras, scene visibility and the render manager.
struct PlayerLoopCameraServices
{
    void (*sceneBeginFrame)() = nullptr;              // became-invisible notifications
    void (*sceneEndFrame)() = nullptr;
    void (*updateChangedRendererNodes)() = nullptr;   // renderers whose transforms changed
    void (*renderOffscreenCameras)() = nullptr;
    void (*renderCameras)() = nullptr;
};

// Legacy animation and animators. Each animator half runs only with a non-empty
// list and a non-zero time step; the animator side checks both.
struct PlayerLoopAnimationServices
{
    void (*animationManagerUpdate)() = nullptr;  // the fixed-step list inside a fixed step, else the frame list
    void (*physicsAnimatorsFirstHalf)(float fixedDeltaTime) = nullptr;
    void (*physicsAnimatorsSecondHalf)(float fixedDeltaTime) = nullptr;
    void (*animatorsFirstHalf)(float deltaTime) = nullptr;
    void (*animatorsSecondHalf)(float deltaTime) = nullptr;
};

// Audio.
struct PlayerLoopAudioServices
{
    void (*fixedUpdate)() = nullptr;  // sources and listeners
    void (*update)() = nullptr;       // "AudioManager.Update"
};

// Particle systems and legacy emitters; each skips a delta time below 0.0001 itself.
struct PlayerLoopParticleServices
{
    void (*beginUpdateAll)(float deltaTime) = nullptr;  // "ParticleSystem.Update"
    void (*endUpdateAll)() = nullptr;
    void (*updateAllLegacyEmitters)(float deltaTime) = nullptr;
};

// Immediate-mode GUI and text.
struct PlayerLoopGUIServices
{
    void (*dispatchQueuedEvents)() = nullptr;
    bool (*getMouseUsed)() = nullptr;  // null: false
    void (*repaintAll)() = nullptr;
    void (*textRenderingCleanup)() = nullptr;  // cached text data unused for more than 5 frames
};

// Player connection and profiler. Samples are opened and closed by marker name.
struct PlayerLoopProfilerServices
{
    void (*pollPlayerConnection)() = nullptr;
    int (*getProfilerMode)() = nullptr;  // bit 0: profiling this frame; null: 0
    void (*beginFrame)() = nullptr;      // starts a new profiler frame
    void (*endFrame)() = nullptr;
    void (*beginRootSample)(int mode) = nullptr;
    void (*endRootSample)(int mode) = nullptr;
    void (*collectGPUTimerQueries)() = nullptr;
    void (*beginSample)(const char* markerName) = nullptr;
    void (*endSample)(const char* markerName) = nullptr;
};

// Scripting host.
struct PlayerLoopScriptingServices
{
    // Invokes the cached managed method DoSendMouseEvents of SendMouseEvents with its
    // two int arguments: 1 when the GUI uses the mouse (else 0), and the loop's 1.
    void (*sendMouseEvents)(int mouseUsedByGUI, int second) = nullptr;
};

// Time manager.
struct PlayerLoopTimeServices
{
    void (*sync)(float targetFrameRate) = nullptr;  // waits for the frame-rate limiter
    void (*update)() = nullptr;                     // advances the frame clock
    bool (*stepFixedTime)() = nullptr;              // true while another fixed step is due; null: false
    float (*getTimeScale)() = nullptr;              // null: 1
    float (*getDeltaTime)() = nullptr;              // null: 0
    float (*getFixedDeltaTime)() = nullptr;         // null: 0
};

// Input manager and cursor.
struct PlayerLoopInputServices
{
    void (*processInput)() = nullptr;
    void (*inputEndFrame)() = nullptr;
    void (*resetInputAxes)() = nullptr;
    bool (*getTextFieldInput)() = nullptr;     // a GUI text field has keyboard focus; null: false
    bool (*getKeyOrKeyDown)(int keyCode) = nullptr;  // held or went down this frame; null: false
    void (*drawSoftwareCursor)() = nullptr;    // the cursor manager's texture at the mouse position
};

// Screen manager.
struct PlayerLoopScreenServices
{
    int (*getWidth)() = nullptr;               // null: 0
    int (*getHeight)() = nullptr;              // null: 0
    int (*getRefreshRate)() = nullptr;         // of the current resolution; null: 0
    bool (*isWindowVisible)() = nullptr;       // null: false (no window)
    // The cursor in the window's client coordinates; false when the window under
    // the cursor is not the screen manager's (null: false).
    bool (*getCursorClientPosition)(int* x, int* y) = nullptr;
    void (*setMouseInsideWindow)(bool inside) = nullptr;
    void (*update)() = nullptr;                // applies pending resolution and full-screen requests
};

// Quality and build settings.
struct PlayerLoopSettingsServices
{
    int (*getVSyncCount)() = nullptr;          // of the current quality level; null: 0
    bool (*usesOnMouseEvents)() = nullptr;     // of the build settings; null: false
};

// Reproduction log.
struct PlayerLoopReproductionServices
{
    bool (*isActive)() = nullptr;              // null: false
    int (*getMode)() = nullptr;                // 1 record, 2 playback, 3 record with remap; null: 0
    bool (*isNormalPlaybackSpeed)() = nullptr;  // null: false
    void (*setScreenSize)(int width, int height) = nullptr;
    void (*keyInjectionStep)() = nullptr;
    void (*timeStep)() = nullptr;
    void (*inputStep)() = nullptr;
    void (*screenshotStep)() = nullptr;
    void (*endOfFrame)() = nullptr;
};

// Background loading and screenshots.
struct PlayerLoopLoadingServices
{
    void (*waitForAllAsyncOperationsToComplete)() = nullptr;
    void (*updatePreloading)() = nullptr;      // integrates what the loading thread finished
    void (*updateCaptureScreenshot)() = nullptr;
};

struct PlayerLoopServices
{
    PlayerLoopMemoryServices memory;
    PlayerLoopObjectServices objects;
    PlayerLoopSerializeServices serialize;
    PlayerLoopGfxServices gfx;
    PlayerLoopTextureServices textures;
    PlayerLoopMeshServices meshes;
    PlayerLoopCameraServices camera;
    PlayerLoopAnimationServices animation;
    PlayerLoopAudioServices audio;
    PlayerLoopParticleServices particles;
    PlayerLoopGUIServices gui;
    PlayerLoopProfilerServices profiler;
    PlayerLoopScriptingServices scripting;
    PlayerLoopTimeServices time;
    PlayerLoopInputServices input;
    PlayerLoopScreenServices screen;
    PlayerLoopSettingsServices settings;
    PlayerLoopReproductionServices reproduction;
    PlayerLoopLoadingServices loading;
};

// Installers (start-up, main thread); a default-constructed table removes the service.
void SetPlayerLoopServices(const PlayerLoopMemoryServices& services);
void SetPlayerLoopServices(const PlayerLoopObjectServices& services);
void SetPlayerLoopServices(const PlayerLoopSerializeServices& services);
void SetPlayerLoopServices(const PlayerLoopGfxServices& services);
void SetPlayerLoopServices(const PlayerLoopTextureServices& services);
void SetPlayerLoopServices(const PlayerLoopMeshServices& services);
void SetPlayerLoopServices(const PlayerLoopCameraServices& services);
void SetPlayerLoopServices(const PlayerLoopAnimationServices& services);
void SetPlayerLoopServices(const PlayerLoopAudioServices& services);
void SetPlayerLoopServices(const PlayerLoopParticleServices& services);
void SetPlayerLoopServices(const PlayerLoopGUIServices& services);
void SetPlayerLoopServices(const PlayerLoopProfilerServices& services);
void SetPlayerLoopServices(const PlayerLoopScriptingServices& services);
void SetPlayerLoopServices(const PlayerLoopTimeServices& services);
void SetPlayerLoopServices(const PlayerLoopInputServices& services);
void SetPlayerLoopServices(const PlayerLoopScreenServices& services);
void SetPlayerLoopServices(const PlayerLoopSettingsServices& services);
void SetPlayerLoopServices(const PlayerLoopReproductionServices& services);
void SetPlayerLoopServices(const PlayerLoopLoadingServices& services);
// Removes every installed service.
void ResetPlayerLoopServices();

const PlayerLoopServices& GetPlayerLoopServices();

// A profiler sample around a scope, opened and closed by marker name through the
// installed profiler services (nothing happens while none are installed). Main thread.
class PlayerLoopProfilerSample
{
public:
    explicit PlayerLoopProfilerSample(const char* markerName);
    ~PlayerLoopProfilerSample();
    PlayerLoopProfilerSample(const PlayerLoopProfilerSample&) = delete;
    PlayerLoopProfilerSample& operator=(const PlayerLoopProfilerSample&) = delete;

private:
    const char* m_MarkerName;
};
