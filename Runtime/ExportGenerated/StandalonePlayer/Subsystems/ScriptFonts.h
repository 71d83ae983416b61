#pragma once
// The managed CharacterInfo record (52 bytes): a glyph record without its use stamp, the
// flipped flag as one byte padded to the word.
#include <cstdint>
#include "Runtime/Filters/Misc/CharacterInfo.h"
#include "Runtime/Math/Rectf.h"

struct ScriptingCharacterInfo
{
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    uint8_t flipped;
};
static_assert(sizeof(ScriptingCharacterInfo) == 52, "the managed CharacterInfo is 52 bytes");

inline ScriptingCharacterInfo ToScriptingCharacterInfo(const CharacterInfo& info)
{
    ScriptingCharacterInfo out;
    out.index = int32_t(info.index);
    out.uv = info.uv;
    out.vert = info.vert;
    out.width = info.width;
    out.size = info.size;
    out.style = info.style;
    out.flipped = info.flipped ? 1 : 0;
    return out;
}

// The glyph record of a managed one; the use stamp keeps its default.
inline CharacterInfo FromScriptingCharacterInfo(const ScriptingCharacterInfo& info)
{
    CharacterInfo out;
    out.index = uint32_t(info.index);
    out.uv = info.uv;
    out.vert = info.vert;
    out.width = info.width;
    out.size = info.size;
    out.style = info.style;
    out.flipped = info.flipped != 0;
    return out;
}
