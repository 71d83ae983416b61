#pragma once
// The built-in dynamic font: DejaVu Sans bytes (from the system's fonts-dejavu-core) renamed to
// the family "Arial", so that the fallback family "Arial" reaches it, size 16, with the face's
// line spacing and ascent at that size; and the empty 256 x 256 alpha texture its glyphs are
// packed into.
#include <string>

class Object;

bool FillBuiltinDynamicFont(Object& object, std::string& error);
bool FillFontTexture(Object& object, std::string& error);
