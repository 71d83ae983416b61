// The three texture readers (Texture2D, Cubemap, Texture3D) fed damaged stored forms:
// seeds written from real textures in both byte orders, then bounded deterministic
// mutations. Every input must load (possibly without pixels) and upload without reading
// or writing past its blocks; AddressSanitizer runs of CI catch any that does.
#include <cstring>
#include <random>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
typedef TextureTest TextureReaderFuzzTest;

enum ReaderKind
{
    kTexture2DReader,
    kCubemapReader,
    kTexture3DReader,
};

Texture* MakeReader(ReaderKind kind)
{
    switch (kind)
    {
        case kTexture2DReader: return NewTexture<Texture2D>();
        case kCubemapReader: return NewTexture<Cubemap>();
        default: return NewTexture<Texture3D>();
    }
}

// Loads the stored form into a new texture, uploads it and reads every pixel it keeps.
void LoadOne(ReaderKind kind, const ByteArray& bytes, bool bigEndian)
{
    Texture* texture = MakeReader(kind);
    ReadObject(*texture, bytes, bigEndian);
    texture->AwakeFromLoad(kDidLoadFromDisk);
    Image out(8, 8, kTexFormatRGBA32);
    texture->ExtractImage(&out, 0);
    DestroySingleObject(texture);
}

ByteArray Seed(ReaderKind kind, bool bigEndian)
{
    Texture* texture = MakeReader(kind);
    bool ok = false;
    if (kind == kTexture3DReader)
        ok = static_cast<Texture3D*>(texture)->InitTexture(4, 4, 2, kTexFormatRGBA32, true);
    else
        ok = static_cast<Texture2D*>(texture)->InitTexture(8, 8, kind == kCubemapReader ? kTexFormatRGBA32 : kTexFormatDXT1,
                                                           Texture2D::kMipmapMask, kind == kCubemapReader ? 6 : 2);
    EXPECT_TRUE(ok);
    ByteArray bytes = WriteObject(*texture, bigEndian);
    DestroySingleObject(texture);
    return bytes;
}
}

TEST_F(TextureReaderFuzzTest, ReadersSurviveDamagedStoredForms)
{
    gGraphicsCaps.hasCubeTextures = true;
    gGraphicsCaps.has3DTextures = true;
    LogCapture quiet; // damaged inputs log by design
    std::mt19937 random(4321);
    for (ReaderKind kind : { kTexture2DReader, kCubemapReader, kTexture3DReader })
        for (bool bigEndian : { false, true })
        {
            const ByteArray seed = Seed(kind, bigEndian);
            ASSERT_GT(seed.size(), 16u);
            LoadOne(kind, seed, bigEndian);
            for (int round = 0; round < 400; ++round)
            {
                ByteArray mutated = seed;
                const int edits = 1 + int(random() % 4);
                for (int e = 0; e < edits; ++e)
                {
                    const size_t at = random() % mutated.size();
                    switch (random() % 4)
                    {
                        case 0: mutated[at] = UInt8(random()); break;
                        case 1: mutated.resize_uninitialized(at + 1); break;
                        case 2: mutated[at] = (random() & 1) ? 0xFF : 0x7F; break;
                        // Sizes and counts sit in the 48 bytes after the name.
                        default: mutated[std::min<size_t>(mutated.size() - 1, 4 + random() % 48)] ^= UInt8(1u << (random() % 8)); break;
                    }
                }
                LoadOne(kind, mutated, bigEndian);
            }
        }
}
