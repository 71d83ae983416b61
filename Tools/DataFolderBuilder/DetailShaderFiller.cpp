/*
 * Generates the three terrain detail shaders from one parameterised GLSL program and stores the
 * requested one in a Shader. The render mode is the index that ties everything together: it picks
 * the name, the pieces of the program and whether the tinted fixed-function subshader is added.
 * GetBuiltinDetailShaderText builds all three texts on its first call and keeps them. The fill
 * functions pass a fixed mode to FillDetailShaderWith, which checks the GLSL ES programs before it
 * sets the script.
 */
#include "Tools/DataFolderBuilder/DetailShaderFiller.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
// Indexed by render mode, so the order must agree with the mode tests in DetailProgram: 0 is the
// billboard, 1 the one that does not wave, 2 the waving mesh.
const char* const kDetailShaderNames[3] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

// Returns one text that holds both stages, told apart by VERTEX and FRAGMENT. The optional pieces
// are appended in the order the GLSL needs them, because later statements read pos and sway.
std::string DetailProgram(int renderMode)
{
    const bool billboard = renderMode == 0, waving = renderMode != 1;
    std::string p = "!!GLSL\n"
                    "uniform mat4 _World2Object;\n"
                    "uniform sampler2D _MainTex;\n"
                    "uniform float _Cutoff;\n"
                    "varying vec2 v_UV;\n"
                    "varying vec4 v_Color;\n"
                    "varying vec3 v_Normal;\n"
                    "varying vec3 v_Ambient;\n"
                    "#ifdef VERTEX\n"
                    "uniform vec4 _WaveAndDistance;\nuniform vec4 _WavingTint;\nuniform vec4 _CameraPosition;\n"
                    "uniform vec4 _CameraRight;\nuniform vec4 _CameraUp;\n"
                    "uniform vec4 vorna_SHAr;\nuniform vec4 vorna_SHAg;\nuniform vec4 vorna_SHAb;\n"
                    "uniform vec4 vorna_SHBr;\nuniform vec4 vorna_SHBg;\nuniform vec4 vorna_SHBb;\nuniform vec4 vorna_SHC;\n";
    // Declared within the VERTEX block, since GLSL allows attributes in vertex shaders only.
    if (billboard)
        p += "attribute vec4 TANGENT;\n";
    p += "void main() {\n"
         "  vec4 pos = gl_Vertex;\n";
    // The corner is moved out before the sway is worked out, so the phase below uses the expanded
    // position.
    if (billboard)
        p += "  pos.xyz += TANGENT.x * _CameraRight.xyz + TANGENT.y * _CameraUp.xyz;\n";
    // Billboard corners above the foot get weight 1 and the others 0, while the waving mesh takes
    // a graded weight from its vertex alpha.
    const char* weight = billboard ? "(TANGENT.y > 0.0 ? 1.0 : 0.0)" : "gl_Color.a";
    // The sway moves x and z only. With an amount of 1 and a weight of 1 a vertex shifts by at
    // most 0.02 units along each axis. The tint further down reads the same sway variable, so both
    // places must stay under the waving condition.
    if (waving)
        p += std::string("  float sway = ") + weight + ";\n"
             "  float phase = _WaveAndDistance.x * 20.0 + (pos.x + pos.z) * _WaveAndDistance.y * 0.25;\n"
             "  pos.xz += sway * _WaveAndDistance.z * 0.02 * vec2(sin(phase), cos(phase * 0.7));\n";
    // With r the distance over the view distance, fade is 2 (1 - r * r) clamped to 0..1: full up
    // to about r = 0.71, 0.38 at r = 0.9 and 0 at r = 1. It multiplies the texture alpha in the
    // fragment stage, so at a cutoff of 0.5 an opaque texel vanishes once r passes about 0.87.
    p += "  gl_Position = gl_ModelViewProjectionMatrix * pos;\n"
         "  v_Normal = normalize((vec4(gl_Normal, 0.0) * _World2Object).xyz);\n"
         "  v_UV = gl_MultiTexCoord0.xy;\n"
         "  vec3 toCamera = pos.xyz - _CameraPosition.xyz;\n"
         "  float fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _CameraPosition.w), 0.0, 1.0);\n";
    // The output alpha carries the fade, not the vertex's own alpha. A tint of 0.4 at sway 1 gives
    // a factor of 0.7; the four-stage fixed-function path gets the same from (1 - 0.6) * 0.5 +
    // 0.5.
    p += waving ? "  v_Color = vec4(gl_Color.rgb * mix(vec3(1.0), _WavingTint.rgb, sway * 0.5), fade);\n"
                : "  v_Color = vec4(gl_Color.rgb, fade);\n";
    // The 1 in n.w brings in the constant term of the ambient light, q holds the products xy, yz,
    // zz and zx, and the vorna_SHC term adds x * x - y * y. The sum is taken per vertex and
    // interpolated.
    p += "  vec4 n = vec4(v_Normal, 1.0);\n"
         "  vec3 sh = vec3(dot(vorna_SHAr, n), dot(vorna_SHAg, n), dot(vorna_SHAb, n));\n"
         "  vec4 q = n.xyzz * n.yzzx;\n"
         "  sh += vec3(dot(vorna_SHBr, q), dot(vorna_SHBg, q), dot(vorna_SHBb, q));\n"
         "  v_Ambient = sh + vorna_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
         "}\n"
         "#endif\n"
         "#ifdef FRAGMENT\n"
         "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
         "void main() {\n"
         "  vec4 texel = texture2D(_MainTex, v_UV);\n"
         "  float alpha = texel.a * v_Color.a;\n"
         "  if (alpha < _Cutoff)\n"
         "    discard;\n"
         "  float nl = max(0.0, dot(normalize(v_Normal), _WorldSpaceLightPos0.xyz));\n"
         "  gl_FragColor = vec4(texel.rgb * v_Color.rgb * (v_Ambient + _LightColor0.rgb * (nl * 2.0)), alpha);\n"
         "}\n"
         "#endif\n";
    return p;
}

// A subshader without programs: the vertex colour lit by the pass's lights as the programs light it
// (the vertex-lit path's lights and half ambient), then the given texture stages, the last of which
// doubles.
std::string FixedFunctionSubShader(const char* stages)
{
    return std::string("SubShader {\n"
                       "  Tags { \"Queue\"=\"Geometry+200\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Grass\" }\n"
                       "  Pass { Cull Off AlphaTest Greater [_Cutoff]\n"
                       "    Lighting On Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) }\n"
                       "    ColorMaterial AmbientAndDiffuse\n") +
           stages + "  }\n}\n";
}

// Indexes the name table without a check, so renderMode must be 0, 1 or 2. The programmable
// subshader is written first and the fixed-function ones after it, because the first subshader a
// device supports is the one used.
std::string BuildDetailShaderText(int renderMode)
{
    const std::string program = DetailProgram(renderMode);
    std::string text = std::string("Shader \"") + kDetailShaderNames[renderMode] +
                       "\" {\n"
                       "Properties {\n"
                       "  _WavingTint (\"Fade Color\", Color) = (1, 1, 1, 1)\n"
                       "  _MainTex (\"Base (RGB) Alpha (A)\", 2D) = \"white\" { }\n"
                       "  _WaveAndDistance (\"Wave and distance\", Vector) = (12, 3.6, 1, 1)\n"
                       "  _Cutoff (\"Cutoff\", Float) = 0.5\n"
                       "}\n"
                       "SubShader {\n"
                       "  Tags { \"Queue\"=\"Geometry+200\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Grass\" }\n"
                       "  Pass {\n"
                       "    Tags { \"LightMode\"=\"ForwardBase\" }\n"
                       "    Cull Off\n";
    text += std::string("    Program \"vp\" { SubProgram \"opengl \" { \"") + program + "\" }\n";
    // One ES text feeds both blocks: the vertex part has to go in before the "vp" block is closed,
    // the fragment block after it.
    const std::string es = GLSLESSubProgram("", program);
    text += GLSLESVertexSubProgram(es);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(es);
    text += "  }\n}\n";
    // The waving meshes' programs tint each vertex colour by mix(1, tint, a / 2), a being its alpha
    // (the sway weight). Without programs, on a device with four texture units, the stages work the
    // same factor out (a (1 - tint), then 1 - half of it) before the lit colour and the texture
    // multiply in; with fewer units the plain subshader below draws the grass untinted.
    if (renderMode == 2)
        text += FixedFunctionSubShader(
            "    SetTexture [_MainTex] { constantColor [_WavingTint]\n"
            "      combine one - constant * primary alpha, texture }\n"
            "    SetTexture [_MainTex] { constantColor (0, 0, 0, 0.5)\n"
            "      combine one - previous lerp(constant) one - constant, previous }\n"
            "    SetTexture [_MainTex] { combine previous * primary, previous }\n"
            "    SetTexture [_MainTex] { combine texture * previous DOUBLE, texture }\n");
    // Needs a single texture stage, so it comes last; placed before the four-stage subshader it
    // would be chosen first and the tint would be lost.
    text += FixedFunctionSubShader("    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }\n");
    text += "Fallback Off\n}\n";
    return text;
}

bool FillDetailShaderWith(Object& object, int renderMode, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the detail shader fillers need a Shader";
        return false;
    }
    // Checked before the script is set, so a failed check returns false with the Shader's script
    // unchanged.
    if (!CheckGLSLESPrograms(GetBuiltinDetailShaderText(renderMode), error))
        return false;
    shader->SetScript(EngineString(GetBuiltinDetailShaderText(renderMode)));
    return true;
}
}  // namespace

const char* GetBuiltinDetailShaderText(int renderMode)
{
    static const std::string texts[3] = { BuildDetailShaderText(0), BuildDetailShaderText(1), BuildDetailShaderText(2) };
    // A mode outside 0 to 2 falls back to the waving mesh: -1 and 7 both return texts[2]. The
    // strings are static, so the pointer stays valid after the call.
    return texts[renderMode >= 0 && renderMode < 3 ? renderMode : 2].c_str();
}

// The literal in each of these three functions is the render mode, and must follow the order of
// kDetailShaderNames.
bool FillDetailBillboardShader(Object& object, std::string& error) { return FillDetailShaderWith(object, 0, error); }
bool FillDetailVertexLitShader(Object& object, std::string& error) { return FillDetailShaderWith(object, 1, error); }
bool FillDetailGrassShader(Object& object, std::string& error) { return FillDetailShaderWith(object, 2, error); }
