#pragma once
// Strings across the managed boundary.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Utilities/EngineString.h"

// A managed string of UTF-8 text in the current domain; the empty managed string when the
// runtime cannot convert the text or the text is null, never null.
MonoString* CreateScriptingString(const char* utf8);
// The UTF-8 text of a managed string; empty for null.
EngineString ScriptingStringToCpp(MonoString* string);
