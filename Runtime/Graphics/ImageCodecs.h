#pragma once
// JPEG and PNG images held in memory decoded into a Texture2D, images encoded to PNG and
// PNG files written. Decoded images are stored bottom row first: the first row of the file
// lands in the last row of the texture. Images are outside input: every decoder checks the
// sizes it is given against the texture it writes into and fails rather than overrun.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;

// Decodes JPEG, else PNG, else fills the texture with an 8 x 8 RGB24 placeholder (a red
// question mark on white); then compresses into DXT textures and uploads. Compress mode:
// 0 none, 1 compress, 2 compress with dithering. Always true (the download path ignores it).
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int compressMode,
                                 bool makeNoLongerReadable);
// The same, answering whether a decoder accepted the bytes (false: the placeholder was made).
bool DecodeMemoryBufferIntoTexture(Texture2D& texture, const UInt8* data, size_t size, int compressMode,
                                   bool makeNoLongerReadable);
// Each decodes into the texture: with compress the pixels go to a temporary RGBA32 buffer
// (of the whole mip chain when the texture has mips), handed back through outBuffer for the
// caller to compress and free with FreeImageDecodeBuffer; false when the data is refused.
bool LoadJPEGIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress, UInt8** outBuffer);
bool LoadPNGIntoTexture(Texture2D& texture, const UInt8* data, size_t size, bool compress, UInt8** outBuffer);
void FreeImageDecodeBuffer(UInt8* buffer);

// The image as an 8-bit RGB (RGB24, RGB565 sources) or RGBA PNG, its last row first; true
// when the output holds bytes.
bool EncodePNG(const ImageReference& image, dynamic_array<UInt8>& output);
// Encodes, offers the bytes to a connected development host, then writes the file.
bool WritePNGFile(const ImageReference& image, const EngineString& path);

// The player connection's file transfer; the null default sends nothing.
struct ImageFileServices
{
    void (*transferFileToHost)(const EngineString& path, const UInt8* data, size_t size) = nullptr;
};
ImageFileServices& GetImageFileServices();
