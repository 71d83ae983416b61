#pragma once
// Run-time DXT1/DXT5 compression of 32-bit images (bytes R, G, B, A) into blocks, row of
// blocks after row of blocks, left to right. Partial edge blocks repeat the pixels they hold.
#include "Runtime/Utilities/BaseTypes.h"

// Source: width x height pixels, rows of width pixels; destination: ceil(width / 4) x
// ceil(height / 4) blocks of 8 (DXT1) or 16 (DXT5) bytes. Nothing is written for a side <= 0.
// The dither flag is handed to the block encoder (which may ignore it).
void CompressImageDXT(int width, int height, const UInt8* source, UInt8* destination, bool dxt5, bool dither);
