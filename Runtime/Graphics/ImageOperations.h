#pragma once
// Whole-image operations for upload: mip chains, border padding and the block copies of
// compressed images.
#include "Runtime/Graphics/Image.h"

// Fills mip levels 1..n-1 (n = CalculateMipMapCount3D) from level 0; the levels lie back
// to back after level 0, each level's slices one after another. Each level is a bilinear
// shrink of the one before; a 3D level averages the shrinks of source slices 2k and 2k + 1
// into slice k. Formats other than the image-view formats are left unwritten.
void CreateMipMap(UInt8* data, int width, int height, int depth, int format);
// Repeats the last column of the sourceWidth x sourceHeight area to the right edge and
// then its last (padded) row to the top. Does nothing unless the area lies inside the view.
void PadImageBorder(ImageReference& image, int sourceWidth, int sourceHeight);
// Copies the block rows of a compressed image into a block image at least as wide and
// high; with zeroFill the rest of each destination row and the remaining block rows are
// zeroed. Blocks beyond the destination are not copied.
void CopyCompressedImageBlocks(int format, const UInt8* source, int sourceWidth, int sourceHeight, UInt8* destination,
                               int destinationWidth, int destinationHeight, bool zeroFill);
// Writes each DXT1 block as an opaque DXT5 block (an alpha block decoding to 255
// everywhere, then the colour block) in rows of (destinationWidth + 3) / 4 blocks;
// returns the destination row bytes.
int ConvertDXT1ToDXT5(const UInt8* source, int width, int height, UInt8* destination, int destinationWidth);
