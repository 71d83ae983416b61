#pragma once
// Shader property names from managed strings, for the rendering bindings.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The interned property name of the text; a null string gives the uninitialised name
// (index -1). Names under 256 UTF-16 units are converted on the stack, without allocating.
FastPropertyName ScriptingStringToPropertyName(MonoString* name);
