#pragma once
// The index strips of terrain patch meshes: one triangle strip of 16-bit indices into the
// 17 x 17 patch vertices (vertex 17 i + j, i along x, j along z) for each of the 16 edge masks.
// Edge-mask bits: 1 the edge i = 0, 2 i = 16, 4 j = 16, 8 j = 0; a clear bit stitches that edge
// to a neighbour one level coarser (its odd vertices are left out). Built on first use and kept
// for the rest of the run; main thread.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct PatchIndexStrip
{
    const UInt16* indices;
    UInt32 length;
};

// The strip of a mask (0..15; other bits are ignored).
PatchIndexStrip GetPatchIndexStrip(int edgeMask);
// The triangle list of a mask, every triangle wound like (i, j), (i, j + 1), (i + 1, j + 1).
void BuildPatchTriangles(int edgeMask, dynamic_array<UInt32>& triangles);
