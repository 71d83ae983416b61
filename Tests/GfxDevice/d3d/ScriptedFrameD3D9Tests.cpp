// The scripted frame (without its program), a quad mesh and a strip on the Direct3D 9 device over
// the recording layer: the layer log and the recorded draws are the same with the device alone,
// behind the same-thread client and behind the threaded client, and the draws fetch the meshes'
// vertices in the expected primitives.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/threaded/GfxClientDevice.h"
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
    std::vector<std::string> lines;
    for (size_t i = from; i < layer.calls.size(); ++i)
    {
        const D3D9Call& call = layer.calls[i];
        const auto pointers = PointerArguments().find(call.name);
        std::string line = call.name;
        for (size_t a = 0; a < call.args.size(); ++a)
        {
            int64_t value = call.args[a];
            if (pointers != PointerArguments().end() &&
                std::find(pointers->second.begin(), pointers->second.end(), a) != pointers->second.end() && value != 0)
                value = order.emplace(value, int(order.size()) + 1).first->second;
            line += " " + std::to_string(value);
        }
        lines.push_back(line);
    }
    return lines;
}

struct FrameRecord
{
    std::vector<std::string> log;
    std::vector<D3D9DrawRecord> draws;
};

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

FrameRecord DrawFrameInMode(UInt32 creationFlags)
{
    D3D9TestEnvironment env;
    FrameRecord record;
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

    ScriptedFrameResources resources;
    resources.Create(*device, nullptr);
    const float quadPositions[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 3, 1, 0, 2, 1, 0};
    VBO* quads = MakePositionMesh(*device, quadPositions, 8, kQuadMeshIndices, 8, kPrimitiveQuads);
    VBO* strip = MakePositionMesh(*device, quadPositions, 4, kStripIndices, 4, kPrimitiveTriangleStripDeprecated);
    DrawScriptedFrame(*device, resources);
    device->BeginFrame();
    ShaderChannelBindings positions;
    positions.Bind(kShaderChannelVertex, 1);
    float cell[16];
    ScriptedCellMatrix(0, 3, 0.0f, cell);
    device->SetWorldMatrix(cell);
    quads->DrawVBO(positions, 0, 8, kPrimitiveQuads, 0, 8);
    ScriptedCellMatrix(1, 3, 0.0f, cell);
    device->SetWorldMatrix(cell);
    strip->DrawVBO(positions, 0, 4, kPrimitiveTriangleStripDeprecated, 0, 4);
    device->EndFrame();
    device->PresentFrame();
    device->FinishRendering();
    record.log = NormalizedLog(env.layer, mark);
    record.draws = env.layer.draws;

    resources.Release(*device);
    device->DeleteVBO(quads);
    device->DeleteVBO(strip);
    device->AcquireThreadOwnership();
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDevice(previous);
    VORNA_DELETE(device, kMemGfxDevice);
    SetRealGfxDeviceCreator(kGfxDeviceKindD3D9, nullptr);
    return record;
}

bool SameDraws(const std::vector<D3D9DrawRecord>& a, const std::vector<D3D9DrawRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].type != b[i].type || a[i].indexed != b[i].indexed || a[i].primitiveCount != b[i].primitiveCount ||
            a[i].vertices != b[i].vertices || a[i].elements.size() != b[i].elements.size())
            return false;
        for (size_t e = 0; e < a[i].elements.size(); ++e)
            if (a[i].elements[e].usage != b[i].elements[e].usage || a[i].elements[e].bytes != b[i].elements[e].bytes)
                return false;
    }
    return true;
}

std::vector<float> FetchedFloats(const D3D9FetchedElement& element)
{
    std::vector<float> values(element.bytes.size() / 4);
    std::memcpy(values.data(), element.bytes.data(), values.size() * 4);
    return values;
}
}  // namespace

TEST(D3D9ScriptedFrame, DrawsTheSameInEveryClientMode)
{
    const FrameRecord direct = DrawFrameInMode(kGfxCreateDeviceDirect);
    ASSERT_FALSE(direct.draws.empty());
    ASSERT_FALSE(direct.log.empty());
    // Mesh with colours, lit, fogged, chunk, batch, skinned, program cell, two pass uses, two
    // blended, then the quad mesh (converted through the shared buffer) and the strip; the
    // immediate quad draws nothing until immediate mode is built.
    ASSERT_EQ(13u, direct.draws.size());
    const D3D9DrawRecord& quadDraw = direct.draws[11];
    EXPECT_EQ(D3DPT_TRIANGLELIST, quadDraw.type);
    EXPECT_EQ((std::vector<UINT>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), quadDraw.vertices);
    ASSERT_EQ(1u, quadDraw.elements.size());
    // Corners 6-8 are vertices 4, 5 and 6 of the second quad.
    const std::vector<float> quadPositions = FetchedFloats(quadDraw.elements[0]);
    ASSERT_EQ(36u, quadPositions.size());
    EXPECT_EQ((std::vector<float>{2, 0, 0, 3, 0, 0, 3, 1, 0}),
              std::vector<float>(quadPositions.begin() + 18, quadPositions.begin() + 27));
    const D3D9DrawRecord& stripDraw = direct.draws[12];
    EXPECT_EQ(D3DPT_TRIANGLESTRIP, stripDraw.type);
    EXPECT_EQ(2u, stripDraw.primitiveCount);
    EXPECT_EQ((std::vector<UINT>{0, 1, 3, 2}), stripDraw.vertices);
    // The mesh with vertex colours fetches its green bytes.
    const D3D9DrawRecord& coloured = direct.draws[0];
    ASSERT_EQ(2u, coloured.elements.size());
    EXPECT_EQ(D3DDECLUSAGE_COLOR, coloured.elements[1].usage);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}),
              std::vector<uint8_t>(coloured.elements[1].bytes.begin(), coloured.elements[1].bytes.begin() + 4));

    for (UInt32 flags : {0u, UInt32(kGfxCreateDeviceThreaded)})
    {
        SCOPED_TRACE(flags == 0 ? "same-thread client" : "threaded client");
        const FrameRecord mode = DrawFrameInMode(flags);
        EXPECT_EQ(direct.log, mode.log);
        EXPECT_TRUE(SameDraws(direct.draws, mode.draws));
    }
}
