#include "Runtime/Scripting/ScriptingAnimationServices.h"

namespace
{
ScriptingAnimationServices s_Services;
}

void SetScriptingAnimationServices(const ScriptingAnimationServices& services) { s_Services = services; }
const ScriptingAnimationServices& GetScriptingAnimationServices() { return s_Services; }
