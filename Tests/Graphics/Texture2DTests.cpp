// Texture2D: initialisation checks, uploads on devices with each level of
// non-power-of-two support, and the serialized form in both byte orders.
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Graphics/TextureTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// Runs Texture2D against a recording device that keeps the text of its calls and the uploaded
// bytes by texture id. The sizing tests set gGraphicsCaps.npot before InitTexture, because the
// device size can be read right after that call, then write pixels through the raw pointer and
// compare what UploadTexture sent. The storage tests pass a texture through WriteObject and
// ReadObject in memory, or through SerializedFileWriter and the persistent manager on disk, and
// check pixels and settings on the other side.
typedef TextureTest Texture2DTest;

namespace
{
// RGB24 pixel (x, y) of a w-wide image: x in red, y in green, x + y in blue.
void FillGradient(Texture2D& texture, int w, int h)
{
    UInt8* p = texture.GetRawImageData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Assumes tightly packed RGB24 rows. For 100 x 60 the last pixel (99, 59) starts at
            // (59 * 100 + 99) * 3 = 17997, and its blue value 158 still fits a byte.
            UInt8* px = p + (y * w + x) * 3;
            px[0] = UInt8(x);
            px[1] = UInt8(y);
            px[2] = UInt8(x + y);
        }
}
}

TEST_F(Texture2DTest, InitTextureChecksSidesAndFormat)
{
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    // A refused InitTexture must leave the old image alone, so the loop compares this pointer, the
    // width 2 and the size 2 * 2 * 4 = 16 after each refusal.
    const UInt8* data = texture->GetRawImageData();
    struct Case { int w, h, format; const char* message; };
    // 10001 is one above the largest side, as 10000 x 10000 is accepted further down. Width and
    // height are tried separately so that neither check can stand in for the other.
    const Case refused[] = {
        { 10001, 1, kTexFormatRGBA32, "Texture has out of range widht / height" },
        { 1, 10001, kTexFormatRGBA32, "Texture has out of range widht / height" },
        { -1, 4, kTexFormatRGBA32, "Texture has out of range widht / height" },
        { 4, -8, kTexFormatRGBA32, "Texture has out of range widht / height" },
        { 4, 4, 14, "TextureFormat is invalid!" },
    };
    for (const Case& c : refused)
    {
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.w, c.h, c.format, 0, 1)) << c.w << "x" << c.h;
        EXPECT_TRUE(log.Contains(c.message)) << c.w << "x" << c.h;
        EXPECT_EQ(data, texture->GetRawImageData());
        EXPECT_EQ(2, texture->GetDataWidth());
        EXPECT_EQ(16, texture->GetCompleteImageSize());
    }
    // 2500 x 2500 blocks of 8 bytes.
    ASSERT_TRUE(texture->InitTexture(10000, 10000, kTexFormatDXT1, 0, 1));
    EXPECT_EQ(50000000, texture->GetCompleteImageSize());
    // Zero sides are accepted, unlike negative ones.
    ASSERT_TRUE(texture->InitTexture(0, 0, kTexFormatRGBA32, 0, 1));
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, KeepingTheDeviceTexturesStillFreesThePreviousBlock)
{
    MemoryManager::ThreadInitialize(); // live-byte counters run from the default set-up on
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1));
    texture->UploadTexture(false);
    const GfxTextureId id = texture->GetTextureID();
    // Taken after the first block exists. Each further InitTexture needs 64 * 64 * 4 = 16384
    // bytes, so keeping the old blocks would raise the counter by at least 49152 after three
    // rounds.
    const size_t before = GetMemoryManager().GetAllocatedMemory(kMemTexture);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, Texture2D::kKeepPreviousData, 1));
    EXPECT_EQ(before, GetMemoryManager().GetAllocatedMemory(kMemTexture));
    // With kKeepPreviousData the texture still counts as uploaded and keeps its id, although its
    // pixel block was replaced.
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(id, texture->GetTextureID());
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, NoNPOTSupportScalesAndPads)
{
    gGraphicsCaps.npot = 0;
    Texture2D* texture = NewTexture<Texture2D>();
    // Each side goes up to the next power of two on its own: 100 to 128 and 60 to 64.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGB24, 0, 1));
    EXPECT_EQ(128, texture->GetGLWidth());
    EXPECT_EQ(64, texture->GetGLHeight());
    FillGradient(*texture, 100, 60);
    device.ClearCalls();
    texture->UploadTexture(false);
    const std::vector<std::string> uploads = device.CallsNamed("UploadTexture2D");
    // One upload is the image stretched to 128 x 64, the other the image at its own size with the
    // rest padded.
    ASSERT_EQ(2u, uploads.size());
    const unsigned main = texture->GetTextureID(), unscaled = texture->GetUnscaledTextureIDRaw();
    // 128 x 64 x 3 bytes, format 3, one level, re-created.
    EXPECT_EQ("UploadTexture2D(" + std::to_string(main) + ", 2, 24576, 128, 64, 3, 1, 1, 0, 0, 0)", uploads[0]);
    EXPECT_EQ("UploadTexture2D(" + std::to_string(unscaled) + ", 2, 24576, 128, 64, 3, 1, 1, 0, 0, 0)", uploads[1]);
    EXPECT_TRUE(texture->IsUnscaledUploaded());
    // The unscaled id leads to the padded copy here. Where no such copy is made, it equals the
    // main id, as RestrictedNPOTSupport checks.
    EXPECT_EQ(unscaled, texture->GetUnscaledTextureID());

    const std::vector<UInt8>& padded = device.uploads2D[unscaled].bytes;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            // The padding repeats the nearest edge pixel: position (120, 62) must hold source
            // pixel (99, 59), that is 99, 59 and 158.
            const int sx = x < 100 ? x : 99, sy = y < 60 ? y : 59;
            const UInt8* px = &padded[(y * 128 + x) * 3];
            ASSERT_EQ(sx, px[0]) << x << "," << y;
            ASSERT_EQ(sy, px[1]) << x << "," << y;
            ASSERT_EQ(UInt8(sx + sy), px[2]) << x << "," << y;
        }
    // Scaled: corners keep the corner pixels; red rises from 0 to 99 across the row.
    const std::vector<UInt8>& scaled = device.uploads2D[main].bytes;
    EXPECT_EQ(0, scaled[0]);
    EXPECT_EQ(0, scaled[1]);
    // Index 127 is the last pixel of the first row, and 63 * 128 below is the first pixel of the
    // last row. The tolerance of 1 leaves room for rounding in the scaler.
    EXPECT_NEAR(99, scaled[(127) * 3], 1);
    EXPECT_NEAR(59, scaled[(63 * 128) * 3 + 1], 1);
    for (int x = 1; x < 128; ++x)
        EXPECT_GE(scaled[x * 3], scaled[(x - 1) * 3]) << x;
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, RestrictedNPOTSupport)
{
    gGraphicsCaps.npot = 1;
    Texture2D* plain = NewTexture<Texture2D>();
    ASSERT_TRUE(plain->InitTexture(100, 60, kTexFormatRGB24, 0, 1));
    EXPECT_EQ(100, plain->GetGLWidth());
    EXPECT_EQ(60, plain->GetGLHeight());
    // A texture without mip levels keeps its real size under restricted support, but its wrap mode
    // is clamp. The one with mip levels below keeps repeat and gets power-of-two sides instead.
    EXPECT_EQ(kTexWrapClamp, plain->GetWrapMode());
    device.ClearCalls();
    plain->UploadTexture(false);
    const std::vector<std::string> uploads = device.CallsNamed("UploadTexture2D");
    ASSERT_EQ(1u, uploads.size());
    // 100 * 60 * 3 = 18000 bytes: the pixels go up unscaled, so a single upload is enough.
    EXPECT_EQ("UploadTexture2D(" + std::to_string(plain->GetTextureID()) + ", 2, 18000, 100, 60, 3, 1, 1, 0, 0, 0)",
              uploads[0]);
    EXPECT_EQ(plain->GetTextureID(), plain->GetUnscaledTextureID());

    Texture2D* mipped = NewTexture<Texture2D>();
    ASSERT_TRUE(mipped->InitTexture(100, 60, kTexFormatRGB24, Texture2D::kMipmapMask, 1));
    EXPECT_EQ(128, mipped->GetGLWidth());
    EXPECT_EQ(64, mipped->GetGLHeight());
    EXPECT_EQ(kTexWrapRepeat, mipped->GetWrapMode());
    // The count follows the device size: 128, 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(8, mipped->CountMipmaps());
    device.ClearCalls();
    mipped->UploadTexture(false);
    EXPECT_EQ(2u, device.CallsNamed("UploadTexture2D").size());
    DestroySingleObject(plain);
    DestroySingleObject(mipped);
}

TEST_F(Texture2DTest, PartialDXTBlocksUploadDecodedAndPadded)
{
    // Full support for odd sizes does not help here: 6 is not a multiple of the 4-pixel block
    // side, so the main upload is still decoded.
    gGraphicsCaps.npot = 2;
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(6, 6, kTexFormatDXT1, 0, 1));
    ASSERT_EQ(32, texture->GetCompleteImageSize());
    // Four blocks, each of one solid colour: colour0 = colour1 = pure red (0xF800), indices 0.
    UInt8* blocks = texture->GetRawImageData();
    for (int b = 0; b < 4; ++b)
    {
        // The words are stored low byte first. Equal end colours select the DXT1 mode in which
        // index 3 is transparent, but index 0 picks colour0, so the pixels come out opaque.
        const UInt8 block[8] = { 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
        std::memcpy(blocks + b * 8, block, 8);
    }
    texture->UploadTexture(false);
    const UploadCapturingDevice::Upload& main = device.uploads2D[texture->GetTextureID()];
    EXPECT_EQ(kTexFormatRGBA32, main.format);
    EXPECT_EQ(8, main.width);
    // The 2 x 2 blocks decode to 8 x 8 pixels of 4 bytes. As the blocks are solid red, the padded
    // area has to be red as well.
    ASSERT_EQ(8u * 8u * 4u, main.bytes.size());
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(255, main.bytes[i * 4]) << i;
        EXPECT_EQ(0, main.bytes[i * 4 + 1]) << i;
        EXPECT_EQ(255, main.bytes[i * 4 + 3]) << i;
    }
    const UploadCapturingDevice::Upload& unscaled = device.uploads2D[texture->GetUnscaledTextureIDRaw()];
    // The second texture gets the original blocks, still compressed and unchanged.
    EXPECT_EQ(kTexFormatDXT1, unscaled.format);
    ASSERT_EQ(32u, unscaled.bytes.size());
    EXPECT_EQ(0, std::memcmp(unscaled.bytes.data(), blocks, 32));
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, NonReadableDropsPixelsAfterUpload)
{
    Texture2D* texture = NewTexture<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // Has to be set before the upload, because UploadTexture is what drops the pixels.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(nullptr, texture->GetRawImageData());
    EXPECT_EQ(0, texture->GetCompleteImageSize());
    EXPECT_TRUE(texture->IsUploaded());
    LogCapture log;
    // The pixels are gone, so a second upload has nothing to send and logs that. The first upload
    // still stands.
    texture->UploadTexture(false);
    EXPECT_TRUE(log.Contains("No Texture memory available to upload"));
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, TypeTreeHasTheStoredFields)
{
    Texture2D* texture = NewTexture<Texture2D>();
    TypeTree tree;
    BuildObjectTree(*texture, tree);
    // The serializer names a 32-bit int "SInt32"; the alignment bits above 0xFFF are its own.
    struct Field { const char* name; const char* type; int flags; };
    const Field fields[] = {
        { "m_Name", "string", 1 }, { "m_Width", "SInt32", 16 }, { "m_Height", "SInt32", 16 },
        { "m_CompleteImageSize", "SInt32", 16 }, { "m_TextureFormat", "SInt32", 1 }, { "m_MipMap", "bool", 16 },
        { "m_IsReadable", "bool", 0 }, { "m_ReadAllowed", "bool", 16 }, { "m_ImageCount", "SInt32", 16 },
        { "m_TextureDimension", "SInt32", 1 }, { "m_TextureSettings", "GLTextureSettings", 0 },
        { "m_LightmapFormat", "SInt32", 0 }, { "m_ColorSpace", "SInt32", 0 }, { "image data", "TypelessData", 0 },
    };
    // Fatal, because the loop indexes fields by child position and would run past the array if the
    // tree had more children.
    ASSERT_EQ(sizeof(fields) / sizeof(fields[0]), tree.m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        // Fields are compared by position, so their order is checked as well as name, type and
        // flags. Moving a field in the transfer code fails here.
        EXPECT_EQ(fields[i].name, child.m_Name) << i;
        EXPECT_EQ(fields[i].type, child.m_Type) << i;
        EXPECT_EQ(fields[i].flags, child.m_MetaFlag & 0xFFF) << i;
        ++i;
    }
    const char* settings[] = { "m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapMode" };
    i = 0;
    for (const TypeTree& child : FindField(tree, "m_TextureSettings").m_Children)
        EXPECT_EQ(settings[i++], child.m_Name);
    DestroySingleObject(texture);
}

TEST_F(Texture2DTest, RoundTripsInBothByteOrders)
{
    // These formats hold different units: 16-bit words, 32-bit floats and 8-byte blocks. At 4 x 4
    // they take 32, 256 and 8 bytes.
    const int formats[] = { kTexFormatRGB565, kTexFormatARGBFloat, kTexFormatDXT1 };
    for (int format : formats)
    {
        Texture2D* source = NewTexture<Texture2D>();
        source->SetName("Pixels");
        ASSERT_TRUE(source->InitTexture(4, 4, format, 0, 1));
        const int size = source->GetCompleteImageSize();
        for (int i = 0; i < size; ++i)
            source->GetRawImageData()[i] = UInt8(i * 7 + 3);
        // Aniso and colour space get values of their own so that the loaded object can be checked
        // for them.
        source->GetSettings().m_Aniso = 3;
        source->SetStoredColorSpaceNoApply(1);
        // Copied before anything is written, so that bytes swapped in place during the write and
        // not restored would be noticed.
        const std::vector<UInt8> pixels(source->GetRawImageData(), source->GetRawImageData() + size);
        for (bool bigEndian : { false, true })
        {
            const ByteArray bytes = WriteObject(*source, bigEndian);
            EXPECT_EQ(0, std::memcmp(pixels.data(), source->GetRawImageData(), size)) << "writing left it unchanged";
            Texture2D* loaded = NewTexture<Texture2D>();
            ReadObject(*loaded, bytes, bigEndian);
            EXPECT_STREQ("Pixels", loaded->GetName());
            EXPECT_EQ(4, loaded->GetDataWidth());
            EXPECT_EQ(format, loaded->GetTextureFormat());
            EXPECT_EQ(size, loaded->GetCompleteImageSize());
            EXPECT_EQ(1, loaded->GetImageCount());
            EXPECT_EQ(3, loaded->GetAnisoLevel());
            EXPECT_EQ(1, loaded->GetStoredColorSpace());
            ASSERT_NE(nullptr, loaded->GetRawImageData());
            EXPECT_EQ(0, std::memcmp(pixels.data(), loaded->GetRawImageData(), size)) << format << " " << bigEndian;
            if (bigEndian && format == kTexFormatRGB565)
            {
                // The file holds the 16-bit words high byte first.
                const size_t dataStart = bytes.size() - size_t(size);
                // The source starts with bytes 3 and 10, so the big-endian stream must hold 10 and
                // then 3.
                EXPECT_EQ(pixels[1], bytes[dataStart]);
                EXPECT_EQ(pixels[0], bytes[dataStart + 1]);
            }
            if (bigEndian && format == kTexFormatDXT1)
            {
                EXPECT_EQ(0, std::memcmp(pixels.data(), bytes.data() + bytes.size() - size, size));
            }
            DestroySingleObject(loaded);
        }
        DestroySingleObject(source);
    }
}

TEST_F(Texture2DTest, InconsistentStoredDataLoadsWithoutPixels)
{
    Texture2D* source = NewTexture<Texture2D>();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    const ByteArray good = WriteObject(*source);
    // Offsets after the empty name (4 bytes): width, height, complete size, format.
    struct Case { size_t offset; int value; };
    // Each case changes one integer of a valid 4 x 4 RGBA32 texture, whose data is 64 bytes. Width
    // 8 would need 128 bytes, and sizes 32 and 8 are too small for 4 x 4. Height 20000, format 14
    // and width -4 are values InitTexture would refuse too.
    const Case cases[] = { { 4, 8 }, { 8, 20000 }, { 12, 32 }, { 12, 8 }, { 16, 14 }, { 4, -4 } };
    for (const Case& c : cases)
    {
        // Starts again from the valid bytes, so that changes do not add up from case to case.
        ByteArray bad = good;
        std::memcpy(&bad[c.offset], &c.value, 4);
        Texture2D* loaded = NewTexture<Texture2D>();
        LogCapture log;
        ReadObject(*loaded, bad);
        EXPECT_TRUE(log.Contains("has image data that does not match its size and format")) << c.offset;
        EXPECT_EQ(nullptr, loaded->GetRawImageData());
        // The object is left empty instead of keeping the stored width without pixels to match.
        EXPECT_EQ(0, loaded->GetDataWidth());
        device.ClearCalls();
        // Uploading the empty texture must not reach the device.
        loaded->UploadTexture(false);
        EXPECT_TRUE(device.CallsNamed("UploadTexture2D").empty());
        DestroySingleObject(loaded);
    }
    DestroySingleObject(source);
}

TEST_F(Texture2DTest, NonReadableReloadsFromItsFile)
{
    Texture2D* texture = NewTexture<Texture2D>();
    texture->SetName("Reloaded");
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // The texture is not uploaded before it is written, so its pixels are still there to go into
    // the file.
    texture->SetIsReadable(false);
    TempFolder folder;
    const EngineString path = folder.Sub("textures.assets");
    SerializedFileWriter writer;
    writer.AddObject(*texture, 2);
    ASSERT_TRUE(writer.WriteToFile(path));
    // The source is destroyed first, so the texture loaded below can only come from the file.
    DestroySingleObject(texture);

    device.ClearCalls();
    // The 2 is the id passed to AddObject. Path and id together give the instance id that is used
    // to load and later unload the object.
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 2);
    Texture2D* loaded = dynamic_cast<Texture2D*>(ReadObjectFromPersistentManager(id));
    ASSERT_NE(nullptr, loaded);
    // Loading uploads once by itself, and the pixels are then dropped because the stored texture
    // is not readable.
    EXPECT_EQ(1u, device.CallsNamed("UploadTexture2D").size());
    EXPECT_EQ(nullptr, loaded->GetRawImageData());
    EXPECT_EQ(0, loaded->GetCompleteImageSize());
    // Changed only in memory, not in the file. The reload must keep this setting.
    loaded->SetFilterMode(kTexFilterNearest);
    device.ClearCalls();
    // No pixels are left in memory, so this second upload depends on reading them from the file
    // again. The temporary folder has to exist until then.
    loaded->ReloadToGfxDevice();
    EXPECT_EQ(1u, device.CallsNamed("UploadTexture2D").size());
    EXPECT_EQ(kTexFilterNearest, loaded->GetFilterMode());
    EXPECT_EQ(nullptr, loaded->GetRawImageData());
    UnloadObjectWithInstanceID(id);
}

TEST_F(Texture2DTest, LoadsFromDataFilesOfEitherByteOrder)
{
    // RGB565 words and a DXT1 block: both are 16-bit words that the big-endian file stores swapped.
    struct Case
    {
        int format, width;
    };
    for (const Case c : { Case{ kTexFormatRGB565, 4 }, Case{ kTexFormatDXT1, 4 } })
        for (bool bigEndian : { false, true })
        {
            Texture2D* source = NewTexture<Texture2D>();
            ASSERT_TRUE(source->InitTexture(c.width, 4, c.format, 0, 1));
            const int size = source->GetCompleteImageSize();
            std::vector<UInt8> pixels(size);
            // An odd step gives different values to all of the at most 32 bytes, so a missing or
            // doubled swap changes the result.
            for (int i = 0; i < size; ++i)
                pixels[i] = UInt8(i * 37 + 5);
            std::memcpy(source->GetRawImageData(), pixels.data(), size);
            TempFolder folder;
            const EngineString path = folder.Sub("level0");
            SerializedFileWriterOptions options;
            // Only the file changes its byte order. The loaded pixels must equal the source bytes
            // in both rounds.
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            writer.AddObject(*source, 3);
            ASSERT_TRUE(writer.WriteToFile(path));
            DestroySingleObject(source);

            const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 3);
            Texture2D* loaded = dynamic_cast<Texture2D*>(ReadObjectFromPersistentManager(id));
            // Fatal, as the checks below use the pointer. The cast also gives null if the object
            // read is of another type.
            ASSERT_NE(nullptr, loaded) << c.format << " " << bigEndian;
            ASSERT_EQ(size, loaded->GetCompleteImageSize());
            EXPECT_EQ(c.format, loaded->GetTextureFormat());
            EXPECT_EQ(0, std::memcmp(pixels.data(), loaded->GetRawImageData(), size)) << c.format << " " << bigEndian;
            UnloadObjectWithInstanceID(id);
        }
}
