// The shader assembler: single lines against their token words (worked out by hand from the
// token form), whole texts, and the errors that name their line.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/D3D9/D3D9Layer.h"
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"

namespace
{
// What one assembly gave, copied out of the returned buffers so that it outlives them.
struct AssemblyResult
{
    HRESULT result;
    std::vector<uint32_t> tokens;  // all of them, version and end included
    std::string error;
};

// The length is passed separately so that a test can end the text before its string does. The
// returned buffers are copied and released here, and both may be null.
AssemblyResult AssembleText(const std::string& text, UINT length)
{
    // The buffers count as live objects of the layer, so the same number at the end shows that no
    // buffer outlives the call, in failures as well as successes.
    const int liveBefore = GetD3D9Layer().liveObjects;
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    AssemblyResult out;
    out.result = D3DXAssembleShader(text.data(), length, nullptr, nullptr, D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    if (shader != nullptr)
    {
        // The buffer size is in bytes and a token has four.
        out.tokens.resize(shader->GetBufferSize() / 4);
        std::memcpy(out.tokens.data(), shader->GetBufferPointer(), out.tokens.size() * 4);
        shader->Release();
    }
    if (errors != nullptr)
    {
        // Copied as a zero-terminated string before the buffer is released.
        out.error = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    EXPECT_EQ(liveBefore, GetD3D9Layer().liveObjects);
    return out;
}
AssemblyResult AssembleText(const std::string& text) { return AssembleText(text, UINT(text.size())); }

// One fragment and its tokens. The version is kept apart because its token is derived from the
// text, which needs the form "vs_2_0" with single digits.
struct LineCase
{
    const char* version;
    const char* lines;
    std::vector<uint32_t> tokens;  // between the version and the end token
};
}  // namespace

// Each fragment is assembled below its version line, and the whole stream is compared, so extra or
// missing tokens also fail.
TEST(D3DX9ShaderAssembler, LinesGiveTheirTokenWords)
{
    // In "mov r0, v0", 0x02000001 is opcode 1 followed by two operand tokens. 0x800F0000 writes
    // all four components of r0, and the E4 in 0x90E40000 is the plain xyzw order. The swizzle
    // .yzwx picks 1, 2, 3, 0 at two bits each from the bottom, which is 0x39. Relative addressing
    // in vs_2_0 adds a token for a0.x and so counts 3, while vs_1_1 has neither the count nor the
    // extra token.
    const LineCase cases[] = {
        {"vs_2_0", "mov r0, v0", {0x02000001, 0x800F0000, 0x90E40000}},
        {"vs_2_0", "dp4 oPos.z, v0, c2", {0x03000009, 0xC0040000, 0x90E40000, 0xA0E40002}},
        {"vs_3_0", "dp4 o0.z, v0, c2", {0x03000009, 0xE0040000, 0x90E40000, 0xA0E40002}},
        {"vs_2_0", "mov r1.xy, -c3.yzwx", {0x02000001, 0x80030001, 0xA1390003}},
        {"vs_2_0", "mov r0, c61[a0.x]", {0x03000001, 0x800F0000, 0xA0E4203D, 0xB0000000}},
        {"vs_1_1", "mov r0, c[a0.x]", {0x00000001, 0x800F0000, 0xA0E42000}},
        {"ps_2_0", "texld r0, t0, s0", {0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800}},
        {"ps_2_0", "mul_sat_x2 r0.w, r1_bias, -r2_bx2", {0x03000005, 0x81180000, 0x82E40001, 0x85E40002}},
        {"vs_2_0", "dcl_texcoord1 v3", {0x0200001F, 0x80010005, 0x900F0003}},
        {"ps_2_0", "dcl_2d s1", {0x0200001F, 0x90000000, 0xA00F0801}},
        {"vs_3_0", "dcl_fog o9", {0x0200001F, 0x8000000B, 0xE00F0009}},
        {"vs_2_0", "def c7, 1, 0.5, 0, -2", {0x05000051, 0xA00F0007, 0x3F800000, 0x3F000000, 0x00000000, 0xC0000000}},
        {"vs_2_0", "rep i0\nendrep", {0x01000026, 0xF0E40000, 0x00000027}},
        {"vs_2_0", "mova a0.x, r0.x", {0x0200002E, 0xB0010000, 0x80000000}},
        {"ps_3_0", "if_gt r0.x, c0.x\nendif", {0x02010029, 0x80000000, 0xA0000000, 0x0000002B}},
        {"ps_2_0", "texkill t0", {0x01000041, 0xB00F0000}},
        // ps_1_1: no operand counts, texture loads by stage, co-issue in bit 30 of the second.
        {"ps_1_1", "tex t0", {0x00000042, 0xB00F0000}},
        {"ps_1_1", "mul r0.rgb, v0, t0\n+mov r0.a, t0.a",
         {0x00000005, 0x80070000, 0x90E40000, 0xB0E40000, 0x40000001, 0x80080000, 0xB0FF0000}},
        {"ps_1_1", "lrp r0, t0, v0, c1", {0x00000012, 0x800F0000, 0xB0E40000, 0x90E40000, 0xA0E40001}},
        {"ps_1_1", "add_x2 r0, 1-v0, t1_bx2", {0x00000002, 0x810F0000, 0x96E40000, 0xB4E40001}},
        {"ps_1_1", "cnd r0, r0.a, t0, v0", {0x00000050, 0x800F0000, 0x80FF0000, 0xB0E40000, 0x90E40000}},
        {"ps_1_1", "def c7, 1, 0, 0, 1", {0x00000051, 0xA00F0007, 0x3F800000, 0, 0, 0x3F800000}},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.lines);
        const AssemblyResult out = AssembleText(std::string(c.version) + "\n" + c.lines + "\n");
        ASSERT_EQ(S_OK, out.result) << out.error;
        // The first letter picks the stage, and the digits at positions 3 and 5 give the version:
        // "vs_2_0" becomes 0xFFFE0000 | 2 << 8 | 0, which is 0xFFFE0200.
        const uint32_t version = (c.version[0] == 'v' ? 0xFFFE0000u : 0xFFFF0000u) |
                                 uint32_t(c.version[3] - '0') << 8 | uint32_t(c.version[5] - '0');
        std::vector<uint32_t> expected = {version};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        // The end token closes a stream of either stage.
        expected.push_back(0x0000FFFF);
        EXPECT_EQ(expected, out.tokens);
    }
}

TEST(D3DX9ShaderAssembler, TextsWithCommentsAndLineEndsOfEitherKind)
{
    // Both comment forms, a blank line and carriage returns appear here, and none of them may
    // leave a token behind. The second text below ends its lines with a bare line feed.
    const std::string text = "// a comment line\r\nvs_2_0\r\ndcl_position v0 ; trailing comment\r\n"
                             "dp4 oPos.x, v0, c0\r\n\r\nmov oD0, c4\r\n";
    const AssemblyResult out = AssembleText(text);
    ASSERT_EQ(S_OK, out.result) << out.error;
    // Twelve tokens: the version, three for the declaration, four for dp4, three for mov and the
    // end.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000009, 0xC0010000,
                                     0x90E40000, 0xA0E40000, 0x02000001, 0xD00F0000, 0xA0E40004, 0x0000FFFF}),
              out.tokens);
    // The text ends at its length: what follows is never read.
    const std::string padded = "ps_2_0\nmov r0, t0\nGARBAGE";
    // GARBAGE has seven characters, so the length stops right after the second line feed.
    const AssemblyResult cut = AssembleText(padded, UINT(padded.size() - 7));
    EXPECT_EQ(S_OK, cut.result) << cut.error;
}

// A faulty text and how its message must begin.
struct ErrorCase
{
    const char* text;
    const char* expected;  // the start of the error text
};

// Failure is total: no partial token stream is returned, and the message gives the line where the
// fault lies, counted from 1 with the version line included.
TEST(D3DX9ShaderAssembler, BadTextGivesNoTokensAndAnErrorNamingTheLine)
{
    const ErrorCase cases[] = {
        {"vs_2_0\nfoo r0, r1\n", "(line 2): error: unknown instruction 'foo'"},
        {"vs_2_0\nmov r0, q1\n", "(line 2): error: invalid register 'q1'"},
        {"vs_2_0\nmov o0, r1\n", "(line 2): error: invalid register 'o0'"},
        {"vs_2_0\nmov r0, c256\n", "(line 2): error: invalid register 'c256'"},
        {"vs_2_0\nmov_x9 r0, r1\n", "(line 2): error: invalid modifier '_x9'"},
        {"vs_2_0\nmov_x2 r0, r1\n", "(line 2): error: invalid modifier '_x2'"},
        {"vs_2_0\nmov r0, r1_bogus\n", "(line 2): error: invalid source modifier"},
        {"vs_2_0\nmov r0.yx, r1\n", "(line 2): error: invalid write mask"},
        {"vs_2_0\nmov r0, r1, r2\n", "(line 2): error: 'mov' takes 2 operand(s)"},
        {"vs_2_0\ntexld r0, t0, s0\n", "(line 2): error: instruction 'texld' is not allowed"},
        {"mov r0, r1\n", "(line 1): error: shader version expected"},
        {"", "(line 1): error: shader version expected"},
        {"vs_2_0\n\nrep i0\nmov r0, r1\n", "(line 3): error: rep without endrep"},
        {"vs_2_0\nendrep\n", "(line 2): error: endrep without rep"},
        {"ps_2_0\ndcl_bogus v0\n", "(line 2): error: unknown declaration 'dcl_bogus'"},
        {"ps_2_0\nmov r0, vFace\n", "(line 2): error: invalid register 'vFace'"},
        {"ps_2_0\nmov oPos, r0\n", "(line 2): error: invalid register 'oPos'"},
        {"ps_2_0\ntex t0\n", "(line 2): error: unknown instruction 'tex'"},
        {"ps_1_1\nmov r2, v0\n", "(line 2): error: invalid register 'r2'"},
        {"ps_1_1\nmov r0, c8\n", "(line 2): error: invalid register 'c8'"},
        {"ps_1_1\ntexld r0, t0, s0\n", "(line 2): error: instruction 'texld' is not allowed"},
        {"ps_1_1\ndcl t0\n", "(line 2): error: instruction 'dcl' is not allowed"},
        {"ps_1_1\nmov r0.xy, v0\n", "(line 2): error: invalid write mask"},
        {"ps_1_1\nmov r0, v0.x\n", "(line 2): error: invalid source"},
        {"ps_1_1\nmov r0, v0_x2\n", "(line 2): error: invalid source"},
        {"ps_1_1\nmov_pp r0, v0\n", "(line 2): error: invalid modifier '_pp'"},
        {"ps_1_1\nmov r0, c[a0.x]\n", "(line 2): error: invalid relative address"},
        {"ps_1_1\n+mov r0.a, v0\n", "(line 2): error: invalid co-issue"},
        {"ps_1_1\nmov r0, v0\n+mov r0, t0\n", "(line 3): error: co-issued instructions must write .rgb and .a"},
        {"vs_2_0\nmov r0, r1\n+mov r0, r1\n", "(line 3): error: invalid co-issue"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const AssemblyResult out = AssembleText(c.text);
        EXPECT_EQ(HRESULT(D3DERR_INVALIDCALL), out.result);
        EXPECT_TRUE(out.tokens.empty());
        // Finding the text at position 0 means the message starts with it. More detail may follow.
        EXPECT_EQ(0u, out.error.find(c.expected)) << out.error;
    }
}

// Shader creation checks the version token twice: the stage must suit the call, and the version
// must not exceed the adapter's capabilities. The streams come from the assembler, so a refusal is
// not due to malformed tokens.
TEST(D3D9LayerShaders, TokenStreamsAreCheckedAgainstTheStageAndTheCaps)
{
    D3D9TestEnvironment env;
    ASSERT_NE(nullptr, env.CreateDevice());
    IDirect3DDevice9* device = GetD3D9Device();
    const AssemblyResult vs20 = AssembleText("vs_2_0\nmov oPos, v0\n");
    // Valid vs_3_0 text, which declares its output. It assembles without trouble because the
    // assembler does not look at the adapter, and is refused at creation.
    const AssemblyResult vs30 = AssembleText("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
    const AssemblyResult ps20 = AssembleText("ps_2_0\nmov oC0, c0\n");
    ASSERT_EQ(S_OK, vs20.result);
    ASSERT_EQ(S_OK, vs30.result);
    ASSERT_EQ(S_OK, ps20.result);

    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(S_OK, device->CreateVertexShader(vs20.tokens.data(), &vertex));
    // The shader keeps the complete stream, with its version and end tokens.
    EXPECT_EQ(std::vector<DWORD>(vs20.tokens.begin(), vs20.tokens.end()), vertex->Tokens());
    // Released at once, because the environment's destructor checks that nothing the test made is
    // still alive.
    vertex->Release();
    // The typical adapter has shader model 2.0; a pixel stream is not a vertex shader.
    EXPECT_EQ(HRESULT(D3DERR_INVALIDCALL), device->CreateVertexShader(vs30.tokens.data(), &vertex));
    // The pointer still held the released shader before the refused call, so null shows that the
    // call cleared it.
    EXPECT_EQ(nullptr, vertex);
    EXPECT_EQ(HRESULT(D3DERR_INVALIDCALL), device->CreateVertexShader(ps20.tokens.data(), &vertex));
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(S_OK, device->CreatePixelShader(ps20.tokens.data(), &pixel));
    pixel->Release();
    EXPECT_EQ(HRESULT(D3DERR_INVALIDCALL), device->CreatePixelShader(vs20.tokens.data(), &pixel));

    const float values[8] = {1.0f, 0, 0, 0, 0, 0, 0, 2.0f};
    // Device creation and the shaders have already been logged. Clearing leaves the two constant
    // calls at positions 0 and 1.
    env.layer.calls.clear();
    EXPECT_EQ(S_OK, device->SetVertexShaderConstantF(4, values, 2));
    const int integers[4] = {3, 0, 1, 0};
    EXPECT_EQ(S_OK, device->SetPixelShaderConstantI(1, integers, 1));
    ASSERT_EQ(2u, env.layer.calls.size());
    // First the start register 4 and the count of two registers, then the eight floats as bit
    // patterns: 1.0 is 0x3F800000 and 2.0 is 0x40000000.
    EXPECT_EQ((std::vector<int64_t>{4, 2, 0x3F800000, 0, 0, 0, 0, 0, 0, 0x40000000}), env.layer.calls[0].args);
    // Integer constants are logged as plain values after the start register 1 and the count 1.
    EXPECT_EQ((std::vector<int64_t>{1, 1, 3, 0, 1, 0}), env.layer.calls[1].args);
}
