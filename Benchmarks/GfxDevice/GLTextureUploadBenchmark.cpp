// Texture uploads and read-back of the desktop OpenGL device (Mesa llvmpipe, surfaceless EGL)
// against the same work sent straight to OpenGL: a 1024 x 1024 RGBA32 texture with mips, an
// ARGB32 one converted on the CPU against its direct upload, and ReadbackImage against
// glReadPixels of a 512 x 512 render texture.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace GLTextureUploadBenchmark
{

namespace
{
// Texture uploads and read-backs are timed through the device and as raw OpenGL calls on data of
// the same size. SetUpDevice obtains the device and fills one mip chain that all the uploads
// share. The upload benchmarks finish each iteration with glFinish; the read-backs need none, as
// reading into client memory waits for the pixels. The read-backs share the BoundTarget type,
// which holds a cleared render target for as long as it is in scope.
const int kSize = 1024;
// Tied to kSize: 1024 is 2 to the power 10, so the chain down to 1 x 1 has 11 levels.
const int kMips = 11;
const int kReadSize = 512;

GLGfxDevice* s_Device = nullptr;
std::vector<UInt8> s_Chain;

bool SetUpDevice()
{
    if (s_Device != nullptr)
        return true;
    s_Device = GetBenchmarkGLDevice();
    if (s_Device == nullptr)
        return false;
    s_Chain.resize(size_t(CalculateImageMipMapSize(kSize, kSize, kTexFormatRGBA32, kMips)));
    // The step of 31 is odd, so the low byte runs through all 256 values before repeating: 7, 38,
    // 69 and so on, with byte 8 at 255 and byte 9 wrapping to 30.
    for (size_t i = 0; i < s_Chain.size(); ++i)
        s_Chain[i] = UInt8(i * 31 + 7);
    return true;
}

void UploadThroughDevice(benchmark::State& state, int format, bool packedPixels)
{
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The capability is global, so it is overridden for this run and put back at the end. The
    // early return above comes before the change and needs no restoring.
    const bool saved = gGraphicsCaps.gl.hasPackedPixels;
    gGraphicsCaps.gl.hasPackedPixels = packedPixels;
    const GfxTextureId texture = s_Device->CreateTextureID();
    for (auto _ : state)
    {
        s_Device->UploadTexture2D(texture, kTexDim2D, s_Chain.data(), 0, kSize, kSize, format, kMips, 1, 0, 0, 0);
        gGL.glFinish();
    }
    s_Device->DeleteTexture(texture);
    gGraphicsCaps.gl.hasPackedPixels = saved;
}

void BM_UploadTexture2D_RGBA32(benchmark::State& state) { UploadThroughDevice(state, kTexFormatRGBA32, true); }
void BM_UploadTexture2D_ARGB32Direct(benchmark::State& state) { UploadThroughDevice(state, kTexFormatARGB32, true); }
// Turning packed pixels off is what sends the ARGB32 data through the CPU conversion. The chain
// sized for RGBA32 fits, as both formats take 4 bytes a pixel.
void BM_UploadTexture2D_ARGB32Converted(benchmark::State& state) { UploadThroughDevice(state, kTexFormatARGB32, false); }

void BM_RawTexImage2D_RGBA32(benchmark::State& state)
{
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        const UInt8* data = s_Chain.data();
        for (int level = 0, side = kSize; level < kMips; ++level, side = side > 1 ? side / 2 : 1)
        {
            gGL.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
            // Levels are packed one after another: level 1 starts at byte 4,194,304, which is 1024
            // x 1024 x 4.
            data += size_t(side) * size_t(side) * 4;
        }
        gGL.glFinish();
    }
    gGL.glDeleteTextures(1, &texture);
    s_Device->InvalidateState();
}

// A cleared render texture bound as the target.
struct BoundTarget
{
    // The constructor uses s_Device unchecked, so SetUpDevice must have succeeded before one is
    // created.
    RenderSurfaceRef color = nullptr, depth = nullptr;
    BoundTarget()
    {
        color = s_Device->CreateRenderColorSurface(s_Device->CreateTextureID(), kReadSize, kReadSize, 1, kTexDim2D, 0, 0);
        depth = s_Device->CreateRenderDepthSurface(0, kReadSize, kReadSize, kTexDim2D, kDepthFormat24, 0);
        s_Device->SetRenderTargets(1, &color, depth, 0);
        const float gray[4] = {0.5f, 0.25f, 0.75f, 1.0f};
        s_Device->Clear(kGfxClearColor, gray, 1.0f, 0);
    }
    ~BoundTarget()
    {
        RenderSurfaceRef none = nullptr;
        // The surfaces are unbound before they are destroyed, so the device is not left with a
        // destroyed target.
        s_Device->SetRenderTargets(1, &none, nullptr, 0);
        s_Device->DestroyRenderSurface(color);
        s_Device->DestroyRenderSurface(depth);
    }
};

void BM_ReadbackImage(benchmark::State& state)
{
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    BoundTarget target;
    Image image(kReadSize, kReadSize, kTexFormatARGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Device->ReadbackImage(image, 0, 0, kReadSize, kReadSize, 0, 0));
}

void BM_RawReadPixels(benchmark::State& state)
{
    if (!SetUpDevice())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    BoundTarget target;
    std::vector<UInt8> pixels(size_t(kReadSize) * kReadSize * 4);
    // Rows are 512 x 4 = 2,048 bytes with no padding, which matches the size of the pixel buffer.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (auto _ : state)
    {
        // With this packed type blue sits in the highest byte and alpha in the lowest, so on a
        // little-endian machine the bytes lie in memory as A, R, G, B, the order of an ARGB32
        // image.
        gGL.glReadPixels(0, 0, kReadSize, kReadSize, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
}

BENCHMARK(BM_UploadTexture2D_RGBA32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTexImage2D_RGBA32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTexture2D_ARGB32Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTexture2D_ARGB32Converted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadbackImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadPixels)->Unit(benchmark::kMicrosecond);
}  // namespace GLTextureUploadBenchmark
