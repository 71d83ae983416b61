// The Direct3D 9 shader-constant caches: which writes reach Direct3D, in how many calls.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
// The (start, count) of each upload call of the stage.
std::vector<std::pair<int64_t, int64_t>> Uploads(const D3D9Layer& layer, const char* name)
{
    std::vector<std::pair<int64_t, int64_t>> uploads;
    for (const D3D9Call& call : layer.CallsNamed(name))
        uploads.push_back({call.args[0], call.args[1]});
    return uploads;
}
}  // namespace

TEST(D3D9ShaderConstantCache, UploadsOnlyChangesInContiguousRanges)
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ASSERT_NE(nullptr, device);
    device->InvalidateState();
    D3D9ShaderConstantCache& vertex = device->GetVertexShaderConstantCache();
    D3D9ShaderConstantCache& pixel = device->GetPixelShaderConstantCache();
    IDirect3DDevice9* d3d = GetD3D9Device();
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float b[4] = {9, 9, 9, 9};

    // 4 then 5: one range, one call; 5 then 4 (pixel): two.
    vertex.SetValues(4, a, 1);
    vertex.SetValues(5, a + 4, 1);
    pixel.SetValues(5, a, 1);
    pixel.SetValues(4, a, 1);
    vertex.Flush(d3d);
    pixel.Flush(d3d);
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{4, 2}}), Uploads(env.layer, "SetVertexShaderConstantF"));
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{5, 1}, {4, 1}}), Uploads(env.layer, "SetPixelShaderConstantF"));
    ASSERT_EQ(10u, env.layer.CallsNamed("SetVertexShaderConstantF")[0].args.size());
    EXPECT_EQ(0x40A00000, env.layer.CallsNamed("SetVertexShaderConstantF")[0].args[6]);  // register 5's x: 5.0

    // An unchanged single register is skipped; a two-register write is always uploaded.
    env.layer.calls.clear();
    vertex.SetValues(4, a, 1);
    vertex.Flush(d3d);
    EXPECT_TRUE(Uploads(env.layer, "SetVertexShaderConstantF").empty());
    vertex.SetValues(4, a, 2);
    vertex.SetValues(9, b, 1);
    vertex.SetValues(9, a, 1);  // changed again before the upload: still one range
    vertex.Flush(d3d);
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{4, 2}, {9, 1}}), Uploads(env.layer, "SetVertexShaderConstantF"));
    EXPECT_EQ(0x3F800000, env.layer.CallsNamed("SetVertexShaderConstantF")[1].args[2]);  // the last value, 1.0

    // After InvalidateState an equal value is uploaded again.
    env.layer.calls.clear();
    device->InvalidateState();
    vertex.SetValues(4, a, 1);
    vertex.Flush(d3d);
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{4, 1}}), Uploads(env.layer, "SetVertexShaderConstantF"));

    // Writes reaching past register 255 are refused whole.
    EXPECT_TRUE(vertex.SetValues(255, a, 1));
    EXPECT_FALSE(vertex.SetValues(254, a, 4));
    EXPECT_FALSE(vertex.SetValues(-1, a, 1));
    EXPECT_FALSE(vertex.SetValues(256, a, 1));
    EXPECT_EQ(1u, vertex.GetPendingRangeCount());
    vertex.Flush(d3d);
}

TEST(D3D9ShaderConstantCache, TheLayerTakesOnlyRangesInsideEachRegisterFile)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DDevice9* d3d = GetD3D9Device();
    ASSERT_NE(nullptr, d3d);
    const float floats[8] = {};
    const int ints[8] = {};
    // 256 vertex and 224 pixel float registers, 16 integer ones each; a start near 2^32 whose
    // end wraps past zero is outside too.
    const struct
    {
        UINT start, count;
        HRESULT vertexF, pixelF, vertexI, pixelI;
    } cases[] = {
        {14, 2, S_OK, S_OK, S_OK, S_OK},
        {15, 2, S_OK, S_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {223, 1, S_OK, S_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {223, 2, S_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {255, 2, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {0xFFFFFFFFu, 2, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(c.vertexF, d3d->SetVertexShaderConstantF(c.start, floats, c.count));
        EXPECT_EQ(c.pixelF, d3d->SetPixelShaderConstantF(c.start, floats, c.count));
        EXPECT_EQ(c.vertexI, d3d->SetVertexShaderConstantI(c.start, ints, c.count));
        EXPECT_EQ(c.pixelI, d3d->SetPixelShaderConstantI(c.start, ints, c.count));
    }
}
