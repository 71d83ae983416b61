#pragma once
// Dynamic fonts made from the system's font files for the font and text tests, on whichever
// graphics device is current.
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"

// The file's bytes, empty when it cannot be read.
inline std::vector<UInt8> ReadFontFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dynamic font holding the file's bytes under the names ("Arial" when none), with a fresh
// Texture2D for its glyphs, awakened.
inline Font* MakeDynamicFontFromFile(const char* path, int fontSize, const std::vector<const char*>& names = {})
{
    Font* font = CreateObjectFromCode<Font>(kDefaultAwakeFromLoad);
    font->SetConvertCase(-2);  // dynamic
    font->SetFontSize(fontSize);
    font->GetFontData() = ReadFontFileBytes(path);
    Font::FontNames fontNames;
    for (const char* name : names)
        fontNames.push_back(name);
    if (fontNames.empty())
        fontNames.push_back("Arial");
    font->SetFontNames(fontNames);
    font->SetTexture(CreateObjectFromCode<Texture2D>());
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}

// The font and its glyph texture destroyed (nothing for null).
inline void DestroyFontAndTexture(Font* font)
{
    if (font == nullptr)
        return;
    Texture* texture = font->GetTexturePtr();
    DestroySingleObject(font);
    if (texture != nullptr)
        DestroySingleObject(texture);
}
