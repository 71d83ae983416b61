#pragma once
// The shader property names of the engine's renderers and modules (rendering pipeline, GUI
// layers, terrain, shaders, the Direct3D 11 fog buffer), interned while static initialisers
// run. The name registry is made on first use, so link order does not matter.
#include "Runtime/Shaders/FastPropertyName.h"

#define ENGINE_PROPERTY_NAME(identifier, name) extern FastPropertyName identifier;
#include "Runtime/Shaders/EnginePropertyNameList.h"
#undef ENGINE_PROPERTY_NAME

enum { kEnginePropertyNameCount = 39 };

// The globals in the list's order (kEnginePropertyNameCount entries).
FastPropertyName* const* GetEnginePropertyNames();
