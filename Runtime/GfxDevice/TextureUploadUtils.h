#pragma once
// CPU-side decisions of the texture uploads that the backends share.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ImageReference;
// Scratch pixels of the decode and convert helpers, grown on first use.
typedef std::vector<UInt8, stl_allocator<UInt8, kMemTextureId> > TextureUploadBuffer;

// Whether a texture goes up compressed or is decoded first. usage is normalised in place
// (0 plain, 2 RGBM kept only when the device cannot decode it while rendering).
void DecideCompressedUpload(int format, int& usage, int colorSpace, bool& outCompressed, bool& outDecompress);

struct TextureFitResult
{
    int firstLevel;
    int lastLevel;
    int targetWidth;
    int targetHeight;
    UInt32 neededBytes;
};

// Skips the quality levels (never below a 4-pixel side for compressed data; never past the
// last level) and halves the target size until it fits maxTextureSize and 40% of the video
// memory left (Alpha8 is exempt from the memory budget), logging each halving; stops at 4 x 4.
// data, width and height advance over the skipped source levels. True when reduced.
bool FitTextureToMemory(int skipMipLevels, int format, int uploadFormat, int mipCount, bool compressed,
                        const UInt8*& data, int& width, int& height, TextureFitResult& out);

// Steps to the next level: data by the level's size in format; every side halves, never below 1.
void AdvanceMipLevel(int format, const UInt8*& data, int& width, int& height, int& targetWidth, int& targetHeight);

// Decodes one block-compressed level into buffer as RGBA32 of max(w, 4) x max(h, 4) pixels
// (cleared first, so a format the decoder refuses uploads zeros, not stale memory); outRowBytes
// is the row pitch as written. usage 2 then decodes RGBM over the w x h pixels. Returns the pixels.
UInt8* DecompressTextureLevel(int width, int height, int format, const UInt8* data, TextureUploadBuffer& buffer,
                              int& outRowBytes, int usage);

// False (the caller blits as usual) when usage is 0 and colorSpace is not 2. Otherwise blits
// source into destination, through an RGBA32 buffer unless the upload format is RGBA32 or
// ARGB32, decoding RGBM on the way when usage is 2; true.
bool ConvertTextureLevel(const ImageReference& source, ImageReference& destination, int uploadFormat, int usage,
                         int colorSpace, TextureUploadBuffer& buffer);

// The format an OpenGL ES device uploads: the format itself when its table has an upload for it
// and the driver supports it, else the table's fallback (RGBA32 for 0). A compressed format
// (outCompressed) the driver lacks is decoded instead (outDecompress), with a warning naming its
// family.
int ChooseGLESUploadFormat(int format, bool hasOwnUpload, int fallback, bool& outCompressed, bool& outDecompress);

// One level of uncompressed pixels in another uncompressed format, written into buffer (grown as
// needed; returned). The image kit has no 16-bit alpha layout: Alpha16 keeps the high byte of each
// little-endian value.
const UInt8* ConvertTextureLevelFormat(const UInt8* pixels, int width, int height, int format, int uploadFormat,
                                       TextureUploadBuffer& buffer);

// The rows of a level decoded by DecompressTextureLevel (rowBytes apart) packed tight at four
// bytes a pixel, in place (levels under 4 pixels wide).
void PackDecodedTextureLevel(UInt8* decoded, int width, int height, int rowBytes);

// glReadPixels of an OpenGL ES table (GLint x, y, GLsizei width, height, GLenum format, type).
typedef void (*TextureReadPixelsFn)(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
// Reads the framebuffer rectangle (left, bottom, width, height) into the image at (destX, destY)
// for the formats an OpenGL ES device reads back: Alpha8, RGB24, RGBA32, ARGB32 and RGB565. When
// the implementation's read format and type (readFormat, readType) are the image format's own
// (ownFormat, ownType; 0 when it has none) and the rows are the whole tight image width, the read
// writes straight into the image; otherwise it reads RGBA bytes and converts them. False for
// other formats or a rectangle that does not lie inside the image.
bool ReadFramebufferIntoImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                              int destY, unsigned readFormat, unsigned readType, unsigned ownFormat,
                              unsigned ownType, TextureReadPixelsFn readPixels);
