// The text operations of the Direct3D 9 fog variants: expected texts written by hand from the
// rewriting rules (declaration as the second line, the position line's copy, the fog blend).
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"

namespace
{
struct PatchCase
{
    const char* text;
    bool patched;
    const char* expected;  // when patched
};
}  // namespace

TEST(D3D9FogPatch, VertexProgramsCopyThePositionLineIntoTheFogOutput)
{
    const PatchCase cases[] = {
        {"vs_3_0\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\nmov o1, v1\n", true,
         "vs_3_0\ndcl_fog o9\ndcl_position v0\ndcl_position o0\ndp4 o0.x, v0, c0\ndp4 o0.z, v0, c2\n"
         "dp4 o9, v0, c2\nmov o1, v1\n"},
        {"vs_3_0\ndcl_position o0\nmov o0, r0\n", true, "vs_3_0\ndcl_fog o9\ndcl_position o0\nmov o0, r0\nmov o9, r0.z\n"},
        // Carriage-return line feeds: the declaration after the first pair, the copy between
        // the position line's carriage return and its line feed.
        {"vs_3_0\r\ndcl_position o0\r\nmov o0, r0\r\nmov o1, v1\r\n", true,
         "vs_3_0\r\ndcl_fog o9\ndcl_position o0\r\nmov o0, r0\rmov o9, r0.z\n\nmov o1, v1\r\n"},
        // The highest declared output o8 leaves room; o9 or above does not.
        {"vs_3_0\ndcl_texcoord7 o8\ndcl_position o0\nmov o0, v0\n", true,
         "vs_3_0\ndcl_fog o9\ndcl_texcoord7 o8\ndcl_position o0\nmov o0, v0\nmov o9, v0.z\n"},
        {"vs_3_0\ndcl_texcoord8 o9\ndcl_position o0\nmov o0, v0\n", false, nullptr},
        {"vs_3_0\ndcl_texcoord8 o11\nmov o0, v0\n", false, nullptr},
        // No second line, no position write, a position line that ends the text.
        {"vs_3_0", false, nullptr},
        {"vs_3_0\n\n", false, nullptr},
        {"vs_3_0\nmov o1, v0\n", false, nullptr},
        {"vs_3_0\nmov o0, v0", false, nullptr},
        // Other versions are left as they are.
        {"vs_2_0\nmov oPos, v0\n", true, "vs_2_0\nmov oPos, v0\n"},
    };
    for (const PatchCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EngineString text(c.text);
        ASSERT_EQ(c.patched, PatchVertexShaderFog(text));
        if (c.patched)
        {
            EXPECT_EQ(std::string(c.expected), text.c_str());
        }
    }
}

TEST(D3D9FogPatch, PixelProgramsBlendTheirColourByFogMode)
{
    const char* source = "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n";
    const char* head = "ps_3_0\ndcl_fog v9.x\ndcl_texcoord0 v0\nmov r30, v0\n";
    const struct
    {
        int mode;
        const char* lines;
    } modes[] = {
        {0, ""},
        {1, "mad_sat r31.x, c9.z, v9.x, c9.w\nlrp r30.rgb, r31.x, r30, c8\n"},
        {2, "mul r31.x, c9.y, v9.x\nexp_sat r31.x, -r31.x\nlrp r30.rgb, r31.x, r30, c8\n"},
        {3, "mul r31.x, c9.x, v9.x\nmul r31.x, r31.x, r31.x\nexp_sat r31.x, -r31.x\nlrp r30.rgb, r31.x, r30, c8\n"},
    };
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.mode);
        EngineString text(source);
        ASSERT_TRUE(PatchPixelShaderFog(text, m.mode, 8, 9));
        EXPECT_EQ(std::string(head) + m.lines + "mov oC0, r30\n", text.c_str());
    }
    // A text without a final line break gets one before the fog lines; every oC0 is replaced.
    EngineString unterminated("ps_3_0\nmov r0, c0\nmov oC0, r0");
    ASSERT_TRUE(PatchPixelShaderFog(unterminated, 0, 1, 2));
    EXPECT_EQ(std::string("ps_3_0\ndcl_fog v9.x\nmov r0, c0\nmov r30, r0\nmov oC0, r30\n"), unterminated.c_str());

    EngineString declaresV9("ps_3_0\ndcl_texcoord7 v9\nmov oC0, v9\n");
    EXPECT_FALSE(PatchPixelShaderFog(declaresV9, 1, 0, 1));
    EngineString oneLine("ps_3_0");
    EXPECT_FALSE(PatchPixelShaderFog(oneLine, 1, 0, 1));
    EngineString model2("ps_2_0\nmov oC0, c0\n");
    ASSERT_TRUE(PatchPixelShaderFog(model2, 1, 0, 1));
    EXPECT_EQ(std::string("ps_2_0\nmov oC0, c0\n"), model2.c_str());
}

TEST(D3D9FogPatch, DeclaredRegistersAndTheFirstFreeConstant)
{
    const struct
    {
        const char* text;
        char letter;
        int highest;
    } decls[] = {
        {"vs_3_0\ndcl_position o0\ndcl_texcoord3 o5\ndcl_normal v2\n", 'o', 5},
        {"vs_3_0\ndcl_position o0\ndcl_texcoord3 o5\ndcl_normal v2\n", 'v', 2},
        {"ps_3_0\ndcl_2d s0\n", 'v', -1},
        {"ps_3_0\ndcl_texcoord0  \t v12.xy\n", 'v', 12},
        {"ps_3_0\ndcl_texcoord0 vx\n", 'v', -1},  // unreadable number
        {"dcl_", 'v', -1},                         // ends after the prefix
        {"dcl_texcoord v", 'v', -1},
    };
    for (const auto& d : decls)
    {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(d.highest, FindHighestDeclRegister(EngineString(d.text), d.letter));
    }

    GpuProgramParamList none;
    EXPECT_EQ(0, FindFirstFreeConstantRegister(none, EngineString("ps_3_0\nmov oC0, c0\n")));
    // A def line for c7 and a 4-row value at register 2: F = 8.
    GpuProgramParamList values;
    values.AddMatrixParam("_Frame", 2, 4, 4, -1);
    EXPECT_EQ(8, FindFirstFreeConstantRegister(values, EngineString("ps_3_0\ndef c7, 0, 0, 0, 0\nmov oC0, c0\n")));
    EXPECT_EQ(6, FindFirstFreeConstantRegister(values, EngineString("ps_3_0\ndef c\n")));
    // A built-in matrix at register 20 takes four registers.
    GpuProgramParamList builtins;
    builtins.AddMatrixParam("glstate_matrix_mvp", 20, 4, 4, -1);
    builtins.AddVectorParam("_Tint", 3, 4, -1);
    EXPECT_EQ(24, FindFirstFreeConstantRegister(builtins, EngineString("ps_3_0\ndef c12, 1, 1, 1, 1\n")));
}
