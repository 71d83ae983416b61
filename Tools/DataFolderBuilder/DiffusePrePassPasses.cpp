/*
 * Produces the text of two passes for a deferred lighting path: the first writes normals, the
 * second combines the surface colour with light read back from a screen-sized buffer. Both
 * programs share their declarations and vertex stage and differ in the fragment stage.
 * BuildDiffusePrePassPasses wraps them in Pass blocks for desktop GLSL and GLSL ES, and the result
 * is meant to be pasted into an open SubShader.
 */
#include "Tools/DataFolderBuilder/DiffusePrePassPasses.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
const char kPrePassCommon[] =
    "uniform mat4 _World2Object;\n"
    "uniform vec4 _Color;\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec3 v_Normal;\n"
    "varying vec2 v_UV;\n"
    "varying vec3 v_SH;\n";

// Used by both passes, so each object lands on the same depths twice; the final pass, which has
// ZWrite Off, depends on that to pass the depth test against what the base pass wrote.
const char kPrePassVertex[] =
    "#ifdef VERTEX\n"
    "uniform vec4 vorna_SHAr;\nuniform vec4 vorna_SHAg;\nuniform vec4 vorna_SHAb;\n"
    "uniform vec4 vorna_SHBr;\nuniform vec4 vorna_SHBg;\nuniform vec4 vorna_SHBb;\nuniform vec4 vorna_SHC;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  v_Normal = normalize((vec4(gl_Normal, 0.0) * _World2Object).xyz);\n"
    "  v_UV = gl_MultiTexCoord0.xy;\n"
    "  vec4 n = vec4(v_Normal, 1.0);\n"
    "  vec3 sh = vec3(dot(vorna_SHAr, n), dot(vorna_SHAg, n), dot(vorna_SHAb, n));\n"
    "  vec4 q = n.xyzz * n.yzzx;\n"
    "  sh += vec3(dot(vorna_SHBr, q), dot(vorna_SHBg, q), dot(vorna_SHBb, q));\n"
    "  sh += vorna_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
    "  v_SH = sh;\n"
    "}\n"
    "#endif\n";

// Interpolation shortens normals, hence the second normalize. The scaling fits -1..1 into an
// unsigned buffer: (0, 0, -1) is stored as (0.5, 0.5, 0).
std::string BaseProgram()
{
    return std::string("!!GLSL\n") + kPrePassCommon + kPrePassVertex +
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0); }\n"
           "#endif\n";
}

// Without the HDR define the buffer is inverted and halved: a stored 1 means no light, 0.75 means
// 0.5 and 0 means 2. Dividing gl_FragCoord by the screen size finds the light of this very pixel.
std::string FinalProgram(bool hdr)
{
    return std::string("!!GLSL\n") + (hdr ? "#define HDR_LIGHT_PREPASS_ON\n" : "") + kPrePassCommon + kPrePassVertex +
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _LightBuffer;\nuniform vec4 _ScreenParams;\n"
           "void main() {\n"
           "  vec4 albedo = _Color * texture2D(_MainTex, v_UV);\n"
           "  vec3 stored = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n"
           "#ifdef HDR_LIGHT_PREPASS_ON\n"
           "  vec3 light = stored;\n"
           "#else\n"
           "  vec3 light = (1.0 - stored) * 2.0;\n"
           "#endif\n"
           "  gl_FragColor = vec4(albedo.rgb * (v_SH + light), albedo.a);\n"
           "}\n"
           "#endif\n";
}
}  // namespace

std::string BuildDiffusePrePassPasses()
{
    std::string text = "  Pass {\n"
                       "    Tags { \"LightMode\"=\"PrePassBase\" }\n"
                       "    Fog { Mode Off }\n"
                       "    Program \"vp\" { SubProgram \"opengl \" { \"" +
                       BaseProgram() + "\" }\n" + GLSLESVertexSubProgram(GLSLESSubProgram("", BaseProgram())) +
                       "    }\n" + GLSLESFragmentProgramBlock(GLSLESSubProgram("", BaseProgram())) +
                       "  }\n"
                       "  Pass {\n"
                       "    Tags { \"LightMode\"=\"PrePassFinal\" }\n"
                       "    ZWrite Off\n"
                       "    Program \"vp\" {\n";
    // The Keywords entry selects the variant and the bool picks the matching decode branch, so the
    // two must be changed together here and in the ES list below.
    text += "      SubProgram \"opengl \" { Keywords { \"HDR_LIGHT_PREPASS_OFF\" } \"" + FinalProgram(false) + "\" }\n";
    text += "      SubProgram \"opengl \" { Keywords { \"HDR_LIGHT_PREPASS_ON\" } \"" + FinalProgram(true) + "\" }\n";
    // Both variants are joined into one string because the vertex and fragment blocks each take
    // the whole set.
    const std::string es = GLSLESSubProgram("HDR_LIGHT_PREPASS_OFF", FinalProgram(false)) +
                           GLSLESSubProgram("HDR_LIGHT_PREPASS_ON", FinalProgram(true));
    text += GLSLESVertexSubProgram(es);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(es);
    text += "  }\n";
    return text;
}
