// Token table of the Prismel scanner: keywords per start condition, longest match, numbers,
// property references, directives, comments and line counting.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderErrorList.h"
#include "PrismelParser.hpp"

namespace
{
// One scanned token: code, value (int tokens), number, text and the line it ended on.
struct Tok
{
    // Single characters such as '{' are their own code. 0 means end of input and is never stored;
    // a byte of 0x80 or above comes out negative.
    int code;
    std::string text;
    double number;
    // Copied for all tokens that carry no text or number, so it means something only where
    // HasIntValue says so.
    int value;
    int line;
};

// Runs the scanner alone, without the parser, and collects its tokens. The error list and the
// token texts are shared state that has to be set up before scanning begins and taken down
// afterwards, which is why the loop leaves by break and never returns.
std::vector<Tok> Scan(const std::string& text, ShaderErrorList* errors = nullptr)
{
    ShaderErrorList local;
    Prismel::GetParseState().errors = errors ? errors : &local;
    Prismel::BeginTokenTexts();
    PrismelScanBegin(text.data(), text.size());
    std::vector<Tok> out;
    // Bounds the loop so that a scanner that fails to reach the end can't hang the test.
    for (int guard = 0; guard < 1000; ++guard)
    {
        const int code = PrismelLex();
        if (code == 0)
            break;
        Tok t{ code, "", 0.0, 0, PrismelGetLine() };
        if (code == TOK_IDENTIFIER || code == TOK_STRING || code == TOK_PROPERTYREF)
        {
            t.text = prismellval.text;
            // The token's buffer is released here, after the text has been copied into the string.
            Prismel::FreeTokenText(prismellval.text);
        }
        else if (code == TOK_NUMBER)
            t.number = prismellval.number;
        else
            t.value = prismellval.value;
        out.push_back(t);
        // A negative code ends the stream, but it has been stored first so that a case can expect
        // it.
        if (code < 0)
            break;
    }
    PrismelScanEnd();
    Prismel::EndTokenTexts();
    // The list may be the local one, which dies on return.
    Prismel::GetParseState().errors = nullptr;
    return out;
}

// Lists the tokens whose value the table compares. A token missing here has its value ignored, so
// a new kind with a value must be added. TOK_FALSE and TOK_ONE are left out because they carry no
// tested value.
bool HasIntValue(int code)
{
    const int codes[] = { TOK_CULLMODE, TOK_BLENDFACTOR, TOK_BLENDOPVALUE, TOK_TEXDIMENSION, TOK_COMPAREFUNC,
                          TOK_COLORMASKBITS, TOK_COMBINESOURCE, TOK_TEXGENMODE, TOK_FOGMODE,
                          TOK_COLORMATERIALMODE, TOK_CHANNELTARGET };
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

struct ScanCase
{
    const char* text;
    std::vector<int> codes;
    int lastValue;         // value of the last token when it is an int token (else ignored)
    const char* lastText;  // text of the last token when it carries one
};

// The meaning of a word depends on the command before it: "One" alone is a blend factor, but after
// "SetTexture" it is TOK_ONE.
TEST(PrismelScanner, TokenTable)
{
    // The longest match wins, so "Offset" is not "Off" plus a rest. "Previous Alpha" with one
    // space is a single source with value 4, while two spaces split it into a source and an
    // identifier. Numbered words have limits: "TexCoord7" is target 12, but "TexCoord8" is a plain
    // identifier. The -17 is byte 0xEF read as a signed char, 239 - 256, and "y" after it is not
    // reached.
    const ScanCase cases[] = {
        { "Offset", { TOK_OFFSET }, 0, nullptr },
        { "Off", { TOK_FALSE }, 0, nullptr },
        { "pAsS", { TOK_PASS }, 0, nullptr },
        { "2.5d", { TOK_NUMBER, TOK_IDENTIFIER }, 0, "d" },
        { "2D", { TOK_TEXDIMENSION }, 2, nullptr },
        { "SetTexture Previous  Alpha", { TOK_SETTEXTURE, TOK_COMBINESOURCE, TOK_IDENTIFIER }, 0, "Alpha" },
        { "SetTexture Previous Alpha", { TOK_SETTEXTURE, TOK_COMBINESOURCE }, 4, nullptr },
        { "SetTexture primary alpha", { TOK_SETTEXTURE, TOK_COMBINESOURCE }, 7, nullptr },
        { "SetTexture One", { TOK_SETTEXTURE, TOK_ONE }, 0, nullptr },
        { "One", { TOK_BLENDFACTOR }, 1, nullptr },
        { "OneMinusConstantAlpha", { TOK_BLENDFACTOR }, 0, nullptr },
        { "SetTexture TexGen CubeNormal }", { TOK_SETTEXTURE, TOK_TEXGEN, TOK_TEXGENMODE, '}' }, 0, nullptr },
        { "Bind TexCoord8", { TOK_BIND, TOK_IDENTIFIER }, 0, "TexCoord8" },
        { "Bind Tangent", { TOK_BIND, TOK_IDENTIFIER }, 0, "Tangent" },
        { "Bind TexCoord7", { TOK_BIND, TOK_CHANNELTARGET }, 12, nullptr },
        { "Bind Attr15", { TOK_BIND, TOK_CHANNELTARGET }, 28, nullptr },
        { "Bind Color", { TOK_BIND, TOK_CHANNELTARGET }, 2, nullptr },
        { "ZTest LEqual", { TOK_ZTEST, TOK_COMPAREFUNC }, 4, nullptr },
        { "ZTest True", { TOK_ZTEST, TOK_COMPAREFUNC }, 4, nullptr },
        { "ZTest Always", { TOK_ZTEST, TOK_COMPAREFUNC }, 8, nullptr },
        { "ZTest Off", { TOK_ZTEST, TOK_FALSE }, 0, nullptr },
        { "ColorMask RGB", { TOK_COLORMASK, TOK_COLORMASKBITS }, 14, nullptr },
        { "ColorMask 0", { TOK_COLORMASK, TOK_COLORMASKBITS }, 0, nullptr },
        { "ColorMask A", { TOK_COLORMASK, TOK_COLORMASKBITS }, 1, nullptr },
        { "ColorMask RGBX", { TOK_COLORMASK, TOK_IDENTIFIER }, 0, "RGBX" },
        { "ColorMask Off", { TOK_COLORMASK, TOK_FALSE }, 0, nullptr },
        { "Fog { Mode Exp2 }", { TOK_FOG, '{', TOK_MODE, TOK_FOGMODE, '}' }, 0, nullptr },
        { "Fog { Mode Global", { TOK_FOG, '{', TOK_MODE, TOK_FOGMODE }, -1, nullptr },
        { "ColorMaterial (x)\n AmbientAndDiffuse", { TOK_COLORMATERIAL, TOK_COLORMATERIALMODE }, 2, nullptr },
        { "Emission", { TOK_EMISSION }, 0, nullptr },
        { "/* a /* b */ c */ Pass", { TOK_PASS }, 0, nullptr },
        { "/* //* */ Pass", { TOK_PASS }, 0, nullptr },
        { "// Pass\nName", { TOK_NAME }, 0, nullptr },
        { "#LINE12", { TOK_IDENTIFIER }, 0, "#LINE12" },
        { "#errorx", { TOK_IDENTIFIER }, 0, "#errorx" },
        { "[_Color]", { TOK_PROPERTYREF }, 0, "_Color" },
        { "[ _Color]", { '[', TOK_IDENTIFIER, ']' }, 0, nullptr },
        { "\"a b\"", { TOK_STRING }, 0, "a b" },
        { "x \xEF\xBB\xBF y", { TOK_IDENTIFIER, -17 }, 0, nullptr },
    };
    for (const ScanCase& c : cases)
    {
        const std::vector<Tok> toks = Scan(c.text);
        std::vector<int> codes;
        for (const Tok& t : toks)
            codes.push_back(t.code);
        EXPECT_EQ(codes, c.codes) << c.text;
        // With the wrong tokens the last one is not the one the case describes, so its value isn't
        // compared; an empty list has no last token at all.
        if (toks.empty() || codes != c.codes)
            continue;
        const Tok& last = toks.back();
        if (c.lastText)
        {
            EXPECT_EQ(last.text, c.lastText) << c.text;
        }
        else if (HasIntValue(last.code))
        {
            EXPECT_EQ(last.value, c.lastValue) << c.text;
        }
    }
}

TEST(PrismelScanner, Numbers)
{
    // The minus sign is part of the number, digits may be missing on either side of the point, and
    // leading zeros don't make it octal.
    const struct { const char* text; float value; } cases[] = {
        { "2.5", 2.5f }, { "-.5", -0.5f }, { "1.", 1.0f }, { "-3", -3.0f }, { "0.1", 0.1f }, { "007", 7.0f },
    };
    for (const auto& c : cases)
    {
        const std::vector<Tok> toks = Scan(c.text);
        ASSERT_EQ(toks.size(), 1u) << c.text;
        EXPECT_EQ(toks[0].code, TOK_NUMBER) << c.text;
        // The token holds a double. Narrowing first matters for values such as 0.1, whose double
        // and float forms differ.
        EXPECT_EQ(float(toks[0].number), c.value) << c.text;
    }
}

TEST(PrismelScanner, LineCounting)
{
    // Each case ends in the identifier "x"; the line it is scanned on.
    const struct { const char* text; int line; } cases[] = {
        { "a\rb\r\nc\n\rd\nx", 5 },
        { "a\r\rx", 3 },
        { "#LINE 120\nx", 120 },
        { "#LINE 120\r\nx", 121 },
        { "#line 1 2\nx", 12 },
        { "#LINE 7x y\nx", 8 },
        { "#LINE 99999999999999999999\nx", 2147483647 },
        { "\"a\nb\" x", 2 },
        { "/* a\r*/x", 2 },
        { "/* a*\rb/\rc */x", 3 },
        { "/* a\r\n*/x", 2 },
        { "#warning hi\r\nx", 2 },
    };
    for (const auto& c : cases)
    {
        const std::vector<Tok> toks = Scan(c.text);
        ASSERT_FALSE(toks.empty()) << c.text;
        EXPECT_EQ(toks.back().text, "x") << c.text;
        EXPECT_EQ(toks.back().line, c.line) << c.text;
    }
}

TEST(PrismelScanner, DirectiveAndCommentErrorsEndTheStream)
{
    // An unterminated directive or comment ends the stream after "a". A directive with a message,
    // even #error, is recorded and scanning goes on to "b". Blanks alone don't count as a message.
    const struct { const char* text; const char* message; bool warning; size_t tokens; } cases[] = {
        { "a #error", "Parse error: #error not terminated", false, 1 },
        { "a #warning   \nb", "Parse error: #warning not terminated", false, 1 },
        { "a /* b /* c */", "Parse error: Block comment not closed (EOF in comment)", false, 1 },
        { "a #warning careful\nb", "careful", true, 2 },
        { "a #error broken\nb", "broken", false, 2 },
    };
    for (const auto& c : cases)
    {
        ShaderErrorList errors;
        const std::vector<Tok> toks = Scan(c.text, &errors);
        EXPECT_EQ(toks.size(), c.tokens) << c.text;
        // Exactly one entry is expected, which also makes the access on the next line valid.
        ASSERT_EQ(errors.GetErrors().size(), 1u) << c.text;
        const ShaderError& e = *errors.GetErrors().begin();
        EXPECT_EQ(e.message, c.message) << c.text;
        EXPECT_EQ(e.warning, c.warning) << c.text;
        EXPECT_EQ(e.line, 1) << c.text;
    }
}
}
