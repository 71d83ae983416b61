// ProceduralTexture: the three uploads, clones and their rebinding, GetPixels32, destruction and
// the serialized form.
#include <cstring>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Checks a ProceduralTexture through the calls a recording device receives, the upload state and
// the pixels read back. Tests build an image with MakeImage, pass it to UploadSubstanceData and
// compare the recorded strings with those Upload composes, so one changed argument or an
// additional upload shows as a mismatch. MakeTexture already uploads a placeholder, so tests that
// count later uploads clear device.calls first. The image buffers belong to the fixture and live
// until its destructor.
class ProceduralTextureTest : public ProceduralTest
{
protected:
    // A generated image as the engine hands it over: bytes 0, 1, 2, ... over the given levels.
    SubstanceOutputImage MakeImage(int width, int height, int levels)
    {
        // A count of 0 stands for the full chain, so the buffer is sized for every level although
        // the image still says 0. For 512 x 512 that is 10 levels; sizing for fewer would let an
        // upload of the chain read past the end.
        const int storedLevels = levels == 0 ? CalculateMipMapCount3D(width, height, 1) : levels;
        const size_t size = size_t(CalculateImageMipMapSize(width, height, kTexFormatARGB32, storedLevels));
        SubstanceOutputImage image = {};
        image.buffer = VORNA_MALLOC(kMemSubstance, size);
        // Byte i holds i modulo 256, so texel n of the first 64 starts at value 4n and each texel
        // of an 8 x 8 level is distinct.
        for (size_t i = 0; i < size; ++i)
            static_cast<UInt8*>(image.buffer)[i] = UInt8(i);
        image.width = UInt16(width);
        image.height = UInt16(height);
        // The caller's count goes in unresolved, so that the upload itself has to deal with 0.
        image.mipmapCount = UInt8(levels);
        // The fixture keeps ownership; a test must not free the buffer as well.
        m_Buffers.push_back(image.buffer);
        return image;
    }
    ~ProceduralTextureTest() override
    {
        // The label has to match the one MakeImage allocated with.
        for (void* buffer : m_Buffers)
            VORNA_FREE(kMemSubstance, buffer);
    }
    std::vector<std::string> Uploads() const { return device.CallsNamed("UploadTexture2D"); }
    // Composes the text of one recorded upload. The last parameter is 1 where the tests expect the
    // device texture to be made anew and 0 where only its contents are replaced; the 2 and the
    // three zeros are the same for all uploads here.
    std::string Upload(GfxTextureId id, int size, int w, int h, int format, int mips, int flags) const
    {
        return "UploadTexture2D(" + std::to_string(id) + ", 2, " + std::to_string(size) + ", " + std::to_string(w) + ", " +
               std::to_string(h) + ", " + std::to_string(format) + ", " + std::to_string(mips) + ", " +
               std::to_string(flags) + ", 0, 0, 0)";
    }

    std::vector<void*> m_Buffers;
};

TEST_F(ProceduralTextureTest, WithoutPixelsTheBluePlaceholderIsUploaded)
{
    ProceduralTexture* texture = MakeTexture(100);
    const GfxTextureId id = texture->GetTextureID();
    // Stops the test if the entry is missing, because the lookup by index below would insert an
    // empty one.
    ASSERT_EQ(1u, device.uploads2D.count(id));
    // In ARGB byte order this is alpha 255, red 0, green 0, blue 255: one opaque blue texel.
    EXPECT_EQ((std::vector<UInt8>{0xFF, 0x00, 0x00, 0xFF}), device.uploads2D[id].bytes);
    EXPECT_EQ((std::vector<std::string>{Upload(id, 4, 1, 1, kTexFormatARGB32, 1, 1)}), Uploads());
    EXPECT_EQ(ProceduralTexture::kStatePlaceholder, texture->GetUploadState());
    EXPECT_EQ(0, texture->GetDataWidth()); // the last upload stays as it was
}

TEST_F(ProceduralTextureTest, GeneratedImagesReplaceOrRecreateTheDeviceTexture)
{
    ProceduralTexture* texture = MakeTexture(100);
    const GfxTextureId id = texture->GetTextureID();
    // Forgets the placeholder upload, so that uploads[0] is the first generated image.
    device.calls.clear();
    // 8 x 8 ARGB32 with 4 levels: 256 + 64 + 16 + 4 bytes, exactly what the image holds.
    SubstanceOutputImage first = MakeImage(8, 8, 4);
    texture->UploadSubstanceData(first);
    SubstanceOutputImage same = MakeImage(8, 8, 4);
    texture->UploadSubstanceData(same);
    SubstanceOutputImage smaller = MakeImage(4, 4, 1);
    texture->UploadSubstanceData(smaller);
    const std::vector<std::string> uploads = Uploads();
    ASSERT_EQ(3u, uploads.size());
    EXPECT_EQ(Upload(id, 340, 8, 8, kTexFormatARGB32, 4, 1), uploads[0]);
    EXPECT_EQ(Upload(id, 340, 8, 8, kTexFormatARGB32, 4, 0), uploads[1]); // same size: contents replaced
    // 4 x 4 texels of 4 bytes make 64; the changed size brings the flag back to 1.
    EXPECT_EQ(Upload(id, 64, 4, 4, kTexFormatARGB32, 1, 1), uploads[2]);
    // Before the first (the placeholder goes) and before the smaller one.
    EXPECT_EQ(std::vector<std::string>(2, "DeleteTexture(" + std::to_string(id) + ")"), device.CallsNamed("DeleteTexture"));
    EXPECT_TRUE(texture->HasBeenGenerated());
    // The answer follows the last image, which has one level, not the earlier ones with four.
    EXPECT_FALSE(texture->HasMipMap());
}

TEST_F(ProceduralTextureTest, MipCountZeroMeansTheFullChain)
{
    ProceduralTexture* texture = MakeTexture(100);
    device.calls.clear();
    SubstanceOutputImage image = MakeImage(512, 512, 0);
    texture->UploadSubstanceData(image);
    // The upload writes the resolved count back into the caller's image: 512 is 2^9, which gives 9
    // + 1 levels.
    EXPECT_EQ(10, image.mipmapCount);
    // 4 x (512^2 + 256^2 + ... + 1) = 4 x 349525 bytes.
    EXPECT_EQ((std::vector<std::string>{Upload(texture->GetTextureID(), 1398100, 512, 512, kTexFormatARGB32, 10, 1)}), Uploads());
    EXPECT_EQ(10, texture->CountMipmaps());
}

TEST_F(ProceduralTextureTest, GetPixels32NeedsARawReadableOutput)
{
    ProceduralMaterial* material = MakeMaterial(1, "Rock");
    ProceduralTexture* texture = material->GetTexturePtrs()[0];
    PackedColor32 pixels[64];
    LogCapture log;
    // The material is not readable at this point either, yet the message expected is the one about
    // the format.
    texture->SetFormat(ProceduralTexture::kFormatCompressed);
    EXPECT_FALSE(texture->GetPixels32(pixels, 64));
    EXPECT_TRUE(log.Contains("Substance Rock should be set to RAW in order to use GetPixels32 on its texture outputs."));
    texture->SetFormat(ProceduralTexture::kFormatRaw);
    EXPECT_FALSE(texture->GetPixels32(pixels, 64));
    EXPECT_TRUE(log.Contains("The isReadable property of Substance Rock should be set to true in order to use GetPixels32 on its texture outputs."));

    // The bit is added to the existing flags so that those set by MakeMaterial survive. It is on
    // before the upload below, whose first level is then kept for reading.
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagReadable);
    EXPECT_FALSE(texture->GetPixels32(pixels, 64)); // nothing generated yet
    SubstanceOutputImage image = MakeImage(8, 8, 4);
    texture->UploadSubstanceData(image);
    EXPECT_EQ(256u, texture->GetBakedData().size()); // the first level only
    // The array is uninitialised until this call succeeds, so the checks below must not run after
    // a failure.
    ASSERT_TRUE(texture->GetPixels32(pixels, 64));
    // ARGB bytes (0, 1, 2, 3) of the first texel read as r 1, g 2, b 3, a 0.
    EXPECT_EQ(1, pixels[0].r);
    EXPECT_EQ(2, pixels[0].g);
    EXPECT_EQ(3, pixels[0].b);
    EXPECT_EQ(0, pixels[0].a);
    EXPECT_EQ(253, pixels[63].r); // texel 63: bytes 252-255
    // A shorter destination gets only its own count, the first texels.
    PackedColor32 few[3] = {};
    ASSERT_TRUE(texture->GetPixels32(few, 2));
    EXPECT_EQ(5, few[1].r); // texel 1: bytes 4-7
    // Texel 2 would read as r 9 (bytes 8-11), so the 0 shows that the third entry was not written.
    EXPECT_EQ(0, few[2].r);
}

TEST_F(ProceduralTextureTest, CloneRebindsTheMaterialPropertiesOfItsSource)
{
    Prismel::InitPrismel();
    {
        ProceduralMaterial* material = MakeMaterial(1);
        ProceduralTexture* source = material->GetTexturePtrs()[0];
        // Two properties are bound, but only this one holds the source; the other shows that
        // rebinding is selective.
        material->SetTexture(FastPropertyName("_MainTex"), source);
        ProceduralTexture* other = MakeTexture(101);
        material->SetTexture(FastPropertyName("_Other"), other);
        ProceduralTexture* clone = source->Clone(material);
        // The clone does not come from MakeTexture, so it is added to the fixture's objects by
        // hand.
        m_Objects.push_back(clone);
        EXPECT_EQ(material, clone->GetOwner());
        EXPECT_EQ(source->GetSubstanceTextureUID(), clone->GetSubstanceTextureUID());
        EXPECT_EQ(source->GetTextureID(), clone->GetReplacedTextureID());
        SubstanceOutputImage image = MakeImage(4, 4, 1);
        // The rebinding is checked after this first upload: the property that held the source's id
        // now holds the clone's, the other property is unchanged and the kRebindClone bit is
        // cleared.
        clone->UploadSubstanceData(image);
        Prismel::PropertyValueSheet& sheet = material->GetProperties();
        EXPECT_EQ(clone->GetTextureID(), sheet.GetTexEnv(FastPropertyName("_MainTex"))->GetTextureID());
        EXPECT_EQ(other->GetTextureID(), sheet.GetTexEnv(FastPropertyName("_Other"))->GetTextureID());
        EXPECT_EQ(0u, clone->GetRuntimeFlags() & ProceduralTexture::kRebindClone);
        // The material goes before the default shader and the shader cleanup below, so it does not
        // outlive them.
        Destroy(material);
    }
    DestroySingleObject(GetDefaultShader());
    CleanupShaders();
}

TEST_F(ProceduralTextureTest, DestroyingATextureDropsItsMaterialsWork)
{
    ProceduralMaterial* material = MakeMaterial(2);
    Link(material);
    System().QueueForGeneration(material);
    // Without this precondition the last check would also pass if nothing had been queued.
    ASSERT_TRUE(System().IsMaterialPending(material));
    // Losing one of the two outputs is enough to drop the whole material's request.
    Destroy(material->GetTexturePtrs()[1]);
    EXPECT_FALSE(System().IsMaterialPending(material));
}

TEST_F(ProceduralTextureTest, TextureOutlivingItsMaterialForgetsIt)
{
    ProceduralMaterial* material = MakeMaterial(1);
    ProceduralTexture* texture = material->GetTexturePtrs()[0];
    Destroy(material);
    // The texture is still alive, so an owner pointer kept here would dangle.
    EXPECT_EQ(nullptr, texture->GetOwner());
}

TEST_F(ProceduralTextureTest, SerializedForm)
{
    ProceduralTexture* source = MakeTexture(0);
    // Eight different byte values make the byte order visible: 8 down to 1 in little endian, 1 up
    // to 8 in big endian.
    source->SetSubstanceTextureUID(0x0102030405060708ull);
    source->SetType(5);
    source->SetAlphaSource(2);
    const UInt8 baked[3] = {1, 2, 3};
    source->GetBakedData().assign(baked, baked + 3);
    source->GetBakedParameters().width = 1;
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        const UInt8 expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
        const UInt8 reversed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const UInt8* wanted = bigEndian ? reversed : expected;
        EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), wanted, wanted + 8)) << bigEndian;
        ProceduralTexture* copy = MakeTexture(0);
        // ReadObject returns the bytes it consumed; equality means that reader and writer agree on
        // the whole layout.
        EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes, bigEndian));
        EXPECT_EQ(0x0102030405060708ull, copy->GetSubstanceTextureUID());
        EXPECT_EQ(5, copy->GetType());
        EXPECT_EQ(2, copy->GetAlphaSource());
        EXPECT_EQ(3u, copy->GetBakedData().size());
        EXPECT_EQ(1, copy->GetBakedParameters().width);
    }
    // The value 7 does not survive the round trip: the copy ends up with kFormatCompressed.
    source->SetFormat(7);
    ProceduralTexture* copy = MakeTexture(0);
    ReadObject(*copy, WriteObject(*source));
    EXPECT_EQ(ProceduralTexture::kFormatCompressed, copy->GetFormat());
}

TEST_F(ProceduralTextureTest, AwakeUploadsBakedPixels)
{
    // Built by hand because MakeTexture would already have uploaded a placeholder. The baked
    // bytes, their parameters and the format must be in place before AwakeFromLoad, which picks
    // what to upload.
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(ProceduralTexture::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    m_Objects.push_back(texture);
    // The other twelve bytes are zero; 16 bytes are exactly 2 x 2 texels of 4 bytes.
    const UInt8 pixels[16] = {9, 9, 9, 9};
    texture->GetBakedData().assign(pixels, pixels + 16);
    texture->GetBakedParameters() = TextureParameters{2, 2, 1, kTexFormatARGB32};
    texture->SetFormat(ProceduralTexture::kFormatRaw);
    device.calls.clear();
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<std::string>{Upload(texture->GetTextureID(), 16, 2, 2, kTexFormatARGB32, 1, 1)}), Uploads());
    EXPECT_EQ(ProceduralTexture::kStateBaked, texture->GetUploadState());
    // Once on the device the baked bytes are released, while the data width now reports the
    // uploaded image.
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(2, texture->GetDataWidth());
}

TEST_F(ProceduralTextureTest, BakedPixelsThatDoNotCoverTheirParametersAreNotUploaded)
{
    // Each row breaks one requirement. The second asks for 3 levels where 2 x 2 has only two, 2 x
    // 2 and 1 x 1.
    const TextureParameters cases[] = {
        {4, 4, 1, kTexFormatARGB32},  // 64 bytes needed
        {2, 2, 3, kTexFormatARGB32},  // more levels than 2 x 2 has
        {2, 2, 1, 99},                // no such format
        {-2, 2, 1, kTexFormatARGB32},
    };
    for (const TextureParameters& parameters : cases)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(ProceduralTexture::PRODUCE(kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        m_Objects.push_back(texture);
        // These 16 bytes would exactly cover a 2 x 2 ARGB32 image with one level, so the rejection
        // comes from the parameters.
        const UInt8 pixels[16] = {};
        texture->GetBakedData().assign(pixels, pixels + 16);
        texture->GetBakedParameters() = parameters;
        device.calls.clear();
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        // The fallback is the 1 x 1 placeholder of 4 bytes, so a texture with unusable data still
        // has something on the device.
        EXPECT_EQ((std::vector<std::string>{Upload(texture->GetTextureID(), 4, 1, 1, kTexFormatARGB32, 1, 1)}), Uploads())
            << parameters.width << " " << parameters.mipLevels << " " << parameters.textureFormat;
        EXPECT_EQ(ProceduralTexture::kStatePlaceholder, texture->GetUploadState());
    }
}
}
