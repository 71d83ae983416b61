#pragma once
// The search behind the scripts' object finders: every loaded object of a managed type.
// Main thread only.
#include "PlatformDependent/Win/MonoFunctions.h"

enum FindObjectsMode
{
    kFindObjectsIncludingAssets = 0,   // every object, hidden ones (hide flag 4) left out
    kFindSceneObjects = 1,             // active, non-persistent objects and scriptable objects
    kFindObjectsOfTypeAll = 2          // every object, hidden ones included
};

// A managed array of the type's class holding the accepted wrappers in ascending instance-ID
// order. Null, after the error, for a null type, one without class or one that does not
// derive from VornaEngine.Object.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, int mode);
