// The scripted frame, its program evaluated on the recorded draw, a quad mesh and a strip on the Direct3D 9 device over
// the recording layer: the layer log and the recorded draws are the same with the device alone,
// behind the same-thread client and behind the threaded client, and the draws fetch the meshes'
// vertices in the expected primitives.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScriptedFrame.h"
#include "Tests/GfxDevice/d3d/ScriptedFrameD3D9.h"

namespace
{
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

// The program cell's draw (the eighth; the fixed-function draws run generated shaders), run by
// the evaluator on each fetched vertex with the draw's constants: the tint as the colour,
// positions inside the program's cell (0, 2).
void ExpectProgramCellInTint(const std::vector<D3D9DrawRecord>& draws)
{
    ASSERT_LT(7u, draws.size());
    const D3D9DrawRecord* programDraw = &draws[7];
    ASSERT_FALSE(programDraw->vertexShader.empty());
    ASSERT_EQ(1024u, programDraw->vertexConstants.size());
    const D3D9FetchedElement* position = nullptr;
    for (const D3D9FetchedElement& element : programDraw->elements)
        if (element.usage == D3DDECLUSAGE_POSITION)
            position = &element;
    ASSERT_NE(nullptr, position);
    const std::vector<float> positions = FetchedFloats(*position);
    ASSERT_EQ(programDraw->vertices.size() * 3, positions.size());
    const std::vector<uint32_t> tokens(programDraw->vertexShader.begin(), programDraw->vertexShader.end());
    for (size_t v = 0; v < programDraw->vertices.size(); ++v)
    {
        D3D9ShaderRegisters registers;
        std::memcpy(registers.constF, programDraw->vertexConstants.data(), sizeof(registers.constF));
        registers.input[0][0] = positions[v * 3], registers.input[0][1] = positions[v * 3 + 1];
        registers.input[0][2] = positions[v * 3 + 2], registers.input[0][3] = 1.0f;
        std::string error;
        ASSERT_TRUE(EvaluateD3D9Shader(tokens, registers, D3D9SampleFn(), &error)) << error;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(kScriptedTint[i], registers.attrOut[0][i]) << v;
        const float* clip = registers.rastOut[0];
        EXPECT_EQ(1.0f, clip[3]);
        EXPECT_TRUE(clip[0] >= -1.0f && clip[0] <= -0.5f) << clip[0];
        EXPECT_TRUE(clip[1] >= 0.0f && clip[1] <= 0.5f) << clip[1];
    }
}
}  // namespace

TEST(D3D9ScriptedFrame, DrawsTheSameInEveryClientMode)
{
    const D3D9FrameRecord direct = DrawD3D9FrameInMode(kGfxCreateDeviceDirect);
    ASSERT_FALSE(direct.draws.empty());
    ASSERT_FALSE(direct.log.empty());
    // Mesh with colours, lit, fogged, chunk, batch, skinned, the immediate quad, program cell,
    // two pass uses, two blended, then the quad mesh (converted through the shared buffer) and
    // the strip.
    ASSERT_EQ(14u, direct.draws.size());
    const D3D9DrawRecord& immediate = direct.draws[6];
    EXPECT_TRUE(immediate.indexed);
    EXPECT_EQ((std::vector<UINT>{1, 2, 0, 2, 3, 0}), immediate.vertices);
    EXPECT_EQ(11u, immediate.elements.size());
    const D3D9DrawRecord& quadDraw = direct.draws[12];
    EXPECT_EQ(D3DPT_TRIANGLELIST, quadDraw.type);
    EXPECT_EQ((std::vector<UINT>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), quadDraw.vertices);
    ASSERT_EQ(1u, quadDraw.elements.size());
    // Corners 6-8 are vertices 4, 5 and 6 of the second quad.
    const std::vector<float> quadPositions = FetchedFloats(quadDraw.elements[0]);
    ASSERT_EQ(36u, quadPositions.size());
    EXPECT_EQ((std::vector<float>{2, 0, 0, 3, 0, 0, 3, 1, 0}),
              std::vector<float>(quadPositions.begin() + 18, quadPositions.begin() + 27));
    const D3D9DrawRecord& stripDraw = direct.draws[13];
    EXPECT_EQ(D3DPT_TRIANGLESTRIP, stripDraw.type);
    EXPECT_EQ(2u, stripDraw.primitiveCount);
    EXPECT_EQ((std::vector<UINT>{0, 1, 3, 2}), stripDraw.vertices);
    // The mesh with vertex colours fetches its green bytes.
    const D3D9DrawRecord& coloured = direct.draws[0];
    ASSERT_EQ(2u, coloured.elements.size());
    EXPECT_EQ(D3DDECLUSAGE_COLOR, coloured.elements[1].usage);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}),
              std::vector<uint8_t>(coloured.elements[1].bytes.begin(), coloured.elements[1].bytes.begin() + 4));

    ExpectProgramCellInTint(direct.draws);

    for (UInt32 flags : {0u, UInt32(kGfxCreateDeviceThreaded)})
    {
        SCOPED_TRACE(flags == 0 ? "same-thread client" : "threaded client");
        const D3D9FrameRecord mode = DrawD3D9FrameInMode(flags);
        ExpectProgramCellInTint(mode.draws);
        EXPECT_EQ(direct.log, mode.log);
        EXPECT_TRUE(SameDraws(direct.draws, mode.draws));
    }
}
