#pragma once
// Texture read-back for the OpenGL texture and render-texture tests: levels as RGBA bytes
// through glGetTexImage, level sizes and formats, and generated source images.
#include <vector>
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"

typedef std::vector<UInt8> Bytes;

// Binds the texture through the device on unit 0 (so its cache stays true) and reads one
// level of the target (GL_TEXTURE_2D, a cube face or GL_TEXTURE_3D) as RGBA bytes.
Bytes ReadTextureLevel(GLGfxDevice& device, GfxTextureId texture, int dim, GLenum target, int level);
// A level parameter (GL_TEXTURE_WIDTH, GL_TEXTURE_INTERNAL_FORMAT, ...) of the bound texture.
GLint TextureLevelParameter(GLGfxDevice& device, GfxTextureId texture, int dim, GLenum target, int level, GLenum name);
// count bytes that differ from one byte to the next (a distinct value per channel).
Bytes PatternBytes(size_t count, int seed);
// RGBA bytes of a smooth gradient (compresses well; colours vary across and within blocks).
Bytes GradientRGBA(int width, int height);
// DXT1, DXT3 or DXT5 blocks of an RGBA image through stb_dxt (sides padded to whole blocks by
// repeating the edge pixels).
Bytes EncodeDXT(int format, const Bytes& rgba, int width, int height);
// Largest difference of two byte arrays of one size (255 when the sizes differ).
int MaxDifference(const Bytes& a, const Bytes& b);
