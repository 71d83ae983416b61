#pragma once
// Texture formats of the OpenGL ES 1.1 device: what each engine format uploads as, and the
// choice of the format to upload when the driver lacks one.
#include "Runtime/GfxDevice/gles11/GLES11Functions.h"

struct TextureFormatGLES11
{
    GLint internalFormat; // not positive: no upload of its own
    GLenum format;
    GLenum type;
    int fallback;         // the format used instead (0: none)
};
const TextureFormatGLES11& GetTextureFormatGLES11(int format);

// The format to upload: the format itself when the driver has it, else its fallback (RGBA32
// when it has none). A compressed format the driver lacks is decoded (decompress) with a
// warning naming its family.
int ChooseGLES11UploadFormat(int format, bool& outCompressed, bool& outDecompress);
