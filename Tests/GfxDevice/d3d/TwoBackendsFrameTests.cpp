// The same scene through three backends: the scripted frame (without its program) with a quad
// mesh and a strip, on the Direct3D 9 and Direct3D 11 devices over their recording layers and on
// the OpenGL device on Mesa. Per draw the triangles (quads expanded, strips unrolled) with the
// positions and colours their corners fetch are equal, and the blend, depth, stencil and cull
// states correspond through one mapping table (and the viewport, between Direct3D 11 and OpenGL).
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
#include "Tests/GfxDevice/d3d11/ScriptedFrameD3D11.h"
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
    std::array<int, 4> viewport;  // x, y, width, height (not read on Direct3D 9)
};

// The mapping table: each engine value with its Direct3D 9, Direct3D 11 and OpenGL value. Direct3D
// 11's cull value is its cull mode when front faces are counter-clockwise.
struct EngineMapping
{
    int engine;
    DWORD d3d;
    UINT d3d11;
    GLenum gl;
};
const EngineMapping kBlendMappings[] = {
    {kBlendZero, D3DBLEND_ZERO, D3D11_BLEND_ZERO, GL_ZERO},
    {kBlendOne, D3DBLEND_ONE, D3D11_BLEND_ONE, GL_ONE},
    {kBlendDstColor, D3DBLEND_DESTCOLOR, D3D11_BLEND_DEST_COLOR, GL_DST_COLOR},
    {kBlendSrcColor, D3DBLEND_SRCCOLOR, D3D11_BLEND_SRC_COLOR, GL_SRC_COLOR},
    {kBlendOneMinusDstColor, D3DBLEND_INVDESTCOLOR, D3D11_BLEND_INV_DEST_COLOR, GL_ONE_MINUS_DST_COLOR},
    {kBlendSrcAlpha, D3DBLEND_SRCALPHA, D3D11_BLEND_SRC_ALPHA, GL_SRC_ALPHA},
    {kBlendOneMinusSrcColor, D3DBLEND_INVSRCCOLOR, D3D11_BLEND_INV_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
    {kBlendDstAlpha, D3DBLEND_DESTALPHA, D3D11_BLEND_DEST_ALPHA, GL_DST_ALPHA},
    {kBlendOneMinusDstAlpha, D3DBLEND_INVDESTALPHA, D3D11_BLEND_INV_DEST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
    {kBlendSrcAlphaSaturate, D3DBLEND_SRCALPHASAT, D3D11_BLEND_SRC_ALPHA_SAT, GL_SRC_ALPHA_SATURATE},
    {kBlendOneMinusSrcAlpha, D3DBLEND_INVSRCALPHA, D3D11_BLEND_INV_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
};
const EngineMapping kCompareMappings[] = {
    {kFuncNever, D3DCMP_NEVER, D3D11_COMPARISON_NEVER, GL_NEVER},
    {kFuncLess, D3DCMP_LESS, D3D11_COMPARISON_LESS, GL_LESS},
    {kFuncEqual, D3DCMP_EQUAL, D3D11_COMPARISON_EQUAL, GL_EQUAL},
    {kFuncLEqual, D3DCMP_LESSEQUAL, D3D11_COMPARISON_LESS_EQUAL, GL_LEQUAL},
    {kFuncGreater, D3DCMP_GREATER, D3D11_COMPARISON_GREATER, GL_GREATER},
    {kFuncNotEqual, D3DCMP_NOTEQUAL, D3D11_COMPARISON_NOT_EQUAL, GL_NOTEQUAL},
    {kFuncGEqual, D3DCMP_GREATEREQUAL, D3D11_COMPARISON_GREATER_EQUAL, GL_GEQUAL},
    {kFuncAlways, D3DCMP_ALWAYS, D3D11_COMPARISON_ALWAYS, GL_ALWAYS},
};
// Direct3D 9 culls by screen winding with clockwise front faces and a projection that flips y;
// OpenGL names the culled face with counter-clockwise front faces: back is CCW there, GL_BACK here.
const EngineMapping kCullMappings[] = {
    {kCullFront, D3DCULL_CW, D3D11_CULL_FRONT, GL_FRONT},
    {kCullBack, D3DCULL_CCW, D3D11_CULL_BACK, GL_BACK},
};

template<size_t N> int EngineOfD3D(const EngineMapping (&table)[N], DWORD value)
{
    for (const EngineMapping& m : table)
        if (m.d3d == value)
            return m.engine;
    return -1;
}
template<size_t N> int EngineOfD3D11(const EngineMapping (&table)[N], UINT value)
{
    for (const EngineMapping& m : table)
        if (m.d3d11 == value)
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

// Where the scripted frame's Direct3D 11 vertices keep their colour, by stream stride: position
// and colour (16), position, normal and colour (28), the immediate vertex (124); a stream of 4
// bytes at another slot is the default colour stream.
int ColorOffsetOfStride(UINT stride)
{
    switch (stride)
    {
    case 16: return 12;
    case 28:
    case 124: return 24;
    default: return -1;
    }
}

std::vector<SeenDraw> D3D11Draws(const std::vector<D3D11FrameDraw>& draws)
{
    std::vector<SeenDraw> seen;
    for (const D3D11FrameDraw& frameDraw : draws)
    {
        const D3D11DrawRecord& draw = frameDraw.record;
        std::vector<Corner> corners(draw.vertices.size());
        for (Corner& corner : corners)
            corner.color = {0xFF, 0xFF, 0xFF, 0xFF};
        for (const D3D11FetchedStream& stream : draw.streams)
            for (size_t i = 0; i < corners.size() && (i + 1) * stream.stride <= stream.bytes.size(); ++i)
            {
                const uint8_t* vertex = stream.bytes.data() + i * stream.stride;
                if (stream.slot == 0)
                {
                    std::memcpy(corners[i].position.data(), vertex, 12);
                    if (ColorOffsetOfStride(stream.stride) >= 0)
                        std::memcpy(corners[i].color.data(), vertex + ColorOffsetOfStride(stream.stride), 4);
                }
                else if (stream.stride == 4)
                    std::memcpy(corners[i].color.data(), vertex, 4);
            }
        SeenDraw out;
        out.triangles = Triangles(corners, draw.topology == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        const D3D11_RENDER_TARGET_BLEND_DESC& blend = frameDraw.blend.RenderTarget[0];
        out.states.blend = frameDraw.hasBlend && blend.BlendEnable != 0;
        out.states.srcBlend = EngineOfD3D11(kBlendMappings, blend.SrcBlend);
        out.states.dstBlend = EngineOfD3D11(kBlendMappings, blend.DestBlend);
        const D3D11_DEPTH_STENCIL_DESC& depth = frameDraw.depthStencil;
        out.states.depthFunc = depth.DepthEnable ? EngineOfD3D11(kCompareMappings, depth.DepthFunc) : int(kFuncAlways);
        out.states.depthWrite = depth.DepthEnable && depth.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL;
        out.states.stencil = depth.StencilEnable != 0;
        const D3D11_RASTERIZER_DESC& raster = frameDraw.raster;
        if (!frameDraw.hasRaster || raster.CullMode == D3D11_CULL_NONE)
            out.states.cull = int(kCullOff);
        else
        {
            // With clockwise front faces the culled face is the other one.
            UINT mode = raster.CullMode;
            if (!raster.FrontCounterClockwise)
                mode = mode == D3D11_CULL_BACK ? D3D11_CULL_FRONT : D3D11_CULL_BACK;
            out.states.cull = EngineOfD3D11(kCullMappings, mode);
        }
        out.viewport = {int(draw.viewport.TopLeftX), int(draw.viewport.TopLeftY), int(draw.viewport.Width),
                        int(draw.viewport.Height)};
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
    GLint viewport[4] = {};
    gGL.glGetIntegerv(GL_VIEWPORT, viewport);
    draw.viewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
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

TEST(D3D9ThreeBackends, TheScriptedSceneDrawsTheSameTrianglesAndStates)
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
    // Direct3D 11 draws the immediate quad from vertices too: the seventh draw, of 124-byte vertices.
    // On a target of the OpenGL device's size.
    std::vector<D3D11FrameDraw> d3d11Draws = DrawD3D11FrameInMode(kGfxCreateDeviceDirect, 32, 32).draws;
    ASSERT_EQ(14u, d3d11Draws.size());
    ASSERT_EQ(124u, d3d11Draws[6].record.streams.at(0).stride);
    d3d11Draws.erase(d3d11Draws.begin() + 6);
    const std::vector<SeenDraw> d3d11 = D3D11Draws(d3d11Draws);
    ASSERT_EQ(gl.size(), d3d11.size());
    for (size_t i = 0; i < d3d11.size(); ++i)
    {
        SCOPED_TRACE("Direct3D 11 draw " + std::to_string(i));
        EXPECT_TRUE(d3d11[i].triangles == gl[i].triangles);
        EXPECT_TRUE(d3d11[i].states == gl[i].states);
        EXPECT_EQ(gl[i].viewport, d3d11[i].viewport);
    }
    // The blended cell's second draw blends source alpha over one minus it on all three.
    EXPECT_TRUE(d3d11[10].states.blend);
    EXPECT_TRUE(d3d[10].states.blend);
    EXPECT_EQ(int(kBlendSrcAlpha), d3d[10].states.srcBlend);
    EXPECT_EQ(int(kBlendOneMinusSrcAlpha), d3d[10].states.dstBlend);
}
