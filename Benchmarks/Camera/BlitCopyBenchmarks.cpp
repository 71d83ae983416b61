// On Mesa's llvmpipe (surfaceless EGL): ImageFilters::BlitCopy of a 1920 x 1080 render texture into
// another through the built-in "Hidden/BlitCopy" material, against a raw glBlitFramebuffer between two
// framebuffers of the same size. Each iteration ends with glFinish.
#include <benchmark/benchmark.h>
#include <cstdio>
#include "External/prismel/Library/ShaderParser.h"
#include "PlatformDependent/Win/GLContextSetup.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tools/DataFolderBuilder/InternalShaderFiller.h"

namespace
{
// Times the engine's full-screen copy against the driver's own on a live GL context and reports
// pixels per second. main starts the object model, opens a context, builds the shader and both
// pairs of surfaces, and only then hands control to the benchmark library. The benchmark functions
// receive nothing but their state, so they read their surfaces from the variables below, which
// have to be filled before the run. Teardown follows in the same function, while the context still
// exists.
const int kWidth = 1920;
const int kHeight = 1080;
RenderTexture* s_Source = nullptr;
RenderTexture* s_Destination = nullptr;
// Filled by MakeRawFramebuffers; index 0 is the one read from and index 1 the one drawn to.
GLuint s_Framebuffers[2] = {};

void BM_BlitCopy1080p(benchmark::State& state)
{
    for (auto _ : state)
    {
        ImageFilters::BlitCopy(s_Source, s_Destination);
        // GL may merely queue the copy, so without this wait the loop would time the submission
        // and not the work.
        gGL.glFinish();
    }
    // One iteration counts as 1920 * 1080 = 2,073,600 pixels. The product is formed in 64 bits
    // because 1,036 iterations already exceed a signed 32-bit value.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_BlitCopy1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawBlitFramebuffer1080p(benchmark::State& state)
{
    for (auto _ : state)
    {
        gGL.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, s_Framebuffers[0]);
        gGL.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, s_Framebuffers[1]);
        gGL.glBlitFramebufferEXT(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gGL.glFinish();
    }
    // The loop leaves different framebuffers on the read and draw targets. Binding through
    // GL_FRAMEBUFFER_EXT resets both at once to the default framebuffer.
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_RawBlitFramebuffer1080p)->Unit(benchmark::kMicrosecond)->UseRealTime();

RenderTexture* MakeTarget()
{
    RenderTexture* rt = CreateObjectFromCode<RenderTexture>();
    rt->SetWidth(kWidth);
    rt->SetHeight(kHeight);
    rt->SetDepthFormat(0);
    // Width, height and depth format have to be in place by now, since Create builds the surface
    // from them.
    rt->Create();
    return rt;
}

// Two framebuffers with an RGBA8 colour renderbuffer each, outside the engine.
void MakeRawFramebuffers(GLuint renderbuffers[2])
{
    gGL.glGenFramebuffersEXT(2, s_Framebuffers);
    gGL.glGenRenderbuffersEXT(2, renderbuffers);
    for (int i = 0; i < 2; ++i)
    {
        gGL.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffers[i]);
        gGL.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kWidth, kHeight);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s_Framebuffers[i]);
        // The attachment goes to whichever framebuffer is bound, so the bind above has to come
        // first for each index.
        gGL.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, renderbuffers[i]);
    }
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}
}  // namespace

int main(int argc, char** argv)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    PlayerPersistentManager* manager = new PlayerPersistentManager(2);
    RegisterTextureClasses();
    RegisterTextAssetClass();
    RegisterShaderClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    Vorna::InitializeMessageHandlers();

    int result = 0;
    {
        // This inner scope ends before the manager is deleted at the bottom, so on the normal path
        // the device object is destroyed first.
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(64))
        {
            std::fprintf(stderr, "Mesa's EGL gave no OpenGL context\n");
            delete manager;
            return 1;
        }
        CreateBuiltinTextures();
        Prismel::InitPrismel();
        ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        Shader* copy = CreateShaderFromText(GetBuiltinBlitCopyShaderText(), 0);
        // A null shader does not end the program here: setup goes on, the run is skipped below,
        // and cleanup still happens before main returns 1.
        if (copy != nullptr)
            mapper->AddShader(copy, copy->GetParsedName().c_str());
        s_Source = MakeTarget();
        s_Destination = MakeTarget();
        GLuint renderbuffers[2] = {};
        MakeRawFramebuffers(renderbuffers);
        if (copy != nullptr && copy->IsSupported())
        {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        else
            result = 1;
        gGL.glDeleteFramebuffersEXT(2, s_Framebuffers);
        gGL.glDeleteRenderbuffersEXT(2, renderbuffers);
        // Neither target may still be active when it is destroyed, so the active one is cleared
        // first.
        RenderTexture::SetActive(nullptr);
        ImageFilters::CleanupBlitCopyMaterial();
        DestroySingleObject(s_Source);
        DestroySingleObject(s_Destination);
        // The context entry is cleared before the mapper is destroyed, so it never holds a pointer
        // to a deleted object.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        if (copy != nullptr)
            DestroySingleObject(copy);
        CleanupShaders();
        CleanupBuiltinTextures();
        ReleaseWindowGraphicsContext();
    }
    delete manager;
    return result;
}
