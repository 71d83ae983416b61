#include "Runtime/Scripting/ScriptingAudioServices.h"

namespace
{
ScriptingAudioServices s_Services;
}

void SetScriptingAudioServices(const ScriptingAudioServices& services) { s_Services = services; }
const ScriptingAudioServices& GetScriptingAudioServices() { return s_Services; }

ScriptAudioManager* GetScriptAudioManager()
{
    return s_Services.getAudioManager != nullptr ? s_Services.getAudioManager() : nullptr;
}
