// The cloth renderer: its buffer's channels against what the cloth has, white for missing colours,
// drawing with the render counts, identity placement and world bounds, and the suspensions it
// holds while invisible.
#include <cstring>
#include "Runtime/Filters/Misc/ClothRenderer.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Tests/Dynamics/ClothTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

namespace
{
class ClothRendererTest : public RecordedClothTest
{
protected:
    void SetUp() override
    {
        RecordedClothTest::SetUp();
        device.createRecordingVBOs = true;
    }
    ClothRenderer& AddRenderer(InteractiveCloth& cloth)
    {
        return Add<ClothRenderer>(cloth.GetGameObject());
    }
    RecordingGfxDevice device;
    ScopedGfxDevice scope{ &device };
};
}  // namespace

TEST_F(ClothRendererTest, TheBufferHoldsTheRequestedChannelsTheClothHas)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f), Vector3f(0, 1, 0));
    ClothRenderer& renderer = AddRenderer(cloth);
    ASSERT_NE(nullptr, renderer.GetVBO());
    RecordingVBO& vbo = *static_cast<RecordingVBO*>(renderer.GetVBO());
    EXPECT_EQ(kStreamModeDynamic, vbo.GetVertexStreamMode(0));
    ASSERT_TRUE(cloth.GetColors().empty()) << "the grid has no colours";

    // Position, normal, colour, uv0 and uv1 asked for: the grid has no second uv set.
    ShaderChannelBindings channels;
    for (int c : { kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0,
                   kShaderChannelTexCoord1 })
        channels.Bind(c, c);
    renderer.Render(0, channels);
    EXPECT_EQ(UInt32(ClothRenderer::kChannelTexCoord1), renderer.GetUnavailableChannels());
    EXPECT_EQ(UInt32(0x1 | 0x2 | 0x4 | 0x8), renderer.GetBufferChannels());
    EXPECT_EQ(kStreamModeMappable, vbo.GetVertexStreamMode(0));
    // Stride 12 + 12 + 4 + 8; vertex 4 (the middle) at (0, 1, 0), white, uv (0.5, 0.5).
    ASSERT_EQ(size_t(36 * 9), vbo.mapped.size());
    const UInt8* v = vbo.mapped.data() + 36 * 4;
    float position[3], uv[2];
    UInt32 colour;
    std::memcpy(position, v, 12);
    std::memcpy(&colour, v + 24, 4);
    std::memcpy(uv, v + 28, 8);
    EXPECT_EQ(1.0f, position[1]);
    EXPECT_EQ(0xFFFFFFFFu, colour) << "an empty colour buffer draws white";
    EXPECT_EQ(0.5f, uv[0]);
    EXPECT_EQ(9u, cloth.GetColors().size());
    EXPECT_EQ(24u, vbo.indices.size());
    bool drew = false;
    for (const std::string& call : vbo.calls)
        drew = drew || call.rfind("DrawVBO(", 0) == 0;
    EXPECT_TRUE(drew);

    // Without new results and with every requested channel in the buffer, nothing is uploaded
    // again; a lost buffer is.
    ShaderChannelBindings available;
    for (int c : { kShaderChannelVertex, kShaderChannelNormal })
        available.Bind(c, c);
    const int maps = vbo.mapCount;
    renderer.Render(0, available);
    EXPECT_EQ(maps, vbo.mapCount);
    vbo.lost = true;
    renderer.Render(0, available);
    EXPECT_EQ(maps + 1, vbo.mapCount);

    // A mesh with a second uv set supplies it.
    InteractiveCloth& full = MakeCloth(Grid(3, 1.0f, true, false, true));
    ClothRenderer& second = AddRenderer(full);
    second.Render(0, channels);
    EXPECT_EQ(0u, second.GetUnavailableChannels());
}

TEST_F(ClothRendererTest, PlacementIsIdentityWithTheSimulatedBounds)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 2.0f), Vector3f(5, 1, 0));
    ClothRenderer& renderer = AddRenderer(cloth);
    renderer.UpdateTransformInfo();
    const RendererTransformRecord& info = renderer.GetTransformInfo();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, info.worldMatrix.GetPtr()[i]) << i;
    EXPECT_EQ(0, info.transformType);
    ExpectNear(info.worldAABB.GetCenter(), Vector3f(5, 1, 0), 1e-6f);
    ExpectNear(info.worldAABB.GetExtent(), Vector3f(1, 0, 1), 1e-6f);
    ExpectNear(info.localAABB.GetCenter(), Vector3f(0, 0, 0), 1e-6f);
    EXPECT_EQ(0u, cloth.GetNumVerticesFromKit()) << "taking the results over marks them consumed";
}

TEST_F(ClothRendererTest, InvisibilityHoldsOneSuspensionOfItsOwn)
{
    InteractiveCloth& cloth = MakeCloth(Grid(3, 1.0f));
    ClothRenderer& renderer = AddRenderer(cloth);
    const int start = cloth.GetSuspendCount();
    renderer.BecameInvisible();
    EXPECT_EQ(start + 1, cloth.GetSuspendCount());
    EXPECT_TRUE(cloth.GetKitCloth()->isSleeping());
    renderer.BecameVisible();
    EXPECT_EQ(start, cloth.GetSuspendCount());
    renderer.BecameInvisible();
    EXPECT_EQ(start + 1, cloth.GetSuspendCount());
    // Switching pausing off while paused keeps the pause until the renderer is seen.
    renderer.SetPauseWhenNotVisible(false);
    EXPECT_TRUE(renderer.IsPausedByInvisibility());
    renderer.BecameVisible();
    EXPECT_EQ(start, cloth.GetSuspendCount());
    renderer.BecameInvisible();
    EXPECT_EQ(start, cloth.GetSuspendCount()) << "no pausing: no suspension";
    renderer.BecameVisible();
    EXPECT_EQ(start, cloth.GetSuspendCount()) << "it never removes one it did not add";
}
