#pragma once
// The process-wide keyword registry (names to bit indices 0-63, given in registration
// order after the 19 built-in keywords) and the global keyword set. Both belong to the
// main thread and are not locked.
#include "Runtime/Shaders/ShaderKeywordSet.h"

enum
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19,
};

namespace ShaderKeywords
{
// The index of a keyword name (case-sensitive). Creates the registry on first use. A new
// name takes the next index while fewer than 64 are registered; after that a new name is
// not entered and the answer is 64, whose bit is empty.
ShaderKeyword GetKeywordIndex(const char* name);
// Creates the registry with the built-in keywords "SPOT" (0) to "HDR_LIGHT_PREPASS_ON" (18);
// nothing when it exists.
void InitKeywords();
// Destroys the registry (shutdown); a later GetKeywordIndex starts a new one.
void CleanupKeywords();
// The number of registered names (0 before the registry exists).
int GetKeywordCount();
}

// The keywords the renderer and the scripts have switched on for every draw.
ShaderKeywordSet& GetGlobalShaderKeywordSet();
