// The Direct3D 11 layer's shaders and input layouts: what each creation call refuses (malformed
// containers, wrong checksums, another stage's program, class linkage, a missing shader-model 2
// chunk below 10_0 and one past shader model 2's register files, scripted failures, inputs without
// an element), and the context holding a
// reference on what it binds until its state is cleared.
#include <gtest/gtest.h>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"

namespace
{
// Brings a device up at one feature level for a test and takes it down when the scope ends. The
// environment is a member, so it is destroyed only after the destructor body has run, and the
// shutdown calls still find it alive.
struct LayerShaderFixture
{
    D3D11TestEnvironment env;
    bool ready = false;
    explicit LayerShaderFixture(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0)
    {
        static const char* const kForced[] = {"player", "-force-feature-level-9-1"};
        SetCommandLineArguments(2, kForced);
        // The command line is the same for every test, so the level under test comes from this
        // one-entry list. It has to be filled before InitializeD3D11 runs.
        env.layer.hardwareLevels = {level};
        ready = InitializeD3D11();
        // The arguments are dropped as soon as the device is up, so that later tests don't inherit
        // the switch.
        SetCommandLineArguments(0, nullptr);
    }
    ~LayerShaderFixture()
    {
        ShutdownD3D11();
        CleanupD3D11();
    }
};

// Returns only the result code: a shader that was made is released at once, so callers own nothing
// and can call this repeatedly.
HRESULT CreatePixel(const TestBytes& bytes, ID3D11ClassLinkage* linkage = nullptr)
{
    ID3D11PixelShader* shader = nullptr;
    const HRESULT result = GetD3D11Device()->CreatePixelShader(bytes.data(), bytes.size(), linkage, &shader);
    if (shader != nullptr)
        shader->Release();
    return result;
}
}  // namespace

TEST(D3D11LayerShaders, CreationChecksTheContainerTheStageAndTheLevel9Chunk)
{
    LayerShaderFixture fixture;
    ASSERT_TRUE(fixture.ready);
    const TestBytes pixel = BuildTestShader(kTestPixelPlain);
    EXPECT_EQ(S_OK, CreatePixel(pixel));
    TestBytes badChecksum = pixel;
    // A container opens with a four-byte tag, so byte 4 is the first of the sixteen checksum
    // bytes. One flipped bit there leaves the program itself intact.
    badChecksum[4] ^= 1;
    TestBytes badSize = pixel;
    // Tag, checksum and version take 4 + 16 + 4 bytes, so byte 24 is the low byte of the stated
    // total size, which now disagrees with the size passed in.
    badSize[24] ^= 4;
    TestBytes badChunk = pixel;
    badChunk[36] = 0xFF;  // the second chunk's offset past the container
    const TestBytes vertex = BuildTestShader(kTestVertexProgram);
    // The vertex program is intact, as its creation as a vertex shader below shows, so its refusal
    // here is about the stage alone.
    for (const TestBytes* bad : std::initializer_list<const TestBytes*>{&badChecksum, &badSize, &badChunk, &vertex})
        EXPECT_EQ(E_INVALIDARG, CreatePixel(*bad));
    // This pointer is merely non-null and points at no class linkage, so the layer has to refuse
    // it without calling through it.
    EXPECT_EQ(E_INVALIDARG, CreatePixel(pixel, reinterpret_cast<ID3D11ClassLinkage*>(&fixture)));
    ID3D11VertexShader* shader = nullptr;
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateVertexShader(vertex.data(), vertex.size(), nullptr, &shader));
    EXPECT_EQ(vertex, TestBytes(shader->Bytecode().begin(), shader->Bytecode().end()));
    shader->Release();
    // A scripted result is used up by one creation: the next call fails with it and the one after
    // succeeds again.
    fixture.env.layer.createShaderResults.push_back(E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, CreatePixel(pixel));
    EXPECT_EQ(S_OK, CreatePixel(pixel));
    // Refused calls count too: one good, four bad, one with linkage and two around the scripted
    // failure make eight.
    EXPECT_EQ(8, fixture.env.layer.CountCalls("CreatePixelShader"));
}

TEST(D3D11LayerShaders, BelowLevel10TheShaderModel2ChunkIsRequired)
{
    LayerShaderFixture fixture(D3D_FEATURE_LEVEL_9_1);
    ASSERT_TRUE(fixture.ready);
    const TestBytes pixel = BuildTestShader(kTestPixelPlain);
    EXPECT_EQ(S_OK, CreatePixel(pixel));
    // Rebuilds the container just accepted from its two signatures and its shader-model 4 program,
    // so the shader-model 2 chunk is what is left out.
    const TestBytes without = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(pixel, kISGN)),
                                                 MakeTestChunk(kOSGN, TestChunkData(pixel, kOSGN)),
                                                 MakeTestChunk(kSHDR, TestChunkData(pixel, kSHDR))});
    EXPECT_EQ(E_INVALIDARG, CreatePixel(without));
}

namespace
{
// A hand-made program whose only instruction names one register of the kind: mov r/o, v/c. Its
// shader-model 2 twin names the same registers.
enum OverCase { kTemporary, kConstant, kTexCoordOutput, kTexCoordInput };
// Moves a source through a temporary to an output, with the number placed on the register kind
// under test and the other kinds kept low. For kTemporary and 12 the program is mov r12, v0; mov
// o0, r12; ret. Only kTexCoordInput builds a pixel shader.
TestBytes ProgramNaming(OverCase which, int number)
{
    const bool vertex = which != kTexCoordInput;
    ShaderBuilder* builder = CreateShaderBuilder(4, 0, vertex ? 1 : 0);
    if (vertex)
        AddInput(builder, "POSITION", 0, 0, 4);
    // Registers 0 to number are all declared, so the one the program names is the last of them:
    // number 8 declares v0 to v8.
    for (int i = 0; !vertex && i <= number; ++i)
        AddInput(builder, "TEXCOORD", i, i, 4);
    for (int i = 0; vertex && which == kTexCoordOutput && i <= number; ++i)
        AddOutput(builder, "TEXCOORD", i, i, 4);
    // The position follows the texture coordinates: with number 8 they fill o0 to o8 and the
    // position goes to o9.
    const int target = vertex && which == kTexCoordOutput ? number + 1 : 0;
    AddOutput(builder, vertex ? "SV_POSITION" : "SV_Target", 0, target, 4);
    // A size of number + 1 makes c[number] the last constant in the buffer.
    DeclareConstantBuffer(builder, 0, which == kConstant ? number + 1 : 1);
    DualShaderEmitter e(GetShaderBuilderEmitter(builder), builder);
    const int temporary = which == kTemporary ? number : 0;
    e.Op(kSM4OpMov);
    e.Dest('r', temporary, kMaskXYZW);
    e.Source(which == kConstant ? 'c' : 'v', which == kConstant || which == kTexCoordInput ? number : 0, kSwizzleXYZW);
    e.Op(kSM4OpMov);
    e.Dest('o', which == kTexCoordOutput ? number : target, kMaskXYZW);
    e.Source('r', temporary, kSwizzleXYZW);
    // The move above went to the texture coordinate in this case, so the position gets its own
    // move from the same temporary.
    if (which == kTexCoordOutput)
    {
        e.Op(kSM4OpMov);
        e.Dest('o', target, kMaskXYZW);
        e.Source('r', temporary, kSwizzleXYZW);
    }
    e.Op(kSM4OpRet);
    size_t size = 0;
    UInt8* bytes = FinishShaderBuilder(builder, &size);
    DestroyShaderBuilder(builder);
    // The bytes outlive the builder but belong to the caller, so they are copied before the block
    // is freed.
    TestBytes container(bytes, bytes + size);
    VORNA_FREE(kMemGfxDevice, bytes);
    return container;
}

// The stage chosen here has to agree with the one ProgramNaming builds for the same case, or the
// creation would be refused for its stage instead of its registers.
HRESULT CreateNaming(OverCase which, int number)
{
    const TestBytes bytes = ProgramNaming(which, number);
    if (which == kTexCoordInput)
        return CreatePixel(bytes);
    ID3D11VertexShader* shader = nullptr;
    const HRESULT result = GetD3D11Device()->CreateVertexShader(bytes.data(), bytes.size(), nullptr, &shader);
    if (shader != nullptr)
        shader->Release();
    return result;
}
}  // namespace

// Feature level 9 runs the shader-model 2 twin: like the hardware, the layer refuses one that
// names a register past vs_2_0's or ps_2_0's files (12 temporaries, 256 vertex constants, 8
// texture-coordinate outputs and inputs); 11_0 runs the shader-model 4 program and takes them.
TEST(D3D11LayerShaders, AtLevel9AShaderModel2TwinPastItsRegisterFilesIsRefused)
{
    // Registers count from zero, so a file of 12 temporaries ends at r11: 11 is the last number
    // taken and 12 the first refused.
    const struct
    {
        OverCase which;
        int last, past;
    } cases[] = {{kTemporary, 11, 12}, {kConstant, 255, 256}, {kTexCoordOutput, 7, 8}, {kTexCoordInput, 7, 8}};
    for (D3D_FEATURE_LEVEL level : {D3D_FEATURE_LEVEL_9_1, D3D_FEATURE_LEVEL_11_0})
    {
        // Declared inside the loop, so one level's device is shut down before the next is
        // initialised.
        LayerShaderFixture fixture(level);
        ASSERT_TRUE(fixture.ready);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << std::hex << level << std::dec << ", case " << int(c.which));
            EXPECT_EQ(S_OK, CreateNaming(c.which, c.last));
            // Level values rise with the level, so only 9_1 expects a refusal. Success at 11_0
            // shows that the same program is otherwise well formed.
            EXPECT_EQ(level < D3D_FEATURE_LEVEL_10_0 ? E_INVALIDARG : S_OK, CreateNaming(c.which, c.past));
        }
    }
}

TEST(D3D11LayerShaders, TheContextHoldsWhatItBindsUntilItsStateIsCleared)
{
    LayerShaderFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11DeviceContext* context = GetD3D11Context();
    // The shaders are made directly, not by the device. Each starts with one reference, which the
    // test owns and gives up at the end.
    ID3D11VertexShader* vertex = new ID3D11VertexShader();
    ID3D11DomainShader* domain = new ID3D11DomainShader();
    const TestBytes signature = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(BuildTestShader(kTestVertexProgram), kISGN))});
    // Offsets are packed: three floats end at byte 12, and four colour bytes end at 16.
    const D3D11_INPUT_ELEMENT_DESC elements[3] = {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                                  {"color", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0},
                                                  {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, 0, 0}};
    ID3D11InputLayout* layout = nullptr;
    // Semantic names match without regard to case; an input without an element is refused.
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateInputLayout(elements, 3, signature.data(), signature.size(), &layout));
    ID3D11InputLayout* missing = nullptr;
    // Passing two of the three elements leaves the TEXCOORD input without one.
    EXPECT_EQ(E_INVALIDARG, GetD3D11Device()->CreateInputLayout(elements, 2, signature.data(), signature.size(), &missing));
    EXPECT_EQ(nullptr, missing);
    ASSERT_EQ(1u, fixture.env.layer.errors.size());
    fixture.env.layer.errors.clear();
    EXPECT_EQ(3u, layout->Elements().size());
    EXPECT_EQ("color", layout->Elements()[1].semanticName);

    context->VSSetShader(vertex, nullptr, 0);
    context->DSSetShader(domain, nullptr, 0);
    context->IASetInputLayout(layout);
    EXPECT_EQ(vertex, context->Shader(kD3D11LayerVertexStage));
    EXPECT_EQ(domain, context->Shader(kD3D11LayerDomainStage));
    EXPECT_EQ(layout, context->InputLayout());
    // One reference is the test's and the other the context's.
    EXPECT_EQ(2u, vertex->References());
    EXPECT_EQ(2u, layout->References());
    // Binding null gives up the context's reference to the vertex shader alone; the domain shader
    // and the layout stay bound for ClearState to release.
    context->VSSetShader(nullptr, nullptr, 0);
    EXPECT_EQ(1u, vertex->References());
    context->ClearState();
    EXPECT_EQ(1u, domain->References());
    EXPECT_EQ(1u, layout->References());
    EXPECT_EQ(nullptr, context->InputLayout());
    const std::string calls = fixture.env.layer.CallNames();
    // The log is cut at the first VSSetShader, so calls recorded during setup don't matter.
    EXPECT_EQ("VSSetShader DSSetShader IASetInputLayout VSSetShader ClearState", calls.substr(calls.find("VSSetShader")));
    vertex->Release();
    domain->Release();
    layout->Release();
}
