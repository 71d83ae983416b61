// The test-side evaluator of shader token streams, on texts assembled by the layer's assembler:
// results worked out by hand for arithmetic, matrices, relative addressing, texture reads,
// loops, branches, modifiers and ps_1_1 co-issue; streams it cannot run are refused.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"

namespace
{
// Returns the token stream as 32-bit words. A text that does not assemble yields an empty vector,
// which the caller checks before it evaluates anything.
std::vector<uint32_t> AssembleForEvaluation(const std::string& text)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr, 0, &shader, &errors);
    std::vector<uint32_t> tokens;
    if (shader != nullptr)
    {
        // GetBufferSize counts bytes, so a 20-byte shader becomes 5 tokens. The copy has to be
        // made before Release, which may free the buffer.
        tokens.resize(shader->GetBufferSize() / 4);
        std::memcpy(tokens.data(), shader->GetBufferPointer(), tokens.size() * 4);
        shader->Release();
    }
    // Checked apart from the shader pointer, so any message from the assembler fails the test,
    // even when a shader came back with it.
    if (errors != nullptr)
    {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return tokens;
}

// The array reference accepts only a whole four-float register. Being a single expression, a call
// can be chained with commas inside the one-line setup lambdas.
void Set(float (&reg)[4], float x, float y, float z, float w)
{
    reg[0] = x, reg[1] = y, reg[2] = z, reg[3] = w;
}

// One program with its input and expected output. The lambdas capture nothing, so they convert to
// these plain function pointers. The result function returns a pointer into the registers it is
// given, which is valid only while they live.
struct EvaluationCase
{
    const char* text;
    void (*setup)(D3D9ShaderRegisters&);
    const float* (*result)(const D3D9ShaderRegisters&);
    float expected[4];
};
}  // namespace

TEST(D3D9ShaderEvaluator, ProgramsGiveTheirResultsWorkedByHand)
{
    const EvaluationCase cases[] = {
        // Rows of a translation by (10, 20, 30) applied to (1, 2, 3, 1).
        {"vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c0\n",
         [](D3D9ShaderRegisters& r) {
             // m4x4 takes c0 to c3 as four rows and dots each with v0, so x is 1*1 + 10*1 = 11, y
             // is 2 + 20 = 22, z is 3 + 30 = 33 and w stays 1.
             Set(r.constF[0], 1, 0, 0, 10), Set(r.constF[1], 0, 1, 0, 20), Set(r.constF[2], 0, 0, 1, 30);
             Set(r.constF[3], 0, 0, 0, 1), Set(r.input[0], 1, 2, 3, 1);
         },
         [](const D3D9ShaderRegisters& r) { return r.rastOut[0]; }, {11, 22, 33, 1}},
        // a0.x = round(2.4) = 2: c0[a0.x] reads c2.
        {"vs_2_0\nmova a0.x, c5.x\nmov oD0, c0[a0.x]\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[5], 2.4f, 0, 0, 0), Set(r.constF[2], 0.5f, 0.25f, 1, 0); },
         [](const D3D9ShaderRegisters& r) { return r.attrOut[0]; }, {0.5f, 0.25f, 1, 0}},
        {"vs_3_0\ndcl_position o0\ndp3 r0.x, c0, c1\nrsq r0.y, c2.w\nrcp r0.z, c2.z\nexp r0.w, c2.y\nmov o0, r0\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 1, 2, 3, 9), Set(r.constF[1], 4, 5, 6, 9), Set(r.constF[2], 0, 3, 4, 16); },
         [](const D3D9ShaderRegisters& r) { return r.output[0]; }, {32, 0.25f, 0.25f, 8}},
        // The sampler answers the coordinates times two; the product saturates.
        {"ps_2_0\ndcl t0\ndcl_2d s1\ntexld r0, t0, s1\nmul_sat oC0, r0, c0\n",
         [](D3D9ShaderRegisters& r) { Set(r.texture[0], 0.1f, 0.2f, 0.3f, 0.4f), Set(r.constF[0], 1, 2, 4, 0.5f); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {0.2f, 0.8f, 1, 0.4f}},
        {"ps_3_0\ndefi i0, 3, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, c1\nendrep\nmov oC0, r0\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 1, 2, 3, 4), Set(r.constF[1], 0.5f, 0, -1, 2); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {2.5f, 2, 0, 10}},
        {"ps_3_0\nif_gt c0.x, c1.x\nmov oC0, c2\nelse\nmov oC0, c3\nendif\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 1, 0, 0, 0), Set(r.constF[1], 2, 0, 0, 0), Set(r.constF[3], 7, 7, 7, 7); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {7, 7, 7, 7}},
        // 2c - 1 of (1, 0.5, 0, 0.75) plus 1 - (0.25, 0.25, 1, 0), negated, then halved.
        {"ps_2_0\nadd r0, c0_bx2, 1-c1\nmov_d2 oC0, -r0\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 1, 0.5f, 0, 0.75f), Set(r.constF[1], 0.25f, 0.25f, 1, 0); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {-0.875f, -0.375f, 0.5f, -0.75f}},
        {"ps_2_0\nlrp r0, c0, c1, c2\ncmp r1, c3, r0, c2\nmov oC0, r1\n",
         [](D3D9ShaderRegisters& r) {
             // lrp gives c0*c1 + (1 - c0)*c2, so r0 is (0.25, 0.5, 1, 0.5). cmp then takes r0
             // where c3 is at least zero and c2 elsewhere: y is -1 and gets c2's 0, while z is
             // exactly 0 and still gets r0's 1.
             Set(r.constF[0], 0.25f, 0.5f, 1, 0), Set(r.constF[1], 1, 1, 1, 1), Set(r.constF[2], 0, 0, 0, 0.5f);
             Set(r.constF[3], 1, -1, 0, 1);
         },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {0.25f, 0, 1, 0.5f}},
        // ps_1_1: the stage reads its coordinates; the result is r0.
        {"ps_1_1\ntex t0\nmul r0.rgb, v0, t0\n+mov r0.a, t0.a\n",
         [](D3D9ShaderRegisters& r) { Set(r.texture[0], 0.25f, 0.5f, 0.125f, 0.5f), Set(r.input[0], 1, 0.5f, 2, 0.3f); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {0.5f, 0.5f, 0.5f, 1}},
        // A co-issued pair reads what was there before either wrote: r0.a takes the old blue.
        {"ps_1_1\nmov r0, c0\nmov r0.rgb, c1\n+mov r0.a, r0.b\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 0.1f, 0.2f, 0.3f, 0.4f), Set(r.constF[1], 0.9f, 0.8f, 0.7f, 0.6f); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {0.9f, 0.8f, 0.7f, 0.3f}},
        {"ps_1_1\ncnd r0, c0.a, c1, c2\n",
         [](D3D9ShaderRegisters& r) { Set(r.constF[0], 0, 0, 0, 0.75f), Set(r.constF[1], 1, 2, 3, 4); },
         [](const D3D9ShaderRegisters& r) { return r.colorOut[0]; }, {1, 2, 3, 4}},
    };
    // Stands in for every texture and ignores the sampler index, so a read has a result that can
    // be computed by hand. In the ps_2_0 case (0.1, 0.2, 0.3, 0.4) reads as (0.2, 0.4, 0.6, 0.8);
    // times c0 the blue is 2.4, which saturates to 1.
    const D3D9SampleFn twice = [](int sampler, const float coord[4], float out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = coord[i] * 2.0f;
    };
    for (const EvaluationCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<uint32_t> tokens = AssembleForEvaluation(c.text);
        ASSERT_FALSE(tokens.empty());
        // Declared inside the loop so that no case sees registers written by the one before.
        D3D9ShaderRegisters registers;
        c.setup(registers);
        std::string error;
        // A fatal assertion leaves the whole test, so the cases after a refused program are not
        // run; the evaluator's own message is printed with the failure.
        ASSERT_TRUE(EvaluateD3D9Shader(tokens, registers, twice, &error)) << error;
        const float* result = c.result(registers);
        // EXPECT_FLOAT_EQ allows a few units in the last place, since products such as 0.4 * 2 *
        // 0.5 need not round to the literal. The component index is printed with a mismatch.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.expected[i], result[i]) << i;
    }
}

TEST(D3D9ShaderEvaluator, StreamsItCannotRunAreRefused)
{
    // Each entry isolates one reason for refusal, so keep the rest of a stream well formed when
    // adding one; otherwise it may be refused for another reason than the one it is meant to show.
    const std::vector<uint32_t> streams[] = {
        {},
        {0x00000001, 0x0000FFFF},                          // no version token
        {0xFFFF0200, 0x02000001, 0x800F0000, 0xA0E40000},  // no end token
        {0xFFFF0200, 0x03000001, 0x800F0000, 0x0000FFFF},  // operands past the end
        {0xFFFF0200, 0x01000059, 0x800F0000, 0x0000FFFF},  // an instruction it does not model
        {0xFFFF0200, 0x02000001, 0x800F0020, 0xA0E40000, 0x0000FFFF},  // r32
    };
    for (const std::vector<uint32_t>& stream : streams)
    {
        D3D9ShaderRegisters registers;
        std::string error;
        // A refusal must both return false and explain itself in the error string. The sampler is
        // empty, which suffices as long as no stream gets as far as a texture read.
        EXPECT_FALSE(EvaluateD3D9Shader(stream, registers, D3D9SampleFn(), &error));
        EXPECT_FALSE(error.empty());
    }
}
