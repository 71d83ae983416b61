#pragma once
// Texture formats of the OpenGL ES 2.0 device: what each engine format uploads as, and the
// choice of the format to upload when the driver lacks one. The uploads, parameters, readback and
// deletion are GLES20GfxDevice members (TexturesGLES20.cpp).
#include "Runtime/GfxDevice/gles20/GLES20Functions.h"
#include "Runtime/Utilities/BaseTypes.h"

struct TextureFormatGLES20
{
    GLint internalFormat;     // also the pixel format; -1 or 0: no upload of its own
    GLint srgbInternalFormat; // the same for sRGB sampling
    GLint type;               // 0 for compressed formats
    int fallback;             // the format uploaded instead (0: RGBA32)
};
const TextureFormatGLES20& GetTextureFormatGLES20(int format);

// The format to upload: the format itself when the table has it and the driver supports it,
// else its fallback (RGBA32 when it has none). A compressed format the driver lacks is decoded
// (decompress) with a warning naming its family.
int ChooseGLES20UploadFormat(int format, bool& outCompressed, bool& outDecompress);

// Bytes of one compressed level (sides rounded up to 4 for block formats, the PVRTC minimum
// sizes); 0 for a format without a compressed size.
int CompressedImageSizeGLES20(int format, int width, int height);

// One half float, rounded to nearest even (overflow gives infinity).
UInt16 FloatToHalfGLES20(float value);
