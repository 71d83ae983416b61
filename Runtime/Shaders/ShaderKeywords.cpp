/*
 * Interns keyword names as small bit indices in one heap-allocated map and keeps the global
 * keyword set beside it as a separate static. Look-ups create the map on demand, and the built-in
 * names go in before any other, so their indices equal their positions in the array. Names are
 * never removed singly, which keeps the map's size usable as the next free index. Destroying the
 * map leaves the bits of the global set as they were.
 */
#include "Runtime/Shaders/ShaderKeywords.h"
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

namespace
{
typedef std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemShaderId> > KeywordString;
// Looked up by the caller's C string as it is: no key string is made per look-up.
typedef std::map<KeywordString, ShaderKeyword, std::less<>,
                 stl_allocator<std::pair<const KeywordString, ShaderKeyword>, kMemShaderId> > KeywordMap;

const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
};

KeywordMap* s_Keywords = nullptr;
// Constant-initialised, so static initialisers of other files may use it in any link order.
ShaderKeywordSet s_GlobalKeywords;

ShaderKeyword Register(const char* name)
{
    KeywordMap::const_iterator it = s_Keywords->find(name);
    if (it != s_Keywords->end())
        return it->second;
    const ShaderKeyword index = ShaderKeyword(s_Keywords->size());
    // With the 19 built-in names present, the first new name gets 19 and the last one that fits
    // gets 63; at size 64 nothing is inserted.
    if (index >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    s_Keywords->insert(std::make_pair(KeywordString(name), index));
    return index;
}
}

namespace ShaderKeywords
{
void InitKeywords()
{
    if (s_Keywords != nullptr)
        return;
    s_Keywords = VORNA_NEW(KeywordMap, kMemShader)();
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
        Register(kBuiltinKeywords[i]);
}

void CleanupKeywords()
{
    VORNA_DELETE(s_Keywords, kMemShader);
    // InitKeywords tests this pointer, so it must be null for a new registry to be built.
    s_Keywords = nullptr;
}

ShaderKeyword GetKeywordIndex(const char* name)
{
    InitKeywords();
    return Register(name != nullptr ? name : "");
}

int GetKeywordCount() { return s_Keywords != nullptr ? int(s_Keywords->size()) : 0; }
}

ShaderKeywordSet& GetGlobalShaderKeywordSet() { return s_GlobalKeywords; }
