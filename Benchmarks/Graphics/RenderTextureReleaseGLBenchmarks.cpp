// The post-load release of 100 created render textures (RenderTexture::ReleaseAll on the desktop
// OpenGL device, Mesa llvmpipe, surfaceless EGL) against glDeleteFramebuffers and
// glDeleteTextures of as many framebuffers and colour textures made straight with OpenGL.
// Creation is outside the timed part in both.
#include <benchmark/benchmark.h>
#include <vector>
#include "Benchmarks/GfxDevice/GLBenchmarkDevice.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Measures how long it takes to give back 100 small render targets, once through the engine and
// once with direct OpenGL calls. Each pass creates the targets with the timer paused, waits for
// OpenGL to finish, then times the release together with a second wait. The waits matter because
// OpenGL may queue commands, which would shift creation cost into the release or leave deletion
// work uncounted. Both benchmarks report an error and stop if no device is available.
const int kReleasedTextures = 100;
const int kReleasedSize = 64;

void BM_ReleaseAllRenderTextures(benchmark::State& state)
{
    if (GetBenchmarkGLDevice() == nullptr)
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The texture objects are made once and reused: ReleaseAll gives up what Create made but
    // leaves the objects, so the next pass can call Create on them again.
    std::vector<RenderTexture*> textures;
    for (int i = 0; i < kReleasedTextures; ++i)
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        texture->SetWidth(kReleasedSize);
        texture->SetHeight(kReleasedSize);
        // No depth buffer is asked for, to match the OpenGL side, which attaches only a colour
        // texture to each framebuffer.
        texture->SetDepthFormat(0);
        textures.push_back(texture);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        for (RenderTexture* texture : textures)
            texture->Create();
        gGL.glFinish();
        state.ResumeTiming();
        RenderTexture::ReleaseAll();
        gGL.glFinish();
    }
    for (RenderTexture* texture : textures)
        DestroySingleObject(texture);
}
BENCHMARK(BM_ReleaseAllRenderTextures);

void BM_DeleteFramebuffersAndTexturesGL(benchmark::State& state)
{
    if (GetBenchmarkGLDevice() == nullptr)
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<GLuint> framebuffers(kReleasedTextures), colors(kReleasedTextures);
    for (auto _ : state)
    {
        state.PauseTiming();
        // The names are generated anew in each pass, because the deletion at its end gives the
        // previous ones back.
        gGL.glGenTextures(kReleasedTextures, colors.data());
        gGL.glGenFramebuffersEXT(kReleasedTextures, framebuffers.data());
        for (int i = 0; i < kReleasedTextures; ++i)
        {
            gGL.glBindTexture(GL_TEXTURE_2D, colors[size_t(i)]);
            // A null data pointer allocates the texture's storage without uploading any pixels.
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kReleasedSize, kReleasedSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffers[size_t(i)]);
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colors[size_t(i)], 0);
        }
        // The last framebuffer and texture are still bound after the loop. Unbinding them here
        // keeps the timed deletion from having to reset those bindings.
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        gGL.glFinish();
        state.ResumeTiming();
        gGL.glDeleteFramebuffersEXT(kReleasedTextures, framebuffers.data());
        gGL.glDeleteTextures(kReleasedTextures, colors.data());
        gGL.glFinish();
    }
}
BENCHMARK(BM_DeleteFramebuffersAndTexturesGL);
}

// No device is installed here; the benchmarks obtain theirs from GetBenchmarkGLDevice when they
// run, after the classes are initialized.
int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
