// Texture combiners through the client device on Mesa, in both client modes: the stage's texture
// record and constant colour prepared on the main thread, the lerp run by the OpenGL device; and
// the stage recorded into a list, whose every call binds the global texture of the moment.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyValueSheet.h"
#include "Runtime/Shaders/TexStage.h"
#include "Tests/GfxDevice/opengl/GLDeviceInMode.h"

namespace
{
const int kSize = 8;
// Lerp of A = texture colour and B = primary colour by C = the texture's alpha.
const UInt32 kLerpWord = 0x01008100 | (1u << 16) | 3u;
const float kBlue[4] = { 0, 0, 1, 1 };

class ClientCombinersGL : public testing::TestWithParam<GLDeviceMode>
{
protected:
    ClientCombinersGL() : gl(GetParam(), kSize) {}
    void SetUp() override
    {
        if (!gl.IsValid())
            GTEST_SKIP() << "no OpenGL context from Mesa's EGL";
        Device().SetProjectionMatrix(kIdentity);
        Device().SetViewMatrix(kIdentity);
        Device().SetWorldMatrix(kIdentity);
        stage.texture.texName = FastPropertyName("_MainTex").index;
        stage.colorCombiner = kLerpWord;
        stage.alphaCombiner = kDefaultAlphaCombiner;
    }
    void TearDown() override
    {
        if (!gl.IsValid())
            return;
        if (combiners.IsValid())
            Device().DeleteTextureCombiners(combiners);
        for (GfxTextureId texture : textures)
            Device().DeleteTexture(texture);
    }
    GfxDevice& Device() { return gl.Device(); }
    // A 1 x 1 point-sampled texture uploaded through the device.
    GfxTextureId MakeTexture(const UInt8 rgba[4])
    {
        const GfxTextureId texture = Device().CreateTextureID();
        Device().UploadTexture2D(texture, kTexDim2D, rgba, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
        Device().SetTextureParams(texture, kTexDim2D, 0, 0, 1, false, 0);
        textures.push_back(texture);
        return texture;
    }
    static void UseTexture(Prismel::PropertyValueSheet& where, GfxTextureId texture)
    {
        where.SetTextureWithSize(FastPropertyName("_MainTex"), texture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    // A blue full-window quad over a black clear, and the centre pixel against the lerp of the
    // texel's colour and blue by the texel's alpha.
    void DrawAndExpectLerp(const UInt8 texel[4], const char* what)
    {
        Device().SetColor(kBlue);
        Device().ImmediateBegin(kPrimitiveQuads);
        Device().ImmediateVertex(-1, -1, 0);
        Device().ImmediateVertex(1, -1, 0);
        Device().ImmediateVertex(1, 1, 0);
        Device().ImmediateVertex(-1, 1, 0);
        Device().ImmediateEnd();
        const std::vector<unsigned char> pixels = gl.ReadWindow();
        ASSERT_EQ(pixels.size(), size_t(kSize) * kSize * 4);
        const unsigned char* centre = &pixels[(size_t(kSize / 2) * kSize + kSize / 2) * 4];
        const float a = texel[3] / 255.0f;
        const float expected[4] = { texel[0] / 255.0f * a, texel[1] / 255.0f * a, texel[2] / 255.0f * a + (1 - a), a };
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(int(centre[c]), std::lround(expected[c] * 255.0f), 2) << what << ", channel " << c;
    }
    void ClearToBlack()
    {
        const float black[4] = { 0, 0, 0, 1 };
        Device().Clear(kGfxClearAll, black, 1.0f, 0);
    }

    GLDeviceInMode gl;
    Prismel::TexStage stage;
    Prismel::PropertyValueSheet sheet;
    TextureCombinersHandle combiners;
    std::vector<GfxTextureId> textures;
};
}

TEST_P(ClientCombinersGL, ALerpStageThroughTheClientGivesTheLerpedPixels)
{
    const UInt8 red[4] = { 255, 0, 0, 64 };
    UseTexture(sheet, MakeTexture(red));
    combiners = Device().CreateTextureCombiners(1, &stage, &sheet, false, false);
    ASSERT_TRUE(combiners.IsValid());
    ClearToBlack();
    Device().SetTextureCombiners(combiners, &sheet);
    DrawAndExpectLerp(red, "red texel");
}

// The texture comes from the global sheet: the list refreshes it at every call (a material's own
// texture would be kept as recorded; the material drops its lists when it changes).
TEST_P(ClientCombinersGL, ARecordedStageBindsTheGlobalTextureOfEachCall)
{
    const UInt8 red[4] = { 255, 0, 0, 64 };
    const UInt8 green[4] = { 0, 255, 0, 192 };
    const GfxTextureId redTexture = MakeTexture(red), greenTexture = MakeTexture(green);
    Prismel::PropertyValueSheet globals;
    Prismel::PropertyValueSheet* const savedGlobals = Prismel::GetGlobalProperties();
    Prismel::SetGlobalProperties(&globals);
    UseTexture(globals, redTexture);
    combiners = Device().CreateTextureCombiners(1, &stage, &sheet, false, false);
    GfxDisplayList* list = nullptr;
    if (combiners.IsValid() && Device().BeginRecording(0))
    {
        Device().SetTextureCombiners(combiners, &sheet);
        EXPECT_TRUE(Device().EndRecording(&list));
    }
    EXPECT_NE(list, nullptr);
    const GfxTextureId order[2] = { greenTexture, redTexture };
    const UInt8* texels[2] = { green, red };
    for (int call = 0; call < 2 && list != nullptr; ++call)
    {
        UseTexture(globals, order[call]);
        ClearToBlack();
        list->Call();
        DrawAndExpectLerp(texels[call], call == 0 ? "green texel at the first call" : "red texel at the second call");
    }
    if (list != nullptr)
        list->Release();
    Prismel::SetGlobalProperties(savedGlobals);
}

INSTANTIATE_TEST_SUITE_P(ClientModes, ClientCombinersGL, testing::Values(kGLDeviceSameThread, kGLDeviceThreaded),
                         [](const testing::TestParamInfo<GLDeviceMode>& info) {
                             return std::string(GLDeviceModeName(info.param));
                         });
