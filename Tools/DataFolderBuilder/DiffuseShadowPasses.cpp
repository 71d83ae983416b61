#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"
#include <initializer_list>
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
// Moves a caster's clip-space depth away from the light by vorna_LightShadowBias.x world units:
// y = 1 marks the orthographic (directional) light camera, where clip depth is linear; for the
// spot light's perspective camera the shift follows from _ShadowProjectionParams' near and far.
const char kCasterVertex[] =
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "uniform vec4 vorna_LightShadowBias;\n"
    "uniform vec4 _ShadowProjectionParams;\n"
    "varying vec3 v_World;\n"
    "void main() {\n"
    "  vec4 pos = ftransform();\n"
    "#ifdef SHADOWS_DEPTH\n"
    "  float n = _ShadowProjectionParams.y, f = _ShadowProjectionParams.z;\n"
    "  float b = vorna_LightShadowBias.x;\n"
    "  if (vorna_LightShadowBias.y > 0.5)\n"
    "    pos.z += b * pos.w;\n"
    "  else if (f > n)\n"
    "    pos.z += 2.0 * f * n * b / ((f - n) * max(pos.w, 1e-4));\n"
    "#endif\n"
    "  v_World = (_Object2World * gl_Vertex).xyz;\n"
    "  gl_Position = pos;\n"
    "}\n"
    "#endif\n";
// Depth maps keep only the depth; a point light's cube keeps the distance to the light over its
// range, packed into the four 8-bit channels.
const char kCasterFragment[] =
    "#ifdef FRAGMENT\n"
    "uniform vec4 _LightPositionRange;\n"
    "varying vec3 v_World;\n"
    "void main() {\n"
    "#ifdef SHADOWS_CUBE\n"
    "  float d = min(length(v_World - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);\n"
    "  vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);\n"
    "  gl_FragColor = enc - enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
    "#else\n"
    "  gl_FragColor = vec4(0.0);\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// The collector writes the shadow term of the main directional light at each receiver pixel in r
// and the view depth over the far plane in g and b (g + b / 255) for the screen-space blur. The
// cascade is chosen by the split spheres with stable fit (fade type 1), else by the view depth.
const char kCollectorVertex[] =
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "varying vec3 v_World;\n"
    "varying float v_Depth;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  v_World = (_Object2World * gl_Vertex).xyz;\n"
    "  v_Depth = -(gl_ModelViewMatrix * gl_Vertex).z;\n"
    "}\n"
    "#endif\n";
const char kCollectorFragment[] =
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "uniform mat4 _World2Shadow;\nuniform mat4 _World2Shadow1;\nuniform mat4 _World2Shadow2;\n"
    "uniform mat4 _World2Shadow3;\n"
    "uniform vec4 _LightSplitsNear;\nuniform vec4 _LightSplitsFar;\n"
    "uniform vec4 vorna_ShadowSplitSpheres0;\nuniform vec4 vorna_ShadowSplitSpheres1;\n"
    "uniform vec4 vorna_ShadowSplitSpheres2;\nuniform vec4 vorna_ShadowSplitSpheres3;\n"
    "uniform vec4 vorna_ShadowSplitSqRadii;\n"
    "uniform vec4 _LightShadowData;\nuniform vec4 vorna_ShadowFadeCenterAndType;\n"
    "uniform vec4 _ShadowOffsets0;\nuniform vec4 _ShadowOffsets1;\nuniform vec4 _ShadowOffsets2;\n"
    "uniform vec4 _ShadowOffsets3;\n"
    "uniform vec4 _ProjectionParams;\n"
    "varying vec3 v_World;\n"
    "varying float v_Depth;\n"
    "float Lit(vec2 uv, float z) { return texture2D(_ShadowMapTexture, uv).r < z ? _LightShadowData.x : 1.0; }\n"
    "void main() {\n"
    "  vec4 p = vec4(v_World, 1.0);\n"
    "  vec4 weights;\n"
    "  if (vorna_ShadowFadeCenterAndType.w > 0.5) {\n"
    "    vec3 d0 = v_World - vorna_ShadowSplitSpheres0.xyz, d1 = v_World - vorna_ShadowSplitSpheres1.xyz;\n"
    "    vec3 d2 = v_World - vorna_ShadowSplitSpheres2.xyz, d3 = v_World - vorna_ShadowSplitSpheres3.xyz;\n"
    "    weights = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), vorna_ShadowSplitSqRadii));\n"
    "    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);\n"
    "  } else {\n"
    "    weights = vec4(greaterThanEqual(vec4(v_Depth), _LightSplitsNear)) * vec4(lessThan(vec4(v_Depth), _LightSplitsFar));\n"
    "  }\n"
    "  vec4 coord = (_World2Shadow * p) * weights.x + (_World2Shadow1 * p) * weights.y +\n"
    "               (_World2Shadow2 * p) * weights.z + (_World2Shadow3 * p) * weights.w;\n"
    "#ifdef SHADOWS_SOFT\n"
    "  float shadow = 0.25 * (Lit(coord.xy + _ShadowOffsets0.xy, coord.z) + Lit(coord.xy + _ShadowOffsets1.xy, coord.z) +\n"
    "                         Lit(coord.xy + _ShadowOffsets2.xy, coord.z) + Lit(coord.xy + _ShadowOffsets3.xy, coord.z));\n"
    "#else\n"
    "  float shadow = Lit(coord.xy, coord.z);\n"
    "#endif\n"
    "  float dist = vorna_ShadowFadeCenterAndType.w > 0.5 ? length(v_World - vorna_ShadowFadeCenterAndType.xyz) : v_Depth;\n"
    "  shadow = clamp(shadow + clamp(dist * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);\n"
    "  vec2 enc = fract(vec2(1.0, 255.0) * clamp(v_Depth * _ProjectionParams.w, 0.0, 0.999));\n"
    "  enc.x -= enc.y / 255.0;\n"
    "  gl_FragColor = vec4(shadow, enc, 0.0);\n"
    "}\n"
    "#endif\n";

std::string Program(const char* keywords, const char* vertex, const char* fragment)
{
    return "!!GLSL\n" + ShaderKeywordDefines(keywords) + vertex + fragment;
}

// The pass's program blocks: one desktop subprogram per keyword list, and one for the ES 2.0 device
// per list and per ES-only list.
std::string ProgramBlocks(std::initializer_list<const char*> variants, std::initializer_list<const char*> esVariants,
                          const char* vertex, const char* fragment)
{
    std::vector<KeywordedProgram> programs, esOnly;
    for (const char* keywords : variants)
        programs.push_back({keywords, Program(keywords, vertex, fragment)});
    for (const char* keywords : esVariants)
        esOnly.push_back({keywords, Program(keywords, vertex, fragment)});
    return DesktopAndESProgramBlocks(programs, esOnly);
}
}  // namespace

namespace
{
// Calls f(start, end) for each space-separated word of the list.
template <typename F>
void ForEachWord(const std::string& list, F f)
{
    for (size_t start = 0; start < list.size();)
    {
        size_t end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            f(list.substr(start, end - start));
        start = end + 1;
    }
}
}  // namespace

std::string ShaderKeywordDefines(const char* keywords)
{
    std::string text;
    ForEachWord(keywords, [&text](const std::string& word) { text += "#define " + word + "\n"; });
    return text;
}

std::string ShaderKeywordsBlock(const char* keywords)
{
    std::string text = "Keywords {";
    ForEachWord(keywords, [&text](const std::string& word) { text += " \"" + word + "\""; });
    return text + " }";
}

// The caster pass draws back faces: a closed caster's lit faces then lie in front of the depth it
// leaves by its thickness, so they never shadow themselves.
std::string BuildDiffuseShadowPasses()
{
    std::string text = "  Pass {\n"
                       "    Tags { \"LightMode\"=\"ShadowCaster\" }\n"
                       "    Fog { Mode Off } ZWrite On ZTest LEqual Cull Front\n";
    text += ProgramBlocks({"SHADOWS_DEPTH", "SHADOWS_CUBE"}, {}, kCasterVertex, kCasterFragment);
    text += "  }\n"
            "  Pass {\n"
            "    Tags { \"LightMode\"=\"ShadowCollector\" }\n"
            "    Fog { Mode Off } ZWrite On ZTest LEqual\n";
    text += ProgramBlocks({"SHADOWS_DEPTH", "SHADOWS_DEPTH SHADOWS_SOFT"},
                          {"SHADOWS_DEPTH SHADOWS_NATIVE", "SHADOWS_DEPTH SHADOWS_SOFT SHADOWS_NATIVE"}, kCollectorVertex,
                          kCollectorFragment);
    text += "  }\n";
    return text;
}

namespace
{
// Eight taps of the collected shadow term at _BlurOffsets0-7 around the pixel (turned by an angle
// of the pixel's own in the rotated shader), each counted only where its depth lies within
// vorna_ShadowBlurParams.x + .y x depth of the pixel's, so shadows do not bleed across silhouettes.
const char kBlurVertex[] =
    "#ifdef VERTEX\n"
    "varying vec2 v_UV;\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  v_UV = gl_MultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n";
const char kBlurFragment[] =
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "uniform vec4 vorna_ShadowBlurParams;\n"
    "uniform vec4 _BlurOffsets0;\nuniform vec4 _BlurOffsets1;\nuniform vec4 _BlurOffsets2;\nuniform vec4 _BlurOffsets3;\n"
    "uniform vec4 _BlurOffsets4;\nuniform vec4 _BlurOffsets5;\nuniform vec4 _BlurOffsets6;\nuniform vec4 _BlurOffsets7;\n"
    "varying vec2 v_UV;\n"
    "float Depth(vec4 c) { return c.g + c.b / 255.0; }\n"
    "void main() {\n"
    "  vec4 centre = texture2D(_MainTex, v_UV);\n"
    "  float depth = Depth(centre);\n"
    "  float tolerance = vorna_ShadowBlurParams.x + vorna_ShadowBlurParams.y * depth;\n"
    "#ifdef ROTATED\n"
    "  float a = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;\n"
    "  mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));\n"
    "#else\n"
    "  mat2 turn = mat2(1.0);\n"
    "#endif\n"
    "  vec2 offsets[8];\n"
    "  offsets[0] = _BlurOffsets0.xy; offsets[1] = _BlurOffsets1.xy; offsets[2] = _BlurOffsets2.xy;\n"
    "  offsets[3] = _BlurOffsets3.xy; offsets[4] = _BlurOffsets4.xy; offsets[5] = _BlurOffsets5.xy;\n"
    "  offsets[6] = _BlurOffsets6.xy; offsets[7] = _BlurOffsets7.xy;\n"
    "  float sum = centre.r, count = 1.0;\n"
    "  for (int k = 0; k < 8; ++k) {\n"
    "    vec4 tap = texture2D(_MainTex, v_UV + turn * offsets[k]);\n"
    "    float w = abs(Depth(tap) - depth) <= tolerance ? 1.0 : 0.0;\n"
    "    sum += tap.r * w;\n"
    "    count += w;\n"
    "  }\n"
    "  gl_FragColor = vec4(sum / count, centre.gba);\n"
    "}\n"
    "#endif\n";

std::string BuildBlurText(const char* name, bool rotated)
{
    std::string program = std::string("!!GLSL\n") + (rotated ? "#define ROTATED\n" : "") + kBlurVertex + kBlurFragment;
    return std::string("Shader \"") + name +
           "\" {\n"
           "Properties {\n"
           "  _MainTex (\"Base\", 2D) = \"white\" { }\n"
           "}\n"
           "SubShader {\n"
           "  Pass {\n"
           "    ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
           "    Program \"vp\" { SubProgram \"opengl \" { \"" +
           program +
           "\" } }\n"
           "  }\n"
           "}\n"
           "Fallback Off\n"
           "}\n";
}
}  // namespace

const char* GetBuiltinShadowBlurShaderText()
{
    static const std::string text = BuildBlurText("Hidden/Shadow-ScreenBlur", false);
    return text.c_str();
}

const char* GetBuiltinShadowBlurRotatedShaderText()
{
    static const std::string text = BuildBlurText("Hidden/Shadow-ScreenBlurRotated", true);
    return text.c_str();
}

namespace
{
bool FillShaderText(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the shadow blur shader filler needs a Shader";
        return false;
    }
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

bool FillShadowBlurShader(Object& object, std::string& error)
{
    return FillShaderText(object, GetBuiltinShadowBlurShaderText(), error);
}

bool FillShadowBlurRotatedShader(Object& object, std::string& error)
{
    return FillShaderText(object, GetBuiltinShadowBlurRotatedShaderText(), error);
}
