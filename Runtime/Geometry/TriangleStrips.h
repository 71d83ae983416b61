#pragma once
// Triangle strips to triangle lists. A strip of n indices describes the n - 2
// triangles (s[i], s[i+1], s[i+2]); a triangle with two equal indices is
// degenerate and dropped. Odd triangles are written with their first two
// indices exchanged, so every triangle keeps the winding of the first one.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The number of non-degenerate triangles of the strip; 0 when count < 3.
int CountTrianglesInStrip(const UInt16* strip, int count);
int CountTrianglesInStrip(const UInt32* strip, int count);

// Writes 3 x CountTrianglesInStrip indices to out; returns the end of what it wrote.
UInt16* Destripify(const UInt16* strip, int count, UInt16* out);
UInt32* Destripify(const UInt16* strip, int count, UInt32* out);
UInt32* Destripify(const UInt32* strip, int count, UInt32* out);

// Appends the strip's triangles to list; what the list held stays in front.
void AppendStripAsTriangles(const UInt16* strip, int count, dynamic_array<UInt16>& list);
void AppendStripAsTriangles(const UInt16* strip, int count, dynamic_array<UInt32>& list);
void AppendStripAsTriangles(const UInt32* strip, int count, dynamic_array<UInt32>& list);
