/*
 * Builds the complete text of the built-in "Diffuse" shader and stores it in a Shader. GLSL
 * programs are glued together from string pieces in a fixed order, with a keyword list turned into
 * #define lines that switch the light type and the shadow lookup. BuildText places these programs
 * in the forward passes, then appends the shadow, vertex-lit and pre-pass passes made by other
 * builders, and ends with a fixed-function subshader. The text is built once, on first request.
 * FillDiffuseShader checks its ES programs before it sets the script.
 */
#include "Tools/DataFolderBuilder/DiffuseShaderFiller.h"
#include "Tools/DataFolderBuilder/DiffuseVertexLitPasses.h"
#include "Tools/DataFolderBuilder/DiffusePrePassPasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
// Shared by every program: the material's colour and texture, the varyings.
const char kCommon[] =
    "uniform mat4 _World2Object;\n"
    "uniform vec4 _Color;\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec3 v_Normal;\n"
    "varying vec2 v_UV;\n"
    "varying vec3 v_Extra;\n"
    "#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)\n"
    "varying vec4 v_Screen;\n"
    "#endif\n";

// The shadow attenuation of the light: the collected screen-space term (SHADOWS_SCREEN), the spot
// light's depth map at the projected position (SHADOWS_DEPTH, four taps with SHADOWS_SOFT) or the
// point light's packed distance cube (SHADOWS_CUBE), each with the distance fade.
const char kShadowSampling[] =
    "#ifdef FRAGMENT\n"
    "#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)\n"
    "uniform vec4 _LightShadowData;\n"
    "#endif\n"
    "#ifdef SHADOWS_SCREEN\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "float ShadowAttenuation() { return texture2D(_ShadowMapTexture, v_Screen.xy / v_Screen.w * 0.5 + 0.5).r; }\n"
    "#endif\n"
    "#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)\n"
    "uniform vec4 vorna_ShadowFadeCenterAndType;\n"
    "float ShadowFade(vec3 world) {\n"
    "  float dist = vorna_ShadowFadeCenterAndType.w > 0.5 ? length(world - vorna_ShadowFadeCenterAndType.xyz) : v_Screen.w;\n"
    "  return clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef SHADOWS_DEPTH\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "uniform mat4 _World2Shadow;\n"
    "uniform vec4 _ShadowOffsets0;\nuniform vec4 _ShadowOffsets1;\nuniform vec4 _ShadowOffsets2;\nuniform vec4 _ShadowOffsets3;\n"
    "float Lit(vec2 uv, float z) { return texture2D(_ShadowMapTexture, uv).r < z ? _LightShadowData.x : 1.0; }\n"
    "float ShadowAttenuation(vec3 world) {\n"
    "  vec4 c = _World2Shadow * vec4(world, 1.0);\n"
    "  vec3 p = c.xyz / c.w;\n"
    "#ifdef SHADOWS_SOFT\n"
    "  float s = 0.25 * (Lit(p.xy + _ShadowOffsets0.xy, p.z) + Lit(p.xy + _ShadowOffsets1.xy, p.z) +\n"
    "                    Lit(p.xy + _ShadowOffsets2.xy, p.z) + Lit(p.xy + _ShadowOffsets3.xy, p.z));\n"
    "#else\n"
    "  float s = Lit(p.xy, p.z);\n"
    "#endif\n"
    "  return clamp(s + ShadowFade(world), 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef SHADOWS_CUBE\n"
    "uniform samplerCube _ShadowMapTexture;\n"
    "uniform vec4 _LightPositionRange;\n"
    "float ShadowAttenuation(vec3 world) {\n"
    "  vec3 ray = world - _LightPositionRange.xyz;\n"
    "  float stored = dot(textureCube(_ShadowMapTexture, ray), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));\n"
    "  float s = stored < length(ray) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;\n"
    "  return clamp(s + ShadowFade(world), 0.0, 1.0);\n"
    "}\n"
    "#endif\n"
    "#endif\n";

// The world normal of the vertex (the inverse transpose, so any scale is right).
const char kWorldNormal[] = "  v_Normal = normalize((vec4(gl_Normal, 0.0) * _World2Object).xyz);\n"
                            "  v_UV = gl_MultiTexCoord0.xy;\n";

// A light of intensity 1 lights a surface facing it twice over, in the per-pixel passes as in the
// vertex-lit fallback (whose lights reach a DOUBLE combiner) and in the forward loop's vertex
// lights (given at twice the intensity).
// FORWARDBASE: v_Extra carries the SH lighting of the vertex.
const char kBaseVertex[] =
    "#ifdef VERTEX\n"
    "uniform vec4 vorna_SHAr;\nuniform vec4 vorna_SHAg;\nuniform vec4 vorna_SHAb;\n"
    "uniform vec4 vorna_SHBr;\nuniform vec4 vorna_SHBg;\nuniform vec4 vorna_SHBb;\nuniform vec4 vorna_SHC;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n";
// Continues the main opened by kBaseVertex and must follow kWorldNormal, since the ambient sum
// reads v_Normal. v_Screen keeps the undivided clip position; the fragment stage divides by w and
// maps -1..1 to 0..1, so the screen centre reads the shadow texture at (0.5, 0.5).
const char kBaseVertexEnd[] =
    "#ifdef SHADOWS_SCREEN\n"
    "  v_Screen = gl_Position;\n"
    "#endif\n"
    "  vec4 n = vec4(v_Normal, 1.0);\n"
    "  vec3 sh = vec3(dot(vorna_SHAr, n), dot(vorna_SHAg, n), dot(vorna_SHAb, n));\n"
    "  vec4 q = n.xyzz * n.yzzx;\n"
    "  sh += vec3(dot(vorna_SHBr, q), dot(vorna_SHBg, q), dot(vorna_SHBb, q));\n"
    "  sh += vorna_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
    "  v_Extra = sh;\n"
    "}\n"
    "#endif\n";
// The shadow term scales nl alone, so a fully shadowed pixel still gets its ambient light from
// v_Extra. A light of 0.5 at nl = 0.8 adds 0.5 * 0.8 * 2 = 0.8 of the albedo.
const char kBaseFragment[] =
    "#ifdef FRAGMENT\n"
    "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "void main() {\n"
    "  vec4 albedo = _Color * texture2D(_MainTex, v_UV);\n"
    "  float nl = max(0.0, dot(normalize(v_Normal), _WorldSpaceLightPos0.xyz));\n"
    "#ifdef SHADOWS_SCREEN\n"
    "  nl *= ShadowAttenuation();\n"
    "#endif\n"
    "  gl_FragColor = vec4(albedo.rgb * (v_Extra + _LightColor0.rgb * (nl * 2.0)), albedo.a);\n"
    "}\n"
    "#endif\n";

// FORWARDADD: v_Extra carries the world position.
const char kAddVertex[] =
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n";
// v_Screen is filled for the depth and cube shadows too, because ShadowFade takes its w as the
// distance when the fade type is not above 0.5.
const char kAddVertexEnd[] =
    "  v_Extra = (_Object2World * gl_Vertex).xyz;\n"
    "#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)\n"
    "  v_Screen = gl_Position;\n"
    "#endif\n"
    "}\n"
    "#endif\n";
// No branch tests POINT by name: it is what remains when neither directional keyword is defined,
// and SPOT and POINT_COOKIE multiply their cookie onto it. The falloff texture is addressed by
// squared distance, so a point halfway to the range (length 0.5 in light space) reads it at 0.25.
// The lp.z test stops a spot cookie from showing mirrored behind the light. Ambient light is left
// out because the base pass has added it already, and alpha 0 leaves the target's alpha unchanged
// under Blend One One.
const char kAddFragment[] =
    "#ifdef FRAGMENT\n"
    "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "uniform mat4 _LightMatrix0;\nuniform sampler2D _LightTextureB0;\n"
    "#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)\nuniform sampler2D _LightTexture0;\n#endif\n"
    "#ifdef POINT_COOKIE\nuniform samplerCube _LightTexture0;\n#endif\n"
    "void main() {\n"
    "  vec4 albedo = _Color * texture2D(_MainTex, v_UV);\n"
    "  vec4 lp = _LightMatrix0 * vec4(v_Extra, 1.0);\n"
    "#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)\n"
    "  vec3 l = _WorldSpaceLightPos0.xyz;\n"
    "#ifdef DIRECTIONAL_COOKIE\n"
    "  float atten = texture2D(_LightTexture0, lp.xy).a;\n"
    "#else\n"
    "  float atten = 1.0;\n"
    "#endif\n"
    "#else\n"
    "  vec3 l = normalize(_WorldSpaceLightPos0.xyz - v_Extra);\n"
    "  float atten = texture2D(_LightTextureB0, vec2(dot(lp.xyz, lp.xyz))).a;\n"
    "#ifdef SPOT\n"
    "  atten *= lp.z > 0.0 ? texture2D(_LightTexture0, lp.xy / lp.w + 0.5).a : 0.0;\n"
    "#endif\n"
    "#ifdef POINT_COOKIE\n"
    "  atten *= textureCube(_LightTexture0, lp.xyz).a;\n"
    "#endif\n"
    "#endif\n"
    "#ifdef SHADOWS_SCREEN\n"
    "  atten *= ShadowAttenuation();\n"
    "#endif\n"
    "#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)\n"
    "  atten *= ShadowAttenuation(v_Extra);\n"
    "#endif\n"
    "  float nl = max(0.0, dot(normalize(v_Normal), l));\n"
    "  gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (nl * atten * 2.0), 0.0);\n"
    "}\n"
    "#endif\n";

// The order of the pieces is fixed: the defines come before every #ifdef that tests them, v_Screen
// is declared before the shadow functions that read it, and those functions precede the fragment
// main that calls them. kWorldNormal is a bare run of statements and fits only between the opening
// and closing vertex pieces.
std::string DiffuseBaseProgram(const char* keywords = "")
{
    return std::string("!!GLSL\n") + ShaderKeywordDefines(keywords) + kCommon + kShadowSampling + kBaseVertex + kWorldNormal +
           kBaseVertexEnd + kBaseFragment;
}

// A list may hold several words. "SPOT SHADOWS_DEPTH" becomes two defines: the first selects the
// light branch in kAddFragment, the second the lookup in kShadowSampling.
std::string AddProgram(const char* keyword)
{
    return std::string("!!GLSL\n") + ShaderKeywordDefines(keyword) + kCommon + kShadowSampling + kAddVertex + kWorldNormal +
           kAddVertexEnd + kAddFragment;
}

// Appends strictly in file order, and several pieces leave a quote or brace open for the next one
// to close, so moving a line here can unbalance the shader text.
std::string BuildText()
{
    std::string text =
        "Shader \"Diffuse\" {\n"
        "Properties {\n"
        "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
        "  _MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
        "}\n"
        "SubShader {\n"
        "  Tags { \"RenderType\"=\"Opaque\" }\n"
        "  Pass {\n"
        "    Tags { \"LightMode\"=\"ForwardBase\" }\n"
        "    Program \"vp\" { SubProgram \"opengl \" { \"";
    text += DiffuseBaseProgram();
    // Starts by closing the quote that the previous program left open, then adds the variant that
    // reads the collected screen-space shadow.
    text += "\" }\n      SubProgram \"opengl \" { Keywords { \"SHADOWS_SCREEN\" } \"" + DiffuseBaseProgram("SHADOWS_SCREEN");
    text += "\" }\n";
    // Holds the same two variants as the desktop block above; a variant added to one needs adding
    // to the other.
    const std::string esBase = GLSLESSubProgram("", DiffuseBaseProgram()) + GLSLESSubProgram("SHADOWS_SCREEN", DiffuseBaseProgram("SHADOWS_SCREEN"));
    text += GLSLESVertexSubProgram(esBase);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(esBase);
    // Runs over the lit base pass, adding one light's contribution with depth writes off. Fog is
    // black here because fogging towards the real colour would add that colour again with each
    // light.
    text += "  }\n"
            "  Pass {\n"
            "    Tags { \"LightMode\"=\"ForwardAdd\" }\n"
            "    ZWrite Off Blend One One Fog { Color (0, 0, 0, 0) }\n"
            "    Program \"vp\" {\n";
    // One program for each listed light and shadow combination. The list passed to
    // ShaderKeywordsBlock must be the one that AddProgram defines, or a variant would be selected
    // by keywords its code does not match.
    for (const char* keyword : {"DIRECTIONAL", "POINT", "SPOT", "POINT_COOKIE", "DIRECTIONAL_COOKIE",
                                "DIRECTIONAL SHADOWS_SCREEN", "SPOT SHADOWS_DEPTH", "SPOT SHADOWS_DEPTH SHADOWS_SOFT",
                                "POINT SHADOWS_CUBE"})
        text += std::string("      SubProgram \"opengl \" { ") + ShaderKeywordsBlock(keyword) + " \"" + AddProgram(keyword) +
                "\" }\n";
    // The ES 2.0 device samples a spot light's depth map through its compare sampler where it has one.
    std::string esAdd;
    // Repeats the nine desktop lists and adds two with SHADOWS_NATIVE. No GLSL piece in this file
    // tests that word, so AddProgram returns the same code for them as for their plain
    // counterparts, apart from one extra #define.
    for (const char* keyword : {"DIRECTIONAL", "POINT", "SPOT", "POINT_COOKIE", "DIRECTIONAL_COOKIE",
                                "DIRECTIONAL SHADOWS_SCREEN", "SPOT SHADOWS_DEPTH", "SPOT SHADOWS_DEPTH SHADOWS_SOFT",
                                "POINT SHADOWS_CUBE", "SPOT SHADOWS_DEPTH SHADOWS_NATIVE",
                                "SPOT SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_NATIVE"})
        esAdd += GLSLESSubProgram(keyword, AddProgram(keyword));
    // Has to be appended while the "vp" block is still open; the next line closes it, and the
    // fragment block then follows as a sibling.
    text += GLSLESVertexSubProgram(esAdd);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(esAdd);
    text += "  }\n";
    // The first subshader is still open at this point, so the added Pass blocks become part of it.
    text += BuildDiffuseShadowPasses();
    text += DiffuseVertexLitPasses();
    text += BuildDiffusePrePassPasses();
    // Closes the programmable subshader and adds the fixed-function one after it, where it is
    // reached when the first is not supported.
    text += "}\n"
            "SubShader {\n"
            "  Pass { Material { Diffuse [_Color] Ambient [_Color] } Lighting On"
            " SetTexture [_MainTex] { combine texture * primary DOUBLE } }\n"
            "}\n"
            "}\n";
    return text;
}
}  // namespace

const char* GetBuiltinDiffuseShaderText()
{
    // Built on the first call and kept for the life of the program, so repeated calls return the
    // same pointer and callers must not free it.
    static const std::string text = BuildText();
    return text.c_str();
}

// Fails for an object that is not a Shader or when the ES check fails; both returns come before
// SetScript, so the object keeps its earlier script.
bool FillDiffuseShader(Object& object, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the diffuse shader filler needs a Shader";
        return false;
    }
    if (!CheckGLSLESPrograms(GetBuiltinDiffuseShaderText(), error))
        return false;
    shader->SetScript(EngineString(GetBuiltinDiffuseShaderText()));
    return true;
}
