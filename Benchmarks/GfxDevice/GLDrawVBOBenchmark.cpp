// 1,000 small meshes (a coloured quad each) drawn on the desktop OpenGL device (Mesa llvmpipe,
// surfaceless EGL, into a 64 x 64 framebuffer object): through GLBufferVBO::DrawVBO against a raw
// loop that binds each mesh's buffers, points the arrays and calls glDrawElements, over buffers
// holding the same data. A glFinish ends each frame.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/GLCallCounter.h"

namespace
{
const int kMeshes = 1000;

// 16 bytes with the colour at offset 12. The channel descriptions in SetUpScene and the pointers
// in BM_DrawElementsRaw repeat these offsets, so a change here must be made there too.
struct Vertex
{
    float x, y, z;
    UInt8 rgba[4];
};

// Filled once by SetUpScene and kept for the whole run. The same index in meshes, vertexBuffers
// and indexBuffers means the same quad, held once by the device's VBO and once in plain buffers.
struct Scene
{
    std::vector<VBO*> meshes;
    std::vector<GLuint> vertexBuffers, indexBuffers;
    ShaderChannelBindings bindings;
    bool ready = false;
};

Scene s_Scene;
const UInt16 kIndices[6] = {0, 1, 2, 0, 2, 3};

// Lays the meshes out in a 32 x 32 grid over the square from -1 to 1, each 0.0625 wide. Mesh 33 is
// column 1, row 1, so its lower left corner is (-0.9375, -0.9375). The red byte wraps after 255:
// mesh 256 has red 0 again.
void MeshVertices(int mesh, Vertex out[4])
{
    const float x = -1.0f + 2.0f * float(mesh % 32) / 32.0f, y = -1.0f + 2.0f * float(mesh / 32) / 32.0f;
    const float size = 2.0f / 32.0f;
    const float corners[4][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (int i = 0; i < 4; ++i)
        out[i] = Vertex{corners[i][0], corners[i][1], 0.0f, {UInt8(mesh), UInt8(i * 60), 128, 255}};
}

bool SetUpScene()
{
    if (s_Scene.ready)
        return true;
    GLGfxDevice* device = GetBenchmarkGLDevice();
    // The raw loop needs buffer objects as well, so without them both benchmarks are skipped.
    if (device == nullptr || !gGraphicsCaps.gl.hasVertexBufferObject)
        return false;
    GLuint framebuffer = 0, colour = 0;
    // A surfaceless context has no default framebuffer to draw into, so this one is made and left
    // bound for all later draws.
    gGL.glGenFramebuffersEXT(1, &framebuffer);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glGenRenderbuffersEXT(1, &colour);
    gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 64, 64);
    gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    gGL.glViewport(0, 0, 64, 64);

    s_Scene.bindings.Bind(kShaderChannelVertex, 1);
    s_Scene.bindings.Bind(kShaderChannelColor, 2);
    for (int mesh = 0; mesh < kMeshes; ++mesh)
    {
        Vertex vertices[4];
        MeshVertices(mesh, vertices);
        // Zeroing the whole struct leaves the other channels and streams empty; only stream 0 is
        // described below.
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
        data.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 1};
        data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        data.streams[0].stride = sizeof(Vertex);
        data.buffer = reinterpret_cast<const UInt8*>(vertices);
        data.bufferSize = sizeof(vertices);
        data.vertexCount = 4;
        VBO* vbo = device->CreateVBO();
        vbo->UpdateVertexData(data);
        IndexBufferData indices = {kIndices, 6, 1u << kPrimitiveTriangles};
        vbo->UpdateIndexData(indices);
        s_Scene.meshes.push_back(vbo);

        // A second copy of the same quad in buffers the device knows nothing about, for the raw
        // loop.
        GLuint buffers[2];
        gGL.glGenBuffersARB(2, buffers);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
        gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(vertices), vertices, GL_STATIC_DRAW_ARB);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[1]);
        gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(kIndices), kIndices, GL_STATIC_DRAW_ARB);
        s_Scene.vertexBuffers.push_back(buffers[0]);
        s_Scene.indexBuffers.push_back(buffers[1]);
    }
    // The raw loop bound buffers behind the device's caches.
    device->InvalidateState();
    // Set only at the very end, so a call that returned false above is tried again by the next
    // benchmark.
    s_Scene.ready = true;
    return true;
}

void BM_DrawVBOThroughTheDevice(benchmark::State& state)
{
    if (!SetUpScene())
    {
        state.SkipWithError("no OpenGL context with buffer objects");
        return;
    }
    GetBenchmarkGLDevice()->InvalidateState();
    // Created after the set-up, so the buffer uploads are made before there is a counter.
    GLCallCounter counter;
    for (auto _ : state)
    {
        for (VBO* mesh : s_Scene.meshes)
            mesh->DrawVBO(s_Scene.bindings, 0, 6, kPrimitiveTriangles, 0, 4);
        // Waits until the frame is drawn; without it the time would cover little more than handing
        // over the commands.
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
}

void BM_DrawElementsRaw(benchmark::State& state)
{
    if (!SetUpScene())
    {
        state.SkipWithError("no OpenGL context with buffer objects");
        return;
    }
    gGL.glEnableClientState(GL_VERTEX_ARRAY);
    gGL.glEnableClientState(GL_COLOR_ARRAY);
    GLCallCounter counter;
    for (auto _ : state)
    {
        // Five calls per mesh and one glFinish make 5 x 1000 + 1 = 5001 calls a frame, the figure
        // to hold against the device's count.
        for (int mesh = 0; mesh < kMeshes; ++mesh)
        {
            gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, s_Scene.indexBuffers[size_t(mesh)]);
            // Must come before the two pointer calls: each takes the array buffer bound at that
            // moment, and its last argument is then a byte offset into that buffer, 0 for position
            // and 12 for colour.
            gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, s_Scene.vertexBuffers[size_t(mesh)]);
            gGL.glVertexPointer(3, GL_FLOAT, sizeof(Vertex), nullptr);
            gGL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(12));
            // The null is likewise an offset, to the start of the bound index buffer.
            gGL.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        gGL.glFinish();
    }
    state.counters["glCallsPerFrame"] = double(counter.Total()) / double(state.iterations());
    // The device's caches no longer match what was bound here.
    GetBenchmarkGLDevice()->InvalidateState();
}
}

BENCHMARK(BM_DrawVBOThroughTheDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawElementsRaw)->Unit(benchmark::kMicrosecond);
