#include "Runtime/Scripting/ScriptingAudioServices.h"

namespace
{
ScriptingAudioServices s_ScriptingAudioServices;
}

void SetScriptingAudioServices(const ScriptingAudioServices& services) { s_ScriptingAudioServices = services; }
const ScriptingAudioServices& GetScriptingAudioServices() { return s_ScriptingAudioServices; }

ScriptAudioManager* GetScriptAudioManager()
{
    return s_ScriptingAudioServices.getAudioManager != nullptr ? s_ScriptingAudioServices.getAudioManager() : nullptr;
}
