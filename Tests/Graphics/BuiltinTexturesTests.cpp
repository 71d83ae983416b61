// Built-in textures: pixels, slots and defaults against the recording device.
#include <cmath>
#include <string>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Graphics/TextureTestSupport.h"

namespace
{
// Turns on 3D, cube and Alpha16 support before each test creates the textures. Tests that need a
// poorer device change these global caps themselves and create the textures again.
class BuiltinTexturesTest : public TextureTest
{
protected:
    BuiltinTexturesTest()
    {
        gGraphicsCaps.has3DTextures = true;
        gGraphicsCaps.hasCubeTextures = true;
        gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16] = true;
    }
    // Also runs after tests that have already cleaned up, so a repeated cleanup has to be
    // harmless. It happens before the base fixture and its device go away.
    ~BuiltinTexturesTest() override { CleanupBuiltinTextures(); }

    Texture* SlotTexture(int slot)
    {
        // The dynamic_cast turns an empty slot into null, which the test for missing 3D support
        // relies on.
        return dynamic_cast<Texture*>(device.GetBuiltinParamValues().GetTexEnvParam(slot).GetTexture());
    }
    // Only for slots that hold a Texture2D; the static_cast does not check. The dither slot holds
    // a Texture3D and is read through GetData instead.
    const UInt8* Pixels(int slot) { return static_cast<Texture2D*>(SlotTexture(slot))->GetRawImageData(); }
};

// Slot numbers of the device's texture table.
enum { kWhite = 0, kBlack = 1, kRed = 2, kGray = 3, kGrey = 4, kRamp = 5, kRamp2 = 6, kBump = 7, kLightmap = 8,
       kLightmapThird = 11, kDither = 12, kRotation = 13 };
}

TEST_F(BuiltinTexturesTest, PixelsOfTheLookupTextures)
{
    CreateBuiltinTextures();
    const UInt8* ramp = Pixels(kRamp);
    // The ramp is 256 texels wide and column 200 holds 200 in every channel. In row 1 that texel
    // starts at byte (256 + 200) x 4 = 1824.
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(200, ramp[(row * 256 + 200) * 4 + c]) << row;
    // Both ramp slots share one texture object.
    EXPECT_EQ(SlotTexture(kRamp), SlotTexture(kRamp2));
    EXPECT_EQ(kTexWrapClamp, SlotTexture(kRamp)->GetWrapMode());

    Texture2D* halo = GetDefaultHaloFalloffTexture();
    ASSERT_NE(nullptr, halo);
    EXPECT_EQ(kTexFormatAlpha8, halo->GetTextureFormat());
    // Texel (32, 32) is the centre of the 64-wide falloff and has full intensity. Texel (0, 0)
    // lies a whole radius away on both axes, so r2 = 2 and the value is cut off at 0.
    EXPECT_EQ(255, halo->GetRawImageData()[32 * 64 + 32]);
    EXPECT_EQ(0, halo->GetRawImageData()[0]);
    // (48, 32): r2 = 0.25, (1 - 0.25) x 255 + 0.5 = 191.75.
    EXPECT_EQ(191, halo->GetRawImageData()[32 * 64 + 48]);

    // Expected RGBA of the single-colour textures. Red and black have alpha 0, unlike white, and
    // bump differs from grey only in its blue channel.
    const struct { int slot; UInt8 rgba[4]; } solids[] = {
        { kWhite, { 255, 255, 255, 255 } }, { kBlack, { 0, 0, 0, 0 } }, { kLightmapThird, { 0, 0, 0, 0 } },
        { kRed, { 255, 0, 0, 0 } }, { kGrey, { 127, 127, 127, 127 } }, { kBump, { 127, 127, 255, 127 } },
    };
    // Texel 15, bytes 60 to 63, stands for the whole texture, so each of these needs at least 16
    // texels.
    for (const auto& s : solids)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.rgba[c], Pixels(s.slot)[15 * 4 + c]) << s.slot;
    EXPECT_EQ(GetWhiteTexture(), SlotTexture(kWhite));
    EXPECT_EQ(GetBlackTexture(), SlotTexture(kLightmap));
    EXPECT_EQ(GetBlackTexture()->GetTextureID(), GetBlackTextureID());
    EXPECT_TRUE(SlotTexture(kRed)->HasMipMap());
    EXPECT_TRUE(GetWhiteTexture()->TestHideFlag(13));
}

TEST_F(BuiltinTexturesTest, AttenuationFormatFollowsTheDevice)
{
    for (bool alpha16 : { true, false })
    {
        // Has to change before CreateBuiltinTextures, which picks the attenuation format from it.
        gGraphicsCaps.supportsTextureFormat[kTexFormatAlpha16] = alpha16;
        CreateBuiltinTextures();
        Texture2D* attenuation = GetAttenuationTexture();
        ASSERT_NE(nullptr, attenuation);
        EXPECT_EQ(1024, attenuation->GetDataWidth());
        EXPECT_EQ(kTexWrapClamp, attenuation->GetWrapMode());
        // f(x / 1024) worked out in double: x = 0 gives 1; 512 gives 1 / 13.5; 800 (past 0.64) is faded.
        const int samples[] = { 0, 512, 800, 1023 };
        // The 512 sample stores 65535 / 13.5 = 4854.4, so 4854, in 16 bits, and 255 / 13.5 = 18.9,
        // so 19, in 8 bits.
        for (int x : samples)
        {
            const double d = x / 1024.0;
            double f = 1.0 / (25.0 * d + 1.0);
            // From 0.64 on a linear fade brings the curve to zero at 1. For x = 800, d is 0.78125,
            // the fade factor about 0.608 and f about 0.0296, which is 8 in 8 bits.
            if (d >= 0.64)
                f *= 1.0 - (d - 0.64) / 0.36;
            if (alpha16)
            {
                EXPECT_EQ(kTexFormatAlpha16, attenuation->GetTextureFormat());
                // Viewed as 16-bit values, so x counts texels and not bytes.
                const UInt16* p = reinterpret_cast<const UInt16*>(attenuation->GetRawImageData());
                EXPECT_EQ(int(f * 65535.0 + 0.5), p[x]) << x;
            }
            else
            {
                EXPECT_EQ(kTexFormatAlpha8, attenuation->GetTextureFormat());
                EXPECT_EQ(int(f * 255.0 + 0.5), attenuation->GetRawImageData()[x]) << x;
            }
        }
        // Without this the second pass would keep the Alpha16 texture, because
        // CreateBuiltinTextures does nothing while the textures exist.
        CleanupBuiltinTextures();
    }
    // Beyond the normalised range the light contributes exactly nothing.
    EXPECT_EQ(0.0f, CalculateLightAttenuation(1.01f));
}

TEST_F(BuiltinTexturesTest, RandomRotationFromTheXorshiftSequence)
{
    CreateBuiltinTextures();
    const UInt8* pixels = Pixels(kRotation);
    // Start state of the generator. The expected pixels depend on these four words and on drawing
    // exactly one number per pixel, in order.
    UInt32 x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.
    const auto toByte = [](float v) { return int(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f); };
    for (int i = 0; i < 256; ++i)
    {
        // One generator step. t must be taken before x is overwritten, and z must receive the old
        // w before w changes. In the first step x is 0, so t is 0 and the new w is w ^ (w >> 19).
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The low 23 bits divided by 2^23 give a fraction in [0, 1), scaled to an angle below a
        // full turn.
        const float a = float(w & 0x7FFFFFu) / 8388608.0f * 2.0f * 3.1415927f;
        // The 2 x 2 rotation matrix, row by row, moved from -1..1 to 0..1. An angle of 0 would
        // give the bytes 255, 128, 128, 255.
        const int expected[4] = { toByte(std::cos(a) * 0.5f + 0.5f), toByte(-std::sin(a) * 0.5f + 0.5f),
                                  toByte(std::sin(a) * 0.5f + 0.5f), toByte(std::cos(a) * 0.5f + 0.5f) };
        // An assertion, since one wrong draw would make all later pixels differ too.
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(expected[c], pixels[i * 4 + c]) << "pixel " << i << " byte " << c;
    }
}

TEST_F(BuiltinTexturesTest, SlotsCarryTheirTexelSizes)
{
    CreateBuiltinTextures();
    for (int slot = 0; slot < kShaderTexEnvCount; ++slot)
    {
        Texture* texture = SlotTexture(slot);
        ASSERT_NE(nullptr, texture) << slot;
        const std::string name = std::string(GetBuiltinTextureParamName(slot)) + "_TexelSize";
        const FastPropertyName texel(name.c_str());
        // Checked first because GetBuiltinPropIndex is then applied to the same index to find the
        // vector.
        ASSERT_TRUE(IsShaderPropBuiltinVector(texel.index)) << name;
        const float* v = device.GetBuiltinParamValues().GetVectorParam(GetBuiltinPropIndex(texel.index));
        const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
        // The vector is laid out as 1 / width, 1 / height, width, height.
        EXPECT_EQ(1.0f / w, v[0]) << name;
        EXPECT_EQ(1.0f / h, v[1]) << name;
        EXPECT_EQ(w, v[2]) << name;
        EXPECT_EQ(h, v[3]) << name;
        EXPECT_EQ(texture->GetTextureID(), device.GetBuiltinParamValues().GetTexEnvParam(slot).GetTextureID());
    }
    // Component 2 is the width, so the dither mask is 4 texels wide.
    EXPECT_EQ(4.0f, device.GetBuiltinParamValues().GetVectorParam(
                        GetBuiltinPropIndex(FastPropertyName("_DitherMaskLOD_TexelSize").index))[2]);
}

TEST_F(BuiltinTexturesTest, DitherMaskSlices)
{
    CreateBuiltinTextures();
    Texture3D* dither = dynamic_cast<Texture3D*>(SlotTexture(kDither));
    ASSERT_NE(nullptr, dither);
    EXPECT_EQ(16, dither->GetDepth());
    EXPECT_EQ(kTexFormatAlpha8, dither->GetTextureFormat());
    EXPECT_EQ(kTexFilterNearest, dither->GetFilterMode());
    // Slices follow one another, 4 x 4 texels of one byte each, so texel t of slice s is at s * 16
    // + t.
    const UInt8* slices = dither->GetData();
    for (int t = 0; t < 16; ++t)
    {
        // The end slices are uniform: the first is fully dark, the last fully lit.
        EXPECT_EQ(0, slices[t]) << t;
        EXPECT_EQ(255, slices[15 * 16 + t]) << t;
    }
    // Slice 3 lights the thresholds 0, 1 and 2 (texels 0, 10, 8); slice 12 those of 3 and above.
    int lit3 = 0, lit12 = 0;
    for (int t = 0; t < 16; ++t)
    {
        lit3 += slices[3 * 16 + t] == 255;
        lit12 += slices[12 * 16 + t] == 255;
    }
    EXPECT_EQ(3, lit3);
    EXPECT_EQ(255, slices[3 * 16 + 10]);
    // 16 texels less the three with thresholds 0, 1 and 2.
    EXPECT_EQ(13, lit12);
    EXPECT_EQ(2u, device.CallsNamed("UploadTexture3D").size());  // the 3D default and the mask
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionAndDeviceSupport)
{
    CreateBuiltinTextures();
    const GfxTextureId id2D = GetDefaultTextureIDForDimension(kTexDim2D);
    EXPECT_NE(0u, id2D);
    EXPECT_EQ(id2D, GetDefaultTextureIDForDimension(kTexDimAny));
    EXPECT_NE(0u, GetDefaultTextureIDForDimension(kTexDim3D));
    EXPECT_NE(0u, GetDefaultTextureIDForDimension(kTexDimCUBE));
    EXPECT_EQ(1u, device.CallsNamed("UploadTextureCube").size());
    EXPECT_EQ(128, device.uploads2D[id2D].bytes[0]);
    EXPECT_EQ(16, device.uploads2D[id2D].width);

    // The call count and the white texture's pointer are kept to show that the next create neither
    // touches the device nor replaces anything.
    const size_t calls = device.calls.size();
    Texture2D* white = GetWhiteTexture();
    CreateBuiltinTextures();  // a second call creates nothing
    EXPECT_EQ(calls, device.calls.size());
    EXPECT_EQ(white, GetWhiteTexture());
    // Needed so the create below starts afresh under the reduced caps.
    CleanupBuiltinTextures();

    gGraphicsCaps.has3DTextures = false;
    gGraphicsCaps.hasCubeTextures = false;
    device.ClearCalls();
    CreateBuiltinTextures();
    EXPECT_EQ(nullptr, SlotTexture(kDither));
    // Without 3D support the slot stays empty instead of getting a substitute.
    EXPECT_FALSE(device.GetBuiltinParamValues().GetTexEnvParam(kDither).HasTexture());
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(kTexDim3D));
    EXPECT_EQ(0u, GetDefaultTextureIDForDimension(kTexDimCUBE));
    EXPECT_TRUE(device.CallsNamed("UploadTexture3D").empty());
    EXPECT_TRUE(device.CallsNamed("UploadTextureCube").empty());
    // The slot after the empty one is still filled, so a missing texture does not end the setup
    // early.
    EXPECT_NE(nullptr, SlotTexture(kRotation));
}
