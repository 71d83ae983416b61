/*
 * Runs the fog patcher on small shader texts and compares the patched source character for
 * character with texts put together here. The table holds the parts that change with the fog mode,
 * and the first test sets them between parts that stay the same, so a change to an inserted line
 * has to be matched here. Later tests cover the choice of colour output, texts that must be
 * refused and the helpers that find positions in a text. The last test feeds damaged copies of the
 * shared shaders to the fuzz entry point.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/GLSLUtilities.h"
#include "Tests/Utilities/GLSLFogTestShaders.h"

// Declared by hand, with the C linkage the fuzz entry point uses. The linker then matches the name
// alone, so a wrong parameter list here would not be reported.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// What each fog mode inserts: the desktop fragment stage's blend (prologue and mix) and the
// two forms of the ES vertex stage, written out from the rewriting rules.
struct FogModeTexts
{
    // Passed unchanged to both patch functions and used as the trace label when a row fails.
    int mode;
    // Goes straight after the statement that writes gl_FragColor, so it can read the finished
    // colour and replace its rgb.
    const char* desktopBlend;
    // Goes after the gl_Position statement, because the factor is worked out from gl_Position.z.
    const char* esVertexPlain;
    // Sets the factor's alpha to 1, so vec4(1.0) minus the factor has alpha 0. The fragment stage
    // then computes alpha * 1 + 0 and leaves transparency as it was, while rgb is fogged.
    const char* esVertexPremultiplied;
};

// Mode 0 blends nothing. Mode 1 is linear in depth: with z = -0.5 and w = 2, depth 3 gives 0.5.
// Mode 2 is exp2(-d) with d = y * depth, and mode 3 squares d first and takes its scale from x. A
// factor of 1 keeps the shader's colour and 0 gives pure fog colour.
const FogModeTexts kFogModes[] = {
    {0, "", "", ""},
    {1,
     "  float _patchFog = clamp (_vorna_FogParams.z * _vorna_FogVar + _vorna_FogParams.w, 0.0, 1.0);\n"
     "  gl_FragColor.rgb = mix (_vorna_FogColor.rgb, gl_FragColor.rgb, _patchFog);\n",
     "  _vorna_FogVar = clamp (_vorna_FogParams.z * gl_Position.z + _vorna_FogParams.w, 0.0, 1.0);\n",
     "  _vorna_FogVar = vec4(clamp (_vorna_FogParams.z * gl_Position.z + _vorna_FogParams.w, 0.0, 1.0)); "
     "_vorna_FogVar.a = 1.0;\n"
     "  _vorna_FogColorPreMul = _vorna_FogColor * (vec4(1.0)-_vorna_FogVar);\n"},
    {2,
     "  float _patchFog = _vorna_FogParams.y * _vorna_FogVar;\n"
     "  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n"
     "  gl_FragColor.rgb = mix (_vorna_FogColor.rgb, gl_FragColor.rgb, _patchFog);\n",
     "  float _patchFog = _vorna_FogParams.y * gl_Position.z;\n"
     "  _vorna_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _vorna_FogParams.y * gl_Position.z;\n"
     "  _vorna_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _vorna_FogVar.a = 1.0;\n"
     "  _vorna_FogColorPreMul = _vorna_FogColor * (vec4(1.0)-_vorna_FogVar);\n"},
    {3,
     "  float _patchFog = _vorna_FogParams.x * _vorna_FogVar;\n"
     "  _patchFog = _patchFog * _patchFog;\n"
     "  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n"
     "  gl_FragColor.rgb = mix (_vorna_FogColor.rgb, gl_FragColor.rgb, _patchFog);\n",
     "  float _patchFog = _vorna_FogParams.x * gl_Position.z;\n"
     "  _patchFog = _patchFog * _patchFog;\n"
     "  _vorna_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
     "  float _patchFog = _vorna_FogParams.x * gl_Position.z;\n"
     "  _patchFog = _patchFog * _patchFog;\n"
     "  _vorna_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _vorna_FogVar.a = 1.0;\n"
     "  _vorna_FogColorPreMul = _vorna_FogColor * (vec4(1.0)-_vorna_FogVar);\n"},
};

// Copies by size and not up to the first zero byte, so stray bytes at the end of a patched text
// would show up in the comparison.
std::string Str(const EngineString& s) { return std::string(s.c_str(), s.size()); }

// Patches a fresh copy of each shader for each mode, since the patch functions edit their
// arguments in place. The desktop program carries raw depth to the fragment stage and computes the
// factor there; the ES pair computes it per vertex and passes the result on.
TEST(GLSLFog, PatchedTextsOfEveryModeDesktopAndES)
{
    for (const FogModeTexts& row : kFogModes)
    {
        SCOPED_TRACE(row.mode);
        EngineString desktop(kDesktopFogTestProgram);
        ASSERT_TRUE(PatchGLSLFog(desktop, row.mode));
        // Mode 0 succeeds too: the declarations and the depth write are still inserted and only
        // the blend is empty. The std::string around the first literal is what lets + append the
        // row's plain char pointer.
        EXPECT_EQ(std::string("uniform vec4 _vorna_FogColor; uniform vec4 _vorna_FogParams;\nvarying float _vorna_FogVar;\n"
                              "#ifdef VERTEX\nvoid main() {\n  gl_Position = ftransform();\n"
                              "_vorna_FogVar = gl_Position.z;\n"
                              "}\n#endif\n#ifdef FRAGMENT\nvoid main() {\n  gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0);\n") +
                      row.desktopBlend + "}\n#endif\n",
                  Str(desktop));

        for (int premultiplied = 0; premultiplied < 2; ++premultiplied)
        {
            SCOPED_TRACE(premultiplied);
            EngineString vertex(kESFogTestVertex), fragment(kESFogTestFragment);
            ASSERT_TRUE(PatchGLSLESFog(vertex, fragment, row.mode, premultiplied != 0));
            // The parts of the ES texts that are the same with and without premultiplied fog. In
            // the fragment body the new declaration lands between the old indentation and the
            // statement, which is why the renamed assignment starts at the line's first column.
            const std::string vertexBody = "attribute vec4 _glesVertex;\nvoid main() {\n  gl_Position = _glesVertex;\n";
            const std::string fragmentBody = "precision mediump float;\nvoid main() {\n  lowp vec4 _patchFragColor;\n"
                                             "_patchFragColor = vec4(0.25, 0.5, 0.75, 1.0);\n";
            if (premultiplied)
            {
                // With premultiplied fog the vertex stage reads both uniforms and hands over two
                // varyings, so the fragment stage needs no uniform at all.
                EXPECT_EQ("uniform highp vec4 _vorna_FogParams;\nuniform lowp vec4 _vorna_FogColor;\n"
                          "varying lowp vec4 _vorna_FogColorPreMul;\nvarying lowp vec4 _vorna_FogVar;\n" +
                              vertexBody + row.esVertexPremultiplied + "}\n",
                          Str(vertex));
                // The blend is one multiply and one add. The declarations stand above the shader's
                // own precision line, so each has to carry its own precision: GLSL ES gives
                // fragment floats no default.
                EXPECT_EQ("varying lowp vec4 _vorna_FogColorPreMul;\nvarying lowp vec4 _vorna_FogVar;\n" + fragmentBody +
                              "  _patchFragColor = _patchFragColor * _vorna_FogVar + _vorna_FogColorPreMul; "
                              "gl_FragColor = _patchFragColor;\n}\n",
                          Str(fragment));
            }
            else
            {
                // Without premultiplying, each stage declares just the uniform it reads: the
                // parameters here, the fog colour in the fragment stage.
                EXPECT_EQ("uniform highp vec4 _vorna_FogParams;\nvarying lowp float _vorna_FogVar;\n" + vertexBody +
                              row.esVertexPlain + "}\n",
                          Str(vertex));
                // The same fragment text is expected for each mode, because the mode has already
                // been settled in the vertex stage's factor.
                EXPECT_EQ("uniform lowp vec4 _vorna_FogColor;\nvarying lowp float _vorna_FogVar;\n" + fragmentBody +
                              "  _patchFragColor.rgb = mix (_vorna_FogColor.rgb, _patchFragColor.rgb, _vorna_FogVar); "
                              "gl_FragColor = _patchFragColor;\n}\n",
                          Str(fragment));
            }
        }
    }
}

// When a shader writes both gl_FragColor and gl_FragData[0], the blend must use gl_FragData[0],
// and it must appear once even though that output is assigned again later.
TEST(GLSLFog, BothOutputsBlendAfterFirstFragDataStatementOnly)
{
    EngineString desktop("#ifdef VERTEX\nvoid main() {\n  gl_Position = ftransform();\n}\n#endif\n"
                         "#ifdef FRAGMENT\nvoid main() {\n  gl_FragColor = vec4(1.0);\n  gl_FragData[0] = vec4(0.5);\n"
                         "  gl_FragData[0].a = 1.0;\n}\n#endif\n");
    ASSERT_TRUE(PatchGLSLFog(desktop, 1));
    const std::string text = Str(desktop);
    // The desktop vertex stage never declares _patchFog, so the first match is the fragment blend.
    const size_t blend = text.find("  float _patchFog");
    ASSERT_NE(std::string::npos, blend);
    // 30 is the length of the expected line with its two leading spaces and its newline, so this
    // checks that the blend follows that statement directly.
    EXPECT_EQ("  gl_FragData[0] = vec4(0.5);\n", text.substr(blend - 30, 30));
    // The later alpha write has to stay behind the blend, which changes rgb only.
    EXPECT_NE(std::string::npos, text.find("gl_FragData[0].rgb = mix (_vorna_FogColor.rgb, gl_FragData[0].rgb, _patchFog);\n"
                                           "  gl_FragData[0].a = 1.0;"));
    EXPECT_EQ(std::string::npos, text.find("gl_FragColor.rgb"));

    // The ES form renames every use of the chosen output and writes it back once, after the first statement.
    EngineString vertex(kESFogTestVertex);
    EngineString fragment("void main() {\n  gl_FragData[0] = vec4(0.5);\n  gl_FragData[0].a = 1.0;\n}\n");
    ASSERT_TRUE(PatchGLSLESFog(vertex, fragment, 2, false));
    EXPECT_EQ("uniform lowp vec4 _vorna_FogColor;\nvarying lowp float _vorna_FogVar;\n"
              "void main() {\n  lowp vec4 _patchFragColor;\n_patchFragColor = vec4(0.5);\n"
              "  _patchFragColor.rgb = mix (_vorna_FogColor.rgb, _patchFragColor.rgb, _vorna_FogVar); "
              "gl_FragData[0] = _patchFragColor;\n  _patchFragColor.a = 1.0;\n}\n",
              Str(fragment));
}

// Shader texts come from data: each of these fails without reading past the text.
TEST(GLSLFog, TextsThatCannotBePatchedFail)
{
    // Each text lacks one thing the patcher has to find: a section, an output, the end of a
    // statement, or something after that statement to insert in front of.
    const char* const kDesktopFailures[] = {
        "",
        "void main() { gl_Position = ftransform(); }\n",                            // no directive
        "#ifdef VERTEX",                                                           // directive ends the text
        "#ifdef VERTEX\nvoid main() { }\n#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n",  // no position
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n#ifdef FRAGMENT\nvoid main() { }\n",  // no colour
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform();\n\n",             // position statement ends the text
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform()",                  // ends inside the statement
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = 1.0",
        "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n",     // no fragment section
    };
    for (const char* text : kDesktopFailures)
    {
        SCOPED_TRACE(text);
        EngineString source(text);
        EXPECT_FALSE(PatchGLSLFog(source, 1));
    }

    struct ESCase
    {
        const char* vertex;
        const char* fragment;
    };
    // One stage is always the intact shared text, so a failure can only come from the other. The
    // line ends after the colour statement in the \r\n case do not count as a next statement.
    const ESCase kESFailures[] = {
        {"", kESFogTestFragment},
        {kESFogTestVertex, ""},
        {"void main() { gl_Position = _glesVertex;", kESFogTestFragment},  // the statement ends the text
        {"void main() { gl_Position = _glesVertex", kESFogTestFragment},
        {kESFogTestVertex, "void main() { }\n"},
        {kESFogTestVertex, "void main() { gl_FragColor = vec4(1.0);\r\n"},
        {kESFogTestVertex, "void main() { gl_FragColor = vec4(1.0)"},
    };
    for (const ESCase& c : kESFailures)
    {
        SCOPED_TRACE(std::string(c.vertex) + " | " + c.fragment);
        EngineString vertex(c.vertex), fragment(c.fragment);
        EXPECT_FALSE(PatchGLSLESFog(vertex, fragment, 3, false));
    }

    // A failing vertex stage leaves the fragment text with only its declarations added.
    EngineString vertex("void main() { }\n"), fragment(kESFogTestFragment);
    // The fragment declarations go in before the vertex stage is found wanting, so a false result
    // does not mean the texts are unchanged. A caller that wants to fall back has to keep its own
    // copies.
    EXPECT_FALSE(PatchGLSLESFog(vertex, fragment, 1, false));
    EXPECT_EQ(std::string("uniform lowp vec4 _vorna_FogColor;\nvarying lowp float _vorna_FogVar;\n") + kESFogTestFragment,
              Str(fragment));
}

TEST(GLSLFog, TextRoutines)
{
    // The directive fills 0 to 7 and the line ends 8 to 10, so the blank line is skipped as well
    // and x is found at 11.
    EXPECT_EQ(11, FindLineAfterDirective("#ifdef A", EngineString("#ifdef A\r\n\nx")));
    EXPECT_EQ(-1, FindLineAfterDirective("#ifdef B", EngineString("#ifdef A\nx")));
    EXPECT_EQ(-1, FindLineAfterDirective("#ifdef A", EngineString("#ifdef A")));
    // Line ends alone are no following line, so the answer is the same as when the text stops at
    // the directive.
    EXPECT_EQ(-1, FindLineAfterDirective("#ifdef A", EngineString("#ifdef A\n\r\n")));

    size_t pos = 0;
    // The semicolon is at 1 and the line ends, in either order, at 2 and 3, which leaves b at 4.
    EXPECT_TRUE(SkipToNextStatement(pos, EngineString("a;\n\rb")));
    EXPECT_EQ(4u, pos);
    pos = 0;
    // On failure the position must stay where it was.
    EXPECT_FALSE(SkipToNextStatement(pos, EngineString("a;\n")));
    EXPECT_EQ(0u, pos);
    EXPECT_FALSE(SkipToNextStatement(pos, EngineString("abc")));
    // A start beyond the three characters must be refused, not used as an index.
    pos = 5;
    EXPECT_FALSE(SkipToNextStatement(pos, EngineString("ab;")));

    const EngineString text("x; {\n\t y = 1;");
    // Position 9 is the equals sign. The statement begins after the brace at 3, and the newline,
    // tab and space at 4 to 6 are skipped, which gives 7.
    EXPECT_EQ(7u, FindStatementStart(9, text));
    // A position that is already a statement's first character is returned as it is.
    EXPECT_EQ(5u, FindStatementStart(5, EngineString("a;   b")));
    // A statement at the text's start keeps its first character.
    EXPECT_EQ(0u, FindStatementStart(4, EngineString("gl_FragColor = x;")));
    EXPECT_EQ(2u, FindStatementStart(4, EngineString("  gl_FragColor = x;")));
    EXPECT_EQ(0u, FindStatementStart(0, EngineString()));
}

// A parameter counts as an array if its size is above 1 or its name ends in [0] with at least one
// character before it. The second result reports the name form alone, so light with size 4 is an
// array without an array name.
TEST(GLSLFog, ShaderParameterArrayTest)
{
    struct Case
    {
        const char* name;
        int size;
        bool isArray;
        bool isArrayName;
    };
    const Case kCases[] = {
        {"a[0]", 1, true, true},   {"[0]", 1, false, false},  {"light[0]", 0, true, true}, {"light", 4, true, false},
        {"light", 1, false, false}, {"a[1]", 1, false, false}, {"a[0]x", 1, false, false}, {"", 2, true, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that never writes the result
        // fails the check.
        bool isArrayName = !c.isArrayName;
        EXPECT_EQ(c.isArray, IsShaderParameterArray(c.name, std::char_traits<char>::length(c.name), c.size, &isArrayName));
        EXPECT_EQ(c.isArrayName, isArrayName);
    }
    // The name result is optional and may be null.
    EXPECT_TRUE(IsShaderParameterArray("x[0]", 4, 1, nullptr));
}

// The fuzz target over the bundled shaders and bounded deterministic cuts and flips of them.
TEST(GLSLFog, FuzzTargetSurvivesMutations)
{
    // Each seed is one leading byte followed by the text. The zero byte between the two ES stages
    // is added as a char, because a string literal holding it would append nothing.
    const std::string seeds[] = {std::string(1, '\x21') + kDesktopFogTestProgram,
                                 std::string(1, '\x12') + kESFogTestVertex + '\0' + kESFogTestFragment};
    // A fixed start makes the run repeat exactly, so a failing mutation can be reproduced.
    unsigned state = 12345;
    for (const std::string& seed : seeds)
    {
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
        // Tries each prefix, from no bytes at all up to the whole seed.
        for (size_t cut = 0; cut <= seed.size(); ++cut)
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), cut);
        for (int i = 0; i < 2000; ++i)
        {
            std::string mutated = seed;
            // Unsigned arithmetic wraps by definition. The low bits of such a generator repeat
            // quickly, so the picks below use higher ones.
            state = state * 1103515245u + 12345u;
            // The index runs from 1 to size - 1, so the leading byte is never changed. The
            // replacement is one of eight characters that matter to statement and array parsing,
            // and % 8 never reaches the literal's terminator.
            mutated[1 + (state >> 8) % (mutated.size() - 1)] = char(";{\n\r [0]"[(state >> 20) % 8]);
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size()));
        }
    }
}
}
