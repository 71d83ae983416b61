#include "Runtime/Scripting/ScriptingProfilerServices.h"

namespace
{
ScriptingProfilerServices s_ScriptingProfilerServices;
}

void SetScriptingProfilerServices(const ScriptingProfilerServices& services) { s_ScriptingProfilerServices = services; }
const ScriptingProfilerServices& GetScriptingProfilerServices() { return s_ScriptingProfilerServices; }
