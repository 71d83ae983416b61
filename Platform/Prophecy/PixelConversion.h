#pragma once
// Row conversion between pixel layouts through 16-bit channels (r, g, b, a per pixel).
// Integer channels widen to 16 bits by bit replication and narrow with rounding, so a
// channel converted to a wider layout and back is unchanged; float channels are clamped
// to 0..1 on the way in.
#include <cstdint>
#include "Platform/Prophecy/PixelFormat.h"

namespace Prophecy
{
// Reads count pixels of the layout into 4 x count 16-bit channels.
void UnpackRow(const PixelFormat& format, const void* pixels, uint16_t* rgba, int count);
// Writes count pixels of the layout from 4 x count 16-bit channels.
void PackRow(const PixelFormat& format, const uint16_t* rgba, void* pixels, int count);
// Converts count pixels from one layout into another (a plain copy for equal layouts).
// Both layouts must be valid; source and destination must not overlap.
void ConvertRow(const PixelFormat& sourceFormat, const void* source, const PixelFormat& destinationFormat,
                void* destination, int count);
}
