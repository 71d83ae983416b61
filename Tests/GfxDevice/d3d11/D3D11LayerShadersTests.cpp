// The Direct3D 11 layer's shaders and input layouts: what each creation call refuses (malformed
// containers, wrong checksums, another stage's program, class linkage, a missing shader-model 2
// chunk below 10_0, scripted failures, inputs without an element), and the context holding a
// reference on what it binds until its state is cleared.
#include <gtest/gtest.h>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include "Runtime/Utilities/CommandLineArgumentStore.h"

namespace
{
struct LayerShaderFixture
{
    D3D11TestEnvironment env;
    bool ready = false;
    explicit LayerShaderFixture(D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0)
    {
        static const char* const kForced[] = {"player", "-force-feature-level-9-1"};
        SetCommandLineArguments(2, kForced);
        env.layer.hardwareLevels = {level};
        ready = InitializeD3D11();
        SetCommandLineArguments(0, nullptr);
    }
    ~LayerShaderFixture()
    {
        ShutdownD3D11();
        CleanupD3D11();
    }
};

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
    badChecksum[4] ^= 1;
    TestBytes badSize = pixel;
    badSize[24] ^= 4;
    TestBytes badChunk = pixel;
    badChunk[36] = 0xFF;  // the second chunk's offset past the container
    const TestBytes vertex = BuildTestShader(kTestVertexProgram);
    for (const TestBytes* bad : std::initializer_list<const TestBytes*>{&badChecksum, &badSize, &badChunk, &vertex})
        EXPECT_EQ(E_INVALIDARG, CreatePixel(*bad));
    EXPECT_EQ(E_INVALIDARG, CreatePixel(pixel, reinterpret_cast<ID3D11ClassLinkage*>(&fixture)));
    ID3D11VertexShader* shader = nullptr;
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateVertexShader(vertex.data(), vertex.size(), nullptr, &shader));
    EXPECT_EQ(vertex, TestBytes(shader->Bytecode().begin(), shader->Bytecode().end()));
    shader->Release();
    fixture.env.layer.createShaderResults.push_back(E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, CreatePixel(pixel));
    EXPECT_EQ(S_OK, CreatePixel(pixel));
    EXPECT_EQ(8, fixture.env.layer.CountCalls("CreatePixelShader"));
}

TEST(D3D11LayerShaders, BelowLevel10TheShaderModel2ChunkIsRequired)
{
    LayerShaderFixture fixture(D3D_FEATURE_LEVEL_9_1);
    ASSERT_TRUE(fixture.ready);
    const TestBytes pixel = BuildTestShader(kTestPixelPlain);
    EXPECT_EQ(S_OK, CreatePixel(pixel));
    const TestBytes without = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(pixel, kISGN)),
                                                 MakeTestChunk(kOSGN, TestChunkData(pixel, kOSGN)),
                                                 MakeTestChunk(kSHDR, TestChunkData(pixel, kSHDR))});
    EXPECT_EQ(E_INVALIDARG, CreatePixel(without));
}

TEST(D3D11LayerShaders, TheContextHoldsWhatItBindsUntilItsStateIsCleared)
{
    LayerShaderFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11VertexShader* vertex = new ID3D11VertexShader();
    ID3D11DomainShader* domain = new ID3D11DomainShader();
    const TestBytes signature = MakeTestContainer({MakeTestChunk(kISGN, TestChunkData(BuildTestShader(kTestVertexProgram), kISGN))});
    const D3D11_INPUT_ELEMENT_DESC elements[3] = {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, 0, 0},
                                                  {"color", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, 0, 0},
                                                  {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, 0, 0}};
    ID3D11InputLayout* layout = nullptr;
    // Semantic names match without regard to case; an input without an element is refused.
    ASSERT_EQ(S_OK, GetD3D11Device()->CreateInputLayout(elements, 3, signature.data(), signature.size(), &layout));
    ID3D11InputLayout* missing = nullptr;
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
    EXPECT_EQ(2u, vertex->References());
    EXPECT_EQ(2u, layout->References());
    context->VSSetShader(nullptr, nullptr, 0);
    EXPECT_EQ(1u, vertex->References());
    context->ClearState();
    EXPECT_EQ(1u, domain->References());
    EXPECT_EQ(1u, layout->References());
    EXPECT_EQ(nullptr, context->InputLayout());
    const std::string calls = fixture.env.layer.CallNames();
    EXPECT_EQ("VSSetShader DSSetShader IASetInputLayout VSSetShader ClearState", calls.substr(calls.find("VSSetShader")));
    vertex->Release();
    domain->Release();
    layout->Release();
}
