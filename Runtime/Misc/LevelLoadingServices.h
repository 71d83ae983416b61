#pragma once
// The steps of subsystems above the player shell that loading a level runs (the
// level integrations and the first scene, LevelLoading.h). Each owning subsystem
// installs its entries at start-up, main thread; a null entry is skipped. The
// particle, renderer, delayed-call and text-mesh steps use the player loop's and
// engine initialisation's tables; physics is reached through its manager.
class Object;

struct LevelLoadingServices
{
    // Input: clears the keys, buttons and axes held before the load.
    void (*resetInput)() = nullptr;
    // Time manager: the clock restarted (first scene) and the level-load bookkeeping (single loads).
    void (*resetTime)() = nullptr;
    void (*didLoadLevel)() = nullptr;
    // The time manager's current time and frame count, for the reproduction log (null: 0).
    double (*getCurrentTime)() = nullptr;
    int (*getFrameCount)() = nullptr;
    // Video textures paused before the world is destroyed.
    void (*pauseVideoTextures)() = nullptr;
    // Render textures' device surfaces released (they are made again when next used).
    void (*releaseRenderTextureSurfaces)() = nullptr;
    // The device's cached render state forgotten.
    void (*invalidateDeviceState)() = nullptr;
    // A full collection of the managed heap (the largest generation).
    void (*collectManagedGarbage)() = nullptr;
    // The culler's pending lists flushed before the world is destroyed.
    void (*flushCuller)() = nullptr;
    // Lightmap settings (class 157): the lightmap count and mode of a settings object, and the
    // loaded settings' lightmaps appended to the current ones (an additive load).
    int (*getLightmapCount)(Object* settings) = nullptr;
    int (*getLightmapsMode)(Object* settings) = nullptr;
    void (*appendLightmaps)(Object* loadedSettings) = nullptr;
    // Renderers (class 25): an additively loaded renderer's lightmap index moved past the current
    // lightmaps (one without a lightmap keeps "none"); the renderer's setter checks the range.
    void (*shiftRendererLightmapIndex)(Object& renderer, int shift) = nullptr;
};

void SetLevelLoadingServices(const LevelLoadingServices& services);
const LevelLoadingServices& GetLevelLoadingServices();
