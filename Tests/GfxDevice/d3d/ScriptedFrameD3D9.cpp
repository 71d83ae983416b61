#include "Tests/GfxDevice/d3d/ScriptedFrameD3D9.h"
#include <algorithm>
#include <map>
#include <string>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/VBO.h"
#include "Tests/GfxDevice/Support/ScriptedFrame.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
GfxDevice* CreateD3D9Backend(bool reference) { return CreateD3D9GfxDevice(reference); }

// Argument positions that hold object addresses, per call: they differ from run to run, so the
// logs compare them by order of first appearance.
const std::map<std::string, std::vector<size_t>>& PointerArguments()
{
    static const std::map<std::string, std::vector<size_t>> pointers = {
        {"SetStreamSource", {1}}, {"SetIndices", {0}},       {"SetVertexDeclaration", {0}},
        {"SetTexture", {1}},      {"Lock", {0}},             {"Unlock", {0}},
        {"GetData", {0}},         {"SetRenderTarget", {1}},  {"SetDepthStencilSurface", {0}},
        {"SetVertexShader", {0}}, {"SetPixelShader", {0}},   {"Present", {0, 1, 2, 3}},
        {"CreateDevice", {2}},
    };
    return pointers;
}

std::vector<std::string> NormalizedLog(const D3D9Layer& layer, size_t from)
{
    std::map<int64_t, int> order;
    int numbers = 0;
    std::vector<std::string> lines;
    for (size_t i = from; i < layer.calls.size(); ++i)
    {
        const D3D9Call& call = layer.calls[i];
        // A new object takes a new number even where an old one had the address.
        if (call.made != 0)
            order[call.made] = ++numbers;
        const auto pointers = PointerArguments().find(call.name);
        std::string line = call.name;
        for (size_t a = 0; a < call.args.size(); ++a)
        {
            int64_t value = call.args[a];
            if (pointers != PointerArguments().end() &&
                std::find(pointers->second.begin(), pointers->second.end(), a) != pointers->second.end() && value != 0)
            {
                auto found = order.find(value);
                if (found == order.end())
                    found = order.emplace(value, ++numbers).first;
                value = found->second;
            }
            line += " " + std::to_string(value);
        }
        lines.push_back(line);
    }
    return lines;
}

// The frame's program: the position through the MVP matrix, the tint as the vertex colour.
const char kTintProgramD3D9[] = "vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n";

// Made through the current device; its list places the matrix at c0 and the tint at c4 as the
// shader system would from the asset's bindings.
Prismel::ProgramVariant* MakeTintProgram()
{
    GpuProgramCreationOutput output;
    Prismel::ProgramVariant* variant = VORNA_NEW(Prismel::ProgramVariant, kMemShader)(kTintProgramD3D9, output);
    GpuProgramParamList& params = *variant->GetParamsForFogMode(0);
    params.AddMatrixParam("glstate_matrix_mvp", 0, 4, 4, -1);
    params.AddVectorParam("_ScriptedTint", 4, 4, -1);
    params.PrepareNameIndex();
    return variant;
}

const UInt16 kQuadMeshIndices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const UInt16 kStripIndices[4] = {0, 1, 3, 2};

VBO* MakePositionMesh(GfxDevice& device, const float* positions, UInt32 count, const UInt16* indices, UInt32 indexCount,
                      GfxPrimitiveType topology)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    data.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
    data.buffer = reinterpret_cast<const UInt8*>(positions);
    data.bufferSize = count * 12;
    data.vertexCount = count;
    VBO* vbo = device.CreateVBO();
    vbo->UpdateVertexData(data);
    vbo->UpdateIndexData({indices, indexCount, 1u << topology});
    return vbo;
}

// The two meshes the frame adds to the scripted one: a quad mesh of two quads and a strip of two
// triangles, drawn in cells (0, 3) and (1, 3) in a frame of their own.
struct ExtraMeshes
{
    const float positions[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 3, 1, 0, 2, 1, 0};
    VBO* quads = nullptr;
    VBO* strip = nullptr;
    void Create(GfxDevice& device)
    {
        quads = MakePositionMesh(device, positions, 8, kQuadMeshIndices, 8, kPrimitiveQuads);
        strip = MakePositionMesh(device, positions, 4, kStripIndices, 4, kPrimitiveTriangleStripDeprecated);
    }
    void Draw(GfxDevice& device)
    {
        device.BeginFrame();
        ShaderChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, 1);
        float cell[16];
        ScriptedCellMatrix(0, 3, 0.0f, cell);
        device.SetWorldMatrix(cell);
        quads->DrawVBO(bindings, 0, 8, kPrimitiveQuads, 0, 8);
        ScriptedCellMatrix(1, 3, 0.0f, cell);
        device.SetWorldMatrix(cell);
        strip->DrawVBO(bindings, 0, 4, kPrimitiveTriangleStripDeprecated, 0, 4);
        device.EndFrame();
    }
    void Release(GfxDevice& device)
    {
        device.DeleteVBO(quads);
        device.DeleteVBO(strip);
    }
};

}  // namespace

D3D9FrameRecord DrawD3D9FrameInMode(UInt32 creationFlags)
{
    D3D9TestEnvironment env;
    D3D9FrameRecord record;
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, &CreateD3D9Backend);
    GfxDevice* device = CreateGfxClientDevice(kGfxDeviceKindD3D9, creationFlags);
    EXPECT_NE(nullptr, device);
    if (device == nullptr)
    {
        SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
        return record;
    }
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(device);
    device->SetCurrentWindowSize(640, 480);
    device->InvalidateState();
    device->SetViewport(0, 0, 640, 480);
    device->FinishRendering();
    const size_t mark = env.layer.calls.size();

    Prismel::ProgramVariant* program = MakeTintProgram();
    EXPECT_NE(nullptr, program->GetGpuProgram());
    ScriptedFrameResources resources;
    resources.Create(*device, program);
    ExtraMeshes extra;
    extra.Create(*device);
    DrawScriptedFrame(*device, resources);
    extra.Draw(*device);
    device->PresentFrame();
    device->FinishRendering();
    record.log = NormalizedLog(env.layer, mark);
    record.draws = env.layer.draws;

    resources.Release(*device);
    extra.Release(*device);
    program->ReleaseGpuProgram();
    VORNA_DELETE(program, kMemShader);
    device->FinishRendering();
    device->AcquireThreadOwnership();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDevice(previous);
    VORNA_DELETE(device, kMemGfxDevice);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
    return record;
}

void DrawScriptedSceneWithExtraMeshes(GfxDevice& device)
{
    ScriptedFrameResources resources;
    resources.Create(device, nullptr);
    ExtraMeshes extra;
    extra.Create(device);
    DrawScriptedFrame(device, resources);
    extra.Draw(device);
    device.FinishRendering();
    resources.Release(device);
    extra.Release(device);
}
