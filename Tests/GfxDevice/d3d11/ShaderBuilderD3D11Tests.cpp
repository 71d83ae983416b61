// The shader bytecode builder: every chunk of a small pixel shader worked out by hand (no
// temporaries, one shared shader-model 2 definition, the "Aon9" layout without samplers), a
// sample turned into texld, both shader models of generated programs giving the same outputs in
// their evaluators, checksums against OpenSSL's, the emitter over an existing program, and
// Debian's bytecode compiler reading every generated container and its fog variants.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include "Runtime/GfxDevice/d3d11/ShaderBuilderD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"
#include "Tests/GfxDevice/Support/D3D11ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
typedef std::vector<uint32_t> Tokens;

// TestWord assembles each word low byte first, so the result does not depend on the host's byte
// order. A tail shorter than four bytes is dropped by the division.
Tokens Words(const TestBytes& bytes)
{
    Tokens words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = TestWord(bytes.data() + 4 * i);
    return words;
}

// Lays out the expected data of a signature chunk: the words, the names with their terminators,
// then 0xAB up to size. The size must be no smaller than what precedes it, since resize would
// otherwise cut the names. The input signature below has 14 words (56 bytes) and 15 name bytes, so
// one filler byte brings it to 72.
TestBytes Padded(Tokens words, const char* names, size_t namesLength, size_t size)
{
    TestBytes bytes;
    for (uint32_t word : words)
        AppendTestWord(bytes, word);
    bytes.insert(bytes.end(), names, names + namesLength);
    bytes.resize(size, 0xAB);
    return bytes;
}

void Sample(int sampler, const float coord[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = coord[i % 2] * float(i + 1) + 0.1f * float(sampler);
}
}  // namespace

TEST(ShaderBuilderD3D11, APixelShaderWithoutTemporariesOrTexturesIsWrittenAsWorkedOut)
{
    const TestBytes container = BuildTestShader(kTestPixelPlain);
    EXPECT_TRUE(TestChecksumMatches(container));
    EXPECT_EQ(std::vector<uint32_t>({kISGN, kOSGN, kSHDR, kAon9}), TestChunkTags(container));
    size_t chunkBytes = 0;
    for (uint32_t tag : TestChunkTags(container))
        chunkBytes += TestChunkData(container, tag).size();
    // The 80 bytes outside the chunk data are the 32-byte header, four table offsets (16) and four
    // chunk headers of tag and size (32).
    EXPECT_EQ(chunkBytes + 80, container.size());
    EXPECT_EQ(container.size(), TestWord(container.data() + 24));

    // Name offsets count from the start of the chunk data: 8 bytes of header and two 24-byte
    // elements put "COLOR" at 56, and its six bytes put "TEXCOORD" at 62.
    EXPECT_EQ(Padded({2, 8, 56, 0, 0, 3, 0, 0x0F0F, 62, 0, 0, 3, 1, 0x0303}, "COLOR\0TEXCOORD", 15, 72),
              TestChunkData(container, kISGN));
    EXPECT_EQ(Padded({1, 8, 32, 0, 0, 3, 0, 0x000F}, "SV_Target", 10, 44), TestChunkData(container, kOSGN));
    // The second word counts the whole program, itself and the version included: 2 + three
    // declarations of 3 + a mad of 9 + the return = 21. The coordinate input is declared although
    // the mad reads only the colour.
    const Tokens program = {0x00000040, 21,
                            0x03001062, 0x001010F2, 0, 0x03001062, 0x00101032, 1, 0x03000065, 0x001020F2, 0,
                            0x09000032, 0x001020F2, 0, 0x00101E46, 0, 0x00004001, 0x3F000000, 0x00004001, 0x3F000000,
                            0x0100003E};
    EXPECT_EQ(program, Words(TestChunkData(container, kSHDR)));

    // One definition for both immediates (c10); the colour input in v0 and the coordinate in t0
    // (the colours leave the eight coordinates to the stages); oC0 for the target.
    const Tokens level9 = {124, 0xFFFF0200, 76, 48, 1 | 36 << 16, 48 << 16, 48 << 16, 36 << 16, 48 << 16, 0, 10, 0,
                           0xFFFF0201,
                           0x05000051, 0xA00F000A, 0x3F000000, 0x3F000000, 0x3F000000, 0x3F000000,
                           0x0200001F, 0x80000000, 0x900F0000, 0x0200001F, 0x80000000, 0xB0030000,
                           0x04000004, 0x800F0800, 0x90E40000, 0xA000000A, 0xA000000A,
                           0x0000FFFF};
    // The first word is the size of the chunk data, 31 words or 124 bytes. The third and fourth
    // locate the program, 76 bytes from offset 48, which is the pair TestLevel9Program reads.
    EXPECT_EQ(level9, Words(TestChunkData(container, kAon9)));
}

TEST(ShaderBuilderD3D11, APixelSampleBecomesTexldWithTheResourceAsSampler)
{
    const TestBytes container = BuildTestShader(kTestPixelTextured);
    const Tokens shdr = Words(TestChunkData(container, kSHDR));
    // The sampler and the 2D float resource are declared first.
    const Tokens declarations = {0x0300005A, 0x00106000, 0, 0x04001858, 0x00107000, 0, 0x5555};
    // The size is asserted before the comparison because std::equal takes its length from the
    // declarations and would read past a shorter program. The 2 skips the version and length
    // words.
    ASSERT_GT(shdr.size(), 2 + declarations.size());
    EXPECT_TRUE(std::equal(declarations.begin(), declarations.end(), shdr.begin() + 2));
    const Tokens level9 = Words(TestChunkData(container, kAon9));
    // One sampler: its mapping at 36, the constant mapping at 40, the program at 52.
    ASSERT_GT(level9.size(), 13u);
    // Compared with the layout without samplers, one mapping word is put in at 36, which moves the
    // three-word constant mapping to 40 and the program from 48 to 52.
    EXPECT_EQ(52u, level9[3]);
    EXPECT_EQ(1u | 40u << 16, level9[4]);
    EXPECT_EQ(1u | 36u << 16, level9[7]);
    // Word 9 is byte 36, the sampler mapping itself: resource 0 with sampler 0 becomes s0.
    EXPECT_EQ(0u, level9[9]);
    const Tokens program = TestLevel9Program(container);
    // texld r0, t0, s0 right after the declarations (two inputs and the 2D sampler): the
    // coordinate is the first input carried in a texture coordinate, the colour being in v0.
    const Tokens texld = {0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800};
    // The version word, twelve words of constant definitions at six words each, and three
    // declarations of three words put the texld at word 22. The last declaration, the sampler's,
    // therefore fills words 19 to 21.
    const size_t at = 1 + 12 + 9;
    ASSERT_GT(program.size(), at + texld.size());
    EXPECT_EQ(Tokens({0x0200001F, 0x90000000, 0xA00F0800}), Tokens(program.begin() + 19, program.begin() + 22));
    EXPECT_TRUE(std::equal(texld.begin(), texld.end(), program.begin() + at));
}

// Runs the two programs of one container on the same inputs, constants and texture function, and
// compares their outputs. Worked values follow where they are known, because agreement alone would
// also hold if both programs were wrong in the same way.
TEST(ShaderBuilderD3D11, BothShaderModelsOfAGeneratedProgramGiveTheSameOutputs)
{
    for (int which = 0; which < kTestGeneratedCount; ++which)
    {
        SCOPED_TRACE(which);
        const TestBytes container = BuildTestShader(which);
        EXPECT_TRUE(TestChecksumMatches(container));
        const bool vertex = which == kTestVertexProgram || which == kTestVertexNormals || which == kErrorShaderVertex;
        // The error vertex shader is compared by its position alone; the other vertex programs
        // also hand on a colour and a coordinate.
        const bool passesOn = vertex && which != kErrorShaderVertex;
        const float inputs[4][4] = {{0.5f, -1, 2, 1}, {0.2f, 0.9f, 0.6f, 1.5f}, {0.3f, 0.7f, 0, 0}, {1, 2, 2, 0}};
        // The matrix is neither symmetric nor diagonal, so mixing up rows and columns changes the
        // results.
        const float matrix[4][4] = {{2, 0, 0, 1}, {0, 3, 0, -1}, {0, 0.5f, 1, 0}, {0.25f, 0, 0, 1}};
        D3D11ShaderRegisters registers4;
        D3D9ShaderRegisters registers9;
        for (int i = 0; i < 4; ++i)
        {
            // The rows go to cb0[0] to cb0[3] for one evaluator and to c0 to c3 for the other, so
            // both programs see the same constants.
            registers4.constantBuffers[0].push_back({matrix[i][0], matrix[i][1], matrix[i][2], matrix[i][3]});
            for (int c = 0; c < 4; ++c)
            {
                registers4.input[i][size_t(c)] = inputs[i][c];
                registers9.constF[i][c] = matrix[i][c];
                // Vertex inputs keep their registers; the pixel shader's colour (input 0) is v0 and
                // the rest are t registers in order.
                (vertex ? registers9.input[i] : i == 0 ? registers9.input[0] : registers9.texture[i - 1])[c] = inputs[i][c];
            }
        }
        std::string error;
        ASSERT_TRUE(EvaluateD3D11Shader(TestProgramWords(container),
                                        registers4,
                                        [](int resource, int sampler, const float coord[4], float out[4]) {
                                            // A shader-model 2 texld names one sampler register
                                            // for both texture and sampler state, so the two
                                            // programs can agree only where the shader-model 4
                                            // code pairs equal indices.
                                            EXPECT_EQ(resource, sampler);
                                            Sample(sampler, coord, out);
                                        },
                                        &error))
            << error;
        const Tokens program9 = TestLevel9Program(container);
        // TestLevel9Program returns nothing for an absent or damaged chunk, so this stops the test
        // before the evaluator is handed an empty program.
        ASSERT_FALSE(program9.empty());
        ASSERT_TRUE(EvaluateD3D9Shader(program9, registers9, &Sample, &error)) << error;
        for (int c = 0; c < 4; ++c)
        {
            if (vertex)
            {
                EXPECT_FLOAT_EQ(registers4.output[0][size_t(c)], registers9.rastOut[0][c]) << c;
                // The colour goes to oD0, the coordinate to oT0.
                if (passesOn)
                {
                    EXPECT_FLOAT_EQ(registers4.output[1][size_t(c)], registers9.attrOut[0][c]) << c;
                }
                // Only x and y of the coordinate are compared, while position and colour are
                // compared in all four components.
                if (passesOn && c < 2)
                {
                    EXPECT_FLOAT_EQ(registers4.output[2][size_t(c)], registers9.output[0][c]) << c;
                }
            }
            else
            {
                EXPECT_FLOAT_EQ(registers4.output[0][size_t(c)], registers9.colorOut[0][c]) << c;
            }
        }
        // The branches go from the particular to the general: the error vertex shader is also a
        // vertex program and has to be caught before the vertex branch. The textured pixel program
        // reaches none of them and rests on the comparison above.
        if (which == kErrorShaderVertex)
        {
            // 0.5 cb0[0] - cb0[1] + 2 cb0[2] + cb0[3]: (1.25, -2, 2, 2.5).
            EXPECT_FLOAT_EQ(1.25f, registers4.output[0][0]);
            EXPECT_FLOAT_EQ(-2.0f, registers4.output[0][1]);
            EXPECT_FLOAT_EQ(2.0f, registers4.output[0][2]);
            EXPECT_FLOAT_EQ(2.5f, registers4.output[0][3]);
        }
        else if (which == kErrorShaderPixel)
        {
            EXPECT_EQ((D3D11ShaderRegisters::Vector{1, 0, 1, 1}), registers4.output[0]);
        }
        else if (vertex)
        {
            // (0.5, -1, 2, 1) by the rows: 2, -4, 1.5, 1.125.
            EXPECT_FLOAT_EQ(2.0f, registers4.output[0][0]);
            EXPECT_FLOAT_EQ(-4.0f, registers4.output[0][1]);
            EXPECT_FLOAT_EQ(1.5f, registers4.output[0][2]);
            EXPECT_FLOAT_EQ(1.125f, registers4.output[0][3]);
            EXPECT_FLOAT_EQ(0.55f, registers4.output[2][0]);
        }
        else if (which == kTestPixelPlain)
        {
            // The mad computes 0.5 * 0.5 + 0.5 from the red input of 0.5.
            EXPECT_FLOAT_EQ(0.75f, registers4.output[0][0]);
        }
    }
}

// The emitter starts behind a return that is already in the array. That token must survive, and
// each new instruction must carry its own length once its operands are known.
TEST(ShaderBuilderD3D11, TheEmitterOverAnExistingProgramAppendsWholeInstructions)
{
    dynamic_array<UInt32> tokens;
    tokens.push_back(0x0100003E);
    ShaderInstructionEmitter* emitter = CreateInstructionEmitter(tokens);
    EmitOp(emitter, kSM4OpMul);
    EmitDest(emitter, 'r', 3, kMaskX);
    // The constant operand packs the buffer in the high half and the vector in the low half, so
    // this is cb11[1]. Negation costs an extra word (0x41 after the operand token), which makes
    // the operand four words and the mul 1 + 2 + 4 + 2 = 9.
    EmitSource(emitter, 'c', 11 << 16 | 1, kSwizzleYYYY, true);
    EmitSource(emitter, 'v', 14, kSwizzleXXXX);
    EmitOp(emitter, kSM4OpDiscard);
    EmitSource(emitter, 'r', 3, kSwizzleXXXX);
    // The count is the highest temporary used plus one: r3 needs four to be declared, although r0
    // to r2 do not occur.
    EXPECT_EQ(4, emitter->temporaryCount);
    // The tokens are compared after the emitter is gone, so they have to be complete in the
    // caller's array by then.
    DestroyInstructionEmitter(emitter);
    const Tokens expected = {0x0100003E, 0x09000038, 0x00100012, 3, 0x80208556, 0x41, 11, 1, 0x00101006, 14,
                             0x0304000D, 0x00100006, 3};
    EXPECT_EQ(expected, Tokens(tokens.begin(), tokens.end()));
}

// Gives an independent parser each container, both as built and after the fog patches, to show
// that another reader accepts what the evaluators accept.
TEST(ShaderBuilderD3D11, DebiansBytecodeCompilerReadsEveryGeneratedContainerAndItsFogVariants)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::vector<TestBytes> containers;
    for (int which = 0; which < kTestGeneratedCount; ++which)
    {
        const TestBytes original = BuildTestShader(which);
        containers.push_back(original);
        const bool vertex = which == kTestVertexProgram || which == kTestVertexNormals || which == kErrorShaderVertex;
        // A vertex shader has a single fog variant; a pixel shader has one for each of the modes 1
        // to 3.
        for (int mode = 1; mode <= (vertex ? 1 : 3); ++mode)
        {
            dynamic_array<UInt8> patched;
            // Each variant starts from a fresh copy of the original, since the patch functions
            // change the array in place and a second patch would meet the fog declarations of the
            // first.
            patched.assign(original.data(), original.data() + original.size());
            ASSERT_TRUE(vertex ? PatchVertexShaderForFog(patched) : PatchPixelShaderForFog(patched, mode)) << which;
            containers.push_back(TestBytes(patched.begin(), patched.end()));
        }
    }
    for (size_t i = 0; i < containers.size(); ++i)
    {
        const std::string path = std::string(folder.Sub("shader").c_str()) + std::to_string(i) + ".dxbc";
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before the compiler opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(containers[i].data()), std::streamsize(containers[i].size()));
        // Standard error is joined to standard output because popen captures only the latter, and
        // the diagnostics have to reach the checks below.
        const std::string command = "vkd3d-compiler -x dxbc-tpf -b spirv-binary -o /dev/null " + path + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        std::string output;
        char buffer[256];
        // The pipe is read to its end before pclose, so a compiler with much to say cannot block
        // on a full pipe while the test waits for it.
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        // pclose returns the shell's wait status, which is zero only for a normal exit with code
        // 0. A compiler that is not installed fails here too.
        EXPECT_EQ(0, pclose(pipe)) << i << ": " << output;
        // Operands it cannot read are only reported ("fixme: ..."), so its output must be empty too.
        EXPECT_EQ("", output) << i;
    }
}
