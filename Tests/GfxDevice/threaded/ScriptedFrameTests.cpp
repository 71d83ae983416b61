#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceObjects.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScriptedFrame.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"

// The scripted frame (state objects, matrices, a light, fog, meshes, a dynamic chunk and batch,
// skinning, immediate quads, a program with a parameter, a pass recorded once and used twice)
// gives the same calls on the recording device, to the device, its buffers and its dynamic buffer,
// whether it is called directly or through the client in either mode.
namespace
{
class VectorProgram : public GpuProgram
{
public:
    VectorProgram() { m_Type = kShaderProgramVertex; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

struct TintProgram
{
    VectorProgram program;
    Prismel::ProgramVariant variant;
    TintProgram()
    {
        variant.SetGpuProgram(&program);
        variant.GetParamsForFogMode(0)->AddVectorParam("_ScriptedTint", 0, 4, -1);
        variant.GetParamsForFogMode(0)->PrepareNameIndex();
    }
};

// The entry SetShaders line is the one difference by design: the threaded client prepares the
// values itself and the device gets only SetShadersThreadable.
std::vector<std::string> WithoutShaderEntry(std::vector<std::string> calls)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        if (call.rfind("SetShaders(", 0) != 0)
            kept.push_back(call);
    return kept;
}

struct FrameLog
{
    std::vector<std::string> device, dynamic;
    std::vector<std::vector<std::string>> meshes;
    std::vector<UInt8> skinnedBytes, chunkBytes;
    std::vector<std::vector<UInt8>> params;
};

// The real buffer behind a mesh of the frame: the mesh itself on the direct device.
RecordingVBO& RealMesh(VBO* mesh, bool client)
{
    VBO* real = client ? static_cast<ThreadedVBO*>(mesh)->GetCell()->Get() : mesh;
    return *static_cast<RecordingVBO*>(real);
}

FrameLog RunFrame(GfxDevice& device, RecordingGfxDevice& real, bool client)
{
    real.createRecordingVBOs = true;
    RecordingDynamicVBO dynamic(nullptr);
    real.dynamicVBOOverride = &dynamic;
    ScopedGfxDevice scope(&device);
    TintProgram tint;
    ScriptedFrameResources resources;
    resources.Create(device, &tint.variant);
    device.FinishRendering();
    real.ClearCalls();
    DrawScriptedFrame(device, resources);
    device.FinishRendering();
    FrameLog log;
    log.device = WithoutShaderEntry(real.calls);
    if (!log.device.empty() && log.device.back() == "FinishRendering()")
        log.device.pop_back();
    log.dynamic = dynamic.calls;
    log.chunkBytes = dynamic.vertices;
    for (VBO* mesh : { resources.colouredMesh, resources.plainMesh, resources.litMesh, resources.skinnedMesh })
        log.meshes.push_back(RealMesh(mesh, client).calls);
    log.skinnedBytes = RealMesh(resources.skinnedMesh, client).mapped;
    log.params = real.boundParamBuffers;
    resources.Release(device);
    device.FinishRendering();
    real.dynamicVBOOverride = nullptr;
    return log;
}

class ScriptedFrame : public testing::TestWithParam<bool>
{
};

TEST_P(ScriptedFrame, GivesTheCallsOfTheDirectDevice)
{
    FrameLog expected;
    {
        RecordingGfxDevice direct(kGfxDeviceKindNull);
        expected = RunFrame(direct, direct, false);
    }
    ASSERT_FALSE(expected.dynamic.empty());
    ASSERT_EQ(expected.meshes.size(), 4u);
    for (const std::vector<std::string>& mesh : expected.meshes)
        ASSERT_FALSE(mesh.empty());
    ASSERT_EQ(expected.skinnedBytes.size(), 48u);
    ASSERT_EQ(expected.params.size(), 1u);
    ASSERT_EQ(expected.params[0].size(), 16u);

    ClientOverRecording fixture(GetParam() ? kGfxCreateDeviceThreaded : 0);
    ASSERT_NE(fixture.client, nullptr);
    const FrameLog seen = RunFrame(*fixture.client, fixture.Real(), true);
    EXPECT_EQ(seen.device, expected.device);
    EXPECT_EQ(seen.meshes, expected.meshes);
    EXPECT_EQ(seen.dynamic, expected.dynamic);
    EXPECT_EQ(seen.chunkBytes, expected.chunkBytes);
    EXPECT_EQ(seen.skinnedBytes, expected.skinnedBytes);
    EXPECT_EQ(seen.params, expected.params);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptedFrame, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
