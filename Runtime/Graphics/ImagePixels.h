#pragma once
// Pixel accessors of CPU images. Image data passed as a pointer with width, height and
// format is tightly packed (rows of width x bytes per pixel; DXT rows of (width + 3) / 4
// blocks). The clamp flag is the texture's wrap mode: non-zero clamps out-of-range
// coordinates to the edge, zero repeats them. Refusals log an error and leave the
// destination unchanged; reads that cannot be served answer white.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"

// Writes one pixel of an Alpha8, RGB24, RGBA32 or ARGB32 view.
void SetImagePixel(ImageReference& image, int x, int y, int clamp, const ColorRGBAf& color);
// One pixel of an Alpha8, RGB24, RGBA32, ARGB32, BGRA32 or DXT1/3/5 image.
PackedColor32 GetImagePixel(const UInt8* data, int width, int height, int format, int clamp, int x, int y);
// Reads the blockWidth x blockHeight rectangle at (x, y) into out, row-major from row y up.
bool GetImagePixels(const UInt8* data, int width, int height, int format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* out);
// Writes the rectangle from count colours, row-major from row y up.
bool SetImagePixels(UInt8* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                    int count, const ColorRGBAf* colors);
// Bilinear sample at (u x width, v x height) without a half-texel shift.
ColorRGBAf GetImagePixelBilinear(const UInt8* data, int width, int height, int format, int clamp, float u, float v);
