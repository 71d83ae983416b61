// The same scene through two backends: the scripted frame (without its program) with a quad mesh
// and a strip, on the Direct3D 9 device over the recording layer and on the OpenGL device on Mesa.
// Per draw the triangles (quads expanded, strips unrolled) with the positions and colours their
// corners fetch are equal, and the blend, depth, stencil and cull states correspond through one
// mapping table.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include "Platform/Win32/WGL.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Tests/GfxDevice/d3d/ScriptedFrameD3D9.h"
#include "Tests/GfxDevice/opengl/GLDeviceInMode.h"

namespace
{
// One triangle corner: position and colour (0xFFFFFFFF when the draw has no colour array; the
// Direct3D device then feeds opaque white, which equals it byte for byte).
struct Corner
{
    std::array<float, 3> position;
    std::array<uint8_t, 4> color;
    bool operator<(const Corner& other) const
    {
        return position != other.position ? position < other.position : color < other.color;
    }
    bool operator==(const Corner& other) const { return position == other.position && color == other.color; }
};
typedef std::array<Corner, 3> Triangle;

// States of one draw in the engine's terms, from either backend.
struct DrawStates
{
    bool blend;
    int srcBlend, dstBlend;  // BlendMode, when blending
    int depthFunc;           // CompareFunction
    bool depthWrite;
    bool stencil;
    int cull;  // CullMode
    bool operator==(const DrawStates& o) const
    {
        return blend == o.blend && (!blend || (srcBlend == o.srcBlend && dstBlend == o.dstBlend)) &&
               depthFunc == o.depthFunc && depthWrite == o.depthWrite && stencil == o.stencil && cull == o.cull;
    }
};

struct SeenDraw
{
    std::vector<Triangle> triangles;  // each rotated to start at its least corner
    DrawStates states;
};

// The mapping table: each engine value with its Direct3D and OpenGL value.
struct EngineMapping
{
    int engine;
    DWORD d3d;
    GLenum gl;
};
const EngineMapping kBlendMappings[] = {
    {kBlendZero, D3DBLEND_ZERO, GL_ZERO},
    {kBlendOne, D3DBLEND_ONE, GL_ONE},
    {kBlendDstColor, D3DBLEND_DESTCOLOR, GL_DST_COLOR},
    {kBlendSrcColor, D3DBLEND_SRCCOLOR, GL_SRC_COLOR},
    {kBlendOneMinusDstColor, D3DBLEND_INVDESTCOLOR, GL_ONE_MINUS_DST_COLOR},
    {kBlendSrcAlpha, D3DBLEND_SRCALPHA, GL_SRC_ALPHA},
    {kBlendOneMinusSrcColor, D3DBLEND_INVSRCCOLOR, GL_ONE_MINUS_SRC_COLOR},
    {kBlendDstAlpha, D3DBLEND_DESTALPHA, GL_DST_ALPHA},
    {kBlendOneMinusDstAlpha, D3DBLEND_INVDESTALPHA, GL_ONE_MINUS_DST_ALPHA},
    {kBlendSrcAlphaSaturate, D3DBLEND_SRCALPHASAT, GL_SRC_ALPHA_SATURATE},
    {kBlendOneMinusSrcAlpha, D3DBLEND_INVSRCALPHA, GL_ONE_MINUS_SRC_ALPHA},
};
const EngineMapping kCompareMappings[] = {
    {kFuncNever, D3DCMP_NEVER, GL_NEVER},     {kFuncLess, D3DCMP_LESS, GL_LESS},
    {kFuncEqual, D3DCMP_EQUAL, GL_EQUAL},     {kFuncLEqual, D3DCMP_LESSEQUAL, GL_LEQUAL},
    {kFuncGreater, D3DCMP_GREATER, GL_GREATER}, {kFuncNotEqual, D3DCMP_NOTEQUAL, GL_NOTEQUAL},
    {kFuncGEqual, D3DCMP_GREATEREQUAL, GL_GEQUAL}, {kFuncAlways, D3DCMP_ALWAYS, GL_ALWAYS},
};
// Direct3D culls by screen winding with clockwise front faces and a projection that flips y;
// OpenGL names the culled face with counter-clockwise front faces: back is CCW there, GL_BACK here.
const EngineMapping kCullMappings[] = {
    {kCullFront, D3DCULL_CW, GL_FRONT},
    {kCullBack, D3DCULL_CCW, GL_BACK},
};

template<size_t N> int EngineOfD3D(const EngineMapping (&table)[N], DWORD value)
{
    for (const EngineMapping& m : table)
        if (m.d3d == value)
            return m.engine;
    return -1;
}
template<size_t N> int EngineOfGL(const EngineMapping (&table)[N], GLint value)
{
    for (const EngineMapping& m : table)
        if (GLint(m.gl) == value)
            return m.engine;
    return -1;
}

Triangle Rotated(Triangle t)
{
    const size_t least = size_t(std::min_element(t.begin(), t.end()) - t.begin());
    std::rotate(t.begin(), t.begin() + least, t.end());
    return t;
}

// Corners in primitive order as triangles: lists as they are, strips unrolled (odd ones swapped).
std::vector<Triangle> Triangles(const std::vector<Corner>& corners, bool strip)
{
    std::vector<Triangle> out;
    if (!strip)
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            out.push_back(Rotated({corners[i], corners[i + 1], corners[i + 2]}));
    else
        for (size_t i = 0; i + 2 < corners.size(); ++i)
            out.push_back(Rotated(i % 2 == 0 ? Triangle{corners[i], corners[i + 1], corners[i + 2]}
                                             : Triangle{corners[i + 1], corners[i], corners[i + 2]}));
    return out;
}

std::vector<SeenDraw> D3D9Draws(const std::vector<D3D9DrawRecord>& draws)
{
    std::vector<SeenDraw> seen;
    for (const D3D9DrawRecord& draw : draws)
    {
        std::vector<Corner> corners(draw.vertices.size());
        for (Corner& corner : corners)
            corner.color = {0xFF, 0xFF, 0xFF, 0xFF};
        for (const D3D9FetchedElement& element : draw.elements)
            for (size_t i = 0; i < corners.size(); ++i)
            {
                if (element.usage == D3DDECLUSAGE_POSITION)
                    std::memcpy(corners[i].position.data(), element.bytes.data() + i * 12, 12);
                else if (element.usage == D3DDECLUSAGE_COLOR)
                    std::memcpy(corners[i].color.data(), element.bytes.data() + i * 4, 4);
            }
        SeenDraw out;
        out.triangles = Triangles(corners, draw.type == D3DPT_TRIANGLESTRIP);
        const std::vector<DWORD>& rs = draw.renderStates;
        out.states.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
        out.states.srcBlend = EngineOfD3D(kBlendMappings, rs[D3DRS_SRCBLEND]);
        out.states.dstBlend = EngineOfD3D(kBlendMappings, rs[D3DRS_DESTBLEND]);
        out.states.depthFunc = EngineOfD3D(kCompareMappings, rs[D3DRS_ZFUNC]);
        out.states.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
        out.states.stencil = rs[D3DRS_STENCILENABLE] != 0;
        out.states.cull = rs[D3DRS_CULLMODE] == D3DCULL_NONE ? int(kCullOff) : EngineOfD3D(kCullMappings, rs[D3DRS_CULLMODE]);
        seen.push_back(out);
    }
    return seen;
}

// OpenGL draws, read at each glDrawElements / glDrawArrays of the device through the GL state.
std::vector<SeenDraw>* s_GLDraws = nullptr;
decltype(GLFunctions::glDrawElements) s_RealDrawElements = nullptr;
decltype(GLFunctions::glDrawArrays) s_RealDrawArrays = nullptr;
PFNGLGETBUFFERSUBDATAARBPROC s_GetBufferSubData = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC s_GetBufferParameteriv = nullptr;
void (*s_GetPointerv)(GLenum, void**) = nullptr;

struct GLArrayView
{
    bool enabled = false;
    GLint size = 0, stride = 0, buffer = 0;
    void* pointer = nullptr;
    std::vector<uint8_t> bytes;  // the bound buffer's contents, when it has one
    const uint8_t* At(GLint vertex, int elementBytes) const
    {
        const GLint step = stride != 0 ? stride : elementBytes;
        const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) + uintptr_t(vertex) * uintptr_t(step);
        if (buffer == 0)
            return reinterpret_cast<const uint8_t*>(offset);
        return offset + size_t(elementBytes) <= bytes.size() ? bytes.data() + offset : nullptr;
    }
};

std::vector<uint8_t> ReadBuffer(GLenum target, GLint buffer)
{
    GLint previous = 0;
    const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    gGL.glGetIntegerv(binding, &previous);
    gGL.glBindBufferARB(target, GLuint(buffer));
    GLint size = 0;
    s_GetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    if (!bytes.empty())
        s_GetBufferSubData(target, 0, GLsizeiptr(bytes.size()), bytes.data());
    gGL.glBindBufferARB(target, GLuint(previous));
    return bytes;
}

GLArrayView QueryArray(GLenum cap, GLenum sizeName, GLenum strideName, GLenum bufferName, GLenum pointerName)
{
    GLArrayView view;
    view.enabled = gGL.glIsEnabled(cap) != 0;
    if (!view.enabled)
        return view;
    gGL.glGetIntegerv(sizeName, &view.size);
    gGL.glGetIntegerv(strideName, &view.stride);
    gGL.glGetIntegerv(bufferName, &view.buffer);
    s_GetPointerv(pointerName, &view.pointer);
    if (view.buffer != 0)
        view.bytes = ReadBuffer(GL_ARRAY_BUFFER, view.buffer);
    return view;
}

void RecordGLDraw(GLenum mode, const std::vector<GLint>& vertices)
{
    const GLArrayView position =
        QueryArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_BUFFER_BINDING,
                   GL_VERTEX_ARRAY_POINTER);
    const GLArrayView color = QueryArray(GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_STRIDE,
                                         GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER);
    std::vector<Corner> corners;
    for (GLint vertex : vertices)
    {
        Corner corner = {{0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
        if (const uint8_t* p = position.enabled ? position.At(vertex, 12) : nullptr)
            std::memcpy(corner.position.data(), p, 12);
        if (const uint8_t* c = color.enabled ? color.At(vertex, 4) : nullptr)
            std::memcpy(corner.color.data(), c, 4);
        corners.push_back(corner);
    }
    if (mode == GL_QUADS)
    {
        std::vector<Corner> expanded;
        for (size_t q = 0; q + 3 < corners.size(); q += 4)
            expanded.insert(expanded.end(), {corners[q], corners[q + 1], corners[q + 2], corners[q], corners[q + 2],
                                             corners[q + 3]});
        corners = expanded;
    }
    SeenDraw draw;
    draw.triangles = Triangles(corners, mode == GL_TRIANGLE_STRIP);
    GLint value = 0;
    draw.states.blend = gGL.glIsEnabled(GL_BLEND) != 0;
    gGL.glGetIntegerv(GL_BLEND_SRC, &value);
    draw.states.srcBlend = EngineOfGL(kBlendMappings, value);
    gGL.glGetIntegerv(GL_BLEND_DST, &value);
    draw.states.dstBlend = EngineOfGL(kBlendMappings, value);
    gGL.glGetIntegerv(GL_DEPTH_FUNC, &value);
    draw.states.depthFunc = EngineOfGL(kCompareMappings, value);
    gGL.glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
    draw.states.depthWrite = value != 0;
    draw.states.stencil = gGL.glIsEnabled(GL_STENCIL_TEST) != 0;
    gGL.glGetIntegerv(GL_CULL_FACE_MODE, &value);
    draw.states.cull = gGL.glIsEnabled(GL_CULL_FACE) ? EngineOfGL(kCullMappings, value) : int(kCullOff);
    s_GLDraws->push_back(draw);
}

void GLAPIENTRY RecordingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    std::vector<GLint> vertices;
    GLint elementBuffer = 0;
    gGL.glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    std::vector<uint8_t> bytes;
    const uint8_t* base = static_cast<const uint8_t*>(indices);
    if (elementBuffer != 0)
    {
        bytes = ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        base = bytes.data() + reinterpret_cast<uintptr_t>(indices);
    }
    for (GLsizei i = 0; i < count && type == GL_UNSIGNED_SHORT; ++i)
    {
        UInt16 index;
        std::memcpy(&index, base + size_t(i) * 2, 2);
        vertices.push_back(index);
    }
    RecordGLDraw(mode, vertices);
    s_RealDrawElements(mode, count, type, indices);
}

void GLAPIENTRY RecordingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    std::vector<GLint> vertices;
    for (GLsizei i = 0; i < count; ++i)
        vertices.push_back(first + i);
    RecordGLDraw(mode, vertices);
    s_RealDrawArrays(mode, first, count);
}
}  // namespace

TEST(D3D9TwoBackends, TheScriptedSceneDrawsTheSameTrianglesAndStates)
{
    std::vector<SeenDraw> gl;
    {
        GLDeviceInMode device(kGLDeviceDirect, 32);
        if (!device.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL context";
        s_GetBufferSubData = reinterpret_cast<PFNGLGETBUFFERSUBDATAARBPROC>(wglGetProcAddress("glGetBufferSubDataARB"));
        s_GetBufferParameteriv =
            reinterpret_cast<PFNGLGETBUFFERPARAMETERIVARBPROC>(wglGetProcAddress("glGetBufferParameterivARB"));
        s_GetPointerv = reinterpret_cast<void (*)(GLenum, void**)>(wglGetProcAddress("glGetPointerv"));
        ASSERT_TRUE(s_GetBufferSubData != nullptr && s_GetBufferParameteriv != nullptr && s_GetPointerv != nullptr);
        s_GLDraws = &gl;
        s_RealDrawElements = gGL.glDrawElements;
        s_RealDrawArrays = gGL.glDrawArrays;
        gGL.glDrawElements = &RecordingDrawElements;
        gGL.glDrawArrays = &RecordingDrawArrays;
        DrawScriptedSceneWithExtraMeshes(device.Device());
        gGL.glDrawElements = s_RealDrawElements;
        gGL.glDrawArrays = s_RealDrawArrays;
        s_GLDraws = nullptr;
    }
    std::vector<D3D9DrawRecord> d3dDraws = DrawD3D9FrameInMode(kGfxCreateDeviceDirect).draws;
    // Every cell but the immediate quad, which OpenGL draws without vertex arrays (not seen here):
    // on Direct3D 9 it is the seventh draw, with the 11 elements of the immediate vertex.
    ASSERT_EQ(14u, d3dDraws.size());
    ASSERT_EQ(11u, d3dDraws[6].elements.size());
    d3dDraws.erase(d3dDraws.begin() + 6);
    const std::vector<SeenDraw> d3d = D3D9Draws(d3dDraws);
    ASSERT_EQ(13u, d3d.size());
    ASSERT_EQ(d3d.size(), gl.size());
    for (size_t i = 0; i < d3d.size(); ++i)
    {
        SCOPED_TRACE("draw " + std::to_string(i));
        EXPECT_FALSE(d3d[i].triangles.empty());
        EXPECT_TRUE(d3d[i].triangles == gl[i].triangles);
        EXPECT_TRUE(d3d[i].states == gl[i].states);
    }
    // The blended cell's second draw blends source alpha over one minus it on both.
    EXPECT_TRUE(d3d[10].states.blend);
    EXPECT_EQ(int(kBlendSrcAlpha), d3d[10].states.srcBlend);
    EXPECT_EQ(int(kBlendOneMinusSrcAlpha), d3d[10].states.dstBlend);
}
