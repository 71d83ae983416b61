#pragma once
// The data-folder tool's "cursorPattern" filler: a Texture2D becomes a readable, opaque
// 32 x 32 RGBA32 picture without mipmaps whose pixel x, y (y counted from the top row) has red
// x * 8, green y * 8 and blue 0x80; every row is different, so a flipped or shifted copy shows.
#include <string>

class Object;

bool FillCursorPatternTexture(Object& object, std::string& error);
// The "solidWhite" filler: a readable, opaque white 4 x 4 RGBA32 texture without mipmaps.
bool FillSolidWhiteTexture(Object& object, std::string& error);
