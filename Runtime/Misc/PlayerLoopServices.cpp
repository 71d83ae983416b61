#include "Runtime/Misc/PlayerLoopServices.h"

namespace
{
PlayerLoopServices s_Services;
}

void SetPlayerLoopServices(const PlayerLoopMemoryServices& services) { s_Services.memory = services; }
void SetPlayerLoopServices(const PlayerLoopObjectServices& services) { s_Services.objects = services; }
void SetPlayerLoopServices(const PlayerLoopSerializeServices& services) { s_Services.serialize = services; }
void SetPlayerLoopServices(const PlayerLoopGfxServices& services) { s_Services.gfx = services; }
void SetPlayerLoopServices(const PlayerLoopTextureServices& services) { s_Services.textures = services; }
void SetPlayerLoopServices(const PlayerLoopMeshServices& services) { s_Services.meshes = services; }
void SetPlayerLoopServices(const PlayerLoopCameraServices& services) { s_Services.camera = services; }
void SetPlayerLoopServices(const PlayerLoopAnimationServices& services) { s_Services.animation = services; }
void SetPlayerLoopServices(const PlayerLoopAudioServices& services) { s_Services.audio = services; }
void SetPlayerLoopServices(const PlayerLoopParticleServices& services) { s_Services.particles = services; }
void SetPlayerLoopServices(const PlayerLoopGUIServices& services) { s_Services.gui = services; }
void SetPlayerLoopServices(const PlayerLoopProfilerServices& services) { s_Services.profiler = services; }
void SetPlayerLoopServices(const PlayerLoopScriptingServices& services) { s_Services.scripting = services; }
void SetPlayerLoopServices(const PlayerLoopTimeServices& services) { s_Services.time = services; }
void SetPlayerLoopServices(const PlayerLoopInputServices& services) { s_Services.input = services; }
void SetPlayerLoopServices(const PlayerLoopScreenServices& services) { s_Services.screen = services; }
void SetPlayerLoopServices(const PlayerLoopSettingsServices& services) { s_Services.settings = services; }
void SetPlayerLoopServices(const PlayerLoopReproductionServices& services) { s_Services.reproduction = services; }
void SetPlayerLoopServices(const PlayerLoopLoadingServices& services) { s_Services.loading = services; }

void ResetPlayerLoopServices() { s_Services = PlayerLoopServices(); }

const PlayerLoopServices& GetPlayerLoopServices() { return s_Services; }

PlayerLoopProfilerSample::PlayerLoopProfilerSample(const char* markerName) : m_MarkerName(markerName)
{
    if (s_Services.profiler.beginSample != nullptr)
        s_Services.profiler.beginSample(markerName);
}

PlayerLoopProfilerSample::~PlayerLoopProfilerSample()
{
    if (s_Services.profiler.endSample != nullptr)
        s_Services.profiler.endSample(m_MarkerName);
}
