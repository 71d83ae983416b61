#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/ThreadedVBO.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/threaded/ClientOverRecording.h"

// One scripted frame (state objects, matrices, a light, fog, a mesh, a dynamic chunk, immediate
// quads, a program with a parameter, a pass recorded once and used twice) gives the same calls
// on the recording device whether it is called directly or through the client in either mode.
namespace
{
const float kView[16] = { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1 };
const float kProjection[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0 };
const float kWorld[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1 };
const float kColor[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
const UInt8 kVertices[32] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32 };
const UInt16 kIndices[6] = { 0, 1, 2, 0, 2, 3 };

class VectorProgram : public GpuProgram
{
public:
    VectorProgram() { m_Type = kShaderProgramVertex; }
    void ApplyGpuProgram(const GpuProgramParamList&, const UInt8*) override {}
};

struct FrameResources
{
    VectorProgram program;
    Prismel::ProgramVariant variant;
    Prismel::PropertyValueSheet sheet;
    FrameResources()
    {
        variant.SetGpuProgram(&program);
        variant.GetParamsForFogMode(0)->AddVectorParam("_ScriptedTint", 0, 4, -1);
        variant.GetParamsForFogMode(0)->PrepareNameIndex();
        sheet.SetVector(FastPropertyName("_ScriptedTint"), kColor);
    }
};

void Pass(GfxDevice& d)
{
    d.SetColor(kColor);
    d.SetMaterial(kColor, kColor, kColor, kColor, 8.0f);
}

// Returns the mesh (deleted by the caller once its own calls have been read).
VBO* Frame(GfxDevice& d, FrameResources& resources)
{
    d.BeginFrame();
    GfxBlendState blend;
    blend.srcBlend = 5;
    d.SetBlendState(d.CreateBlendState(blend), 0.5f);
    d.SetDepthState(d.CreateDepthState(GfxDepthState()));
    d.SetViewMatrix(kView);
    d.SetProjectionMatrix(kProjection);
    d.SetWorldMatrix(kWorld);
    GfxVertexLight light;
    light.color[0] = 1;
    light.range = 10;
    light.type = kLightPoint;
    d.SetLight(0, light);
    d.SetAmbient(kColor);
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.end = 30;
    d.EnableFog(fog);

    VBO* mesh = d.CreateVBO();
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = { 0, 0, kVertexFormatFloat, 2 };
    data.streams[0].channelMask = 1u << kShaderChannelVertex;
    data.streams[0].stride = 8;
    data.buffer = kVertices;
    data.bufferSize = sizeof(kVertices);
    data.vertexCount = 4;
    mesh->UpdateVertexData(data);
    mesh->UpdateIndexData(IndexBufferData{ kIndices, 6, 1u << kPrimitiveTriangles });
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, 1);
    mesh->DrawVBO(bindings, 0, 6, kPrimitiveTriangles, 0, 4);

    DynamicVBO& dynamic = d.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (dynamic.GetChunk(1u << kShaderChannelVertex, 4, 6, kDrawIndexedTriangles, &vertices, &indices))
    {
        std::memcpy(vertices, kVertices, sizeof(kVertices));
        std::memcpy(indices, kIndices, sizeof(kIndices));
        dynamic.ReleaseChunk(4, 6);
        dynamic.DrawChunk();
    }

    d.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
    {
        d.ImmediateColor(1, 0, 0, 1);
        d.ImmediateVertex(float(i & 1), float(i >> 1), 0);
    }
    d.ImmediateEnd();

    Prismel::ProgramVariant* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &resources.variant;
    d.SetShaders(programs, &resources.sheet);

    // Recorded once where the device records, then used twice; elsewhere set up twice.
    GfxDisplayList* list = nullptr;
    if (d.BeginRecording(0))
    {
        Pass(d);
        d.EndRecording(&list);
    }
    for (int use = 0; use < 2; ++use)
    {
        if (list != nullptr)
            list->Call();
        else
            Pass(d);
        d.SetWorldMatrix(kWorld);
    }
    if (list != nullptr)
        list->Release();
    d.DisableFog();
    d.EndFrame();
    return mesh;
}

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
    std::vector<std::string> device, mesh, dynamic;
    std::vector<UInt8> vertexParams;
};

class ScriptedFrame : public testing::TestWithParam<bool>
{
};

TEST_P(ScriptedFrame, GivesTheCallsOfTheDirectDevice)
{
    FrameLog expected;
    {
        RecordingGfxDevice direct(kGfxDeviceKindNull);
        direct.createRecordingVBOs = true;
        RecordingDynamicVBO dynamic(nullptr);
        direct.dynamicVBOOverride = &dynamic;
        FrameResources resources;
        VBO* mesh = Frame(direct, resources);
        expected.device = WithoutShaderEntry(direct.calls);
        expected.mesh = static_cast<RecordingVBO*>(mesh)->calls;
        expected.dynamic = dynamic.calls;
        expected.vertexParams = direct.lastParamBuffers[kShaderVertex];
        direct.DeleteVBO(mesh);
    }
    ASSERT_FALSE(expected.mesh.empty());
    ASSERT_FALSE(expected.dynamic.empty());
    ASSERT_EQ(expected.vertexParams.size(), 16u);

    ClientOverRecording fixture(GetParam() ? kGfxCreateDeviceThreaded : 0);
    ASSERT_NE(fixture.client, nullptr);
    fixture.Real().createRecordingVBOs = true;
    RecordingDynamicVBO dynamic(nullptr);
    fixture.Real().dynamicVBOOverride = &dynamic;
    FrameResources resources;
    VBO* mesh = Frame(*fixture.client, resources);
    FrameLog seen;
    seen.device = WithoutShaderEntry(fixture.Calls());
    VBO* real = static_cast<ThreadedVBO*>(mesh)->GetCell()->Get();
    ASSERT_NE(real, nullptr);
    seen.mesh = static_cast<RecordingVBO*>(real)->calls;
    seen.dynamic = dynamic.calls;
    seen.vertexParams = fixture.Real().lastParamBuffers[kShaderVertex];
    EXPECT_EQ(seen.device, expected.device);
    EXPECT_EQ(seen.mesh, expected.mesh);
    EXPECT_EQ(seen.dynamic, expected.dynamic);
    EXPECT_EQ(seen.vertexParams, expected.vertexParams);
    fixture.client->DeleteVBO(mesh);
    fixture.client->FinishRendering();
    fixture.Real().dynamicVBOOverride = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptedFrame, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Threaded" : "SameThread");
                         });
}
