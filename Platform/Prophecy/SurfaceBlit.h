#pragma once
// Blits between surfaces of any two valid layouts, with or without resampling.
#include "Platform/Prophecy/Surface.h"

namespace Prophecy
{
enum BlitMode
{
    // No scaling: the overlapping top-left area (smaller width and height) is copied,
    // converted when the layouts differ.
    kBlitCopy = 0,
    // Nearest neighbour to the destination size: 16.16 fixed-point steps of
    // source / destination per axis, starting half a step in.
    kBlitNearest = 1,
    // Bilinear to the destination size, per axis: shrinking steps by source / destination
    // starting half a step minus half a pixel in; enlarging steps by
    // (source - 1) / (destination - 1) starting at 0. Weights have 8 fractional bits.
    kBlitBilinear = 2,
};

// Blits source into destination. Nothing happens when either surface is empty (see
// Surface::IsEmpty); with equal sizes every mode copies as kBlitCopy does. The surfaces
// must not overlap. Scratch memory (resampling modes only) is labelled as texture scratch;
// when it cannot be had the destination is left unchanged and false is returned.
bool BlitSurface(const Surface& destination, const Surface& source, BlitMode mode);
}
