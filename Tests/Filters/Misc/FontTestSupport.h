#pragma once
// Fonts for the font and text tests: a static font with fixed metrics, dynamic fonts made from
// the system's DejaVu and Liberation files, and the object-model start-up with Font, Mesh,
// Texture2D, the mesh renderers and TextMesh (the system font index starts empty; tests that need
// one give it a folder).
#include <string>
#include <vector>
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/BaseTypes.h"

class RecordingGfxDevice;

namespace FontTestSupport
{
// The recording device every font test draws and uploads to (made current on first use).
RecordingGfxDevice& TestDevice();
// Every code 33..126: width 8, vert (0, 0, 8, -10), uv of cell (code, 0); the space is 4 wide.
// Line spacing 12, ascent 10, m_FontSize 12.
Font* MakeFixedMetricFont();
std::vector<UInt8> ReadFileBytes(const char* path);
const char* DejaVuSansPath();
const char* DejaVuSansBoldPath();
// A dynamic font holding the file's bytes, with its texture (a fresh Texture2D), awakened.
Font* MakeDynamicFont(const char* path, int fontSize, const std::vector<const char*>& names = {});
void DestroyFont(Font* font);
// Text as UTF-16 code units.
std::vector<UInt16> Utf16(const std::string& text);
// Runs /usr/bin/python3 with the script; true when it exits 0.
bool RunPython(const std::string& script);
}
