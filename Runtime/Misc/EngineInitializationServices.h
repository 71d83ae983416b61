#pragma once
// The steps of other subsystems that engine initialisation and clean-up run, in
// the order SaveAndLoadHelper.h gives. Each owning subsystem installs its entries
// at start-up (main thread, before PlayerInitEngineNoGraphics); a null entry is
// skipped, and a null query gives the value noted beside it.
#include "Runtime/Utilities/EngineString.h"

class Object;

struct EngineInitializationServices
{
    // Platform layer: adds text under the fatal dialog (null: the text is only logged).
    void (*appendErrorDetails)(const char* text) = nullptr;
    // Reproduction log.
    void (*initializeReproductionLog)() = nullptr;
    void (*closeReproductionLog)() = nullptr;
    // Persistent manager: created with the two arguments (it installs its GlobalManagerLoader);
    // a path remapping of a name to a real path.
    void (*createPersistentManager)(int arg0, int arg1) = nullptr;
    void (*setPathRemap)(const EngineString& name, const EngineString& path) = nullptr;
    // Called once the global managers are in their slots: file instance IDs continue above
    // the managers' (null: only the object model's runtime IDs move on).
    void (*doneLoadingManagers)() = nullptr;
    // Player connection and profiler.
    void (*initializePlayerConnection)(const EngineString& dataPath, bool debugging) = nullptr;
    void (*installPlayerConnectionLogCallback)() = nullptr;
    void (*removePlayerConnectionLogCallback)() = nullptr;
    void (*createProfiler)() = nullptr;  // memory-profiler statistics, profiler manager and connection
    void (*deleteMemoryProfilerStats)() = nullptr;
    // Textures: the render-buffer manager of temporary render textures.
    void (*createRenderBufferManager)() = nullptr;
    void (*deleteRenderBufferManager)() = nullptr;
    void (*releaseAllTemporaryRenderTextures)() = nullptr;
    // Screen manager.
    void (*createScreenManager)() = nullptr;
    void (*deleteScreenManager)() = nullptr;
    // GUI and text.
    void (*createGUIManager)() = nullptr;
    void (*deleteGUIManager)() = nullptr;
    void (*flushTextMeshCache)() = nullptr;
    // Graphics device: chooses, creates and installs it (null: no device layer, nothing to create).
    bool (*initializeGfxDevice)() = nullptr;
    bool (*isGfxDevice)() = nullptr;  // null: false
    void (*finishAllRendering)() = nullptr;
    // Shaders and materials.
    void (*initializeShaderParser)() = nullptr;
    void (*loadBuiltinShaders)() = nullptr;
    void (*clearShaderLookupCache)() = nullptr;
    void (*cleanupShaders)() = nullptr;
    void (*releaseMaterialPropertySheet)(Object* material) = nullptr;
    // Built-in resources.
    void (*initializeBuiltinResources)() = nullptr;
    // Scripting: false, after adding the reason to the fatal details, when the engine's managed
    // assembly did not load while the global managers were read (null: true). Start-up ends then.
    bool (*isEngineAssemblyLoaded)() = nullptr;
    // Object model: immediate destruction of a game object with its components and
    // children (null: the object alone is destroyed).
    void (*destroyObjectImmediate)(Object* object) = nullptr;
    // Cursor.
    void (*cleanupCursors)() = nullptr;
};

void SetEngineInitializationServices(const EngineInitializationServices& services);
const EngineInitializationServices& GetEngineInitializationServices();
