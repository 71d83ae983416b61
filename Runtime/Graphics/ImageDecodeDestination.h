#pragma once
// Where the image decoders write: after the texture has been (re)initialised for the decoded
// size, either a temporary RGBA32 buffer (compressing) or the texture's own level 0.
#include "Runtime/Graphics/Image.h"

class Texture2D;

// Makes the texture w x h of the format with its mip flag and one frame unless it already is.
// Then checks that the texture really holds w x h of the format (initialisation refuses large
// sides and keeps the old block) and the overflow limits of w x h; sets destination to a
// temporary RGBA32 buffer of level 0 (of the mip chain when the texture has mips, handed
// back through outBuffer) when compressing, else to the texture's frame 0, level 0. False
// when the image cannot be stored.
bool PrepareDecodeDestination(Texture2D& texture, int width, int height, int format, bool compress,
                              UInt8** outBuffer, ImageReference& destination);
// Sides the decoders accept before decoding at all (the texture's limit).
bool IsDecodableImageSize(unsigned width, unsigned height);
