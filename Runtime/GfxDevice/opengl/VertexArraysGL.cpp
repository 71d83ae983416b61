/*
 * Tracks which OpenGL vertex arrays the coming draw needs and which are already enabled, and
 * issues just the differences. Setting up a channel passes its pointer to OpenGL at once and sets
 * a bit in s_InputMask; ApplyVertexArrayStateGL later compares that mask with s_Cache and enables
 * or disables arrays. A draw therefore clears the mask, binds its array buffer, sets up channels
 * and applies, in that order, because OpenGL ties a pointer to the buffer bound when the pointer
 * is set. Enables and buffer bindings are cached; pointers are not.
 */
#include "Runtime/GfxDevice/opengl/VertexArraysGL.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// -1 invalid, 0 off, 1 on.
struct VertexArrayCacheGL
{
    signed char position = -1, color = -1, normal = -1;
    signed char texCoords[kGLMaxTexCoordArrays] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    signed char attribs[kGLMaxAttribArrays] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    GLuint arrayBuffer = 0, elementBuffer = 0;
};

VertexArrayCacheGL s_Cache;
UInt32 s_InputMask = 0;

int TexCoordArrayCount()
{
    // Clamped at both ends so that the loops stay inside the cache: 32 reported sets give 8, and a
    // negative value gives 0.
    return std::max(0, std::min<int>(gGraphicsCaps.maxTexCoords, kGLMaxTexCoordArrays));
}

int AttribArrayCount()
{
    return std::max(0, std::min<int>(gGraphicsCaps.gl.maxVertexAttribs, kGLMaxAttribArrays));
}

bool InMask(int input)
{
    // Inputs run from 1 to 28, so the shift stays within the 32 bits.
    return (s_InputMask & (1u << input)) != 0;
}

void SetClientState(GLenum array, bool on)
{
    if (on)
        gGL.glEnableClientState(array);
    else
        gGL.glDisableClientState(array);
}

// Brings every array whose wanted state (in the mask or not) equals `on` and whose cache differs in line.
void ApplyArrays(bool on)
{
    // A cache entry of -1 equals neither 0 nor 1, so after an invalidation the next pass issues
    // the call whichever state is wanted.
    const signed char wanted = on ? 1 : 0;
    const struct { signed char* cache; int input; GLenum array; } fixedArrays[] = {
        { &s_Cache.position, kGLInputPosition, GL_VERTEX_ARRAY },
        { &s_Cache.color, kGLInputColor, GL_COLOR_ARRAY },
        { &s_Cache.normal, kGLInputNormal, GL_NORMAL_ARRAY },
    };
    for (const auto& entry : fixedArrays)
        if (InMask(entry.input) == on && *entry.cache != wanted)
        {
            SetClientState(entry.array, on);
            *entry.cache = wanted;
        }
    const int texCoordCount = TexCoordArrayCount();
    for (int i = 0; i < texCoordCount; ++i)
        if (InMask(kGLInputFirstTexCoord + i) == on && s_Cache.texCoords[i] != wanted)
        {
            // The texture-coordinate enable acts on the selected client unit, so the unit is
            // chosen first. With a single set there is only unit 0 and nothing to choose.
            if (texCoordCount > 1)
                gGL.glClientActiveTextureARB(GL_TEXTURE0 + i);
            SetClientState(GL_TEXTURE_COORD_ARRAY, on);
            s_Cache.texCoords[i] = wanted;
        }
    const int attribCount = AttribArrayCount();
    for (int i = 0; i < attribCount; ++i)
        if (InMask(kGLInputFirstAttrib + i) == on && s_Cache.attribs[i] != wanted)
        {
            if (on)
                gGL.glEnableVertexAttribArrayARB(GLuint(i));
            else
                gGL.glDisableVertexAttribArrayARB(GLuint(i));
            s_Cache.attribs[i] = wanted;
        }
}
}

void InvalidateVertexArrayStateGL()
{
    // The member defaults put the enables back to -1. The input mask is left alone, since it
    // describes the coming draw and not OpenGL's state.
    s_Cache = VertexArrayCacheGL();
    // The bound buffer names are unknown after a state loss: bind again on next use.
    s_Cache.arrayBuffer = s_Cache.elementBuffer = GLuint(-1);
}

void ClearVertexArrayMaskGL()
{
    s_InputMask = 0;
}

UInt32 GetVertexArrayMaskGL()
{
    return s_InputMask;
}

// The mask bit is set last. An input that returns early (no array, a generic attribute without
// vertex programs, a number out of range) never gets its bit here, so ApplyArrays does not enable
// an array that has no pointer.
void SetVertexArrayPointerGL(int input, GLenum type, const void* pointer, GLsizei stride, GLint components)
{
    if (input == kGLInputPosition)
        gGL.glVertexPointer(components, type, stride, pointer);
    else if (input == kGLInputColor)
        gGL.glColorPointer(components, type, stride, pointer);
    else if (input == kGLInputNormal)
        gGL.glNormalPointer(type, stride, pointer);
    else if (input == kGLInputNoArray)
    {
        LogString("Warning: unspecified texcoord bound\n");
        return;
    }
    else if (input >= kGLInputFirstTexCoord && input < kGLInputFirstAttrib)
    {
        if (TexCoordArrayCount() > 1)
            gGL.glClientActiveTextureARB(GL_TEXTURE0 + (input - kGLInputFirstTexCoord));
        gGL.glTexCoordPointer(components, type, stride, pointer);
    }
    else if (input >= kGLInputFirstAttrib && input < kGLInputCount)
    {
        // Generic attributes feed only vertex programs.
        if (!gGraphicsCaps.hasVertexPrograms)
            return;
        // GL_TRUE normalises integer data: an unsigned byte of 255 reaches the program as 1.0.
        // Float data is unaffected.
        gGL.glVertexAttribPointerARB(GLuint(input - kGLInputFirstAttrib), components, type, GL_TRUE, stride, pointer);
    }
    else
        return;
    s_InputMask |= 1u << input;
}

void SetupVertexChannelGL(const ChannelInfo& channel, const StreamInfo* streams, int input, const UInt8* base)
{
    // Indexed by the channel format, so the order has to follow the vertex format enumeration.
    static const GLenum kFormatTypes[kVertexFormatCount] = { GL_FLOAT, GL_HALF_FLOAT_ARB, GL_UNSIGNED_BYTE, GL_BYTE };
    GLenum type = 0;
    if (channel.format < kVertexFormatCount)
        type = kFormatTypes[channel.format];
    else
        AssertString("Unknown channel format!");
    const StreamInfo& stream = streams[channel.stream < kMaxVertexStreams ? channel.stream : 0];
    // With a null base, a stream offset of 4096 and a channel offset of 12 give 4108, which OpenGL
    // reads as a byte offset into the bound array buffer.
    const UInt8* pointer = base + stream.offset + channel.offset;
    // A colour is passed as four components whatever dimension its channel states.
    const GLint components = channel.format == kVertexFormatColor ? 4 : channel.dimension;
    SetVertexArrayPointerGL(input, type, pointer, stream.stride, components);
}

void SetupBoundChannelsGL(const ShaderChannelBindings& bindings, const ChannelInfo* channels,
                          const StreamInfo* streams, const UInt8* base)
{
    s_InputMask = 0;
    const UInt32 targets = bindings.GetTargetMask();
    for (int input = 0; input < kGLInputCount; ++input)
    {
        if ((targets & (1u << input)) == 0)
            continue;
        const int source = bindings.GetSourceChannel(input);
        // An input whose source has dimension 0 keeps its bit clear, so its array gets disabled
        // when the state is applied.
        if (source >= 0 && source < kShaderChannelCount && channels[source].dimension != 0)
            SetupVertexChannelGL(channels[source], streams, input, base);
    }
}

void ApplyVertexArrayStateGL()
{
    ApplyArrays(false);
    ApplyArrays(true);
}

void BindArrayBufferGL(GLuint buffer)
{
    if (s_Cache.arrayBuffer == buffer)
        return;
    gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    s_Cache.arrayBuffer = buffer;
}

void BindElementBufferGL(GLuint buffer)
{
    if (s_Cache.elementBuffer == buffer)
        return;
    gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer);
    s_Cache.elementBuffer = buffer;
}

void UnbindBuffersGL()
{
    if (!gGraphicsCaps.gl.hasVertexBufferObject)
        return;
    BindArrayBufferGL(0);
    BindElementBufferGL(0);
}

void ForgetBufferGL(GLuint buffer)
{
    // OpenGL itself reverts the binding of a deleted buffer to 0. A stale name here would make a
    // new buffer that received the same number look already bound.
    if (s_Cache.arrayBuffer == buffer)
        s_Cache.arrayBuffer = 0;
    if (s_Cache.elementBuffer == buffer)
        s_Cache.elementBuffer = 0;
}

GLenum GetGLPrimitive(GfxPrimitiveType topology)
{
    static const GLenum kPrimitives[] = { GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS, GL_LINES, GL_LINE_STRIP, GL_POINTS };
    // The unsigned comparison also turns a negative value into a large one, so anything outside
    // the table draws as triangles.
    return unsigned(topology) <= unsigned(kPrimitivePoints) ? kPrimitives[topology] : GL_TRIANGLES;
}

UInt32 CountPrimitivesGL(GfxPrimitiveType topology, UInt32 indexCount)
{
    // Quads from a mesh buffer count one primitive per quad (the batching count is two triangles).
    return topology == kPrimitiveQuads ? indexCount / 4 : UInt32(GetPrimitiveCount(indexCount, topology));
}

void AddDrawStatisticsGL(GfxPrimitiveType topology, UInt32 indexCount, UInt32 vertexCount)
{
    GfxFrameStatistics& stats = GetRealGfxDevice().GetFrameStats();
    if (!stats.active)
        return;
    const int primitives = int(CountPrimitivesGL(topology, indexCount));
    stats.calls += 1;
    stats.tris += primitives;
    stats.trisSent += primitives;
    stats.verts += int(vertexCount);
}
