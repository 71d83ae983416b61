// The base renderer's lightmap index rules and its per-renderer property values.
#include <gtest/gtest.h>
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const char kMessage[] = "Lightmap index must be less than 256";

struct LightmapCase
{
    int stored;
    int read;
    bool logs;
    bool lightmapped;
    bool hasIndex;
};
}  // namespace

TEST(BaseRenderer, LightmapIndexIsStoredReadAndReported)
{
    const LightmapCase cases[] = {
        { -1, -1, false, false, false },  { 255, -1, false, false, false }, { 300, -1, true, false, false },
        { -2, -1, true, false, false },   { 256, -1, true, false, false },  { 0, 0, false, true, true },
        { 254, 254, false, false, true }, { 253, 253, false, true, true },
    };
    for (const LightmapCase& c : cases)
    {
        IntermediateRenderer renderer(Matrix4x4f(), nullptr, PPtr<Material>(), 0, true, true, 0);
        renderer.SetLightmapIndexInt(7);
        LogCapture log;
        renderer.SetLightmapIndexInt(c.stored);
        EXPECT_EQ(c.read, renderer.GetLightmapIndexInt()) << c.stored;
        EXPECT_EQ(c.logs, log.Contains(kMessage)) << c.stored;
        EXPECT_EQ(c.lightmapped, renderer.IsLightmapped()) << c.stored;
        EXPECT_EQ(c.hasIndex, renderer.HasLightmapIndex()) << c.stored;
    }
}

TEST(BaseRenderer, StartsUnlightmappedWithUnitTilingAndShadowsOn)
{
    IntermediateRenderer renderer(Matrix4x4f(), nullptr, PPtr<Material>(), 0, true, true, 0);
    EXPECT_EQ(-1, renderer.GetLightmapIndexInt());
    const Vector4f st = renderer.GetLightmapTilingOffset();
    EXPECT_EQ(1.0f, st.x);
    EXPECT_EQ(1.0f, st.y);
    EXPECT_EQ(0.0f, st.z);
    EXPECT_EQ(0.0f, st.w);
    EXPECT_EQ(0.0f, renderer.GetSortBias());
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());
    EXPECT_EQ(3, renderer.GetSubsetIndex(3));
    EXPECT_EQ(kRendererIntermediate, renderer.GetRendererType());
}

// A property block goes to the draw through the device; the shared material keeps its value, so
// a second renderer of that material without a block draws with the material's own value.
TEST(BaseRenderer, PropertyBlockReachesTheDrawNotTheSharedMaterial)
{
    RecordingGfxDevice device;
    ScopedGfxDevice scope(&device);
    Material* material = Material::CreateMaterialFromShaderText(
        "Shader \"BlockTest\" { Properties { _Gloss (\"Gloss\", Float) = 0.25 } SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShader();
    ASSERT_NE(nullptr, shader);
    const FastPropertyName gloss("_Gloss");

    MaterialPropertyBlock block;
    block.AddPropertyFloat(gloss, 0.75f);
    IntermediateRenderer withBlock(Matrix4x4f(), nullptr, PPtr<Material>(material), 0, true, true, 0);
    withBlock.SetPropertyBlock(block);
    IntermediateRenderer withoutBlock(Matrix4x4f(), nullptr, PPtr<Material>(material), 0, true, true, 0);

    device.ClearCalls();
    EXPECT_TRUE(withBlock.ApplyCustomProperties(*material, *shader, 0));
    EXPECT_EQ(1u, device.CallsNamed("SetMaterialProperties").size());
    EXPECT_EQ(0.25f, material->GetFloat(gloss));

    device.ClearCalls();
    EXPECT_FALSE(withoutBlock.ApplyCustomProperties(*material, *shader, 0));
    EXPECT_TRUE(device.CallsNamed("SetMaterialProperties").empty());
    EXPECT_EQ(0.25f, material->GetFloat(gloss));
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
