// The generation step over the engine's stand-in: what is pushed and computed for a request,
// the bits left on the inputs, and image inputs converted into the layout the engine asks for.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Graphics/ProceduralGeneration.h"
#include "Tests/Graphics/Procedural/ProceduralTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
class ProceduralGenerationTest : public ProceduralTest
{
protected:
    ProceduralGenerationTest() { InstallProceduralGenerationStep(); }

    // A linked material whose request was just computed: every texture uploaded once.
    ProceduralMaterial* MakeGeneratedMaterial()
    {
        ProceduralMaterial* material = MakeMaterial(2);
        Link(material);
        Generate(material);
        return material;
    }
    void Generate(ProceduralMaterial* material)
    {
        System().QueueForGeneration(material);
        RunWorkerSteps();
        System().Update(false);
    }
    // Computations run on the handle: every request also starts the engine once to apply its memory budget.
    int Computations(ProceduralMaterial* material, int requests)
    {
        return SubstanceEngine::GetHandleStartCount(material->GetLinkedHandle()->handle) - requests;
    }

    // Adds an image input (engine index 3) and its texture input entry.
    SubstanceTextureInput& AddImageInput(ProceduralMaterial* material, Texture2D* texture)
    {
        SubstanceInput input;
        input.name = "pattern";
        input.type = SubstanceInput::kTypeTexture;
        input.internalType = 5;
        input.internalIndex = 3;
        input.value.texture = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
        material->GetInputs().push_back(input);
        material->ResolveReferences(false);
        return *material->GetTextureInputs().back();
    }
    // A readable 4 x 2 RGBA32 texture: bottom row (memory row 0) `bottom`, top row `top`.
    Texture2D* MakeSource(PackedColor32 bottom, PackedColor32 top)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        texture->InitTexture(4, 2, kTexFormatRGBA32, 0);
        UInt8* pixels = texture->GetRawImageData();
        for (int i = 0; i < 8; ++i)
            std::memcpy(pixels + 4 * i, i < 4 ? &bottom : &top, 4);
        return texture;
    }
    // The test package with an image input that the engine asks for at size x size in format 0.
    static SubstanceBytes PackageWithImageInput(UInt32 size)
    {
        SubstancePackageDesc desc = MakeTestPackageDesc();
        SubstancePackageInput image;
        image.uid = 13;
        image.type = kSubstanceInputImage;
        image.value[0] = image.value[1] = size;
        image.value[3] = 1;
        desc.inputs.push_back(image);
        return WriteSubstancePackage(desc);
    }
    static SubstanceEngine::InputImageDesc Request(UInt32 width, UInt32 height, UInt8 format)
    {
        SubstanceEngine::InputImageDesc desc = {};
        desc.requestedWidth = width;
        desc.requestedHeight = height;
        desc.requestedFormat = format;
        return desc;
    }
};

TEST_F(ProceduralGenerationTest, FirstRequestComputesEveryOutputAndLeavesOnlyTheCachedBit)
{
    ProceduralMaterial* material = MakeMaterial(2);
    Link(material);
    material->GetInputs()[1].flags |= SubstanceInput::kChanged | SubstanceInput::kCached;
    Generate(material);
    EXPECT_EQ(1, Computations(material, 1));
    for (ProceduralTexture* texture : material->GetTexturePtrs())
        EXPECT_NE(0, texture->GetLastUploadWidth());
    EXPECT_EQ(0u, material->GetInputs()[0].flags);
    EXPECT_EQ(UInt32(SubstanceInput::kCached), material->GetInputs()[1].flags);
    EXPECT_EQ(0u, material->GetInputs()[2].flags);
}

TEST_F(ProceduralGenerationTest, UnchangedGeneratedMaterialComputesNothing)
{
    ProceduralMaterial* material = MakeGeneratedMaterial();
    device.uploads2D.clear();
    System().QueueForGeneration(material);
    SetSubstanceCallRecording(true);
    RunWorkerSteps();
    const std::vector<std::string> calls = TakeSubstanceCallLog();
    SetSubstanceCallRecording(false);
    // Only the budget is applied (its Start has nothing pushed), then the handle is flushed.
    EXPECT_EQ((std::vector<std::string>{"SetResources", "Start (nothing pushed)", "Flush"}), calls);
    EXPECT_EQ(0u, System().GetFinishedCount());
    System().Update(false);
    EXPECT_TRUE(device.uploads2D.empty());
    SubstanceRequest::OutputMap outputs;
    EXPECT_FALSE(material->ProcessRequest(outputs));
}

TEST_F(ProceduralGenerationTest, CachedInputMakesEveryRequestCompute)
{
    ProceduralMaterial* material = MakeGeneratedMaterial();
    {
        Mutex::AutoLock lock(ProceduralMaterial::GetInputsLock());
        material->GetInputs()[2].flags = SubstanceInput::kCached;
        material->GetInputs()[2].alteredTexturesUID.insert(101);
    }
    for (int request = 0; request < 2; ++request)
    {
        Generate(material);
        EXPECT_EQ(2 + request, Computations(material, 2 + request));
        EXPECT_EQ(UInt32(SubstanceInput::kCached), material->GetInputs()[2].flags);
    }
}

TEST_F(ProceduralGenerationTest, ChangedValueRecomputesTheTexturesItAlters)
{
    ProceduralMaterial* material = MakeGeneratedMaterial();
    material->GetInputs()[0].alteredTexturesUID.insert(100);
    const std::vector<UInt8> before = device.uploads2D[material->GetTexturePtrs()[0]->GetTextureID()].bytes;
    device.uploads2D.clear();
    material->SetProceduralFloat("$time", 3.5f);
    Generate(material);
    EXPECT_EQ(2, Computations(material, 2));
    EXPECT_EQ(0u, material->GetInputs()[0].flags);
    ASSERT_EQ(1u, device.uploads2D.size());
    EXPECT_EQ(8, device.uploads2D.begin()->second.width);
    EXPECT_NE(before, device.uploads2D.begin()->second.bytes);
}

TEST_F(ProceduralGenerationTest, UnusableMaterialHandsItsRequestOver)
{
    ProceduralMaterial* material = MakeMaterial(1);
    Link(material);
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagBroken);
    SubstanceRequest::OutputMap outputs;
    EXPECT_TRUE(material->ProcessRequest(outputs));
    EXPECT_EQ(0, Computations(material, 0));
}

TEST_F(ProceduralGenerationTest, FailedStartIsLoggedAndTheRequestStillHandedOver)
{
    ProceduralMaterial* material = MakeMaterial(1);
    Link(material);
    LogCapture log;
    SetSubstanceOperationFails(kSubstanceStart, true);
    System().QueueForGeneration(material);
    RunWorkerSteps();
    EXPECT_TRUE(log.Contains("Failed to start substance computation"));
    EXPECT_EQ(1u, System().GetFinishedCount());
}

TEST_F(ProceduralGenerationTest, FailedPushesAreLoggedAndTheComputationGoesOn)
{
    ProceduralMaterial* material = MakeMaterial(1);
    Link(material);
    LogCapture log;
    SetSubstanceOperationFails(kSubstancePushInput, true);
    SetSubstanceOperationFails(kSubstancePushOutputs, true);
    System().QueueForGeneration(material);
    RunWorkerSteps();
    EXPECT_TRUE(log.Contains("Failed to apply substance input"));
    EXPECT_TRUE(log.Contains("Failed to apply substance texture outputs"));
    EXPECT_EQ(1, Computations(material, 1));
}

TEST_F(ProceduralGenerationTest, MissingTextureGivesAWhiteImageOfTheRequestedSize)
{
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceTextureInput& entry = AddImageInput(material, nullptr);
    SubstanceEngine::InputImageDesc request = Request(3, 2, 0);
    material->ApplyTextureInput(3, &request);
    ASSERT_NE(nullptr, entry.descriptor.pixels);
    EXPECT_EQ(3, entry.descriptor.width);
    EXPECT_EQ(2, entry.descriptor.height);
    EXPECT_EQ(0, entry.descriptor.pixelFormat);
    const UInt8* pixels = static_cast<const UInt8*>(entry.descriptor.pixels);
    for (int i = 0; i < 3 * 2 * 4; ++i)
        EXPECT_EQ(255, pixels[i]) << i;
}

TEST_F(ProceduralGenerationTest, UnextractableTextureGivesRedAndSaysWhy)
{
    const char* const kNotInMemory = "ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport";
    const char* const kUndecodable =
        "ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material";
    const struct { const char* what; int format; const char* message; const char* notMessage; } cases[] = {
        {"no pixels in memory", -1, kNotInMemory, kUndecodable},
        {"a block format without a decoder", kTexFormatETC_RGB4, kUndecodable, kNotInMemory},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* material = MakeMaterial(1);
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        m_Objects.push_back(texture);
        if (c.format >= 0)
        {
            ASSERT_TRUE(texture->InitTexture(4, 4, c.format, 0)) << c.what;
        }
        SubstanceTextureInput& entry = AddImageInput(material, texture);
        LogCapture log;
        SubstanceEngine::InputImageDesc request = Request(2, 2, 0);
        material->ApplyTextureInput(3, &request);
        EXPECT_TRUE(log.Contains("Incorrect ProceduralMaterial input")) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
        EXPECT_FALSE(log.Contains(c.notMessage)) << c.what;
        const UInt8* pixels = static_cast<const UInt8*>(entry.descriptor.pixels);
        ASSERT_NE(nullptr, pixels) << c.what;
        const UInt8 red[4] = {255, 0, 0, 255};
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(0, std::memcmp(red, pixels + 4 * p, 4)) << c.what << " " << p;
    }
}

TEST_F(ProceduralGenerationTest, SixteenBitRequestGetsFlippedWidenedChannelsAndIsReused)
{
    ProceduralMaterial* material = MakeMaterial(1);
    Texture2D* texture = MakeSource(PackedColor32(10, 20, 30, 40), PackedColor32(0xFF, 0xFF, 0xFF, 0xFF));
    SubstanceTextureInput& entry = AddImageInput(material, texture);
    SubstanceEngine::InputImageDesc request = Request(4, 2, 16);
    material->ApplyTextureInput(3, &request);
    ASSERT_NE(nullptr, entry.buffer);
    EXPECT_EQ(entry.buffer, entry.descriptor.pixels);
    EXPECT_EQ(entry.buffer, request.pixels); // the engine reads the descriptor it asked with
    EXPECT_EQ(16, request.pixelFormat);
    const UInt16* wide = static_cast<const UInt16*>(entry.buffer);
    // 4 x 2 x 4 channels x 2 bytes = 64 bytes; the texture's top row comes first after the flip.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0xFFFF, wide[i]) << i;
    const UInt16 bottom[4] = {10 * 257, 20 * 257, 30 * 257, 40 * 257};
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ(bottom[i % 4], wide[i]) << i;

    // The same size and format again keeps descriptor, image and buffer and refills the pixels.
    void* buffer = entry.buffer;
    UInt8* image = entry.image.GetImageData();
    texture->GetRawImageData()[0] = 0x01;
    material->ApplyTextureInput(3, &request);
    EXPECT_EQ(buffer, entry.buffer);
    EXPECT_EQ(image, entry.image.GetImageData());
    EXPECT_EQ(0x0101, wide[16]);
}

TEST_F(ProceduralGenerationTest, RejectedImageRequests)
{
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceTextureInput& entry = AddImageInput(material, nullptr);
    struct Case
    {
        unsigned index;
        UInt8 format;
        const char* message;
    } cases[] = {
        {3, 2, "Failed to push Substance texture input : unsupported format"},
        {7, 0, "Failed to push Substance texture input"}, // no input with that engine index
        {0, 0, "Failed to push Substance texture input"}, // an input that is no image
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        SubstanceEngine::InputImageDesc request = Request(4, 4, c.format);
        material->ApplyTextureInput(c.index, &request);
        EXPECT_TRUE(log.Contains(c.message)) << c.index << " " << int(c.format);
        EXPECT_EQ(nullptr, entry.descriptor.pixels);
    }
}

TEST_F(ProceduralGenerationTest, DestroyedInputTextureGivesWhite)
{
    ProceduralMaterial* material = MakeMaterial(1);
    Texture2D* texture = MakeSource(PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8));
    SubstanceTextureInput& entry = AddImageInput(material, texture);
    Destroy(texture);
    SubstanceEngine::InputImageDesc request = Request(1, 1, 0);
    material->ApplyTextureInput(3, &request);
    const UInt8* pixels = static_cast<const UInt8*>(entry.descriptor.pixels);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(255, pixels[0]);
    EXPECT_EQ(255, pixels[3]);
}

// Through the stand-in: the engine asks for the image input while it computes, and the
// image's pixels change what it computes.
TEST_F(ProceduralGenerationTest, EngineComputesFromTheSuppliedImage)
{
    const SubstanceBytes package = PackageWithImageInput(2); // requested 2 x 2, engine format 0, one level

    Texture2D* white = MakeSource(PackedColor32(255, 255, 255, 255), PackedColor32(255, 255, 255, 255));
    Texture2D* dark = MakeSource(PackedColor32(9, 9, 9, 9), PackedColor32(9, 9, 9, 9));
    std::vector<UInt8> uploads[3];
    Texture2D* sources[3] = {nullptr, white, dark};
    for (int i = 0; i < 3; ++i)
    {
        ProceduralMaterial* material = MakeMaterial(1);
        SubstanceTextureInput& entry = AddImageInput(material, sources[i]);
        Link(material, nullptr, &package);
        Generate(material);
        EXPECT_EQ(2, entry.descriptor.width);
        EXPECT_EQ(2, entry.descriptor.height);
        uploads[i] = device.uploads2D[material->GetTexturePtrs()[0]->GetTextureID()].bytes;
        ASSERT_FALSE(uploads[i].empty());
    }
    EXPECT_EQ(uploads[0], uploads[1]); // no texture computes as a white one
    EXPECT_NE(uploads[1], uploads[2]);
}

// The worker reads and clears input bits and fills image inputs while the main thread caches
// inputs and replaces the image input's texture (run under the thread sanitizer this shows any
// unguarded access).
TEST_F(ProceduralGenerationTest, WorkerAndScriptSettersShareTheInputs)
{
    ProceduralMaterial* material = MakeMaterial(2);
    Texture2D* a = MakeSource(PackedColor32(1, 2, 3, 4), PackedColor32(5, 6, 7, 8));
    Texture2D* b = MakeSource(PackedColor32(9, 9, 9, 9), PackedColor32(9, 9, 9, 9));
    AddImageInput(material, a);
    Link(material);
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
        {
            SubstanceRequest::OutputMap outputs;
            material->ProcessRequest(outputs);
            SubstanceEngine::InputImageDesc request = Request(4, 2, i % 2 == 0 ? 0 : 16);
            material->ApplyTextureInput(3, &request);
        }
    });
    Texture2D* textures[3] = {a, b, nullptr};
    for (int i = 0; i < 200; ++i)
    {
        material->CacheProceduralProperty("tint", (i & 1) != 0);
        material->SetProceduralTexture("pattern", textures[i % 3]);
    }
    worker.join();
    EXPECT_GE(Computations(material, 0), 1);
}

// Textures set as the image input are destroyed on this thread while the worker extracts them,
// every other one after its pixels were dropped: each image the engine gets is whole, of one
// source texture, white (a texture gone) or red (pixels dropped), never freed memory; destroying
// a texture and dropping its pixels wait for a read in progress (run under the thread sanitizer
// this shows any access the locks do not order).
TEST_F(ProceduralGenerationTest, ImageInputDestroyedWhileTheWorkerReadsIt)
{
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceTextureInput& entry = AddImageInput(material, nullptr);
    Link(material);
    const int kSide = 64;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, mixed{0};
    std::thread worker([&] {
        while (!done.load() || reads.load() == 0)
        {
            SubstanceEngine::InputImageDesc request = Request(kSide, kSide, 0);
            material->ApplyTextureInput(3, &request);
            const UInt8* pixels = static_cast<const UInt8*>(request.pixels);
            // White, red, or every texel the colour of one source: (n, 7, 9, 255).
            const bool white = pixels[0] == 255 && pixels[1] == 255 && pixels[2] == 255;
            const bool red = pixels[0] == 255 && pixels[1] == 0 && pixels[2] == 0;
            bool whole = ((white || red) && pixels[3] == 255) || (pixels[1] == 7 && pixels[2] == 9 && pixels[3] == 255);
            for (int i = 1; whole && i < kSide * kSide; ++i)
                whole = std::memcmp(pixels, pixels + 4 * i, 4) == 0;
            if (!whole)
                ++mixed;
            ++reads;
        }
    });
    for (int i = 0; i < 150; ++i)
    {
        Texture2D* source = CreateObjectFromCode<Texture2D>();
        source->InitTexture(256, 256, kTexFormatRGBA32, 0);
        const PackedColor32 colour(UInt8(i % 200), 7, 9, 255);
        for (int t = 0; t < 256 * 256; ++t)
            std::memcpy(source->GetRawImageData() + 4 * t, &colour, 4);
        material->SetProceduralTexture("pattern", source);
        std::this_thread::yield();
        if (i % 2 != 0)
        {
            source->Apply(false, true); // uploaded, then its pixels dropped
            std::this_thread::yield();
        }
        DestroySingleObject(source);
    }
    done = true;
    worker.join();
    EXPECT_EQ(0, mixed.load()) << "of " << reads.load() << " reads";
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(kSide, entry.descriptor.width);
}

// Destroying a material holds the object lock while it waits for the material's computation
// to end: a computation that asks for an image input ends while another thread holds that lock.
TEST_F(ProceduralGenerationTest, ComputationWithAnImageInputTakesNoObjectLock)
{
    const SubstanceBytes package = PackageWithImageInput(2);
    ProceduralMaterial* material = MakeMaterial(1);
    SubstanceTextureInput& entry = AddImageInput(material, MakeSource(PackedColor32(9, 9, 9, 9), PackedColor32(9, 9, 9, 9)));
    Link(material, nullptr, &package);
    System().QueueForGeneration(material);
    std::atomic<bool> finished{false};
    LockObjectCreation();
    std::thread worker([&] {
        System().ProcessOneStep();
        finished = true;
    });
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    while (!finished.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool endedWhileLocked = finished.load();
    UnlockObjectCreation();
    worker.join();
    EXPECT_TRUE(endedWhileLocked);
    EXPECT_EQ(2, entry.descriptor.width);
    ASSERT_NE(nullptr, entry.descriptor.pixels);
    EXPECT_EQ(9, static_cast<const UInt8*>(entry.descriptor.pixels)[0]);
    System().Update(false);
    EXPECT_NE(0, material->GetTexturePtrs()[0]->GetLastUploadWidth());
}
}
