#pragma once
// TexturesGL: texture uploads of the desktop OpenGL device. The engine's texture identifier is
// the OpenGL texture name: binding it and uploading level 0 creates the texture object. Every
// upload keeps the texture's registered memory current (keyed by the identifier).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"

class GLGfxDevice;

// One row of the OpenGL format table. pixelFormat and pixelType are 0 for formats without a
// pixel upload (the compressed ones) and for ids without a row.
struct TextureFormatGL
{
    GLenum internalFormat;
    GLenum internalFormatSRGB;
    GLenum pixelFormat;
    GLenum pixelType;
    int fallbackFormat; // the format to convert to without packed-pixel support
};

// The row of a TextureFormat; ids without a row (0, 6 and above 13) give an empty row.
const TextureFormatGL& GetTextureFormatGL(int format);
// The format a texture goes up in: its own with packed pixels, else its row's fallback.
int GetUploadTextureFormatGL(int format);
// Internal format (sRGB column when srgb) and byte size of a block-compressed image.
void GetCompressedUploadInfo(int format, bool srgb, int width, int height, int& outSize, GLenum& outInternalFormat);

void UploadTexture2DGL(GLGfxDevice& device, GfxTextureId texture, int dimension, const UInt8* data, int width,
                       int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                       int colorSpace);
// Replaces a rectangle of one level; block-compressed formats have no pixel upload and are
// left unchanged.
void UploadTextureSubData2DGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int mipLevel, int x, int y,
                              int width, int height, int format);
void UploadTextureCubeGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int faceDataSize, int size,
                         int format, int mipCount, int colorSpace);
void UploadTexture3DGL(GLGfxDevice& device, GfxTextureId texture, const UInt8* data, int width, int height, int depth,
                       int format, int mipCount);

// The key of a texture's registered memory.
inline const void* TextureMemoryKeyGL(GfxTextureId texture) { return reinterpret_cast<const void*>(uintptr_t(texture)); }
