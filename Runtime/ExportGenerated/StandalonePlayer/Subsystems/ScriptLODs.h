#pragma once
// The managed LOD record as it lies in a managed array: the screen-relative transition height,
// then the reference to its Renderer array (aligned as a pointer).
#include "PlatformDependent/Win/MonoFunctions.h"

struct ScriptingLOD
{
    float screenRelativeHeight;
    MonoArray* renderers;
};
