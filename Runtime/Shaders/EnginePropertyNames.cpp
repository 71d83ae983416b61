/*
 * Expands one name list twice, into the interned globals and into a table of their addresses, so
 * both follow the list's order.
 */
#include "Runtime/Shaders/EnginePropertyNames.h"

#define ENGINE_PROPERTY_NAME(identifier, name) FastPropertyName identifier(name);
#include "Runtime/Shaders/EnginePropertyNameList.h"
#undef ENGINE_PROPERTY_NAME

namespace
{
FastPropertyName* const kEnginePropertyNames[] = {
#define ENGINE_PROPERTY_NAME(identifier, name) &identifier,
#include "Runtime/Shaders/EnginePropertyNameList.h"
#undef ENGINE_PROPERTY_NAME
};
// Catches a list that grew or shrank without its count.
static_assert(sizeof(kEnginePropertyNames) / sizeof(kEnginePropertyNames[0]) == kEnginePropertyNameCount,
              "one entry per property-name global");
}

FastPropertyName* const* GetEnginePropertyNames() { return kEnginePropertyNames; }
