// Direct3D 11 programs over the recording layer: decoding program texts by feature level (and
// texts that do not pair letters), creation with its checks and names, fog variants with the
// failed mask, the fallback report and the suppressed vertex variant, and applying values into
// the device's constant buffers.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/ErrorShaderProgramsD3D11.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/ProgramVariant.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The runtime at one feature level, its capabilities filled; programs must be gone before it.
struct ProgramFixture
{
    // Members are destroyed in reverse order after the destructor body has run, so the
    // environment, declared first, is still there when the scope of the current device ends and
    // the null device goes.
    D3D11TestEnvironment env;
    // Programs ask the current device's kind whether they are supported.
    NullGfxDevice nullDevice;
    ScopedGfxDevice current{&nullDevice};
    bool ready = false;
    // A constructor cannot return a failure, so the result is kept in ready and each test asserts
    // it before it creates programs. The capabilities are filled only when initialization
    // succeeded.
    explicit ProgramFixture(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0)
    {
        // The first entry stands in the program name's place, the other three are the level-9
        // switches. The count passed along with the array has to match its four entries.
        static const char* const kForced[] = {"player", "-force-feature-level-9-1", "-force-feature-level-9-2",
                                              "-force-feature-level-9-3"};
        SetCommandLineArguments(4, kForced);
        // The layer has to know its one hardware level before InitializeD3D11 runs.
        env.layer.hardwareLevels = {level};
        ready = InitializeD3D11();
        // Takes the switches back once they have served initialization, so that code run later in
        // the same process does not see them.
        SetCommandLineArguments(0, nullptr);
        if (ready)
            FillD3D11Caps(gGraphicsCaps);
    }
    ~ProgramFixture()
    {
        // The current input signature is global state that applying a program sets. It is cleared
        // first so that it does not outlast the programs and the runtime. Programs declared after
        // the fixture in a test are already destroyed here, which is the order the fixture
        // demands.
        SetCurrentInputSignature(nullptr);
        ShutdownD3D11();
        CleanupD3D11();
    }
};

// Copies into a standard vector so that EXPECT_EQ can compare the bytes and print them when they
// differ.
std::vector<UInt8> DecodedBytes(const dynamic_array<UInt8>& array) { return std::vector<UInt8>(array.begin(), array.end()); }

// A program of another stage (program type in the version token) that only returns.
TestBytes StageShader(uint32_t programType)
{
    // The shift binds tighter than the bitwise or, so programType 2 gives the version token
    // 0x00020050: the stage in the upper half, shader model 5.0 in the low byte. The tests pass 2
    // for geometry, 3 for hull and 4 for domain. Both signatures are empty because the program has
    // no inputs or outputs.
    return MakeTestContainer({MakeTestSignatureChunk(kISGN, {}), MakeTestSignatureChunk(kOSGN, {}),
                              MakeTestProgramChunk(kSHEX, programType << 16 | 0x50, {0x0100003E})});
}
}  // namespace

TEST(GpuProgramsD3D11, ProgramTextsDecodeByTheFeatureLevelsPrefixes)
{
    // The letters below spell these bytes with 'a' as 0 and 'p' as 15, high nibble first: "ab" is
    // 0x01, "cd" is 0x23, "po" is 0xFE and "nm" is 0xDC.
    const TestBytes bytes = {0x01, 0x23, 0xFE, 0xDC};
    const std::string letters = "abcdponm";
    const struct
    {
        int featureIndex;
        std::string text;
        // The expected return value follows from the prefix alone: 3 for a level-9 prefix, 4 or 5
        // for the others, 0 when no prefix is recognised. It is independent of the decoding, so
        // "vs_4_0abc" still returns 4 although its three letters give no bytes.
        int level;
        std::vector<UInt8> decoded;
    } cases[] = {
        // Below 10_0 the level-9 prefix and the character after it are skipped (17 in all).
        {kDX11Level9_3, "vs_4_0_level_9_3\n" + letters, 3, bytes},
        {kDX11Level9_1, "ps_4_0_level_9_1 " + letters, 3, bytes},
        // At 10_0 and above the text reads as "vs_4_0" followed by "_level...": 'v' is no nibble letter.
        {kDX11Level10_0, "vs_4_0_level_9_3\n" + letters, 4, {}},
        {kDX11Level10_0, "vs_4_0" + letters, 4, bytes},
        {kDX11Level11_0, "ps_dx11" + letters, 4, bytes},
        {kDX11Level11_0, "ds_5_0" + letters, 5, bytes},
        // White space, line breaks and digits inside the letters are ignored.
        {kDX11Level11_0, "vs_4_0\n ab 12cd\r\npo\t9nm", 4, bytes},
        {kDX11Level9_1, "vs_4_0" + letters, 0, {}},
        // An unrecognised prefix decodes from the first character.
        {kDX11Level11_0, letters, 0, bytes},
        // Texts that do not pair letters decode to nothing.
        {kDX11Level11_0, "vs_4_0abc", 4, {}},
        {kDX11Level11_0, "vs_4_0ab c", 4, {}},
        {kDX11Level11_0, "vs_4_0abcz", 4, {}},
        // Bytes above 0x7F count as below 'a' (signed) and are skipped.
        {kDX11Level11_0, "vs_4_0ab\xC3\xA9", 4, {0x01}},
        {kDX11Level11_0, "", 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Decoding picks its prefixes by this global value alone, so the test sets it directly and
        // needs no runtime or device.
        gGraphicsCaps.d3d11.featureLevel = c.featureIndex;
        // A new array for each case, so bytes of an earlier text cannot pass for the result of
        // this one.
        dynamic_array<UInt8> decoded;
        EXPECT_EQ(c.level, DecodeD3D11ProgramText(c.text.c_str(), decoded));
        EXPECT_EQ(c.decoded, DecodedBytes(decoded));
    }
    // Puts the global capabilities back to their defaults for the tests that follow. The loop uses
    // only EXPECT checks, so a failing case does not skip this line.
    gGraphicsCaps = GraphicsCaps();
}

TEST(GpuProgramsD3D11, ProgramsAreCreatedNamedAndCheckedByTheLayer)
{
    ProgramFixture fixture;
    ASSERT_TRUE(fixture.ready);
    LogCapture log;
    const std::string vertexText = EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram));
    D3D11VertexShader vertex(vertexText.c_str());
    EXPECT_TRUE(vertex.IsSupported());
    EXPECT_EQ(4, vertex.GetLevel());
    EXPECT_EQ(kShaderProgramVertex, vertex.GetType());
    ASSERT_NE(nullptr, vertex.GetShader(0));
    // The number is the length of the whole text, prefix and line break included, not the size of
    // the container. With two letters per byte, a container of 100 bytes after "vs_4_0\n" would
    // give 7 + 200, so "VS-207".
    EXPECT_EQ("VS-" + std::to_string(vertexText.size()), vertex.GetShader(0)->GetDebugName());
    EXPECT_EQ(kD3D11LayerVertexStage, static_cast<D3D11LayerShader*>(vertex.GetShader(0))->Stage());
    ASSERT_NE(nullptr, vertex.GetInputSignature());

    // Another stage's program, a damaged container and an unrecognised prefix are refused with
    // the creation message and leave the program unsupported.
    TestBytes damaged = BuildTestShader(kTestPixelPlain);
    // Changes a single bit and leaves the size alone, so the refusal comes from the content and
    // not from a truncated text.
    damaged[40] ^= 1;
    // Four ways to fail under a pixel program: a vertex container behind a pixel prefix, the
    // damaged container, a prefix that is not recognised, so decoding starts at 'v', which is no
    // nibble letter, and three letters that cannot be paired. The last two leave no bytes to
    // create a shader from.
    const std::string texts[] = {EncodeTestProgramText("ps_4_0\n", BuildTestShader(kTestVertexProgram)),
                                 EncodeTestProgramText("ps_4_0\n", damaged),
                                 EncodeTestProgramText("vx_4_0\n", BuildTestShader(kTestPixelPlain)),
                                 "ps_4_0abc"};
    for (const std::string& text : texts)
    {
        // Emptied for each text, so the message found below belongs to this creation and not to
        // the one before.
        log.Clear();
        D3D11PixelShader pixel(text.c_str());
        EXPECT_FALSE(pixel.IsSupported());
        EXPECT_EQ(nullptr, pixel.GetShader(0));
        EXPECT_TRUE(log.Contains(("D3D shader create error for shader " + text).c_str()));
    }
    // The encoded string is a temporary that dies at the end of this statement, so the text
    // pointer is valid only while the constructor runs.
    D3D11GeometryShader geometry(EncodeTestProgramText("gs_4_0\n", StageShader(2)).c_str());
    D3D11HullShader hull(EncodeTestProgramText("hs_5_0\n", StageShader(3)).c_str());
    D3D11DomainShader domain(EncodeTestProgramText("ds_5_0\n", StageShader(4)).c_str());
    // The list type is spelled out because pointers to three different classes would not deduce a
    // common element type.
    for (D3D11ShaderProgram* program : std::initializer_list<D3D11ShaderProgram*>{&geometry, &hull, &domain})
        EXPECT_TRUE(program->IsSupported()) << program->GetStage();
    // Only the stage part of the name is compared; the length that follows it is left out.
    EXPECT_EQ(0, std::strncmp("GS-", geometry.GetShader(0)->GetDebugName().c_str(), 3));
    EXPECT_EQ(0, std::strncmp("HS-", hull.GetShader(0)->GetDebugName().c_str(), 3));
    EXPECT_EQ(0, std::strncmp("DS-", domain.GetShader(0)->GetDebugName().c_str(), 3));
    EXPECT_EQ(5, domain.GetLevel());
}

TEST(GpuProgramsD3D11, FeatureLevel9ProgramsNeedTheirShaderModel2Chunk)
{
    ProgramFixture fixture(D3D_FEATURE_LEVEL_9_1);
    ASSERT_TRUE(fixture.ready);
    // Confirms that the forced level reached the capabilities; otherwise the level-9 prefixes
    // below would not be decoded as such.
    ASSERT_EQ(kDX11Level9_1, gGraphicsCaps.d3d11.featureLevel);
    const TestBytes generated = BuildTestShader(kTestPixelTextured);
    D3D11PixelShader pixel(EncodeTestProgramText("ps_4_0_level_9_1\n", generated).c_str());
    EXPECT_TRUE(pixel.IsSupported());
    EXPECT_EQ(3, pixel.GetLevel());
    // The same program without its "Aon9" chunk.
    const TestBytes without = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(generated, kISGN)),
                                                 MakeTestChunk(kOSGN, TestChunkData(generated, kOSGN)),
                                                 MakeTestChunk(kSHDR, TestChunkData(generated, kSHDR))});
    // Nothing clears this log before the last check of the test, so that check covers all the fog
    // requests below.
    LogCapture log;
    D3D11PixelShader bare(EncodeTestProgramText("ps_4_0_level_9_1\n", without).c_str());
    EXPECT_FALSE(bare.IsSupported());
    // Level-9 programs get no fog variants: the first request fails silently, later ones report it.
    bool fellBack = true;
    // The flag starts as true, so reading false afterwards proves that GetForFog wrote it. The
    // unfogged shader is returned in place of a variant, so the caller still has something to
    // bind.
    EXPECT_EQ(pixel.GetShader(0), pixel.GetForFog(kFogLinear, false, fellBack));
    EXPECT_FALSE(fellBack);
    // The mask holds one bit per fog mode: linear fog is mode 1, so its bit is 1 << 1 = 2.
    EXPECT_EQ(1u << kFogLinear, pixel.GetFailedFogModes());
    // Asked twice to show that the answer stays the same once the mode's bit is set.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(pixel.GetShader(0), pixel.GetForFog(kFogLinear, false, fellBack));
        EXPECT_TRUE(fellBack);
    }
    EXPECT_FALSE(log.Contains("failed to patch"));
}

TEST(GpuProgramsD3D11, FogVariantsAreBuiltOnceNamedAndRememberedWhenTheyFail)
{
    ProgramFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11Layer& layer = fixture.env.layer;
    LogCapture log;
    D3D11VertexShader vertex(EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)).c_str());
    D3D11PixelShader pixel(EncodeTestProgramText("ps_4_0\n", BuildTestShader(kTestPixelPlain)).c_str());
    ASSERT_TRUE(vertex.IsSupported() && pixel.IsSupported());

    // A domain shader bound: the vertex variant is neither built nor marked failed.
    bool fellBack = true;
    // Taken after the base shader was created, so the comparisons below count variants only: no
    // change after the suppressed request, then exactly one more after two requests for the same
    // mode.
    const int vertexCreations = layer.CountCalls("CreateVertexShader");
    EXPECT_EQ(vertex.GetShader(0), vertex.GetForFog(kFogExp, true, fellBack));
    EXPECT_FALSE(fellBack);
    EXPECT_EQ(0u, vertex.GetFailedFogModes());
    EXPECT_EQ(vertexCreations, layer.CountCalls("CreateVertexShader"));

    // The same mode as in the suppressed request. It can be built now only because that request
    // left no failed bit behind.
    ID3D11DeviceChild* fogged = vertex.GetForFog(kFogExp, false, fellBack);
    ASSERT_NE(nullptr, fogged);
    EXPECT_NE(vertex.GetShader(0), fogged);
    EXPECT_FALSE(fellBack);
    // A reference into the layer's shader object, which the program keeps alive. Its size goes
    // into the variant's name, so this name counts bytecode bytes where the base name counts
    // characters of the text.
    const std::vector<uint8_t>& patched = static_cast<D3D11LayerShader*>(fogged)->Bytecode();
    EXPECT_EQ("VS-" + std::to_string(patched.size()) + "-fog-2", fogged->GetDebugName());
    EXPECT_EQ(fogged, vertex.GetForFog(kFogExp, false, fellBack));
    EXPECT_EQ(vertexCreations + 1, layer.CountCalls("CreateVertexShader"));
    // Mode 0 is the unfogged entry itself, so no variant is involved.
    EXPECT_EQ(vertex.GetShader(0), vertex.GetForFog(0, false, fellBack));

    ID3D11DeviceChild* pixelFogged = pixel.GetForFog(kFogExp2, false, fellBack);
    ASSERT_NE(nullptr, pixelFogged);
    EXPECT_EQ(0, std::strncmp("PS-", pixelFogged->GetDebugName().c_str(), 3));
    EXPECT_NE(std::string::npos, pixelFogged->GetDebugName().find("-fog-3"));

    // The runtime refuses the linear variant: logged once, then the fallback is reported.
    layer.createShaderResults.push_back(E_OUTOFMEMORY);
    // On the first failure the flag stays false and the log carries the news; from the second
    // request on it is the other way round.
    EXPECT_EQ(pixel.GetShader(0), pixel.GetForFog(kFogLinear, false, fellBack));
    EXPECT_FALSE(fellBack);
    EXPECT_TRUE(log.Contains("D3D11 shader create error for PS with fog mode 1"));
    log.Clear();
    // The remembered failure answers this request: the base shader again, the flag set, and
    // nothing new in the log that was just cleared.
    EXPECT_EQ(pixel.GetShader(0), pixel.GetForFog(kFogLinear, false, fellBack));
    EXPECT_TRUE(fellBack);
    EXPECT_EQ("", log.Text());

    // A pixel shader that already reads buffer 11 cannot be patched.
    const TestBytes generated = BuildTestShader(kTestPixelPlain);
    std::vector<uint32_t> words = TestProgramWords(generated);
    // The first two words of a program are its version and its length. They are left out here
    // because the chunk is built again from the version and the longer token list.
    std::vector<uint32_t> tokens(words.begin() + 2, words.end());
    // Puts a constant buffer declaration in front of the existing tokens. The top byte of its
    // first word is its own length of 4 words; the third word is the buffer slot, 11, and the
    // fourth its size, 2 vectors.
    tokens.insert(tokens.begin(), {0x04000059, 0x00208002, 11, 2});
    const TestBytes reading = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(generated, kISGN)),
                                                 MakeTestChunk(kOSGN, TestChunkData(generated, kOSGN)),
                                                 MakeTestProgramChunk(kSHDR, words[0], tokens),
                                                 MakeTestChunk(kAon9, TestChunkData(generated, kAon9))});
    D3D11PixelShader cb11(EncodeTestProgramText("ps_4_0\n", reading).c_str());
    // The changed program has to be accepted as it stands, so that the failure below can only come
    // from patching it for fog.
    ASSERT_TRUE(cb11.IsSupported());
    EXPECT_EQ(cb11.GetShader(0), cb11.GetForFog(kFogLinear, false, fellBack));
    EXPECT_TRUE(log.Contains("DX11: failed to patch pixel shader for fog mode 1"));
    EXPECT_EQ(1u << kFogLinear, cb11.GetFailedFogModes());
}

TEST(GpuProgramsD3D11, GeometryAndHullShadersShareTheirProgramForEveryFogMode)
{
    ProgramFixture fixture;
    ASSERT_TRUE(fixture.ready);
    D3D11GeometryShader geometry(EncodeTestProgramText("gs_4_0\n", StageShader(2)).c_str());
    D3D11HullShader hull(EncodeTestProgramText("hs_5_0\n", StageShader(3)).c_str());
    for (D3D11ShaderProgram* program : std::initializer_list<D3D11ShaderProgram*>{&geometry, &hull})
    {
        bool fellBack = true;
        ID3D11DeviceChild* shader = program->GetShader(0);
        ASSERT_NE(nullptr, shader);
        EXPECT_EQ(shader, program->GetForFog(kFogExp, false, fellBack));
        EXPECT_FALSE(fellBack);
        // Stored as the mode's entry with a reference of its own.
        EXPECT_EQ(shader, program->GetShader(kFogExp));
        // One reference for entry 0 and one for the fog mode's entry; GetShader itself adds none.
        // With a single shared reference, releasing both entries would release the shader once too
        // often.
        EXPECT_EQ(2u, shader->References());
        // Sharing the shader counts as success, so the mode is not marked as failed.
        EXPECT_EQ(0u, program->GetFailedFogModes());
    }
}

TEST(GpuProgramsD3D11, ApplyingWritesVectorsAndMatricesIntoTheStagesBuffers)
{
    // Declared outside the inner block, so the program and the current-device scope are gone
    // before the environment is destroyed.
    D3D11TestEnvironment env;
    D3D11GfxDevice* device = env.CreateDevice();
    ASSERT_NE(nullptr, device);
    {
        ScopedGfxDevice current(device);
        D3D11VertexShader vertex(EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)).c_str());
        ASSERT_TRUE(vertex.IsSupported());
        GpuProgramParamList params;
        // The returned index ties the three parameters to this buffer. Of its 160 bytes the matrix
        // takes 0 to 63, the vector 64 to 75 and the rotation 96 to 131; bytes 76 to 95 and 132 to
        // 159 belong to no parameter.
        const int cb = params.AddConstantBuffer("TestPerDraw", 160, 2);
        params.AddMatrixParam("_TestMatrix", 0, 4, 4, cb);
        params.AddVectorParam("_TestColor", 64, 3, cb);
        params.AddMatrixParam("_TestRotation", 96, 3, 3, cb);
        // Tells the device the buffer's size before values are applied; the lookup further down
        // uses the same name index and size.
        device->SetConstantBufferInfo(FastPropertyName("TestPerDraw").index, 160);
        // The packed values in list order: the matrix (count and 16 floats), the vector slot, and
        // the 3 x 3 matrix (count and 9 floats) ending the buffer exactly.
        std::vector<UInt8> packed(68 + 16 + 40);
        // Each matrix entry starts with its float count. The first count is at 0 with floats from
        // 4 to 67, the vector fills 68 to 83, the second count is at 84 and its floats run from 88
        // to 123, the last byte of the 124.
        const SInt32 counts[2] = {16, 9};
        std::memcpy(packed.data(), &counts[0], 4);
        std::memcpy(packed.data() + 84, &counts[1], 4);
        // The values run from 1 to 16, so no written float is zero and none can be mistaken for
        // untouched memory. The second matrix gets the first nine of them.
        for (int i = 0; i < 16; ++i)
        {
            const float v = float(i + 1);
            std::memcpy(packed.data() + 4 + 4 * i, &v, 4);
            if (i < 9)
                std::memcpy(packed.data() + 88 + 4 * i, &v, 4);
        }
        // The slot is four floats wide although the parameter has three components. The 99 marks
        // the fourth, which must not reach the buffer.
        const float colour[4] = {0.5f, 0.25f, 0.125f, 99.0f};
        std::memcpy(packed.data() + 68, colour, 16);
        // Cleared so that the check after applying shows that ApplyGpuProgram set the signature.
        SetCurrentInputSignature(nullptr);
        vertex.ApplyGpuProgram(params, packed.data());
        EXPECT_EQ(vertex.GetInputSignature(), GetCurrentInputSignature());
        D3D11ConstantBufferSet& buffers = device->GetConstantBuffers();
        // Used here to get the buffer's index. A negative result has to stop the test before it is
        // used to fetch a buffer.
        const int index = buffers.FindAndBind(FastPropertyName("TestPerDraw").index, -1, -1, 160);
        ASSERT_GE(index, 0);
        const D3D11ConstantBufferSet::Buffer& buffer = buffers.GetBuffer(index);
        EXPECT_EQ(2, buffer.bindSlot[kShaderVertex]);  // the slot the program names
        EXPECT_EQ(0, std::memcmp(buffer.data, packed.data() + 4, 64));
        // Three components of the vector; the fourth float of its row stays zero.
        EXPECT_EQ(0, std::memcmp(buffer.data + 64, colour, 12));
        // Starts at a value other than zero, so the zero found below must have come from the
        // buffer.
        float fourth = 1.0f;
        std::memcpy(&fourth, buffer.data + 76, 4);
        EXPECT_EQ(0.0f, fourth);
        // The 3 x 3 matrix writes its nine floats and reads nothing past its entry.
        EXPECT_EQ(0, std::memcmp(buffer.data + 96, packed.data() + 88, 36));
        // The rotation ends at 96 + 36 = 132, so the last 28 bytes of the buffer must still be
        // zero.
        const std::vector<UInt8> zeros(160 - 132, 0);
        EXPECT_EQ(0, std::memcmp(buffer.data + 132, zeros.data(), zeros.size()));
        // The signature belongs to the vertex program, which is destroyed at the end of this
        // block.
        SetCurrentInputSignature(nullptr);

        // The device's creator makes the program of each prefix; level-9 texts only below 10_0.
        Prismel::ProgramVariant variant;
        GpuProgramCreationOutput output;
        const std::string level9 = EncodeTestProgramText("vs_4_0_level_9_3\n", BuildTestShader(kTestVertexProgram));
        EXPECT_EQ(nullptr, CreateGpuProgramFromSource(variant, level9.c_str(), output));
        const std::string texts[] = {EncodeTestProgramText("vs_4_0\n", BuildTestShader(kTestVertexProgram)),
                                     EncodeTestProgramText("ps_4_0\n", BuildTestShader(kTestPixelPlain)),
                                     EncodeTestProgramText("gs_4_0\n", StageShader(2)),
                                     EncodeTestProgramText("hs_5_0\n", StageShader(3)),
                                     EncodeTestProgramText("ds_5_0\n", StageShader(4))};
        // The texts are listed in the order of the stage values, and the vertex stage is the first
        // at 1, hence the index stage - 1. A change in either order would pair a stage with
        // another stage's text.
        for (int stage = kShaderVertex; stage <= kShaderDomain; ++stage)
        {
            GpuProgram* made = CreateGpuProgramFromSource(variant, texts[stage - 1].c_str(), output);
            // A null result from the creator stays null through the cast, so the one check below
            // covers both a missing program and one of another class.
            D3D11ShaderProgram* program = dynamic_cast<D3D11ShaderProgram*>(made);
            ASSERT_NE(nullptr, program) << stage;
            EXPECT_EQ(stage, program->GetStage());
            EXPECT_TRUE(program->IsSupported());
            // The caller owns the created program and deletes it here, while the device is still
            // current.
            VORNA_DELETE(made, kMemShader);
        }
    }
}

namespace
{
// The text of Runtime/Shaders/ErrorShaderProgramsD3D11.h for the builder's current output.
std::string ErrorShaderHeader()
{
    std::string header =
        "#pragma once\n"
        "// The built-in error shader's Direct3D 11 programs as shader-asset letters ('a'-'p', two per\n"
        "// byte): containers written by the Direct3D 11 shader bytecode builder (with their shader-model\n"
        "// 2 twins for feature level 9). Generated: the Direct3D 11 program tests print this file anew\n"
        "// when the builder's output differs.\n";
    const struct
    {
        const char* name;
        int which;
    } programs[] = {{"VORNA_ERROR_SHADER_D3D11_VERTEX", kErrorShaderVertex}, {"VORNA_ERROR_SHADER_D3D11_PIXEL", kErrorShaderPixel}};
    for (const auto& program : programs)
    {
        // An empty prefix gives the bare letters; the prefix for a level is added by whoever uses
        // the macro.
        const std::string letters = EncodeTestProgramText("", BuildTestShader(program.which));
        header += std::string("#define ") + program.name;
        // Each line holds 96 letters, or 48 bytes, and the last one whatever remains: 200 letters
        // would give 96, 96 and 8. The backslashes keep the macro going over the lines, and the
        // compiler joins the adjacent strings into one.
        for (size_t at = 0; at < letters.size(); at += 96)
            header += " \\\n    \"" + letters.substr(at, 96) + "\"";
        header += "\n";
    }
    return header;
}
}  // namespace

TEST(GpuProgramsD3D11, TheErrorShadersProgramsAreTheBuildersMagentaPairAndRunAt11_0And9_1)
{
    const std::string vertex = VORNA_ERROR_SHADER_D3D11_VERTEX, pixel = VORNA_ERROR_SHADER_D3D11_PIXEL;
    // The failure does not end the test, so the programs now in the header are still tried at both
    // levels below.
    if (vertex != EncodeTestProgramText("", BuildTestShader(kErrorShaderVertex)) ||
        pixel != EncodeTestProgramText("", BuildTestShader(kErrorShaderPixel)))
        ADD_FAILURE() << "Runtime/Shaders/ErrorShaderProgramsD3D11.h is out of date; its text is:\n" << ErrorShaderHeader();
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_9_1})
    {
        SCOPED_TRACE(level);
        ProgramFixture fixture(level);
        ASSERT_TRUE(fixture.ready);
        // The same letters serve both levels because the container carries its shader-model 2
        // twin; only the prefix in front of them changes.
        const bool level9 = level == D3D_FEATURE_LEVEL_9_1;
        const std::string vertexText = std::string(level9 ? "vs_4_0_level_9_1\n" : "vs_4_0\n") + vertex;
        const std::string pixelText = std::string(level9 ? "ps_4_0_level_9_1\n" : "ps_4_0\n") + pixel;
        ASSERT_NE(kGpuProgramSourceNone, GetGpuProgramSourceKind(vertexText.c_str()));
        D3D11VertexShader vertexProgram(vertexText.c_str());
        D3D11PixelShader pixelProgram(pixelText.c_str());
        EXPECT_TRUE(vertexProgram.IsSupported());
        EXPECT_TRUE(pixelProgram.IsSupported());
        EXPECT_EQ(level9 ? 3 : 4, pixelProgram.GetLevel());
    }
}

// The built-in error shader's text parsed on the device at 11_0 and at 9_1: its Direct3D 11
// subshader is the first supported one, and the pass's vertex and pixel programs are the device's,
// made from the subprogram of the level; deleting the shader releases them.
TEST(GpuProgramsD3D11, TheErrorShaderParsedOnTheDeviceRunsItsDirect3D11PassAt11_0And9_1)
{
    Prismel::InitPrismel();
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_9_1})
    {
        SCOPED_TRACE(level);
        // A new environment for each level, so recorded calls, releases and errors do not carry
        // over from one pass of the loop to the next.
        D3D11TestEnvironment env;
        D3D11GfxDevice* device = env.CreateDeviceAtLevel(level);
        ASSERT_NE(nullptr, device);
        ScopedGfxDevice current{device};
        const bool level9 = level == D3D_FEATURE_LEVEL_9_1;
        // Relies on the level-9 indices being ordered below the one for 10_0.
        ASSERT_EQ(level9, gGraphicsCaps.d3d11.featureLevel < kDX11Level10_0);
        // Forgets the calls made while the device was created, so the counts below cover the
        // parsing alone.
        env.layer.calls.clear();
        ShaderErrorList errors;
        const char* text = GetShaderErrorShaderText();
        Prismel::IntShader* shader =
            Prismel::ParseShader(text, std::strlen(text), false, nullptr, errors, kGfxDeviceKindD3D11);
        ASSERT_NE(nullptr, shader);
        EXPECT_TRUE(errors.GetErrors().empty());
        EXPECT_EQ(0, shader->GetFirstSupportedSubShaderIndex());
        Prismel::Pass* pass = shader->GetSubShader(0).GetPass(0);
        ASSERT_NE(nullptr, pass);
        EXPECT_FALSE(pass->IsProgramUnsupported());
        // Kept as plain addresses to compare with the recorded releases; they are not dereferenced
        // after the shader is deleted.
        std::vector<const void*> apiShaders;
        for (int stage : {int(kShaderVertex), int(kShaderFragment)})
        {
            SCOPED_TRACE(stage);
            Prismel::ProgramVariants* programs = pass->GetProgram(stage);
            ASSERT_NE(nullptr, programs);
            ASSERT_EQ(1, programs->GetVariantCount());
            D3D11ShaderProgram* program = dynamic_cast<D3D11ShaderProgram*>(programs->GetVariant(0)->GetGpuProgram());
            ASSERT_NE(nullptr, program);
            EXPECT_EQ(stage, program->GetStage());
            EXPECT_TRUE(program->IsSupported());
            EXPECT_EQ(level9 ? 3 : 4, program->GetLevel());
            ASSERT_NE(nullptr, program->GetShader(0));
            apiShaders.push_back(program->GetShader(0));
        }
        // One creation per stage shows that just the subprogram of the current level was turned
        // into a shader.
        EXPECT_EQ(1, env.layer.CountCalls("CreateVertexShader"));
        EXPECT_EQ(1, env.layer.CountCalls("CreatePixelShader"));
        // Recording is on only around the deletion, so an address found in the list was released
        // by it and not earlier.
        env.layer.recordReleases = true;
        VORNA_DELETE(shader, kMemShader);
        env.layer.recordReleases = false;
        for (const void* apiShader : apiShaders)
            EXPECT_NE(env.layer.releases.end(),
                      std::find_if(env.layer.releases.begin(), env.layer.releases.end(),
                                   [apiShader](const std::pair<const void*, std::string>& release) {
                                       return release.first == apiShader;
                                   }))
                << "released with the shader";
        EXPECT_TRUE(env.layer.errors.empty());
    }
}
