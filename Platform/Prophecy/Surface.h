#pragma once
// A rectangle of pixels the kit reads or writes: size, bytes from one row to the next,
// layout and the first byte of row 0. The kit never owns the pixels.
#include "Platform/Prophecy/PixelFormat.h"

namespace Prophecy
{
struct Surface
{
    int width;
    int height;
    int pitch;
    PixelFormat format;
    void* pixels;

    Surface() : width(0), height(0), pitch(0), pixels(nullptr) {}
    Surface(int w, int h, int rowBytes, const PixelFormat& f, void* p) : width(w), height(h), pitch(rowBytes), format(f), pixels(p) {}

    // Nothing to read or write: no pixels, no area or a layout the kit cannot handle.
    bool IsEmpty() const { return pixels == nullptr || width <= 0 || height <= 0 || !format.IsValid(); }
    uint8_t* GetRow(int y) const { return static_cast<uint8_t*>(pixels) + (intptr_t)y * pitch; }
};
}
