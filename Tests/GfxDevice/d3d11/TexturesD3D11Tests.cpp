// The Direct3D 11 texture store over the recording layer, whose textures keep their bytes: the
// table's hash, the format chosen per feature level and colour space, the levels uploads write
// (staging copies, skipped levels, the size limit, decoded blocks), re-uploads, rectangles, cube
// and volume textures, and the sampler states and their binds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef std::vector<UInt8> Bytes;

struct D3D11TextureDevice
{
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ScopedGfxDevice current{device};
    TexturesD3D11& Store() { return device->GetTextures(); }
    ID3D11Resource* Texture(GfxTextureId id)
    {
        const D3D11TextureEntry* entry = Store().GetTextureEntry(id);
        return entry != nullptr ? entry->texture : nullptr;
    }
    Bytes Level(GfxTextureId id, UINT sub)
    {
        ID3D11Resource* texture = Texture(id);
        return texture != nullptr && texture->Bytes(sub) != nullptr ? *texture->Bytes(sub) : Bytes();
    }
    void Upload(GfxTextureId id, const Bytes& data, int width, int height, int format, int mips, int skip = 0,
                int colorSpace = 0, UInt32 flags = 0)
    {
        device->UploadTexture2D(id, kTexDim2D, data.data(), int(data.size()), width, height, format, mips, flags, skip,
                                0, colorSpace);
    }
};

Bytes Pattern(size_t count, int seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = UInt8((i * 29 + size_t(seed) * 53 + 7) & 255);
    return bytes;
}

// A DXT1 block of one 5-6-5 colour (both end points equal, every index 0).
Bytes SolidDXT1Block(UInt16 color)
{
    Bytes block(8, 0);
    std::memcpy(&block[0], &color, 2);
    std::memcpy(&block[2], &color, 2);
    return block;
}
}  // namespace

TEST(D3D11TextureTable, HashIsTheIntegerMixOfTheIdentifier)
{
    // Worked out by hand from the six mixing steps (arithmetic modulo 2^32).
    const struct
    {
        UInt32 id, hash;
    } kCases[] = {{0, 0x6b4ed927u}, {1, 0xb48681b6u}, {11, 0x31b1c14bu}, {12345, 0xb6523c53u}, {0x7FFFFFFFu, 0xeb5744b1u}};
    for (const auto& c : kCases)
        EXPECT_EQ(c.hash, HashD3D11TextureId(c.id)) << c.id;
}

// The texture an upload makes: its size, level count and DXGI format by the source format, the
// skipped levels, the size limit, the feature level and the colour space.
TEST(D3D11TextureUploads, TexturesTakeTheFormatLevelsAndSizeOfTheirUpload)
{
    const struct
    {
        const char* name;
        int featureLevel, maxSize, format, side, mips, skip, colorSpace;
        UInt32 flags;
        UINT width, levels;
        DXGI_FORMAT dxgi;
    } kCases[] = {
        {"DXT1 skipping 3 keeps 3", kDX11Level11_0, 8192, kTexFormatDXT1, 64, 7, 3, 0, 0, 8, 4, 71},
        {"DXT1 skipping 5 keeps 4", kDX11Level11_0, 8192, kTexFormatDXT1, 64, 7, 5, 0, 0, 4, 3, 71},
        {"RGBA32 skipping 5 keeps 5", kDX11Level11_0, 8192, kTexFormatRGBA32, 64, 7, 5, 0, 0, 2, 2, 28},
        {"9_1 drops the first level of 4096", kDX11Level9_1, 2048, kTexFormatDXT1, 4096, 13, 0, 0, 0, 2048, 12, 71},
        {"Alpha8 below 10_0", kDX11Level9_3, 4096, kTexFormatAlpha8, 4, 1, 0, 0, 0, 4, 1, 61},
        {"Alpha8 from 10_0", kDX11Level10_0, 8192, kTexFormatAlpha8, 4, 1, 0, 0, 0, 4, 1, 65},
        {"Alpha16", kDX11Level11_0, 8192, kTexFormatAlpha16, 4, 1, 0, 0, 0, 4, 1, 56},
        {"RGB24 sRGB", kDX11Level11_0, 8192, kTexFormatRGB24, 4, 3, 0, 1, 0, 4, 3, 29},
        {"DXT3 sRGB", kDX11Level11_0, 8192, kTexFormatDXT3, 8, 1, 0, 1, 0, 8, 1, 75},
        {"DXT5 in linear space decoded", kDX11Level11_0, 8192, kTexFormatDXT5, 8, 1, 0, 2, 0, 8, 1, 29},
        {"GDI-compatible RGB24", kDX11Level11_0, 8192, kTexFormatRGB24, 4, 1, 0, 0, 2, 4, 1, 87},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        D3D11TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        gGraphicsCaps.d3d11.featureLevel = c.featureLevel;
        gGraphicsCaps.maxTextureSize = c.maxSize;
        const Bytes data = Pattern(size_t(CalculateImageMipMapSize(c.side, c.side, c.format, c.mips)), 5);
        fixture.env.layer.calls.clear();
        fixture.Upload(40, data, c.side, c.side, c.format, c.mips, c.skip, c.colorSpace, c.flags);
        const std::vector<D3D11Call> made = fixture.env.layer.CallsNamed("CreateTexture2D");
        ASSERT_FALSE(made.empty());
        // The first creation is the texture; staging textures follow.
        EXPECT_EQ((std::vector<int64_t>{int64_t(c.width), int64_t(c.width), int64_t(c.levels), 1, int64_t(c.dxgi), 1,
                                        D3D11_USAGE_DEFAULT,
                                        int64_t(D3D11_BIND_SHADER_RESOURCE | (c.flags != 0 ? UINT(D3D11_BIND_RENDER_TARGET) : 0u))}),
                  made[0].Described());
        ID3D11Resource* texture = fixture.Texture(40);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.flags != 0 ? UINT(D3D11_RESOURCE_MISC_GDI_COMPATIBLE) : 0u, texture->MiscFlags());
        EXPECT_EQ("Texture2D-40-" + std::to_string(c.width) + "x" + std::to_string(c.width), texture->GetDebugName());
        // Formats the texture keeps in their own layout hold the source's levels from the first
        // one kept, each at its own place in the upload.
        if (c.dxgi != 29 && c.dxgi != 87)
        {
            int firstKept = 0;
            size_t offset = 0;
            while ((c.side >> firstKept) > int(c.width))
                offset += size_t(CalculateImageSize(c.side >> firstKept, c.side >> firstKept, c.format)), ++firstKept;
            for (UINT level = 0; level < c.levels; ++level)
            {
                const int side = std::max(c.side >> (firstKept + int(level)), 1);
                const size_t size = size_t(CalculateImageSize(side, side, c.format));
                ASSERT_LE(offset + size, data.size());
                EXPECT_EQ(Bytes(data.begin() + std::ptrdiff_t(offset), data.begin() + std::ptrdiff_t(offset + size)),
                          fixture.Level(40, level))
                    << "level " << level << " from source level " << firstKept + int(level);
                offset += size;
            }
        }
        fixture.device->DeleteTexture(40);
        EXPECT_TRUE(fixture.env.layer.errors.empty());
    }
}

// Block levels under 4 pixels go through the last level of a staging texture doubled up to 4 x
// 4; the copied levels hold the source's blocks; the same-sized re-upload writes in place.
TEST(D3D11TextureUploads, BlockLevelsReachTheirLevelsThroughStagingAndReuploadsWriteInPlace)
{
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    const Bytes level0 = Pattern(8, 1), level1 = Pattern(8, 2), level2 = Pattern(8, 3);
    Bytes data = level0;
    data.insert(data.end(), level1.begin(), level1.end());
    data.insert(data.end(), level2.begin(), level2.end());
    fixture.env.layer.calls.clear();
    fixture.Upload(41, data, 4, 4, kTexFormatDXT1, 3);
    const std::vector<D3D11Call> made = fixture.env.layer.CallsNamed("CreateTexture2D");
    ASSERT_EQ(4u, made.size()) << "the texture and staging textures of 4 x 4 with 1, 2 and 3 levels";
    EXPECT_EQ((std::vector<int64_t>{4, 4, 2, 1, 71, 1, D3D11_USAGE_STAGING, 0}), made[2].Described()) << "the 2 x 2 level";
    EXPECT_EQ((std::vector<int64_t>{4, 4, 3, 1, 71, 1, D3D11_USAGE_STAGING, 0}), made[3].Described()) << "the 1 x 1 level";
    // Each level was mapped at the staging texture's last level.
    const std::vector<D3D11Call> maps = fixture.env.layer.CallsNamed("Map");
    ASSERT_EQ(3u, maps.size());
    EXPECT_EQ(0, maps[0].args[1]);
    EXPECT_EQ(1, maps[1].args[1]);
    EXPECT_EQ(2, maps[2].args[1]);
    EXPECT_EQ(level0, fixture.Level(41, 0));
    EXPECT_EQ(level1, fixture.Level(41, 1));
    EXPECT_EQ(level2, fixture.Level(41, 2));
    EXPECT_EQ(3u, fixture.Store().GetStagingCount());

    // The same shape again: nothing made, the bytes replaced.
    ID3D11Resource* before = fixture.Texture(41);
    fixture.env.layer.calls.clear();
    std::reverse(data.begin(), data.end());
    fixture.Upload(41, data, 4, 4, kTexFormatDXT1, 3);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("CreateTexture2D"));
    EXPECT_EQ(before, fixture.Texture(41));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), fixture.Level(41, 0));
    // Another size makes it again (the old one released).
    const int liveBefore = fixture.env.layer.liveObjects;
    fixture.Upload(41, Pattern(size_t(CalculateImageSize(8, 8, kTexFormatDXT1)), 4), 8, 8, kTexFormatDXT1, 1);
    ASSERT_NE(nullptr, fixture.Texture(41));
    EXPECT_EQ(8u, fixture.Texture(41)->Width(0));
    EXPECT_EQ(1u, fixture.Texture(41)->MipLevels());
    EXPECT_EQ(liveBefore + 1, fixture.env.layer.liveObjects) << "the old texture and view gone, a new pair and a staging texture";
    // Another format at the same size and level count makes it again too.
    const Bytes rgba = Pattern(size_t(CalculateImageSize(8, 8, kTexFormatRGBA32)), 6);
    fixture.env.layer.calls.clear();
    fixture.Upload(41, rgba, 8, 8, kTexFormatRGBA32, 1);
    const std::vector<D3D11Call> remade = fixture.env.layer.CallsNamed("CreateTexture2D");
    ASSERT_FALSE(remade.empty());
    EXPECT_EQ((std::vector<int64_t>{8, 8, 1, 1, 28, 1, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE}), remade[0].Described());
    EXPECT_EQ(rgba, fixture.Level(41, 0));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Blocks decoded for upload write only the level's own rows and columns into a staging level of
// fewer than 4 rows or columns (AddressSanitizer sees any write past them).
TEST(D3D11TextureUploads, DecodedBlocksUnderFourPixelsWriteOnlyTheirOwnPixels)
{
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Pure red in 5-6-5 expands to 255, 0, 0.
    const Bytes block = SolidDXT1Block(0xF800);
    for (const auto& size : {std::pair<int, int>{2, 1}, std::pair<int, int>{1, 2}, std::pair<int, int>{3, 3}})
    {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        // Colour space 2 decodes DXT data.
        fixture.Upload(42, block, size.first, size.second, kTexFormatDXT1, 1, 0, 2);
        ID3D11Resource* texture = fixture.Texture(42);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(DXGI_FORMAT(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB), texture->Format());
        Bytes expected;
        for (int i = 0; i < size.first * size.second; ++i)
            expected.insert(expected.end(), {255, 0, 0, 255});
        EXPECT_EQ(expected, fixture.Level(42, 0));
        fixture.device->DeleteTexture(42);
    }
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Every converted format reaches both columns as RGBA bytes (the sRGB column is converted too).
TEST(D3D11TextureUploads, ConvertedFormatsReachBothColumnsAsRGBA)
{
    const struct
    {
        int format;
        Bytes source;    // two pixels
        Bytes expected;  // as the texture holds them
    } kCases[] = {
        {kTexFormatRGB24, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {kTexFormatBGR24, {30, 20, 10, 60, 50, 40}, {10, 20, 30, 255, 40, 50, 60, 255}},
        {kTexFormatARGB32, {40, 10, 20, 30, 80, 50, 60, 70}, {10, 20, 30, 40, 50, 60, 70, 80}},
        {kTexFormatRGBA32, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // 0xF800 red, 0x07E0 green.
        {kTexFormatRGB565, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255, 0, 255, 0, 255}},
        // ARGB4444: 0xFF00 opaque red, 0x00F0 transparent green.
        {kTexFormatARGB4444, {0x00, 0xFF, 0xF0, 0x00}, {255, 0, 0, 255, 0, 255, 0, 0}},
        // RGBA4444: 0x0F0F opaque green, 0x00F0 transparent blue.
        {kTexFormatRGBA4444, {0x0F, 0x0F, 0xF0, 0x00}, {0, 255, 0, 255, 0, 0, 255, 0}},
        // Copied as they are.
        {kTexFormatAlpha8, {7, 200}, {7, 200}},
        {kTexFormatAlpha16, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    for (const auto& c : kCases)
        for (int colorSpace : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " colour space " << colorSpace);
            fixture.Upload(43, c.source, 2, 1, c.format, 1, 0, colorSpace);
            EXPECT_EQ(c.expected, fixture.Level(43, 0));
            fixture.device->DeleteTexture(43);
        }
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Past the size limit with no level left to drop, the one level is scaled to the target size
// (decoded first when compressed), never copied at its own size.
TEST(D3D11TextureUploads, ALevelOverTheSizeLimitIsScaledToTheTexture)
{
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    gGraphicsCaps.maxTextureSize = 4;
    Bytes rgba(8 * 8 * 4);
    for (int i = 0; i < 64; ++i)
        rgba[size_t(i) * 4] = UInt8(i), rgba[size_t(i) * 4 + 1] = 1, rgba[size_t(i) * 4 + 2] = 2, rgba[size_t(i) * 4 + 3] = 3;
    fixture.Upload(44, rgba, 8, 8, kTexFormatRGBA32, 1);
    ID3D11Resource* texture = fixture.Texture(44);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(4u, texture->Width(0));
    EXPECT_EQ(4u, texture->Height(0));
    const Bytes level = fixture.Level(44, 0);
    ASSERT_EQ(64u, level.size());
    // Nearest to each target pixel's centre: source pixel (2x + 1, 2y + 1).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((std::vector<UInt8>{UInt8((2 * y + 1) * 8 + 2 * x + 1), 1, 2, 3}),
                      Bytes(level.begin() + (y * 4 + x) * 4, level.begin() + (y * 4 + x) * 4 + 4))
                << x << ", " << y;
    // A format stored as it is scales the same way.
    Bytes alpha(64);
    for (int i = 0; i < 64; ++i)
        alpha[size_t(i)] = UInt8(i);
    fixture.Upload(46, alpha, 8, 8, kTexFormatAlpha8, 1);
    Bytes expectedAlpha;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            expectedAlpha.push_back(UInt8((2 * y + 1) * 8 + 2 * x + 1));
    EXPECT_EQ(expectedAlpha, fixture.Level(46, 0));
    // Four red DXT1 blocks of 8 x 8: decoded, scaled, stored as RGBA.
    Bytes blocks;
    for (int i = 0; i < 4; ++i)
    {
        const Bytes block = SolidDXT1Block(0xF800);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    fixture.Upload(45, blocks, 8, 8, kTexFormatDXT1, 1);
    ASSERT_NE(nullptr, fixture.Texture(45));
    EXPECT_EQ(DXGI_FORMAT(DXGI_FORMAT_R8G8B8A8_UNORM), fixture.Texture(45)->Format());
    Bytes red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    EXPECT_EQ(red, fixture.Level(45, 0));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Rectangles convert like whole uploads and must lie inside the level; cube faces and volume
// slices land in their subresources.
TEST(D3D11TextureUploads, RectanglesCubeFacesAndVolumeSlicesLandWhereTheyBelong)
{
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    fixture.Upload(46, Bytes(4 * 2 * 4, 0), 4, 2, kTexFormatRGBA32, 1);
    const Bytes pixel = {9, 8, 7};
    fixture.device->UploadTextureSubData2D(46, pixel.data(), 3, 0, 2, 1, 1, 1, kTexFormatRGB24, 0);
    Bytes expected(32, 0);
    expected[(1 * 4 + 2) * 4 + 0] = 9, expected[(1 * 4 + 2) * 4 + 1] = 8, expected[(1 * 4 + 2) * 4 + 2] = 7;
    expected[(1 * 4 + 2) * 4 + 3] = 255;
    EXPECT_EQ(expected, fixture.Level(46, 0));
    // Past the level's edge or at a level it does not have: nothing.
    fixture.device->UploadTextureSubData2D(46, pixel.data(), 3, 0, 4, 0, 1, 1, kTexFormatRGB24, 0);
    fixture.device->UploadTextureSubData2D(46, pixel.data(), 3, 1, 0, 0, 1, 1, kTexFormatRGB24, 0);
    EXPECT_EQ(expected, fixture.Level(46, 0));

    // Six faces of 2 x 2 RGB24 with two levels each: face f level l lands in subresource f x 2 + l.
    Bytes faces;
    for (int face = 0; face < 6; ++face)
    {
        for (int i = 0; i < 4; ++i)
            faces.insert(faces.end(), {UInt8(face), 0, 0});
        faces.insert(faces.end(), {UInt8(face), 1, 0});
    }
    fixture.device->UploadTextureCube(47, faces.data(), int(faces.size()), 15, 2, kTexFormatRGB24, 2, 0, 0);
    ID3D11Resource* cube = fixture.Texture(47);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(UINT(D3D11_RESOURCE_MISC_TEXTURECUBE), cube->MiscFlags());
    EXPECT_EQ(12u, cube->SubresourceCount());
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ((Bytes{UInt8(face), 0, 0, 255, UInt8(face), 0, 0, 255, UInt8(face), 0, 0, 255, UInt8(face), 0, 0, 255}),
                  fixture.Level(47, UINT(face * 2)));
        EXPECT_EQ((Bytes{UInt8(face), 1, 0, 255}), fixture.Level(47, UINT(face * 2 + 1)));
    }
    EXPECT_EQ("TextureCube-47-2x2", cube->GetDebugName());

    // A 2 x 1 x 2 RGB24 volume of two levels: each slice converted, then the 1 x 1 x 1 level.
    const Bytes volume = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    fixture.device->UploadTexture3D(48, volume.data(), int(volume.size()), 2, 1, 2, kTexFormatRGB24, 2, 0);
    ID3D11Resource* texture3D = fixture.Texture(48);
    ASSERT_NE(nullptr, texture3D);
    D3D11_RESOURCE_DIMENSION dimension = 0;
    texture3D->GetType(&dimension);
    EXPECT_EQ(D3D11_RESOURCE_DIMENSION_TEXTURE3D, dimension);
    EXPECT_EQ((Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}), fixture.Level(48, 0));
    EXPECT_EQ((Bytes{13, 14, 15, 255}), fixture.Level(48, 1));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}

// Samplers: filter, address and comparison translated; equal keys share one state; the bias
// follows the call unless it is +infinity; a slot that holds the sampler is not set again until
// InvalidateState; the colour target's texture is never bound for sampling.
TEST(D3D11TextureSamplers, KeysShareStatesAndSlotsAreSetOnlyWhenTheyChange)
{
    D3D11TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    TexturesD3D11& store = fixture.Store();
    const struct
    {
        int featureLevel;
        UInt8 filter, wrap, anisotropy, flags;
        D3D11_FILTER expected;
        D3D11_TEXTURE_ADDRESS_MODE address;
    } kFilters[] = {
        {kDX11Level11_0, 0, 0, 1, 0, D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP},
        {kDX11Level11_0, 1, 1, 1, 0, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP},
        {kDX11Level11_0, 2, 0, 0, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP},
        {kDX11Level11_0, 2, 0, 4, 1, D3D11_FILTER_ANISOTROPIC, D3D11_TEXTURE_ADDRESS_WRAP},
        {kDX11Level9_3, 2, 0, 4, 1, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP},
        {kDX11Level11_0, 0, 1, 4, 2, D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP},
        {kDX11Level11_0, 2, 1, 0, 3, D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP},
    };
    for (const auto& c : kFilters)
    {
        gGraphicsCaps.d3d11.featureLevel = c.featureLevel;
        const D3D11SamplerKey key = {0.25f, c.filter, c.wrap, c.anisotropy, c.flags};
        ID3D11SamplerState* state = store.GetSampler(key);
        ASSERT_NE(nullptr, state);
        D3D11_SAMPLER_DESC desc;
        state->GetDesc(&desc);
        EXPECT_EQ(c.expected, desc.Filter) << int(c.filter) << " " << int(c.anisotropy) << " " << int(c.flags);
        EXPECT_EQ(c.address, desc.AddressW);
        EXPECT_EQ(0.25f, desc.MipLODBias);
        EXPECT_EQ(UINT(c.anisotropy), desc.MaxAnisotropy);
        EXPECT_EQ(D3D11_COMPARISON_LESS, desc.ComparisonFunc);
        EXPECT_EQ(-FLT_MAX, desc.MinLOD);
        EXPECT_EQ(FLT_MAX, desc.MaxLOD);
        EXPECT_EQ("SamplerState-" + std::to_string(c.filter) + "-" + std::to_string(c.wrap), state->GetDebugName());
        // Kept in the cache under its key.
        EXPECT_EQ(state, store.GetSampler(key));
        store.ClearSamplersAndStaging();
    }
    gGraphicsCaps.d3d11.featureLevel = kDX11Level11_0;

    // Two textures of equal settings share one state; each unit gets its view, the slot its
    // sampler once.
    fixture.Upload(50, Bytes(16, 1), 2, 2, kTexFormatRGBA32, 1);
    fixture.Upload(51, Bytes(16, 2), 2, 2, kTexFormatRGBA32, 1);
    fixture.device->SetTextureParams(50, kTexDim2D, 1, 1, 1, false, 0);
    fixture.device->SetTextureParams(51, kTexDim2D, 1, 1, 1, false, 0);
    const float infinity = std::numeric_limits<float>::infinity();
    fixture.env.layer.calls.clear();
    fixture.device->SetTexture(kShaderFragment, 0, 0, 50, kTexDim2D, infinity);
    fixture.device->SetTexture(kShaderFragment, 1, 0, 51, kTexDim2D, infinity);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("CreateSamplerState"));
    EXPECT_EQ(2, fixture.env.layer.CountCalls("PSSetShaderResources"));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("PSSetSamplers"));
    ID3D11DeviceContext* context = GetD3D11Context();
    EXPECT_EQ(fixture.Store().GetTextureEntry(51)->shaderView, context->ShaderResource(1, 1));
    ID3D11SamplerState* shared = context->Sampler(1, 0);
    ASSERT_NE(nullptr, shared);
    // After InvalidateState the slot is set again, though the sampler is the same.
    fixture.device->InvalidateState();
    fixture.env.layer.calls.clear();
    fixture.device->SetTexture(kShaderVertex, 0, 0, 50, kTexDim2D, infinity);
    fixture.device->SetTexture(kShaderFragment, 0, 0, 50, kTexDim2D, infinity);
    EXPECT_EQ(1, fixture.env.layer.CountCalls("VSSetSamplers"));
    EXPECT_EQ(1, fixture.env.layer.CountCalls("PSSetSamplers"));
    EXPECT_EQ(0, fixture.env.layer.CountCalls("CreateSamplerState"));
    // A bias other than +infinity is stored and selects its key's sampler; +infinity keeps it.
    fixture.device->InvalidateState();
    fixture.device->SetTexture(kShaderFragment, 0, 0, 50, kTexDim2D, 0.5f);
    EXPECT_EQ(0.5f, fixture.Store().GetTextureEntry(50)->sampler.bias);
    ID3D11SamplerState* biased = context->Sampler(1, 0);
    ASSERT_NE(shared, biased);
    D3D11_SAMPLER_DESC desc;
    biased->GetDesc(&desc);
    EXPECT_EQ(0.5f, desc.MipLODBias);
    fixture.device->InvalidateState();
    fixture.device->SetTexture(kShaderFragment, 0, 0, 50, kTexDim2D, infinity);
    EXPECT_EQ(0.5f, fixture.Store().GetTextureEntry(50)->sampler.bias);
    EXPECT_EQ(biased, context->Sampler(1, 0));
    // An unknown identifier binds nothing.
    fixture.env.layer.calls.clear();
    fixture.device->SetTexture(kShaderFragment, 2, 2, 999, kTexDim2D, infinity);
    EXPECT_EQ(0, fixture.env.layer.CountCalls("PSSetShaderResources"));
    EXPECT_EQ(fixture.Store().GetTextureEntry(50)->texture, fixture.device->GetNativeTexturePointer(50));
    EXPECT_EQ(nullptr, fixture.device->GetNativeTexturePointer(999));
    fixture.device->DeleteTexture(50);
    fixture.device->DeleteTexture(51);
    EXPECT_EQ(nullptr, fixture.Store().GetTextureEntry(50));
    EXPECT_TRUE(fixture.env.layer.errors.empty());
}
