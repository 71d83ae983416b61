// Cursors and webcam frames: MakeCursorEntry of a 64 x 64 texture (scale, byte swap and the
// stand-in's cursor on its headless back end) against SDL_CreateColorCursor of a ready 32 x 32
// surface (run it under X with SDL_VIDEODRIVER=x11: the dummy driver makes no cursor); a webcam update of a 1280 x 720 frame (copy and upload to the
// null device) against memcpy of the same bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/VideoInput/VideoInput.h"
#include "PlatformDependent/Win/Cursor.h"
#include "PlatformDependent/Win/WebCamTexture.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

namespace
{
// Both the camera frame and the memcpy peer use these at four bytes per pixel, so each buffer
// holds 1280 * 720 * 4 = 3,686,400 bytes. Change them together or the two timings stop being
// comparable.
const int kFrameWidth = 1280, kFrameHeight = 720;

void BM_MakeCursorEntry64(benchmark::State& state)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1);
    ImageReference image;
    texture->GetWriteImageReference(&image);
    // x counts bytes, not pixels: 64 pixels of four bytes make 256 per row. The value wraps at
    // 256, so x = 100, y = 0 stores 300 - 256 = 44.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            image.GetRowPtr(y)[x] = UInt8(x * 3 + y);
    for (auto _ : state)
    {
        // The hot spot is the middle of the 64 x 64 texture. Each pass destroys the handle it
        // made, so the timing covers creation and destruction together.
        CursorManager::CursorEntry entry = CursorManager::MakeCursorEntry(texture, 32.0f, 32.0f, CursorManager::kCursorAuto);
        benchmark::DoNotOptimize(entry.handle);
        DestroyCursor(entry.handle);
    }
    DestroySingleObject(texture);
}
BENCHMARK(BM_MakeCursorEntry64)->Unit(benchmark::kMicrosecond);

void BM_SDLCreateColorCursor32(benchmark::State& state)
{
    // SDL counts subsystem starts, so this one is paired with the quit at the end. A failed start
    // returns early and skips that quit.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<uint32_t> pixels(32 * 32);
    // The multiplier scatters the colour bits and the OR forces full alpha. For i = 1, 0x9E3779B1
    // >> 8 is 0x9E3779, giving the pixel 0xFF9E3779.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    // The surface borrows the vector's memory instead of copying it, so pixels must neither move
    // nor be freed before SDL_FreeSurface. The pitch is 32 pixels * 4 bytes = 128.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 32, 32, 32, 128, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state)
    {
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 16, 16);
        benchmark::DoNotOptimize(cursor);
        SDL_FreeCursor(cursor);
    }
    SDL_FreeSurface(surface);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SDLCreateColorCursor32)->Unit(benchmark::kMicrosecond);

// One camera that always has a new 1280 x 720 frame.
class SteadyCamera : public VideoInputSource
{
public:
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kFrameWidth) * kFrameHeight * 4, 0x5A);
    int CountDevices() override { return 1; }
    EngineString GetDeviceName(int) override { return "Camera"; }
    void SetIdealFramerate(int, int) override {}
    bool OpenDevice(int, int, int) override { return true; }
    void GetDeliveredSize(int, int& width, int& height) override
    {
        width = kFrameWidth;
        height = kFrameHeight;
    }
    // Returns 1 on every call and lends a pointer into frame without copying. The camera keeps
    // ownership, so the pointer is good only while the camera lives and frame is not resized.
    int PollFrame(int, const uint8_t*& pixels, int& width, int& height) override
    {
        pixels = frame.data();
        width = kFrameWidth;
        height = kFrameHeight;
        return 1;
    }
    void CloseDevice(int) override {}
};

void BM_WebCamUpdate720p(benchmark::State& state)
{
    SteadyCamera camera;
    // The source is registered by address and the camera is a local, so it has to be unregistered
    // before this function returns. The texture is destroyed first, while the camera is still
    // registered.
    SetVideoInputSource(&camera);
    GetUserAuthorizationManager().Authorize(kAuthorizeWebCam);
    WebCamDeviceList devices;
    WebCamTexture::GetWebCamDevices(devices, true);
    WebCamTexture* texture = CreateObjectFromCode<WebCamTexture>();
    texture->Play();
    // There is no return here: after SkipWithError the loop body does not run, and control still
    // reaches the cleanup below.
    if (!texture->IsCapturing())
        state.SkipWithError("the camera did not start");
    for (auto _ : state)
    {
        texture->Update();
        benchmark::ClobberMemory();
    }
    DestroySingleObject(texture);
    SetVideoInputSource(nullptr);
}
BENCHMARK(BM_WebCamUpdate720p)->Unit(benchmark::kMicrosecond);

void BM_Memcpy720pFrame(benchmark::State& state)
{
    // Both vectors are filled on construction, so their pages have been written before the timing
    // starts.
    std::vector<uint8_t> source(size_t(kFrameWidth) * kFrameHeight * 4, 0x5A), target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy720pFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // A hand-written main replaces BENCHMARK_MAIN because the class registration, message tables
    // and graphics device are set up before any benchmark creates a texture.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(CreateNullGfxDevice());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
