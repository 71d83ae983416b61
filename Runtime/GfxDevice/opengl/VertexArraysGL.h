#pragma once
// Vertex arrays of the desktop OpenGL device: binding vertex channels to OpenGL's arrays, a
// process-wide cache of the enabled arrays and of the bound array and element buffers, so that
// consecutive draws issue only the calls that change something.
//
// Vertex inputs (the slots of ShaderChannelBindings): 1 position, 2 colour, 3 normal, 4 no
// array, 5..12 texture-coordinate sets 0..7, 13..28 generic attributes 0..15. A 32-bit mask
// (bit = input) collects the inputs set up for the coming draw.
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Shaders/VBO.h"

class ShaderChannelBindings;

enum
{
    kGLInputPosition = 1,
    kGLInputColor = 2,
    kGLInputNormal = 3,
    kGLInputNoArray = 4,
    kGLInputFirstTexCoord = 5,
    kGLInputFirstAttrib = 13,
    kGLInputCount = 29,
    kGLMaxTexCoordArrays = 8,
    kGLMaxAttribArrays = 16
};

// Every cached enable and buffer binding to invalid / none (part of the device's InvalidateState).
void InvalidateVertexArrayStateGL();

// Inputs set up since the last ClearVertexArrayMaskGL.
void ClearVertexArrayMaskGL();
UInt32 GetVertexArrayMaskGL();

// Points the input's array at the data and sets its bit in the mask.
void SetVertexArrayPointerGL(int input, GLenum type, const void* pointer, GLsizei stride, GLint components);
// Sets the input up from one channel record: type from the channel format, pointer = base +
// stream offset + channel offset, stride of the stream.
void SetupVertexChannelGL(const ChannelInfo& channel, const StreamInfo* streams, int input, const UInt8* base);
// Clears the mask and sets up each input of the bindings whose source channel has a dimension,
// from channel records and streams (base: null for offsets into the bound array buffer).
void SetupBoundChannelsGL(const ShaderChannelBindings& bindings, const ChannelInfo* channels,
                          const StreamInfo* streams, const UInt8* base);
// Disables the arrays outside the mask, then enables those inside it, each only when its cache differs.
void ApplyVertexArrayStateGL();

// With vertex buffer objects: array and element buffers 0 (through the cache).
void UnbindBuffersGL();
void BindArrayBufferGL(GLuint buffer);
void BindElementBufferGL(GLuint buffer);
// Forgets a buffer that is being deleted (the cache becomes 0 when it held it).
void ForgetBufferGL(GLuint buffer);

// The OpenGL primitive of a topology, and the primitives a mesh buffer's draw of that many indices
// counts (as GetPrimitiveCount, but one per quad).
GLenum GetGLPrimitive(GfxPrimitiveType topology);
UInt32 CountPrimitivesGL(GfxPrimitiveType topology, UInt32 indexCount);
// One draw call in the device's statistics (when collected): CountPrimitivesGL of the indices as
// triangles, the vertex count as vertices.
void AddDrawStatisticsGL(GfxPrimitiveType topology, UInt32 indexCount, UInt32 vertexCount);
