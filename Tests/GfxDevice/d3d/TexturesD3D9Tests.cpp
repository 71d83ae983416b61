// Texture uploads of the Direct3D 9 device over the recording layer, whose texture levels hold
// their pixels: the storage format chosen for each texture format and adapter, the bytes each
// level receives, the memory registration, re-uploads, sub-rectangles, cube and volume textures,
// and every format's levels against the OpenGL device's on Mesa.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/d3d/TextureComparison.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{

// The step of 37 is odd, so 256 bytes in a row are all different. Another seed shifts each byte by
// 101 per step: seed 1 starts at 112, seed 2 at 213. Images from seeds 1 and 2 therefore differ at
// every position, and stale pixels cannot pass for new ones.
Bytes Pattern(size_t count, int seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = UInt8((i * 37 + size_t(seed) * 101 + 11) & 255);
    return bytes;
}

// One DXT1 block of two colours (5-6-5 values), every texel index i taken from the pattern.
Bytes DXT1Block(UInt16 color0, UInt16 color1, UInt32 indices)
{
    Bytes block(8);
    // The copies write the host's byte order, which gives the block's little-endian layout on a
    // little-endian machine.
    std::memcpy(&block[0], &color0, 2);
    std::memcpy(&block[2], &color1, 2);
    std::memcpy(&block[4], &indices, 4);
    return block;
}
}  // namespace

TEST(D3D9TextureFormats, EachFormatIsStoredInTheFormatTheAdapterOffers)
{
    struct Case
    {
        const char* name;
        int format;
        bool useDefault;
        // Changes the caps before the lookup; null leaves them as the fixture set them.
        std::function<void(GraphicsCaps&)> adapter;
        D3DFORMAT expected;
        // The record's own texture format, which differs from the requested one where the pixels
        // must be converted: Alpha8 stored in A8L8 gives Alpha16.
        int expectedTextureFormat;
    };
    const Case cases[] = {
        {"Alpha8 natively", kTexFormatAlpha8, false, nullptr, D3DFMT_A8, kTexFormatAlpha8},
        {"Alpha8 without A8 but with A8L8", kTexFormatAlpha8, false,
         [](GraphicsCaps& c) { c.d3d.hasTextureFormatA8 = false; }, D3DFMT_A8L8, kTexFormatAlpha16},
        {"Alpha8 with neither", kTexFormatAlpha8, false,
         [](GraphicsCaps& c) { c.d3d.hasTextureFormatA8 = c.d3d.hasTextureFormatA8L8 = false; }, D3DFMT_A8R8G8B8,
         kTexFormatARGB32},
        {"DXT5 without DXT support takes the default", kTexFormatDXT5, false,
         [](GraphicsCaps& c) { c.hasS3TCCompression = false; }, D3DFMT_A8R8G8B8, kTexFormatARGB32},
        {"DXT1 natively", kTexFormatDXT1, false, nullptr, D3DFMT_DXT1, kTexFormatDXT1},
        {"RGB565 the adapter lacks, with an ARGB4444 default", kTexFormatRGB565, false,
         [](GraphicsCaps& c) {
             c.d3d.hasTextureFormat[kTexFormatRGB565] = false;
             c.d3d.defaultTextureFormat = kTexFormatARGB4444;
         },
         D3DFMT_A4R4G4B4, kTexFormatARGB4444},
        {"RGBA4444 as A4R4G4B4", kTexFormatRGBA4444, false, nullptr, D3DFMT_A4R4G4B4, kTexFormatRGBA4444},
        {"RGB24 in the 32-bit layout", kTexFormatRGB24, false, nullptr, D3DFMT_X8R8G8B8, kTexFormatRGB24},
        {"use default overrides the format", kTexFormatRGB24, true, nullptr, D3DFMT_A8R8G8B8, kTexFormatARGB32},
        {"ETC stored as X8R8G8B8", kTexFormatETC_RGB4, false, nullptr, D3DFMT_X8R8G8B8, kTexFormatETC_RGB4},
        {"ATC without alpha", kTexFormatATC_RGB4, false, nullptr, D3DFMT_X8R8G8B8, kTexFormatATC_RGB4},
        {"ATC with alpha", kTexFormatATC_RGBA8, false, nullptr, D3DFMT_A8R8G8B8, kTexFormatATC_RGBA8},
        {"an invalid format takes the default", 6, false, nullptr, D3DFMT_A8R8G8B8, kTexFormatARGB32},
    };
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Copied after the fixture is made, because its constructor writes the caps that the cases
    // start from.
    const GraphicsCaps adapterCaps = gGraphicsCaps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An adapter function changes the global caps, so they are put back before each case.
        // Otherwise the missing A8 of one case would still be missing in the ones after it.
        gGraphicsCaps = adapterCaps;
        if (c.adapter)
            c.adapter(gGraphicsCaps);
        const D3D9TextureFormatRecord& record = GetD3D9TextureFormatInfo(c.format, c.useDefault);
        EXPECT_EQ(c.expected, record.d3dFormat);
        EXPECT_EQ(c.expectedTextureFormat, record.textureFormat);
    }
    // The two layouts made at start-up.
    EXPECT_EQ(Prophecy::PixelFormat(16, 0xF00, 0xF0, 0xF, 0xF000, Prophecy::kPixelFormatPacked),
              kD3D9PixelFormatA4R4G4B4);
    EXPECT_EQ(16, kD3D9PixelFormatA8L8.bitsPerPixel);
    // Alpha is the high byte of the word: luminance 0xFF with alpha 0x40 is 0x40FF, stored as FF
    // 40.
    EXPECT_EQ(0xFF00u, kD3D9PixelFormatA8L8.alphaMask);
}

TEST(D3D9TextureUploads, LevelsHoldTheConvertedPixels)
{
    struct Case
    {
        const char* name;
        std::function<void(GraphicsCaps&)> adapter;
        int format;
        int usage;
        Bytes source;  // 2 x 1 pixels
        D3DFORMAT stored;
        Bytes expected;
    };
    // Multi-byte pixels are stored low byte first. The RGBA4444 bytes 34 12 are the word 0x1234,
    // so R, G, B, A are 1, 2, 3, 4; as A4R4G4B4 that is 0x4123, stored as 23 41. In the lightmap
    // case 51, 102, 10 become 204, 408 and 40; 408 is clamped to 255, and the order turns to B, G,
    // R.
    const Case cases[] = {
        {"Alpha8 as A8L8: white luminance, the alpha", [](GraphicsCaps& c) { c.d3d.hasTextureFormatA8 = false; },
         kTexFormatAlpha8, 0, {0x40, 0xC0}, D3DFMT_A8L8, {0xFF, 0x40, 0xFF, 0xC0}},
        {"Alpha16 without L16 keeps the high byte", [](GraphicsCaps& c) { c.d3d.hasTextureFormatL16 = false; },
         kTexFormatAlpha16, 0, {0x12, 0x34, 0x56, 0x78}, D3DFMT_L8, {0x34, 0x78}},
        {"Alpha16 in L16 is copied", nullptr, kTexFormatAlpha16, 0, {0x12, 0x34, 0x56, 0x78}, D3DFMT_L16,
         {0x12, 0x34, 0x56, 0x78}},
        {"Alpha16 with neither: grey with opaque alpha",
         [](GraphicsCaps& c) { c.d3d.hasTextureFormatL16 = c.d3d.hasTextureFormatL8 = false; }, kTexFormatAlpha16, 0,
         {0x12, 0x34, 0x56, 0x78}, D3DFMT_A8R8G8B8, {0x34, 0x34, 0x34, 0xFF, 0x78, 0x78, 0x78, 0xFF}},
        {"RGB24 fills the unused byte", nullptr, kTexFormatRGB24, 0, {1, 2, 3, 4, 5, 6}, D3DFMT_X8R8G8B8,
         {3, 2, 1, 0xFF, 6, 5, 4, 0xFF}},
        {"BGR24 keeps its byte order", nullptr, kTexFormatBGR24, 0, {1, 2, 3, 4, 5, 6}, D3DFMT_X8R8G8B8,
         {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}},
        {"ARGB32 to B, G, R, A", nullptr, kTexFormatARGB32, 0, {9, 1, 2, 3, 8, 4, 5, 6}, D3DFMT_A8R8G8B8,
         {3, 2, 1, 9, 6, 5, 4, 8}},
        {"RGBA4444 to A4R4G4B4", nullptr, kTexFormatRGBA4444, 0, {0x34, 0x12, 0x78, 0x56}, D3DFMT_A4R4G4B4,
         {0x23, 0x41, 0x67, 0x85}},
        // An RGBM lightmap kept as usage 2 goes to the default format, decoded: c x a x 8 / 510
        // (no alpha reads as 255: four times each channel).
        {"an RGB24 lightmap with usage 2", nullptr, kTexFormatRGB24, 2, {51, 102, 10, 255, 255, 255},
         D3DFMT_A8R8G8B8, {40, 255, 204, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case makes its own fixture, whose constructor turns back on the formats that
        // another case took away. The adapter function has to run after it and before the upload,
        // which picks the storage format.
        D3D9TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        if (c.adapter)
            c.adapter(gGraphicsCaps);
        fixture.device->UploadTexture2D(40, kTexDim2D, c.source.data(), int(c.source.size()), 2, 1, c.format, 1, 0, 0,
                                        c.usage, 0);
        EXPECT_EQ(c.stored, fixture.StoredFormat(40));
        // Compares the whole level, so a wrong length fails as well as a wrong byte.
        EXPECT_EQ(c.expected, fixture.Level(40, 0));
        fixture.device->DeleteTexture(40);
    }
    EXPECT_TRUE(GetD3D9Layer().errors.empty());
}

TEST(D3D9TextureUploads, BlocksAreCopiedOrDecodedButNeverStoredInAnotherFormat)
{
    // Two 4 x 4 blocks side by side: the first all colour 0 (pure red), the second all colour 1
    // (pure blue); indices 0 and 0x55555555.
    Bytes blocks = DXT1Block(0xF800, 0x001F, 0);
    const Bytes second = DXT1Block(0xF800, 0x001F, 0x55555555);
    blocks.insert(blocks.end(), second.begin(), second.end());
    {
        D3D9TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        fixture.device->UploadTexture2D(41, kTexDim2D, blocks.data(), int(blocks.size()), 8, 4, kTexFormatDXT1, 1, 0, 0,
                                        0, 0);
        EXPECT_EQ(D3DFMT_DXT1, fixture.StoredFormat(41));
        EXPECT_EQ(blocks, fixture.Level(41, 0));
        fixture.device->DeleteTexture(41);
    }
    {
        // The first fixture ends with its block, so the two devices, which both work with the
        // global caps, do not overlap.
        D3D9TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        // Set after the fixture is made, since its constructor turns DXT support on.
        gGraphicsCaps.hasS3TCCompression = false;
        fixture.device->UploadTexture2D(41, kTexDim2D, blocks.data(), int(blocks.size()), 8, 4, kTexFormatDXT1, 1, 0, 0,
                                        0, 0);
        EXPECT_EQ(D3DFMT_A8R8G8B8, fixture.StoredFormat(41));
        const Bytes level = fixture.Level(41, 0);
        // The 16 bytes of two blocks become 32 pixels of 4 bytes, 128 in all.
        ASSERT_EQ(size_t(8 * 4 * 4), level.size());
        // Each row of the decoded level takes four pixels from either block, so checking by x and
        // y also shows that the blocks were laid side by side and not one after the other.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // B, G, R, A: red in the left block, blue in the right one.
                const UInt8* pixel = &level[size_t(y * 8 + x) * 4];
                const Bytes expected = x < 4 ? Bytes{0, 0, 255, 255} : Bytes{255, 0, 0, 255};
                EXPECT_EQ(expected, Bytes(pixel, pixel + 4)) << x << "," << y;
            }
        fixture.device->DeleteTexture(41);
    }
}

TEST(D3D9TextureUploads, MemoryIsRegisteredOnceAndReuploadsWriteInPlaceOrRecreate)
{
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = GetD3D9Layer();
    // A 16 x 16 chain of 5 levels: 1.33 times the first level's bytes.
    const int size = CalculateImageSizeWithMips(16, 16, kTexFormatARGB32);
    const Bytes chain = Pattern(size_t(size), 1);
    // The total may already count other allocations, so the checks below compare against this
    // start value.
    const size_t before = GetExternalAllocationTotal();
    fixture.device->UploadTexture2D(50, kTexDim2D, chain.data(), size, 16, 16, kTexFormatARGB32, 5, 0, 0, 0, 0);
    IDirect3DTexture9* first = fixture.Texture2D(50);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(5u, first->GetLevelCount());
    // 1024 x 1.33 is 1361.92, cut to 1361, while the five levels hold 341 pixels or 1364 bytes.
    // The registered size is thus an estimate, and the test has to use the same factor and the
    // same truncation to match it.
    EXPECT_EQ(size_t(16 * 16 * 4 * 1.33), GetExternalAllocationSize(first));
    EXPECT_EQ(before + size_t(16 * 16 * 4 * 1.33), GetExternalAllocationTotal());
    // Level 4 is 1 x 1: the last 4 bytes of the chain, as B, G, R, A.
    const UInt8* last = &chain[size_t(size) - 4];
    EXPECT_EQ((Bytes{last[3], last[2], last[1], last[0]}), fixture.Level(50, 4));

    // The same shape again: written in place, nothing created or registered.
    const Bytes other = Pattern(size_t(size), 2);
    fixture.device->UploadTexture2D(50, kTexDim2D, other.data(), size, 16, 16, kTexFormatARGB32, 5, 1, 0, 0, 0);
    // An equal pointer alone would not prove that the texture was kept, since a new one could be
    // given the address of a released one. The count of CreateTexture calls, still 1, rules that
    // out.
    EXPECT_EQ(first, fixture.Texture2D(50));
    EXPECT_EQ(1, layer.CountCalls("CreateTexture"));
    EXPECT_EQ(before + size_t(16 * 16 * 4 * 1.33), GetExternalAllocationTotal());
    EXPECT_EQ((Bytes{other[size_t(size) - 1], other[size_t(size) - 2], other[size_t(size) - 3], other[size_t(size) - 4]}),
              fixture.Level(50, 4));

    // A larger image: made again at its size, the old texture unregistered and released.
    const int live = layer.liveObjects;
    const Bytes larger = Pattern(32 * 32 * 4, 3);
    // This upload releases the texture that first points to, so from here on the texture is
    // fetched by its identifier again.
    fixture.device->UploadTexture2D(50, kTexDim2D, larger.data(), int(larger.size()), 32, 32, kTexFormatARGB32, 1, 0, 0,
                                    0, 0);
    EXPECT_EQ(2, layer.CountCalls("CreateTexture"));
    ASSERT_NE(nullptr, fixture.Texture2D(50));
    EXPECT_EQ(32u, fixture.Texture2D(50)->Level(0)->Desc().Width);
    // A single level is registered at its exact size, without the factor for a mip chain.
    EXPECT_EQ(before + size_t(32 * 32 * 4), GetExternalAllocationTotal());
    EXPECT_EQ(live - 6 + 2, layer.liveObjects);  // texture and 5 levels gone, one texture and level made

    fixture.device->DeleteTexture(50);
    EXPECT_EQ(before, GetExternalAllocationTotal());
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9TextureUploads, FailuresAndBadRequestsLeaveTheTextureAlone)
{
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = GetD3D9Layer();
    const Bytes pixels = Pattern(4 * 4 * 4, 4);
    {
        // Each step has a LogCapture in a block of its own, so a message found there was logged by
        // that step.
        LogCapture log;
        // A 3D dimension passed to the 2D upload is refused before anything is created, as the
        // count of 0 shows.
        fixture.device->UploadTexture2D(60, kTexDim3D, pixels.data(), 64, 4, 4, kTexFormatARGB32, 1, 0, 0, 0, 0);
        EXPECT_TRUE(log.Contains("Incorrect texture dimension!"));
        EXPECT_EQ(0, layer.CountCalls("CreateTexture"));
    }
    {
        LogCapture log;
        // Queued before the upload, so that the creation it asks for fails with this result.
        layer.createTextureResults.push_back(E_OUTOFMEMORY);
        fixture.device->UploadTexture2D(61, kTexDim2D, pixels.data(), 64, 4, 4, kTexFormatARGB32, 1, 0, 0, 0, 0);
        EXPECT_TRUE(log.Contains("d3d: failed to create 2D texture id=61 w=4 h=4 mips=1 d3dfmt=21 [out of memory]"))
            << log.Text();
        // The failed identifier takes neither a second upload nor a sub-rectangle; a bind sets null.
        fixture.device->UploadTexture2D(61, kTexDim2D, pixels.data(), 64, 4, 4, kTexFormatARGB32, 1, 0, 0, 0, 0);
        fixture.device->UploadTextureSubData2D(61, pixels.data(), 16, 0, 0, 0, 2, 2, kTexFormatARGB32, 0);
        // Still the one failed call: the second upload did not try to create the texture again,
        // and the sub-rectangle did not get as far as a lock.
        EXPECT_EQ(1, layer.CountCalls("CreateTexture"));
        EXPECT_EQ(0, layer.CountCalls("LockRect"));
        EXPECT_TRUE(fixture.device->GetTextures().SetTexture(kShaderFragment, 0, 61));
        EXPECT_EQ(nullptr, layer.device->GetBoundTexture(0));
        fixture.device->DeleteTexture(61);
    }
    // A sub-rectangle writes only its pixels; one outside the level is refused by the lock.
    const Bytes zeros(4 * 4 * 4, 0);
    fixture.device->UploadTexture2D(62, kTexDim2D, zeros.data(), 64, 4, 4, kTexFormatARGB32, 1, 0, 0, 0, 0);
    const Bytes patch = {9, 1, 2, 3};  // one ARGB32 pixel
    fixture.device->UploadTextureSubData2D(62, patch.data(), 4, 0, 2, 1, 1, 1, kTexFormatARGB32, 0);
    {
        LogCapture log;
        // Column 4 is one past the last column of a level 4 pixels wide.
        fixture.device->UploadTextureSubData2D(62, patch.data(), 4, 0, 4, 0, 1, 1, kTexFormatARGB32, 0);
        EXPECT_TRUE(log.Contains("d3d: failed to lock sub level 0 of texture 62 [invalid call]")) << log.Text();
    }
    Bytes expected = zeros;
    const UInt8 written[4] = {3, 2, 1, 9};
    // Column 2 of row 1 is pixel 6, at byte 24. The source A, R, G, B of 9, 1, 2, 3 is stored as
    // B, G, R, A. Comparing the whole level also shows that the refused write left nothing behind.
    std::memcpy(&expected[(1 * 4 + 2) * 4], written, 4);
    EXPECT_EQ(expected, fixture.Level(62, 0));
    fixture.device->DeleteTexture(62);
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9TextureUploads, ReducedAlpha16LevelsAreScaledToTheLockedLevel)
{
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    // Lowers the limit of 4096 set by the fixture, so that the 8 x 8 upload has to shrink to 4 x
    // 4.
    gGraphicsCaps.maxTextureSize = 4;
    // 8 x 8 values whose high byte is the column: the 4 x 4 target keeps every other column.
    Bytes source(8 * 8 * 2);
    // Only the high byte of each value is set: 0, 10, 20 and so on up to 70 along a row, with all
    // rows alike.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            source[size_t(y * 8 + x) * 2 + 1] = UInt8(x * 10);
    LogCapture log;
    fixture.device->UploadTexture2D(70, kTexDim2D, source.data(), int(source.size()), 8, 8, kTexFormatAlpha16, 1, 0, 0,
                                    0, 0);
    EXPECT_TRUE(log.Contains("won't fit, reducing size"));
    IDirect3DTexture9* texture = fixture.Texture2D(70);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(4u, texture->Level(0)->Desc().Width);
    const Bytes level = fixture.Level(70, 0);
    // Two bytes a pixel: the reduced level is still stored as 16-bit values.
    ASSERT_EQ(size_t(4 * 4 * 2), level.size());
    // Target column x holds source column 2x + 1, which gives 10, 30, 50 and 70. Only the first
    // row is read.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(UInt8((2 * x + 1) * 10), level[size_t(x) * 2 + 1]) << x;
    fixture.device->DeleteTexture(70);
}

TEST(D3D9TextureUploads, CubeFacesAndVolumeSlicesTakeTheirLevels)
{
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = GetD3D9Layer();
    // A 2 x 2 cube of two levels in ARGB32: each face 5 pixels, face f's bytes start at 20 f.
    const int faceSize = CalculateImageSize(2, 2, kTexFormatARGB32) + CalculateImageSize(1, 1, kTexFormatARGB32);
    const Bytes faces = Pattern(size_t(faceSize) * 6, 5);
    fixture.device->UploadTextureCube(80, faces.data(), int(faces.size()), faceSize, 2, kTexFormatARGB32, 2, 0, 0);
    IDirect3DBaseTexture9* base = fixture.device->GetTextures().GetTexture(80);
    ASSERT_NE(nullptr, base);
    // The static_cast below does no check of its own, so the type has to be confirmed first.
    ASSERT_EQ(D3DRTYPE_CUBETEXTURE, base->GetType());
    IDirect3DCubeTexture9* cube = static_cast<IDirect3DCubeTexture9*>(base);
    for (int face = 0; face < 6; ++face)
    {
        // Level 1 follows the 16 bytes of the face's level 0; for face 2 it starts at 2 x 20 + 16
        // = 56. The pattern gives neighbouring pixels different bytes, so a wrong face stride or
        // level offset shows up.
        const UInt8* level1 = &faces[size_t(face * faceSize + 16)];
        EXPECT_EQ((Bytes{level1[3], level1[2], level1[1], level1[0]}),
                  cube->Level(D3DCUBEMAP_FACES(face), 1)->GetBytes())
            << face;
    }
    fixture.device->DeleteTexture(80);

    // DXT cubes without DXT support are decoded; the PVRTC family has no decoder here and is
    // stored zero-filled in the default format (new levels hold undefined bytes until written).
    gGraphicsCaps.hasS3TCCompression = false;
    Bytes dxtFaces;
    for (int face = 0; face < 6; ++face)
    {
        // Two equal colours select the three-colour mode of DXT1, but index 0 still means colour 0
        // there, so each texel is opaque green.
        const Bytes block = DXT1Block(0x07E0, 0x07E0, 0);  // pure green
        dxtFaces.insert(dxtFaces.end(), block.begin(), block.end());
    }
    // A 4 x 4 face is one block, hence the face size of 8 bytes.
    fixture.device->UploadTextureCube(81, dxtFaces.data(), int(dxtFaces.size()), 8, 4, kTexFormatDXT1, 1, 0, 0);
    cube = static_cast<IDirect3DCubeTexture9*>(fixture.device->GetTextures().GetTexture(81));
    ASSERT_NE(nullptr, cube);
    // Negative Z is the last of the six faces, so the upload must have gone through all of them to
    // fill it.
    EXPECT_EQ(D3DFMT_A8R8G8B8, cube->Level(D3DCUBEMAP_FACE_NEGATIVE_Z, 0)->Desc().Format);
    EXPECT_EQ((Bytes{0, 255, 0, 255}), Bytes(cube->Level(D3DCUBEMAP_FACE_NEGATIVE_Z, 0)->GetBytes().begin(),
                                             cube->Level(D3DCUBEMAP_FACE_NEGATIVE_Z, 0)->GetBytes().begin() + 4));
    // The source bytes are not zero, so the zeros expected below cannot be a copy of them.
    const Bytes pvrtc(size_t(CalculateImageSize(8, 8, kTexFormatPVRTC_RGB4)) * 6, 0x5A);
    fixture.device->UploadTextureCube(82, pvrtc.data(), int(pvrtc.size()), int(pvrtc.size() / 6), 8,
                                      kTexFormatPVRTC_RGB4, 1, 0, 0);
    cube = static_cast<IDirect3DCubeTexture9*>(fixture.device->GetTextures().GetTexture(82));
    ASSERT_NE(nullptr, cube);
    // Four bytes a pixel, since the default format set by the fixture is the 32-bit ARGB32.
    EXPECT_EQ(Bytes(8 * 8 * 4, 0), cube->Level(D3DCUBEMAP_FACE_POSITIVE_Y, 0)->GetBytes());
    fixture.device->DeleteTexture(81);
    fixture.device->DeleteTexture(82);

    // A 2 x 1 x 2 volume of Alpha16: never L16, so 32-bit grey from the high bytes, slice by slice.
    const Bytes volume = {0, 10, 0, 20, 0, 30, 0, 40};
    fixture.device->UploadTexture3D(83, volume.data(), int(volume.size()), 2, 1, 2, kTexFormatAlpha16, 1, 0);
    base = fixture.device->GetTextures().GetTexture(83);
    ASSERT_NE(nullptr, base);
    ASSERT_EQ(D3DRTYPE_VOLUMETEXTURE, base->GetType());
    const IDirect3DVolumeTexture9::VolumeLevel* level = static_cast<IDirect3DVolumeTexture9*>(base)->Level(0);
    EXPECT_EQ(D3DFMT_A8R8G8B8, static_cast<IDirect3DVolumeTexture9*>(base)->GetFormat());
    // Each high byte is repeated in blue, green and red with alpha 255, and slice 1 starts at byte
    // 8, right after slice 0.
    EXPECT_EQ((Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}), level->bytes);
    fixture.device->DeleteTexture(83);

    // One call for each of the cubes 80, 81 and 82; the volume is not counted here.
    EXPECT_EQ(3, layer.CountCalls("CreateCubeTexture"));
    EXPECT_TRUE(layer.errors.empty());
}

TEST(D3D9LayerTextures, LocksKeepToTheLevelAndItsFlags)
{
    D3D9TextureDevice fixture;
    ASSERT_NE(nullptr, fixture.device);
    D3D9Layer& layer = GetD3D9Layer();
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DTexture9* managed = nullptr;
    // Asking for 0 levels gives the full chain: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_EQ(S_OK, device->CreateTexture(8, 4, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &managed, nullptr));
    EXPECT_EQ(4u, managed->GetLevelCount());  // 8 x 4 down to 1 x 1
    D3DLOCKED_RECT locked = {};
    struct LockCase
    {
        RECT rect;
        DWORD flags;
        HRESULT expected;
    };
    // A rectangle is left, top, right, bottom, with right and bottom one past the last pixel. DXT5
    // is locked in whole 4 x 4 blocks, so its left edge may be 4 but not 2.
    const LockCase cases[] = {
        {{4, 0, 8, 4}, 0, S_OK},                               // the second block
        {{2, 0, 8, 4}, 0, D3DERR_INVALIDCALL},                 // not on a block edge
        {{0, 0, 9, 4}, 0, D3DERR_INVALIDCALL},                 // past the right edge
        {{0, 0, 8, 4}, D3DLOCK_DISCARD, D3DERR_INVALIDCALL},   // DISCARD on a texture that is not dynamic
    };
    for (const LockCase& c : cases)
    {
        EXPECT_EQ(c.expected, managed->LockRect(0, &locked, &c.rect, c.flags)) << c.rect.left << " " << c.rect.right;
        if (c.expected == S_OK)
        {
            // The pitch is that of the level's full block row even when only one block is locked,
            // and pBits points to the block at the left edge of the rectangle, 16 bytes in.
            EXPECT_EQ(32, locked.Pitch);  // two blocks of 16 bytes
            EXPECT_EQ(managed->Level(0)->GetBytes().data() + 16, locked.pBits);
            EXPECT_EQ(D3DERR_INVALIDCALL, managed->LockRect(0, &locked, nullptr, 0));  // locked already
            // Without this unlock the later cases would be refused for a level already locked, and
            // would pass without testing their own rectangle or flag.
            managed->UnlockRect(0);
        }
    }
    // A write through a read-only lock is recorded at the unlock.
    ASSERT_EQ(S_OK, managed->LockRect(1, &locked, nullptr, D3DLOCK_READONLY));
    // Flipping a bit changes the byte whatever it held, where a fixed value might equal the old
    // one and leave no change to find.
    static_cast<UInt8*>(locked.pBits)[0] ^= 1;
    managed->UnlockRect(1);
    // The count of exactly 1 also shows that the refused locks above return an error code without
    // adding to this list. It is an ASSERT because errors[0] is read next.
    ASSERT_EQ(1u, layer.errors.size());
    EXPECT_EQ("surface written through a read-only lock", layer.errors[0]);
    // The expected entry is removed so that the check for an empty list at the end covers the rest
    // of the test.
    layer.errors.clear();
    managed->Release();

    // Default-pool textures lock only when dynamic; DISCARD then hands out undefined bytes.
    IDirect3DTexture9* target = nullptr;
    // A render target in the default pool without the dynamic flag, so its lock is refused. The
    // next creation shows that a render target is not accepted in the managed pool either.
    ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                          nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, target->LockRect(0, &locked, nullptr, 0));
    target->Release();
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_MANAGED, &target, nullptr));
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture(2, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr));
    // Fills all 16 bytes of the 2 x 2 level with 7 first, so the check after the lock can tell
    // that DISCARD replaced the old content.
    dynamic->Level(0)->GetBytes().assign(16, 7);
    ASSERT_EQ(S_OK, dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD));
    EXPECT_EQ(Bytes(16, kD3D9UndefinedByte), dynamic->Level(0)->GetBytes());
    dynamic->UnlockRect(0);
    dynamic->Release();

    // Volumes: a box past the level is refused, slices lie SlicePitch apart.
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(S_OK, device->CreateVolumeTexture(4, 2, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr));
    D3DLOCKED_BOX box = {};
    // A box is left, top, right, bottom, front, back. This one ends at slice 4 in a volume of 3.
    const D3DBOX past = {0, 0, 4, 2, 0, 4};
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->LockBox(0, &box, &past, 0));
    // The single pixel in column 1, row 1 of slice 2, the last slice.
    const D3DBOX last = {1, 1, 2, 2, 2, 3};
    ASSERT_EQ(S_OK, volume->LockBox(0, &box, &last, 0));
    // The pitches describe the whole level and not the box: 4 pixels x 4 bytes = 16 a row, and 2
    // rows = 32 a slice.
    EXPECT_EQ(16, box.RowPitch);
    EXPECT_EQ(32, box.SlicePitch);
    // Two slices of 32, one row of 16 and one pixel of 4 put the box at byte 84.
    EXPECT_EQ(volume->Level(0)->bytes.data() + 2 * 32 + 16 + 4, box.pBits);
    volume->UnlockBox(0);
    volume->Release();
    EXPECT_TRUE(layer.errors.empty());
}

// The same images uploaded through both devices read back alike: exactly where no bits drop,
// within a rounding step for 5-6-5 and within Mesa's and the engine's DXT decoders' difference.
// The Alpha16 value the OpenGL device keeps as alpha is the Direct3D device's luminance.
TEST(D3D9TexturesAgainstOpenGL, EveryFormatUploadsToTheSamePixelsAsOnMesa)
{
    const std::vector<ComparedUpload> uploads = MakeComparedUploads();
    // Indexed by upload and then by level. It is filled while the OpenGL device exists and
    // outlives it, so the two devices are never alive together.
    std::vector<std::vector<Bytes>> openGL(uploads.size());
    {
        GLTestDevice gl;
        // GTEST_SKIP returns from the test, so without an OpenGL context the Direct3D half does
        // not run either.
        if (!gl.IsValid())
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        gGraphicsCaps.videoMemoryMB = 4096.0f;
        ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression) << "llvmpipe decodes S3TC";
        for (size_t i = 0; i < uploads.size(); ++i)
        {
            const ComparedUpload& u = uploads[i];
            const GfxTextureId id = gl.Device().CreateTextureID();
            gl.Device().UploadTexture2D(id, kTexDim2D, u.data.data(), int(u.data.size()), u.size, u.size, u.format,
                                        u.levels, 0, 0, 0, 0);
            for (int level = 0; level < u.levels; ++level)
                openGL[i].push_back(ReadTextureLevel(gl.Device(), id, kTexDim2D, GL_TEXTURE_2D, level));
            gl.Device().DeleteTexture(id);
        }
    }
    // The first round stores DXT blocks as they are, the second makes the upload decode them. The
    // two rounds check the same images against the same OpenGL pixels.
    for (bool dxt : {true, false})
    {
        D3D9TextureDevice fixture;
        ASSERT_NE(nullptr, fixture.device);
        gGraphicsCaps.hasS3TCCompression = dxt;
        for (size_t i = 0; i < uploads.size(); ++i)
        {
            const ComparedUpload& u = uploads[i];
            // Uncompressed formats do not depend on DXT support, so the second round skips them.
            // The test relies on the three DXT formats lying together between DXT1 and DXT5.
            if (!dxt && (u.format < kTexFormatDXT1 || u.format > kTexFormatDXT5))
                continue;
            SCOPED_TRACE(testing::Message() << "format " << u.format << (dxt ? "" : " decoded"));
            fixture.device->UploadTexture2D(90, kTexDim2D, u.data.data(), int(u.data.size()), u.size, u.size, u.format,
                                            u.levels, 0, 0, 0, 0);
            IDirect3DTexture9* texture = fixture.Texture2D(90);
            ASSERT_NE(nullptr, texture);
            // The loop below reads each of these levels, so a shorter chain has to stop the test
            // here.
            ASSERT_EQ(DWORD(u.levels), texture->GetLevelCount());
            for (int level = 0; level < u.levels; ++level)
            {
                Bytes sampled = SampleD3D9Level(*texture->Level(UINT(level)));
                Bytes expected = openGL[i][size_t(level)];
                for (size_t p = 0; p < sampled.size(); p += 4)
                {
                    // The order matters: alpha takes the luminance before the colours are cleared.
                    // A sampled 52, 52, 52, 255 becomes 0, 0, 0, 52, the form in which OpenGL
                    // returns it.
                    if (u.format == kTexFormatAlpha16)
                        sampled[p + 3] = sampled[p], sampled[p] = sampled[p + 1] = sampled[p + 2] = 0;
                    if (u.format == kTexFormatDXT1)
                        sampled[p + 3] = 255;  // OpenGL keeps DXT1 as an opaque RGB texture
                }
                // The tolerance comes with the image: 0 for an exact match, 1 for RGB565 and 3 for
                // DXT.
                EXPECT_LE(MaxDifference(expected, sampled), u.tolerance) << "level " << level;
            }
            // Identifier 90 is used for every image, so deleting it makes the next upload start
            // without a texture.
            fixture.device->DeleteTexture(90);
        }
    }
}
