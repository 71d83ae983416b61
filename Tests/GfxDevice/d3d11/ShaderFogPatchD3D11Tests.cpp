// Fog patches of shader containers: the "FOG" signature element, the inserted declarations and
// temporaries, the redirected position and colour writes and the appended code, checked token by
// token on hand-built programs; the pixel variants run by the evaluator against the fog formulas
// and against the Direct3D 9 variant of the same program; containers that must not be patched,
// damaged ones among them, are left unchanged.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/d3d11/ShaderContainerTestSupport.h"

namespace
{
typedef std::vector<uint32_t> Tokens;
const uint32_t kVertexVersion = 0x00010040, kPixelVersion = 0x00000040;
const uint32_t kRet = 0x0100003E;

// Copying the bytes gives the representation of the float without reading it through a pointer of
// another type.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// dcl_input v0.xyzw; dcl_output_siv o0.xyzw, position; dcl_output o1.xy.
const Tokens kVertexDeclarations = {0x0300005F, 0x001010F2, 0, 0x04000067, 0x001020F2, 0, 1, 0x03000065, 0x00102032, 1};
// mov o0.xyzw, v0.xyzw; mov o1.xy, v0.xyxx; ret
const Tokens kVertexCode = {0x05000036, 0x001020F2, 0, 0x00101E46, 0, 0x05000036, 0x00102032, 1, 0x00101046, 0, kRet};

Tokens Join(std::initializer_list<Tokens> parts)
{
    Tokens joined;
    for (const Tokens& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TestBytes VertexInputSignature() { return MakeTestSignatureChunk(kISGN, {{"POSITION", 0, 0, 0, 0xF, 0xF}}); }
// The second mask of an output element marks components that are not written: 0xC for a coordinate
// that writes only x and y, 0 for the full position. The register is a parameter so that a test
// can occupy register 14, which the fog output needs.
TestBytes VertexOutputSignature(uint32_t texcoordRegister = 1)
{
    return MakeTestSignatureChunk(kOSGN, {{"SV_POSITION", 0, 1, 0, 0xF, 0}, {"TEXCOORD", 0, 0, texcoordRegister, 0x3, 0xC}});
}

// The tag can be changed to "SHEX" while version and tokens stay the same, as both kinds of
// program chunk share one layout.
TestBytes VertexShader(const Tokens& tokens, uint32_t tag = kSHDR)
{
    return MakeTestContainer({VertexInputSignature(), VertexOutputSignature(), MakeTestProgramChunk(tag, kVertexVersion, tokens)});
}

// dcl_input_ps linear v0.xyzw; dcl_output o0.xyzw.
const Tokens kPixelDeclarations = {0x03001062, 0x001010F2, 0, 0x03000065, 0x001020F2, 0};
const Tokens kPixelCode = {0x05000036, 0x001020F2, 0, 0x00101E46, 0, kRet};

TestBytes PixelShader(const Tokens& tokens)
{
    return MakeTestContainer({MakeTestSignatureChunk(kISGN, {{"TEXCOORD", 0, 0, 0, 0xF, 0xF}}),
                              MakeTestSignatureChunk(kOSGN, {{"SV_Target", 0, 0, 0, 0xF, 0}}),
                              MakeTestProgramChunk(kSHDR, kPixelVersion, tokens)});
}

dynamic_array<UInt8> ToArray(const TestBytes& bytes)
{
    dynamic_array<UInt8> array;
    array.assign(bytes.data(), bytes.data() + bytes.size());
    return array;
}

TestBytes FromArray(const dynamic_array<UInt8>& array) { return TestBytes(array.begin(), array.end()); }

// Drops the version and length words. The size check also covers a container without a program,
// where begin() + 2 would lie past the end.
Tokens ProgramTokens(const TestBytes& container)
{
    const Tokens words = TestProgramWords(container);
    return words.size() < 2 ? Tokens() : Tokens(words.begin() + 2, words.end());
}

// The bytes are copied back whether or not the patch succeeded, so that a refused shader can be
// compared with its original.
bool PatchVertex(const TestBytes& shader, TestBytes& patched)
{
    dynamic_array<UInt8> bytes = ToArray(shader);
    const bool done = PatchVertexShaderForFog(bytes);
    patched = FromArray(bytes);
    return done;
}

bool PatchPixel(const TestBytes& shader, int mode, TestBytes& patched)
{
    dynamic_array<UInt8> bytes = ToArray(shader);
    const bool done = PatchPixelShaderForFog(bytes, mode);
    patched = FromArray(bytes);
    return done;
}

// The signature element i of a signature chunk's data: name offset ... masks word.
std::vector<uint32_t> Element(const TestBytes& data, size_t i)
{
    std::vector<uint32_t> words;
    // Elements start after the 8-byte header and take six words each: name offset, semantic index,
    // system value, component type, register, masks.
    for (size_t w = 0; w < 6; ++w)
        words.push_back(TestWord(data.data() + 8 + 24 * i + 4 * w));
    return words;
}

// The fog factors the device writes to cb11[1].
D3D11ShaderRegisters::Vector FogFactors(float start, float end, float density)
{
    // The first two scale the density for powers of two: 1 / sqrt(ln 2) for the squared exponent
    // and 1 / ln 2 for the plain one. The last two turn the linear formula into d * z + w: for 10
    // to 60 they are -0.02 and 1.2, so d = 35 gives 0.5. With start equal to end they are not
    // finite, so an exponential variant whose result depended on them would miss the expected
    // values.
    return {density * 1.2011224f, density * 1.442695f, -1.0f / (end - start), end / (end - start)};
}

// The reference is computed in double from the textbook formulas, apart from the scaled constants
// above. Only the linear form needs clamping, since the exponentials stay between 0 and 1 for the
// distances used. Whatever is neither linear nor exponential is taken as exponential squared.
double ExpectedFogFactor(int mode, double start, double end, double density, double d)
{
    if (mode == kFogLinear)
        return std::min(1.0, std::max(0.0, (end - d) / (end - start)));
    if (mode == kFogExp)
        return std::exp(-density * d);
    return std::exp(-(density * d) * (density * d));
}

// A failed assembly leaves the buffer null and gives an empty result, which the caller asserts
// against. The tokens are copied out before the buffer is released.
std::vector<uint32_t> AssembleD3D9(const std::string& text)
{
    ID3DXBuffer* shader = nullptr;
    D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr, 0, &shader, nullptr);
    std::vector<uint32_t> tokens;
    if (shader != nullptr)
    {
        tokens.resize(shader->GetBufferSize() / 4);
        std::memcpy(tokens.data(), shader->GetBufferPointer(), tokens.size() * 4);
        shader->Release();
    }
    return tokens;
}
}  // namespace

// The patch needs the position's depth after the shader has computed it, and shader-model 4
// outputs cannot be read back. Position writes therefore go to a temporary, which is copied to o0
// just before the return, with its z going to the fog output.
TEST(ShaderFogPatchD3D11, VertexShaderGetsTheFogOutputAndItsPositionThroughATemporary)
{
    const TestBytes shader = VertexShader(Join({kVertexDeclarations, kVertexCode}));
    TestBytes patched;
    ASSERT_TRUE(PatchVertex(shader, patched));
    EXPECT_TRUE(TestChecksumMatches(patched));

    const TestBytes before = TestChunkData(shader, kOSGN), after = TestChunkData(patched, kOSGN);
    // The signature grows by one 24-byte element and the four bytes of "FOG" with its terminator.
    ASSERT_EQ(before.size() + 28, after.size());
    EXPECT_EQ(3u, TestWord(after.data()));
    // The names lie behind the table, so one more element moves every existing name offset by 24.
    EXPECT_EQ(Element(before, 0)[0] + 24, Element(after, 0)[0]);
    EXPECT_EQ(Element(before, 1)[0] + 24, Element(after, 1)[0]);
    // The new name comes after the old ones and their padding. Register 14 carries one float in x,
    // and 0x0E01 says that x is written and the other three are not.
    EXPECT_EQ(std::vector<uint32_t>({uint32_t(before.size() + 24), 0, 0, 3, 14, 0x0E01}), Element(after, 2));
    EXPECT_EQ(0, std::memcmp(after.data() + before.size() + 24, "FOG", 4));
    // The old names and padding are carried over byte for byte, from 8 + 2 * 24 = 56 to 8 + 3 * 24
    // = 80.
    EXPECT_EQ(0, std::memcmp(after.data() + 80, before.data() + 56, before.size() - 56));
    EXPECT_EQ(TestChunkData(shader, kISGN), TestChunkData(patched, kISGN));

    // The two new declarations follow the existing ones. The write to o1 stays as it was, since
    // only the position register is redirected.
    const Tokens expected = Join({kVertexDeclarations,
                                  {0x03000065, 0x00102011, 14, 0x02000068, 1},
                                  {0x05000036, 0x001000F2, 0, 0x00101E46, 0},  // mov r0.xyzw, v0
                                  {0x05000036, 0x00102032, 1, 0x00101046, 0},
                                  {0x05000036, 0x001020F2, 0, 0x00100E46, 0},  // mov o0.xyzw, r0.xyzw
                                  {0x05000036, 0x00102012, 14, 0x00100AA6, 0},  // mov o14.x, r0.zzzz
                                  {kRet}});
    EXPECT_EQ(expected, ProgramTokens(patched));
    const Tokens words = TestProgramWords(patched);
    EXPECT_EQ(kVertexVersion, words[0]);
    EXPECT_EQ(expected.size() + 2, words[1]);

    // Running the program checks the meaning as well as the tokens: the position must arrive
    // unchanged, and o14.x must be its z, 3.
    D3D11ShaderRegisters registers;
    registers.input[0] = {1, 2, 3, 4};
    std::string error;
    ASSERT_TRUE(EvaluateD3D11Shader(words, registers, D3D11SampleFn(), &error)) << error;
    EXPECT_EQ(registers.input[0], registers.output[0]);
    EXPECT_EQ(3.0f, registers.output[14][0]);
    EXPECT_EQ(2.0f, registers.output[1][1]);
}

// The patch has to step from instruction to instruction and from operand to operand by their
// encoded lengths. A plain search for token values would be misled by the data planted here.
TEST(ShaderFogPatchD3D11, TheWalkSkipsCustomDataAndImmediatesByTheirLengthsAndGrowsTheTemporaries)
{
    // An immediate constant buffer among the declarations whose data looks like a position
    // declaration of register 5, and a four-component immediate whose second value looks like an
    // operand of o0: neither may be taken for what it resembles.
    const Tokens icb = {0x00001835, 6, 0x04000067, 0x001020F2, 5, 1};
    // The shader already uses r0 and r1, so the new temporary must be r2 and the declared count
    // must rise to 3. Reusing r0 or r1 could overwrite the shader's own values.
    const Tokens temps = {0x02000068, 2};
    // The first mov is eight words long because its immediate holds four values; the second of
    // them equals the destination token of o0 and the third its register index. The later add
    // writes just o0.x, which checks that the write mask survives the redirection.
    const Tokens code = {0x08000036, 0x001000F2, 1, 0x00004002, FloatBits(1), 0x001020F2, 0, FloatBits(1),  // mov r1, l(...)
                         0x05000036, 0x001020F2, 0, 0x00101E46, 0,  // mov o0.xyzw, v0
                         0x07000000, 0x00102012, 0, 0x0010100A, 0, 0x0010100A, 1,  // add o0.x, v0.x, v1.x
                         kRet};
    const TestBytes shader = VertexShader(Join({kVertexDeclarations, icb, temps, code}), kSHEX);
    TestBytes patched;
    ASSERT_TRUE(PatchVertex(shader, patched));
    // The temporaries declaration is changed where it stands instead of being added a second time,
    // so the fog output declaration follows it.
    const Tokens expected = Join({kVertexDeclarations, icb, {0x02000068, 3}, {0x03000065, 0x00102011, 14},
                                  {0x08000036, 0x001000F2, 1, 0x00004002, FloatBits(1), 0x001020F2, 0, FloatBits(1)},
                                  {0x05000036, 0x001000F2, 2, 0x00101E46, 0},
                                  {0x07000000, 0x00100012, 2, 0x0010100A, 0, 0x0010100A, 1},
                                  {0x05000036, 0x001020F2, 0, 0x00100E46, 2},
                                  {0x05000036, 0x00102012, 14, 0x00100AA6, 2},
                                  {kRet}});
    EXPECT_EQ(expected, ProgramTokens(patched));
    EXPECT_EQ(std::vector<uint32_t>({0x4E475349, 0x4E47534F, kSHEX}), TestChunkTags(patched));
}

// The program comes before both signatures here, so the patch has to find its chunks by tag and
// cannot rely on their position.
TEST(ShaderFogPatchD3D11, ChunksArePatchedInPlaceAndOthersKept)
{
    const TestBytes stat = MakeTestChunk(kSTAT, TestBytes{1, 2, 3, 4, 5, 6, 7, 8});
    const TestBytes shader = MakeTestContainer({stat, MakeTestProgramChunk(kSHDR, kVertexVersion, Join({kVertexDeclarations, kVertexCode})),
                                                VertexOutputSignature(), VertexInputSignature()});
    TestBytes patched;
    ASSERT_TRUE(PatchVertex(shader, patched));
    EXPECT_EQ(std::vector<uint32_t>({kSTAT, kSHDR, kOSGN, kISGN}), TestChunkTags(patched));
    EXPECT_EQ(TestChunkData(shader, kSTAT), TestChunkData(patched, kSTAT));
    EXPECT_EQ(TestChunkData(shader, kOSGN).size() + 28, TestChunkData(patched, kOSGN).size());
    // The 15 added tokens are the output declaration (3), the temporaries declaration (2) and two
    // movs of 5.
    EXPECT_EQ(ProgramTokens(shader).size() + 15, ProgramTokens(patched).size());
}

TEST(ShaderFogPatchD3D11, PixelVariantsBlendTowardsTheFogColourLikeTheDirect3D9Variant)
{
    const TestBytes shader = PixelShader(Join({kPixelDeclarations, kPixelCode}));
    const D3D11ShaderRegisters::Vector colour = {0.8f, 0.4f, 0.2f, 0.6f}, fogColour = {0.1f, 0.3f, 0.5f, 1.0f};
    // The linear cases have a range that starts away from zero and one that spans all the
    // distances tested. The exponential cases leave start and end at 0 and set only the density.
    const struct
    {
        int mode;
        float start, end, density;
    } cases[] = {{kFogLinear, 10, 60, 0}, {kFogLinear, 0, 100, 0}, {kFogExp, 0, 0, 0.03f}, {kFogExp2, 0, 0, 0.02f}};
    const std::string d3d9Text = "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " start " << c.start << " end " << c.end);
        TestBytes patched;
        ASSERT_TRUE(PatchPixel(shader, c.mode, patched));
        EXPECT_TRUE(TestChecksumMatches(patched));
        // The insertion is nine words at the end of the existing declarations. One temporary takes
        // the colour in place of o0, and the other serves the fog factor.
        const Tokens tokens = ProgramTokens(patched);
        // Input 14, then buffer 11 of two vectors, then two temporaries.
        const Tokens inserted = {0x03001062, 0x00101011, 14, 0x04000059, 0x00208002, 11, 2, 0x02000068, 2};
        ASSERT_GE(tokens.size(), kPixelDeclarations.size() + inserted.size());
        EXPECT_TRUE(std::equal(inserted.begin(), inserted.end(), tokens.begin() + kPixelDeclarations.size()));
        const TestBytes input = TestChunkData(patched, kISGN);
        // The new input element is the counterpart of the vertex shader's fog output: the same
        // register 14 and x alone, here both present and read (0x0101).
        EXPECT_EQ(std::vector<uint32_t>({uint32_t(TestChunkData(shader, kISGN).size() + 24), 0, 0, 3, 14, 0x0101}),
                  Element(input, 1));

        EngineString d3d9 = d3d9Text.c_str();
        // The last two arguments correspond to c0 and c1, which are filled below with the fog
        // colour and the factors.
        ASSERT_TRUE(PatchPixelShaderFog(d3d9, c.mode, 0, 1));
        const std::vector<uint32_t> d3d9Tokens = AssembleD3D9(d3d9.c_str());
        ASSERT_FALSE(d3d9Tokens.empty());
        const D3D11ShaderRegisters::Vector factors = FogFactors(c.start, c.end, c.density);
        // Distances from 0 to 100 pass both ends of the 10 to 60 range, so the clamp is met at 1
        // and at 0 as well as the slope between.
        for (int d = 0; d <= 100; ++d)
        {
            D3D11ShaderRegisters registers;
            registers.input[0] = colour;
            registers.input[14][0] = float(d);
            // Buffer 11 holds the fog colour in its first vector and the factors in its second,
            // the order the inserted code reads.
            registers.constantBuffers[11] = {fogColour, factors};
            std::string error;
            ASSERT_TRUE(EvaluateD3D11Shader(TestProgramWords(patched), registers, D3D11SampleFn(), &error)) << error;
            const double f = ExpectedFogFactor(c.mode, c.start, c.end, c.density, d);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(f * colour[i] + (1.0 - f) * fogColour[i], registers.output[0][i], 1e-5) << d << " " << i;
            // Alpha is compared exactly: fog must pass it through without arithmetic, even though
            // the fog colour has an alpha of its own.
            EXPECT_EQ(colour[3], registers.output[0][3]);

            D3D9ShaderRegisters d3d9Registers;
            for (int i = 0; i < 4; ++i)
            {
                d3d9Registers.input[0][i] = colour[size_t(i)];
                d3d9Registers.constF[0][i] = fogColour[size_t(i)];
                d3d9Registers.constF[1][i] = factors[size_t(i)];
            }
            // The distance arrives in the register the Direct3D 9 patch uses for fog, which takes
            // the place of input 14.
            d3d9Registers.input[kD3D9FogRegister][0] = float(d);
            ASSERT_TRUE(EvaluateD3D9Shader(d3d9Tokens, d3d9Registers, D3D9SampleFn(), &error)) << error;
            // The variants are held closer to each other (1e-6) than to the double-precision
            // formula (1e-5), and alpha is included.
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(d3d9Registers.colorOut[0][i], registers.output[0][i], 1e-6) << d << " " << i;
        }
    }
}

// With two writes to o0 the second changes only red. Both have to go to the same temporary, or the
// blend would see an incomplete colour.
TEST(ShaderFogPatchD3D11, EveryColourWriteIsRedirectedAndAFinalNonReturnIsKept)
{
    // mov o0.xyzw, v0.xyzw; add o0.x, v0.x, v0.x (no return at the end).
    const Tokens code = {0x05000036, 0x001020F2, 0, 0x00101E46, 0, 0x07000000, 0x00102012, 0, 0x0010100A, 0, 0x0010100A, 0};
    const TestBytes shader = PixelShader(Join({kPixelDeclarations, code}));
    TestBytes patched;
    ASSERT_TRUE(PatchPixel(shader, kFogLinear, patched));
    const Tokens tokens = ProgramTokens(patched);
    // The nine inserted words are the input declaration (3), the buffer declaration (4) and the
    // temporaries declaration (2).
    const size_t codeAt = kPixelDeclarations.size() + 9;
    const Tokens redirected = {0x05000036, 0x001000F2, 0, 0x00101E46, 0, 0x07000000, 0x00100012, 0, 0x0010100A, 0, 0x0010100A, 0};
    ASSERT_GT(tokens.size(), codeAt + redirected.size());
    EXPECT_TRUE(std::equal(redirected.begin(), redirected.end(), tokens.begin() + codeAt));
    // mad_sat r1.x, v14.xxxx, cb11[1].zzzz, cb11[1].wwww follows at once.
    EXPECT_EQ(0x0B002032u, tokens[codeAt + redirected.size()]);
    // The shader had no return of its own, so its last instruction must stay and the appended code
    // must supply the ending.
    EXPECT_EQ(kRet, tokens.back());

    D3D11ShaderRegisters registers;
    registers.input[0] = {0.25f, 0.5f, 0.75f, 1.0f};
    registers.input[14][0] = 35;
    registers.constantBuffers[11] = {{0, 0, 0, 0}, FogFactors(10, 60, 0)};
    std::string error;
    // Red is 0.25 + 0.25 = 0.5 after the add, then 0.25 after fog. A lost second write would give
    // 0.125.
    ASSERT_TRUE(EvaluateD3D11Shader(TestProgramWords(patched), registers, D3D11SampleFn(), &error)) << error;
    // f = (60 - 35) / 50 = 0.5 towards black: the doubled red and the others halved.
    EXPECT_NEAR(0.25, registers.output[0][0], 1e-6);
    EXPECT_NEAR(0.25, registers.output[0][1], 1e-6);
    EXPECT_NEAR(0.375, registers.output[0][2], 1e-6);
}

TEST(ShaderFogPatchD3D11, ShadersThatCannotBePatchedAreLeftUnchanged)
{
    const Tokens vertex = Join({kVertexDeclarations, kVertexCode});
    const Tokens pixel = Join({kPixelDeclarations, kPixelCode});
    // Takes the tokens by value, so each case alters one word of its own copy and the valid
    // program stays as it is for the next.
    auto withToken = [](Tokens tokens, size_t at, uint32_t value) {
        tokens[at] = value;
        return tokens;
    };
    struct Case
    {
        const char* what;
        TestBytes shader;
        bool vertex;
    };
    // The cases cover registers or buffers already taken, required declarations missing, and
    // lengths that would stall or overrun the walk. Word 6 is the system value of the position
    // declaration. Word 15 is the second mov: length 9 from there would end at 24 in a program of
    // 21 tokens. A temporary count of 0xFFFFFFFF would become 0 when one is added.
    std::vector<Case> cases = {
        {"output signature using register 14",
         MakeTestContainer({VertexInputSignature(), VertexOutputSignature(14), MakeTestProgramChunk(kSHDR, kVertexVersion, vertex)}), true},
        {"no position output", VertexShader(withToken(vertex, 6, 3)), true},
        {"no input signature", MakeTestContainer({VertexOutputSignature(), MakeTestProgramChunk(kSHDR, kVertexVersion, vertex)}), true},
        {"not a container", TestBytes(64, 0), true},
        {"instruction of length 0", VertexShader(withToken(vertex, vertex.size() - 1, 0x0000003E)), true},
        {"instruction past the program", VertexShader(withToken(vertex, 15, 0x09000036)), true},
        {"custom data of length 0", VertexShader(Join({kVertexDeclarations, {0x00001835, 0}, kVertexCode})), true},
        {"custom data past the program", VertexShader(Join({kVertexDeclarations, {0x00001835, 0x7FFFFFFF}, kVertexCode})), true},
        {"temporary count that overflows", VertexShader(Join({kVertexDeclarations, {0x02000068, 0xFFFFFFFF}, kVertexCode})), true},
        {"buffer 11 already declared", PixelShader(Join({kPixelDeclarations, {0x04000059, 0x00208002, 11, 4}, kPixelCode})), false},
        {"no colour output", PixelShader(Join({{0x03001062, 0x001010F2, 0}, kPixelCode})), false},
        {"instruction of length 0", PixelShader(withToken(pixel, 0, 0x00001062)), false},
    };
    // Program length past its chunk, signature counts and name offsets out of range.
    struct WordDamage
    {
        const char* what;
        uint32_t tag;
        size_t offset;
        uint32_t value;
    };
    // The offsets count from the start of the chunk's data. For a program, 4 is the length word;
    // for a signature, 0 is the element count, 4 the table offset and 8 the first element's name
    // offset.
    for (const WordDamage& damage : {WordDamage{"program length past the chunk", kSHDR, 4, 1000},
                                     WordDamage{"program length below its header", kSHDR, 4, 1},
                                     WordDamage{"signature count past the chunk", kOSGN, 0, 0x10000000},
                                     WordDamage{"signature table offset other than 8", kOSGN, 4, 12},
                                     WordDamage{"name offset past the chunk", kOSGN, 8, 4000},
                                     WordDamage{"name offset inside the table", kOSGN, 8, 4}})
    {
        TestBytes shader = VertexShader(vertex);
        // Finds the chunk by scanning words from the end of the header. A following word below the
        // container size is required as well, so that the match looks like a tag with its size.
        // The 8 in the write below steps over those two words.
        for (size_t offset = 32; offset + 8 <= shader.size(); offset += 4)
            if (TestWord(shader.data() + offset) == damage.tag && TestWord(shader.data() + offset + 4) < shader.size())
            {
                for (int i = 0; i < 4; ++i)
                    shader[offset + 8 + damage.offset + size_t(i)] = uint8_t(damage.value >> (8 * i));
                break;
            }
        cases.push_back({damage.what, shader, true});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestBytes patched;
        if (c.vertex)
            EXPECT_FALSE(PatchVertex(c.shader, patched));
        else
            for (int mode = 1; mode <= 3; ++mode)
                EXPECT_FALSE(PatchPixel(c.shader, mode, patched));
        // A refusal must leave the bytes as they were, so a failure found halfway through may not
        // show in the caller's array.
        EXPECT_EQ(c.shader, patched);
    }
    // The same shader is patched successfully for the valid modes in another test, so the refusal
    // here comes from the mode, just outside 1 to 3 on either side.
    TestBytes patched;
    EXPECT_FALSE(PatchPixel(PixelShader(pixel), 0, patched));
    EXPECT_FALSE(PatchPixel(PixelShader(pixel), 4, patched));
}

// The declaration has to match the definition's signature exactly, since it is written out here
// and not taken from a header. The test counts a return of 0 as success.
int FuzzShaderContainer(const uint8_t* data, size_t size);

// A deterministic sweep over small changes to two valid shaders. Each input goes through the fuzz
// entry point, which takes either a refusal or a sound patch. Nothing is random, so a failure
// message names an input that can be rebuilt.
TEST(ShaderFogPatchD3D11, TruncatedResizedAndMutatedContainersAreRefusedOrPatchedSoundly)
{
    // The seed carries the decoy constant buffer and the four-component immediate, so that changed
    // lengths also strike the places where the walk skips data.
    const Tokens icb = {0x00001835, 6, 0x04000067, 0x001020F2, 5, 1};
    const Tokens immediate = {0x08000036, 0x001000F2, 1, 0x00004002, FloatBits(1), 0x001020F2, 0, FloatBits(1)};
    const TestBytes seeds[] = {VertexShader(Join({kVertexDeclarations, icb, {0x02000068, 2}, immediate, kVertexCode})),
                               PixelShader(Join({kPixelDeclarations, kPixelCode}))};
    int runs = 0;
    auto run = [&runs](int mode, const TestBytes& container) {
        // The entry point takes its input as one mode byte followed by the container.
        TestBytes input(1, uint8_t(mode));
        input.insert(input.end(), container.begin(), container.end());
        ++runs;
        return FuzzShaderContainer(input.data(), input.size());
    };
    for (const TestBytes& seed : seeds)
    {
        // The unchanged seed runs first, so a failure here is not blamed on a mutation.
        ASSERT_EQ(0, run(1, seed));
        for (size_t length = 0; length < seed.size(); ++length)
        {
            TestBytes cut(seed.begin(), seed.begin() + std::ptrdiff_t(length));
            // The mode cycles through 1, 2 and 3 with the length, which spreads the modes over the
            // inputs without tripling the runs.
            ASSERT_EQ(0, run(int(length % 3) + 1, cut)) << "truncated to " << length;
            // The same bytes claiming the shorter size: the reader goes on to the chunks.
            if (length >= 28)
                for (int i = 0; i < 4; ++i)
                    cut[24 + size_t(i)] = uint8_t(length >> (8 * i));
            // The size word fills bytes 24 to 27, so it can be rewritten once 28 bytes remain;
            // shorter cuts are run again unchanged. Without the rewrite a cut container could be
            // refused for its total size alone.
            ASSERT_EQ(0, run(int(length % 3) + 1, cut)) << "resized to " << length;
        }
        for (size_t at = 0; at + 4 <= seed.size(); at += 4)
        {
            const uint32_t word = TestWord(seed.data() + at);
            // The values are edges for counts, offsets and sizes: zero, one, the largest signed
            // and unsigned values, one word more or less, and the container's own size. The
            // exclusive or flips the seven length bits of an instruction token.
            for (uint32_t value : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, word + 4, word - 4, word ^ 0x7F000000u, uint32_t(seed.size())})
            {
                TestBytes mutated = seed;
                for (int i = 0; i < 4; ++i)
                    mutated[at + size_t(i)] = uint8_t(value >> (8 * i));
                ASSERT_EQ(0, run(int(at / 4 % 3) + 1, mutated)) << "word " << at << " = " << value;
            }
        }
        for (size_t at = 0; at < seed.size(); ++at)
            for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)})
            {
                TestBytes mutated = seed;
                mutated[at] ^= flip;
                ASSERT_EQ(0, run(int(at % 3) + 1, mutated)) << "byte " << at;
            }
    }
    // Guards against loops that hardly ran, as an empty seed would skip all of them and still
    // pass.
    EXPECT_GT(runs, 1000);
}
