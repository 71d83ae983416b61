// Main-thread time of a frame of 5,000 draws (a world matrix and a small quad mesh each) on the
// desktop OpenGL device (Mesa llvmpipe, surfaceless EGL, an 8 x 8 window context): the device
// called directly, against the threaded client in front of it. Only the issuing is timed; the
// wait for the frame to finish (glFinish, or the worker draining the ring) is left out.
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Platform/Win32/Window.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/CreateGLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"

namespace
{
// Times how long the main thread needs to issue a frame, with the same scene on the bare OpenGL
// device or on the threaded client. Setup registers a window class and a device creator, makes the
// device, then a window context, then the meshes. Each timed pass sets a matrix and draws a mesh
// 5,000 times, and waits for completion after the clock has stopped. Teardown releases meshes,
// context, device and window in that order and restores the global graphics caps, so one run
// leaves nothing behind for the next.
const int kDraws = 5000;
const int kMeshes = 100;
const WCHAR kWindowClass[] = u"ThreadedDrawFrameBenchmark";

// 16 bytes without padding: three floats, then the colour at byte 12. The channel offsets and the
// stride given to the vertex buffer rely on this layout.
struct Vertex
{
    float x, y, z;
    UInt8 rgba[4];
};
const UInt16 kIndices[6] = { 0, 1, 2, 0, 2, 3 };

GfxDevice* CreateGLBackend(bool) { return CreateGLGfxDevice(); }

// range(0): 0 the OpenGL device alone, 1 the threaded client in front of it.
void BM_FrameOf5000Draws(benchmark::State& state)
{
    const bool threaded = state.range(0) != 0;
    // The caps are a global that outlives this run. Both the early return and the normal end put
    // this copy back, so each argument starts from the same values.
    const GraphicsCaps savedCaps = gGraphicsCaps;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    // Registered before the device is made, under the same kind the threaded client is created
    // with.
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, &CreateGLBackend);
    GfxDevice* device = threaded ? CreateGfxClientDevice(kGfxDeviceKindOpenGL, kGfxCreateDeviceThreaded)
                                 : CreateGLGfxDevice();
    if (device == nullptr)
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
        UnregisterClassW(kWindowClass, nullptr);
        gGraphicsCaps = savedCaps;
        state.SkipWithError("no OpenGL context from Mesa's EGL");
        return;
    }
    if (!threaded)
        SetRealGfxDevice(device);
    // The window context is made on the main thread, which takes the device from the worker for it.
    if (threaded)
        device->AcquireThreadOwnership();
    HWND window = CreateWindowExW(0, kWindowClass, u"benchmark", WS_OVERLAPPEDWINDOW, 0, 0, 8, 8, nullptr, nullptr,
                                  nullptr, nullptr);
    int samples = -1;
    // A failed context does not return early: the mesh and frame loops do no work, and the shared
    // teardown below still releases the device, window and class.
    const bool context = CreateGLContextForWindow(window, 8, 8, 0, &samples) != nullptr;
    if (threaded)
        device->ReleaseThreadOwnership();
    device->SetCurrentWindowSize(8, 8);
    device->SetViewport(0, 0, 8, 8);

    std::vector<VBO*> meshes;
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    bindings.Bind(kShaderChannelColor, 2);
    for (int mesh = 0; context && mesh < kMeshes; ++mesh)
    {
        // The 100 quads tile the clip-space width in strips of 0.02: mesh 0 spans -1 to -0.98 and
        // mesh 99 spans 0.98 to 1.
        const float x = -1.0f + 0.02f * float(mesh);
        const Vertex vertices[4] = { { x, -1, 0, { UInt8(mesh), 0, 0, 255 } },
                                     { x + 0.02f, -1, 0, { UInt8(mesh), 80, 0, 255 } },
                                     { x + 0.02f, 1, 0, { UInt8(mesh), 160, 0, 255 } },
                                     { x, 1, 0, { UInt8(mesh), 240, 0, 255 } } };
        VertexBufferData data = {};
        data.channels[kShaderChannelVertex] = { 0, 0, kVertexFormatFloat, 3 };
        data.channels[kShaderChannelColor] = { 0, 12, kVertexFormatColor, 1 };
        data.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        data.streams[0].stride = sizeof(Vertex);
        data.buffer = reinterpret_cast<const UInt8*>(vertices);
        data.bufferSize = sizeof(vertices);
        data.vertexCount = 4;
        VBO* vbo = device->CreateVBO();
        vbo->UpdateVertexData(data);
        vbo->UpdateIndexData(IndexBufferData{ kIndices, 6, 1u << kPrimitiveTriangles });
        meshes.push_back(vbo);
    }
    // Finishes the mesh uploads before the first timed frame, which would otherwise share its time
    // with them.
    device->FinishRendering();

    float matrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    for (auto _ : state)
    {
        if (!context)
            break;
        const auto start = std::chrono::steady_clock::now();
        device->BeginFrame();
        for (int draw = 0; draw < kDraws; ++draw)
        {
            // Element 12 is the x translation, here 0 to 0.0006. Since draw % 7 differs between
            // neighbouring draws, no draw repeats the matrix of the one before it. Each mesh is
            // drawn 50 times per frame.
            matrix[12] = 0.0001f * float(draw % 7);
            device->SetWorldMatrix(matrix);
            meshes[size_t(draw % kMeshes)]->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);
        }
        device->EndFrame();
        const auto issued = std::chrono::steady_clock::now();
        // Outside the measured interval, yet inside the loop, so a frame does not start with the
        // work of the previous one still queued.
        device->FinishRendering();
        state.SetIterationTime(std::chrono::duration<double>(issued - start).count());
    }
    if (!context)
        state.SkipWithError("no window context");
    state.counters["draws"] = kDraws;

    for (VBO* vbo : meshes)
        device->DeleteVBO(vbo);
    // The main thread takes the device back before it releases the window context, just as it did
    // to create it. The window goes last, after the context and device that used it.
    if (threaded)
        device->AcquireThreadOwnership();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    ReleaseWindowGraphicsContext();
    VORNA_DELETE(device, kMemGfxDevice);
    if (!threaded)
        SetRealGfxDevice(nullptr);
    DestroyWindow(window);
    SetRealGfxDeviceCreator(kGfxDeviceKindOpenGL, nullptr);
    UnregisterClassW(kWindowClass, nullptr);
    gGraphicsCaps = savedCaps;
}
// Manual time makes the benchmark report the intervals passed to SetIterationTime, not the whole
// loop body.
BENCHMARK(BM_FrameOf5000Draws)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
