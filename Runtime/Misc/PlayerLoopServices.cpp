/*
 * Holds the single set of service tables that the player loop calls through. Overload resolution
 * on the table's type picks which member a SetPlayerLoopServices call overwrites, so subsystems
 * can install in any order. GetPlayerLoopServices exposes the same object, and
 * PlayerLoopProfilerSample reads its profiler table directly. Nothing here locks.
 */
#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
// All entries default to null constants, so this object is ready before any static constructor
// runs.
PlayerLoopServices s_PlayerLoopServices;
}

// The table is copied whole: an entry left null in services erases the one installed before. To
// change one entry, copy the current table, set it and install the copy, as
// InstallPreloadManagerServices does with loading.
void SetPlayerLoopServices(const PlayerLoopMemoryServices& services) { s_PlayerLoopServices.memory = services; }
void SetPlayerLoopServices(const PlayerLoopObjectServices& services) { s_PlayerLoopServices.objects = services; }
void SetPlayerLoopServices(const PlayerLoopSerializeServices& services) { s_PlayerLoopServices.serialize = services; }
void SetPlayerLoopServices(const PlayerLoopGfxServices& services) { s_PlayerLoopServices.gfx = services; }
void SetPlayerLoopServices(const PlayerLoopTextureServices& services) { s_PlayerLoopServices.textures = services; }
void SetPlayerLoopServices(const PlayerLoopMeshServices& services) { s_PlayerLoopServices.meshes = services; }
void SetPlayerLoopServices(const PlayerLoopCameraServices& services) { s_PlayerLoopServices.camera = services; }
void SetPlayerLoopServices(const PlayerLoopAnimationServices& services) { s_PlayerLoopServices.animation = services; }
void SetPlayerLoopServices(const PlayerLoopAudioServices& services) { s_PlayerLoopServices.audio = services; }
void SetPlayerLoopServices(const PlayerLoopParticleServices& services) { s_PlayerLoopServices.particles = services; }
void SetPlayerLoopServices(const PlayerLoopGUIServices& services) { s_PlayerLoopServices.gui = services; }
void SetPlayerLoopServices(const PlayerLoopProfilerServices& services) { s_PlayerLoopServices.profiler = services; }
void SetPlayerLoopServices(const PlayerLoopScriptingServices& services) { s_PlayerLoopServices.scripting = services; }
void SetPlayerLoopServices(const PlayerLoopTimeServices& services) { s_PlayerLoopServices.time = services; }
void SetPlayerLoopServices(const PlayerLoopInputServices& services) { s_PlayerLoopServices.input = services; }
void SetPlayerLoopServices(const PlayerLoopScreenServices& services) { s_PlayerLoopServices.screen = services; }
void SetPlayerLoopServices(const PlayerLoopSettingsServices& services) { s_PlayerLoopServices.settings = services; }
void SetPlayerLoopServices(const PlayerLoopReproductionServices& services) { s_PlayerLoopServices.reproduction = services; }
void SetPlayerLoopServices(const PlayerLoopLoadingServices& services) { s_PlayerLoopServices.loading = services; }

// References handed out earlier by GetPlayerLoopServices stay valid and see the null entries.
void ResetPlayerLoopServices() { s_PlayerLoopServices = PlayerLoopServices(); }

const PlayerLoopServices& GetPlayerLoopServices() { return s_PlayerLoopServices; }

// Only the pointer is kept, so the marker text must outlive the sample; string literals do.
PlayerLoopProfilerSample::PlayerLoopProfilerSample(const char* markerName) : m_MarkerName(markerName)
{
    if (s_PlayerLoopServices.profiler.beginSample != nullptr)
        s_PlayerLoopServices.profiler.beginSample(markerName);
}

PlayerLoopProfilerSample::~PlayerLoopProfilerSample()
{
    // Looked up afresh, not remembered from the constructor: begin and end pair up only if the
    // profiler table stays unchanged during the scope.
    if (s_PlayerLoopServices.profiler.endSample != nullptr)
        s_PlayerLoopServices.profiler.endSample(m_MarkerName);
}
