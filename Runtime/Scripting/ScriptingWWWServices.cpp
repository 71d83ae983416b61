#include "Runtime/Scripting/ScriptingWWWServices.h"

#include <atomic>

namespace
{
ScriptingWWWServices s_Services;
std::atomic<bool> s_ScreenReadingAllowed{ true };
}

void SetScriptingWWWServices(const ScriptingWWWServices& services) { s_Services = services; }
const ScriptingWWWServices& GetScriptingWWWServices() { return s_Services; }

bool IsScriptScreenReadingAllowed() { return s_ScreenReadingAllowed.load(std::memory_order_acquire); }
void DisallowScriptScreenReading() { s_ScreenReadingAllowed.store(false, std::memory_order_release); }
void AllowScriptScreenReadingForTests() { s_ScreenReadingAllowed.store(true, std::memory_order_release); }
