#pragma once
// BuildTriangleStrip: a 32-bit triangle list as one triangle strip (StripBuilder), for the
// script call that returns a sub-mesh as a strip and the terrain's patch index lists.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The strip of the list's whole faces (trailing indices that make no face are ignored); false,
// with out empty, when there is no whole face, the builder fails (an edge shared by three or more
// faces, no memory) or it gives anything but one strip.
bool BuildTriangleStrip(const UInt32* triangles, UInt32 indexCount, dynamic_array<UInt32>& out);
