#include "Runtime/Scripting/ScriptingWWWServices.h"

#include <atomic>

namespace
{
ScriptingWWWServices s_ScriptingWWWServices;
std::atomic<bool> s_ScreenReadingAllowed{ true };
}

void SetScriptingWWWServices(const ScriptingWWWServices& services) { s_ScriptingWWWServices = services; }
const ScriptingWWWServices& GetScriptingWWWServices() { return s_ScriptingWWWServices; }

bool IsScriptScreenReadingAllowed() { return s_ScreenReadingAllowed.load(std::memory_order_acquire); }
void DisallowScriptScreenReading() { s_ScreenReadingAllowed.store(false, std::memory_order_release); }
void AllowScriptScreenReadingForTests() { s_ScreenReadingAllowed.store(true, std::memory_order_release); }
