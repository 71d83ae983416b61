#pragma once
// The rich-text format record, the change one tag makes to it, the tag parser and the format
// stack that layout and glyph caching walk. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Rectf.h"

enum TextFormatFlags
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 0x10,
    kFormatImage = 0x20,
    kFormatPop = 0x8000
};

struct TextFormat
{
    int style = 0;
    PackedColor32 color = PackedColor32(255, 255, 255, 255);
    int size = 0;  // 0: the font's size
    int material = 0;
    Rectf imageRect = Rectf(0, 0, 1, 1);
};

struct TextFormatChange
{
    int startPosition = 0;  // index of the tag's '<'
    int skipCharacters = 0; // text characters the tag occupies
    PackedColor32 color = PackedColor32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    Rectf imageRect = Rectf(0, 0, 1, 1);
    int flags = 0;
};

typedef std::vector<TextFormatChange> TextFormatChanges;

// The tag records of a text in order; empty when there are none or they do not nest.
TextFormatChanges ParseFormatChanges(const uint16_t* text, int length);
// A colour value of a tag ("#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or a colour name); white
// when it is none of them.
PackedColor32 ParseTextColor(const char* value, int length);

// The format stack: never empty; a closing change pops all but the first record.
class TextFormatStack
{
public:
    explicit TextFormatStack(const TextFormat& base) { m_Stack.push_back(base); }
    void Push(const TextFormatChange& change);
    const TextFormat& Top() const { return m_Stack.back(); }

private:
    std::vector<TextFormat> m_Stack;
};
