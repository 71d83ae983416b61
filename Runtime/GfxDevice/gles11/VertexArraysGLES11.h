#pragma once
// Client vertex arrays of the OpenGL ES 1.1 device: every draw feeds glVertexPointer,
// glColorPointer, glNormalPointer and each unit's glTexCoordPointer, from a buffer object or
// from CPU memory, with positions or normals as texture coordinates where texgen is emulated.
#include "Runtime/GfxDevice/gles11/DeviceStateGLES11.h"
#include "Runtime/Shaders/VBO.h"

class ShaderChannelBindings;

// Per source channel (0-5): address (or offset in the bound buffer), stride, type, components.
struct GLES11ChannelArrays
{
    const void* pointers[kShaderChannelCount] = {};
    GLsizei strides[kShaderChannelCount] = {};
    GLenum types[kShaderChannelCount] = {};
    GLint counts[kShaderChannelCount] = {};
};

// Enabled-array bits: 1 position, 2 colour, 3 normal, 5-12 the coordinates of units 0-7.
enum { kGLES11ArrayPosition = 1, kGLES11ArrayColor = 2, kGLES11ArrayNormal = 3, kGLES11ArrayFirstTexCoord = 5 };

// Enables the arrays the bindings want (less those whose source channel is in missing), feeds
// them and disables the ones no longer wanted.
void SetupVertexArraysGLES11(DeviceStateGLES11& state, const ShaderChannelBindings& bindings,
                             const GLES11ChannelArrays& arrays, UInt32 missingChannels);
// Types and component counts of a buffer's channels. A present channel of a format above 3
// logs "Vertex channel has invalid type for GLES" and goes as GL_FLOAT.
void GetGLESChannelTypes(const ChannelInfo channels[kShaderChannelCount], GLenum outTypes[kShaderChannelCount]);
void GetGLESChannelComponentCounts(const ChannelInfo channels[kShaderChannelCount],
                                   GLint outCounts[kShaderChannelCount]);
