#pragma once
// The fixed metrics of the font and GUI tests' static font: every code 33..126 is 8 wide with
// vert (0, 0, 8, -10) and the uv of cell (code, 0); the space is 4 wide; line spacing 12, ascent
// 10, m_FontSize 12.
#include <vector>
#include "Runtime/Filters/Misc/Font.h"

inline void SetFixedMetrics(Font& font)
{
    std::vector<CharacterInfo> rects;
    for (int code = 32; code <= 126; ++code)
    {
        CharacterInfo info;
        info.index = UInt32(code);
        info.vert = code == 32 ? Rectf() : Rectf(0, 0, 8, -10);
        info.uv = Rectf(float(code) / 128.0f, 0, 1.0f / 128.0f, 1.0f);
        info.width = code == 32 ? 4.0f : 8.0f;
        rects.push_back(info);
    }
    font.SetCharacterRects(rects);
    font.SetLineSpacing(12.0f);
    font.SetAscent(10.0f);
    font.SetFontSize(12);
}
