// Direct3D 11 input layouts over the recording layer: interned signatures shared by programs,
// one layout per channel layout and signature, the absent channels' template elements, the
// formats of present channels, the immediate layout, no layout without a signature, the context
// reached once per change, and every generated program with every test mesh's channels passing
// the layer's semantic check.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Tests/GfxDevice/d3d11/D3D11TestEnvironment.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"

namespace
{
// Members are built in declaration order, so env exists before the initializer of ready starts
// Direct3D. Each test checks ready before it uses the cache.
struct LayoutFixture
{
    D3D11TestEnvironment env;
    D3D11InputLayoutCache cache;
    bool ready = InitializeD3D11();
    // The layouts are cleared while the device still exists. The current signature is global and
    // can point to one interned by this cache, so it is set to null before the cache member is
    // destroyed, which happens after this body.
    ~LayoutFixture()
    {
        cache.ClearInputLayouts();
        SetCurrentInputSignature(nullptr);
        ShutdownD3D11();
        CleanupD3D11();
    }
    // Returns the cache's own signature, or null if the bytes hold none. Equal signatures give the
    // same pointer, so tests can compare addresses.
    const D3D11InputSignature* Intern(const TestBytes& container)
    {
        return cache.InternInputSignature(container.data(), container.size());
    }
};

const ID3D11InputLayout::Element* Find(const ID3D11InputLayout* layout, const char* name, UINT index)
{
    for (const ID3D11InputLayout::Element& element : layout->Elements())
        if (element.semanticName == name && element.semanticIndex == index)
            return &element;
    return nullptr;
}
}  // namespace

// Each Intern call gets a freshly built container, so equal pointers can come only from comparing
// signature contents. Layouts are then found by signature and channels: a and b share one, while
// another mask or another signature makes a new one.
TEST(D3D11InputLayoutCache, EqualSignaturesShareOneSignatureAndOneLayoutPerChannelLayout)
{
    LayoutFixture fixture;
    ASSERT_TRUE(fixture.ready);
    const D3D11InputSignature* a = fixture.Intern(BuildTestShader(kTestVertexProgram));
    const D3D11InputSignature* b = fixture.Intern(BuildTestShader(kTestVertexProgram));
    const D3D11InputSignature* other = fixture.Intern(BuildTestShader(kTestVertexNormals));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(2u, fixture.cache.GetSignatureCount());
    // The interned form is a one-chunk container of the "ISGN" chunk with its checksum.
    const TestBytes signature(a->begin(), a->end());
    EXPECT_EQ(std::vector<uint32_t>({kISGN}), TestChunkTags(signature));
    EXPECT_EQ(TestChunkData(BuildTestShader(kTestVertexProgram), kISGN), TestChunkData(signature, kISGN));
    EXPECT_TRUE(TestChecksumMatches(signature));
    // A container without an input signature has none.
    EXPECT_EQ(nullptr, fixture.Intern(MakeTestContainer({MakeTestChunk(kOSGN, {})})));
    EXPECT_EQ(nullptr, fixture.Intern(TestBytes(40, 7)));

    // No current signature is set yet, so there is nothing to build a layout against and the
    // result is null for a valid mask too.
    EXPECT_EQ(nullptr, fixture.cache.GetInputLayoutForChannelMask(1));
    SetCurrentInputSignature(a);
    ID3D11InputLayout* first = fixture.cache.GetInputLayoutForChannelMask(0x0F);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("InputLayout-6", first->GetDebugName());
    SetCurrentInputSignature(b);
    EXPECT_EQ(first, fixture.cache.GetInputLayoutForChannelMask(0x0F));
    EXPECT_NE(first, fixture.cache.GetInputLayoutForChannelMask(0x09));
    SetCurrentInputSignature(other);
    EXPECT_NE(first, fixture.cache.GetInputLayoutForChannelMask(0x0F));
    // Four lookups, three layouts: (a, 0x0F), (a, 0x09) and (other, 0x0F). The lookup through b
    // with 0x0F finds the first.
    EXPECT_EQ(3, fixture.env.layer.CountCalls("CreateInputLayout"));
    EXPECT_EQ(3u, fixture.cache.GetLayoutCount());
}

TEST(D3D11InputLayoutCache, ChannelsGiveTheirSlotsOffsetsAndFormatsAndAbsentOnesTheTemplate)
{
    LayoutFixture fixture;
    ASSERT_TRUE(fixture.ready);
    SetCurrentInputSignature(fixture.Intern(BuildTestShader(kTestVertexNormals)));
    // Position, colour and both coordinates packed in one stream; no normal, no tangent.
    ID3D11InputLayout* layout = fixture.cache.GetInputLayoutForChannelMask(0x1D);
    ASSERT_NE(nullptr, layout);
    ASSERT_EQ(6u, layout->Elements().size());
    // The mask 0x1D is 1 + 4 + 8 + 16: position, colour and the two coordinates. Packed sizes of
    // 12, 4, 8 and 8 bytes give the offsets 0, 12, 16 and 24. Normal (2) and tangent (32) are
    // absent, yet each still gets an element with its own format at slot 0, offset 0, so a program
    // that reads them can be matched.
    const struct
    {
        const char* name;
        UINT index, slot, offset;
        DXGI_FORMAT format;
    } expected[] = {{"POSITION", 0, 0, 0, DXGI_FORMAT_R32G32B32_FLOAT}, {"NORMAL", 0, 0, 0, DXGI_FORMAT_R32G32B32_FLOAT},
                    {"COLOR", 0, 0, 12, DXGI_FORMAT_R8G8B8A8_UNORM},     {"TEXCOORD", 0, 0, 16, DXGI_FORMAT_R32G32_FLOAT},
                    {"TEXCOORD", 1, 0, 24, DXGI_FORMAT_R32G32_FLOAT},    {"TANGENT", 0, 0, 0, DXGI_FORMAT_R32G32B32A32_FLOAT}};
    for (size_t i = 0; i < 6; ++i)
    {
        const ID3D11InputLayout::Element& element = layout->Elements()[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, element.semanticName);
        EXPECT_EQ(expected[i].index, element.semanticIndex);
        EXPECT_EQ(expected[i].slot, element.inputSlot);
        EXPECT_EQ(expected[i].offset, element.alignedByteOffset);
        EXPECT_EQ(expected[i].format, element.format);
        EXPECT_EQ(UINT(D3D11_INPUT_PER_VERTEX_DATA), element.inputSlotClass);
        EXPECT_EQ(0u, element.instanceDataStepRate);
    }

    // Streams, offsets and every format rule, compared byte for byte as keys.
    const struct
    {
        UInt8 format, dimension;
        DXGI_FORMAT expectedFormat;
    } formats[] = {{kVertexFormatFloat, 1, DXGI_FORMAT_R32_FLOAT},     {kVertexFormatFloat, 2, DXGI_FORMAT_R32G32_FLOAT},
                   {kVertexFormatFloat, 3, DXGI_FORMAT_R32G32B32_FLOAT}, {kVertexFormatFloat, 4, DXGI_FORMAT_R32G32B32A32_FLOAT},
                   {kVertexFormatHalf, 2, DXGI_FORMAT_R16G16_FLOAT},    {kVertexFormatHalf, 4, DXGI_FORMAT_R16G16B16A16_FLOAT},
                   {kVertexFormatColor, 1, DXGI_FORMAT_R8G8B8A8_UNORM}, {kVertexFormatHalf, 3, DXGI_FORMAT_UNKNOWN},
                   {kVertexFormatByte, 4, DXGI_FORMAT_UNKNOWN}};
    // A colour is one packed 32-bit value, so dimension 1 becomes the four-component UNORM format.
    // Half with 3 components and byte with 4 map to UNKNOWN; a layout is still returned for them,
    // and the second lookup at the end of the pass must find it again.
    for (const auto& f : formats)
    {
        ChannelInfo channels[kShaderChannelCount] = {};
        channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
        channels[kShaderChannelTexCoord1] = {2, 8, f.format, f.dimension};
        ID3D11InputLayout* made = fixture.cache.GetInputLayout(channels);
        ASSERT_NE(nullptr, made);
        const ID3D11InputLayout::Element* uv1 = Find(made, "TEXCOORD", 1);
        ASSERT_NE(nullptr, uv1);
        EXPECT_EQ(f.expectedFormat, uv1->format) << int(f.format) << " " << int(f.dimension);
        EXPECT_EQ(2u, uv1->inputSlot);
        EXPECT_EQ(8u, uv1->alignedByteOffset);
        EXPECT_EQ(made, fixture.cache.GetInputLayout(channels));
    }
}

// The twelve elements are position, normal, colour, eight texture coordinates and tangent.
// Position and normal take 12 bytes each, so colour is at 24 and the coordinates start at 28.
TEST(D3D11InputLayoutCache, TheImmediateLayoutReadsTheImmediateVertex)
{
    LayoutFixture fixture;
    ASSERT_TRUE(fixture.ready);
    EXPECT_EQ(nullptr, fixture.cache.GetImmediateInputLayout(nullptr));
    const D3D11InputSignature* signature = fixture.Intern(BuildTestShader(kTestVertexNormals));
    ID3D11InputLayout* layout = fixture.cache.GetImmediateInputLayout(signature);
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(layout, fixture.cache.GetImmediateInputLayout(signature));
    EXPECT_EQ("InputLayoutImmediate", layout->GetDebugName());
    ASSERT_EQ(12u, layout->Elements().size());
    EXPECT_EQ(24u, Find(layout, "COLOR", 0)->alignedByteOffset);
    EXPECT_EQ(UINT(DXGI_FORMAT_R8G8B8A8_UNORM), Find(layout, "COLOR", 0)->format);
    for (UINT i = 0; i < 8; ++i)
    {
        ASSERT_NE(nullptr, Find(layout, "TEXCOORD", i));
        // Each coordinate takes 12 bytes: index 3 is at 28 + 36 = 64 and index 7 at 112.
        EXPECT_EQ(28 + 12 * i, Find(layout, "TEXCOORD", i)->alignedByteOffset);
    }
    // The last texture coordinate ends at the 124-byte vertex; the tangent reads the position.
    EXPECT_EQ(124u, Find(layout, "TEXCOORD", 7)->alignedByteOffset + 12);
    EXPECT_EQ(0u, Find(layout, "TANGENT", 0)->alignedByteOffset);
    EXPECT_EQ(12u, Find(layout, "NORMAL", 0)->alignedByteOffset);
}

// SetInputLayout remembers the last layout and drops a repeat. The sequence a, a, b, b, a reaches
// the context three times, since the last a differs from the b before it.
TEST(D3D11InputLayoutCache, ALayoutSetTwiceReachesTheContextOnce)
{
    LayoutFixture fixture;
    ASSERT_TRUE(fixture.ready);
    SetCurrentInputSignature(fixture.Intern(BuildTestShader(kTestVertexProgram)));
    ID3D11InputLayout* a = fixture.cache.GetInputLayoutForChannelMask(0x01);
    ID3D11InputLayout* b = fixture.cache.GetInputLayoutForChannelMask(0x03);
    ID3D11DeviceContext* context = GetD3D11Context();
    SetInputLayout(context, a);
    SetInputLayout(context, a);
    SetInputLayout(context, b);
    SetInputLayout(context, b);
    SetInputLayout(context, a);
    EXPECT_EQ(3, fixture.env.layer.CountCalls("IASetInputLayout"));
    EXPECT_EQ(a, context->InputLayout());
    // Cleared layouts are forgotten: the next set reaches the context.
    fixture.cache.ClearInputLayouts();
    // This direct call goes past SetInputLayout and leaves the context without a layout. Only a
    // real call from SetInputLayout can then make the last check pass, even if the new layout is
    // allocated at the address of the old one.
    context->IASetInputLayout(nullptr);
    SetCurrentInputSignature(fixture.Intern(BuildTestShader(kTestVertexProgram)));
    ID3D11InputLayout* again = fixture.cache.GetInputLayoutForChannelMask(0x01);
    SetInputLayout(context, again);
    EXPECT_EQ(again, context->InputLayout());
}

TEST(D3D11InputLayoutCache, EveryGeneratedProgramWithEveryTestMeshPassesTheSemanticCheck)
{
    LayoutFixture fixture;
    ASSERT_TRUE(fixture.ready);
    // The channel masks of the test meshes: positions only, with normals and coordinates, with
    // colours, with everything, and the skinned-style tangents without colours.
    const UInt32 masks[] = {0x01, 0x0B, 0x07, 0x3F, 0x2B, 0x15};
    // By channel bit, 0x0B is position, normal and first coordinate, 0x07 position, normal and
    // colour, 0x2B the 0x0B set plus tangent, and 0x15 position, colour and second coordinate.
    // Absent channels are filled from the template, so both programs find what they read under
    // each of these masks.
    for (int which : {int(kTestVertexProgram), int(kTestVertexNormals)})
    {
        SetCurrentInputSignature(fixture.Intern(BuildTestShader(which)));
        for (UInt32 mask : masks)
            EXPECT_NE(nullptr, fixture.cache.GetInputLayoutForChannelMask(mask)) << which << " " << mask;
    }
    EXPECT_TRUE(fixture.env.layer.errors.empty());
    // A signature reading a semantic outside the six channels is refused by the layer.
    const TestBytes skinned = MakeTestContainer({MakeTestSignatureChunk(kISGN, {{"BLENDWEIGHT", 0, 0, 0, 0xF, 0xF}})});
    // BLENDWEIGHT has no channel and no template element, so even the full mask 0x3F leaves it
    // unmatched. Creation fails, the lookup returns null and the layer notes one error that names
    // the semantic.
    SetCurrentInputSignature(fixture.Intern(skinned));
    EXPECT_EQ(nullptr, fixture.cache.GetInputLayoutForChannelMask(0x3F));
    ASSERT_EQ(1u, fixture.env.layer.errors.size());
    EXPECT_NE(std::string::npos, fixture.env.layer.errors[0].find("BLENDWEIGHT"));
    fixture.env.layer.errors.clear();
}
