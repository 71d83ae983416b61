// Immediate mode on the Direct3D 9 device over the recording layer: the shared contract (for the
// Direct3D 11 device too), and the draws from memory it sends (primitive kinds, batch splits, the
// 124-byte layout, the set-up).
#include <cstring>
#include <memory>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/Support/ImmediateModeContract.inl"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
D3D9TestEnvironment* s_ImmediateEnvironment = nullptr;

GfxDevice* MakeImmediateD3D9Device()
{
    s_ImmediateEnvironment = new D3D9TestEnvironment();
    return s_ImmediateEnvironment->CreateDevice();
}

void DestroyImmediateD3D9Device(GfxDevice*)
{
    delete s_ImmediateEnvironment;  // destroys the device and checks that nothing is left
    s_ImmediateEnvironment = nullptr;
}

std::vector<float> Floats(const D3D9FetchedElement& element)
{
    std::vector<float> values(element.bytes.size() / 4);
    std::memcpy(values.data(), element.bytes.data(), values.size() * 4);
    return values;
}

const D3D9FetchedElement* Element(const D3D9DrawRecord& draw, BYTE usage, BYTE index = 0)
{
    for (const D3D9FetchedElement& element : draw.elements)
        if (element.usage == usage && element.usageIndex == index)
            return &element;
    return nullptr;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Direct3D9Device, ImmediateModeContract,
                         testing::Values(ImmediateDeviceMaker{&MakeImmediateD3D9Device, &DestroyImmediateD3D9Device}));

// The Direct3D 11 device's maker (Tests/GfxDevice/d3d11/FixedFunctionProgramD3D11Tests.cpp).
GfxDevice* MakeImmediateD3D11Device();
void DestroyImmediateD3D11Device(GfxDevice* device);
INSTANTIATE_TEST_SUITE_P(Direct3D11Device, ImmediateModeContract,
                         testing::Values(ImmediateDeviceMaker{&MakeImmediateD3D11Device, &DestroyImmediateD3D11Device}));

TEST(D3D9ImmediateMode, PrimitivesDrawFromMemoryInTheirForm)
{
    D3D9TestEnvironment env;
    GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    struct Case
    {
        GfxPrimitiveType type;
        int vertices;
        D3DPRIMITIVETYPE d3dType;
        UINT primitives;
        std::vector<UINT> corners;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 7, D3DPT_TRIANGLELIST, 2, {0, 1, 2, 3, 4, 5}},
        {kPrimitiveTriangleStripDeprecated, 5, D3DPT_TRIANGLESTRIP, 3, {0, 1, 2, 3, 4}},
        // Quads through the index pattern (4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q).
        {kPrimitiveQuads, 8, D3DPT_TRIANGLELIST, 4, {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}},
        // An odd count of line vertices: the last is left out.
        {kPrimitiveLines, 5, D3DPT_LINELIST, 2, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        env.layer.draws.clear();
        device->ImmediateBegin(c.type);
        device->ImmediateColor(1.0f, 0.5f, 0.0f, 0.25f);
        device->ImmediateTexCoord(3, 7, 8, 9);
        for (int v = 0; v < c.vertices; ++v)
            device->ImmediateVertex(float(v), 0, 0);
        device->ImmediateEnd();
        ASSERT_EQ(1u, env.layer.draws.size());
        const D3D9DrawRecord& draw = env.layer.draws[0];
        EXPECT_EQ(c.d3dType, draw.type);
        EXPECT_EQ(c.primitives, draw.primitiveCount);
        EXPECT_EQ(c.corners, draw.vertices);
        ASSERT_EQ(11u, draw.elements.size());
        const std::vector<float> positions = Floats(*Element(draw, D3DDECLUSAGE_POSITION));
        for (size_t i = 0; i < c.corners.size(); ++i)
            EXPECT_EQ(float(c.corners[i]), positions[i * 3]);
        // A8R8G8B8 in memory order: blue, green, red, alpha.
        const std::vector<uint8_t>& colour = Element(draw, D3DDECLUSAGE_COLOR)->bytes;
        EXPECT_EQ((std::vector<uint8_t>{0, 128, 255, 64}), std::vector<uint8_t>(colour.begin(), colour.begin() + 4));
        const std::vector<float> unit3 = Floats(*Element(draw, D3DDECLUSAGE_TEXCOORD, 3));
        EXPECT_EQ((std::vector<float>{7, 8, 9}), std::vector<float>(unit3.begin(), unit3.begin() + 3));
        // The runtime unbinds stream 0 after a draw from memory.
        EXPECT_EQ(nullptr, GetD3D9Device()->GetBoundStream(0));
    }
    EXPECT_TRUE(env.layer.errors.empty());
    EXPECT_EQ(1, env.layer.CountCalls("CreateVertexDeclaration"));
}

TEST(D3D9ImmediateMode, LongStripsSplitAtAMultipleOfFourWithoutRepeatingVertices)
{
    D3D9TestEnvironment env;
    GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    device->ImmediateBegin(kPrimitiveTriangleStripDeprecated);
    for (int v = 0; v < 8200; ++v)
        device->ImmediateVertex(float(v), 0, 0);
    device->ImmediateEnd();
    ASSERT_EQ(2u, env.layer.draws.size());
    EXPECT_EQ(8186u, env.layer.draws[0].primitiveCount);
    EXPECT_EQ(10u, env.layer.draws[1].primitiveCount);
    // The second strip starts at vertex 8188: 8187 and 8188 are never joined.
    EXPECT_EQ(8188.0f, Floats(*Element(env.layer.draws[1], D3DDECLUSAGE_POSITION))[0]);
    EXPECT_EQ(8187.0f, Floats(*Element(env.layer.draws[0], D3DDECLUSAGE_POSITION))[8187 * 3]);
}

TEST(D3D9ImmediateMode, OnlyABatchWithVerticesRunsTheDrawSetUp)
{
    D3D9TestEnvironment env;
    GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    device->InvalidateState();
    // The colour waits in the pixel constant cache until a draw's set-up uploads it.
    gGraphicsCaps.d3d.hasPixelShader11 = true;
    const float colour[4] = {1, 1, 1, 1};
    device->SetColor(colour);
    env.layer.calls.clear();
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateEnd();
    EXPECT_EQ(0, env.layer.CountCalls("SetPixelShaderConstantF"));
    EXPECT_EQ(0, env.layer.CountCalls("SetVertexDeclaration"));
    device->ImmediateBegin(kPrimitiveTriangles);
    for (int v = 0; v < 3; ++v)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    // Immediate mode takes the fixed pipeline: the world transform, the ambient first applied,
    // no vertex shader.
    EXPECT_EQ("CreateVertexDeclaration SetVertexDeclaration SetTransform SetRenderState SetVertexShader "
              "SetPixelShaderConstantF DrawPrimitiveUP",
              env.layer.CallNames());
}
