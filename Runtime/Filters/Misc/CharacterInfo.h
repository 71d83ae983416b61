#pragma once
// CharacterInfo: one glyph of a Font. Its stored form ("CharacterInfo", version 2) holds index,
// uv, vert, width and flipped; size, style and the last-used frame exist only at run time.
#include "Runtime/Math/Rectf.h"
#include "Runtime/Utilities/BaseTypes.h"

enum { kFontStyleBold = 1, kFontStyleItalic = 2 };

struct CharacterInfo
{
    UInt32 index = 0xFFFFFFFFu;  // character code minus the font's start offset; -1 while unassigned
    Rectf uv;                    // texture rectangle; a negative height runs towards smaller v
    Rectf vert;                  // quad in font pixels from the pen; y up, a negative height runs down
    float width = 0.0f;          // advance in pixels
    int size = 0;                // 0: the font's own size
    int style = 0;               // kFontStyleBold | kFontStyleItalic
    int lastUsedFrame = 0;       // Font::s_FrameCount at the last lookup or insertion
    bool flipped = false;        // stored rotated in the atlas

    // Glyph key order: index (unsigned), then size, then style.
    bool KeyLess(const CharacterInfo& o) const
    {
        if (index != o.index)
            return index < o.index;
        if (size != o.size)
            return size < o.size;
        return style < o.style;
    }
    bool KeyEquals(const CharacterInfo& o) const { return index == o.index && size == o.size && style == o.style; }

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        if (transfer.IsOldVersion(1))
            width = vert.width;
    }
};
