/*
 * Assembles the two terrain splat shaders from one GLSL program and one property block, then
 * stores the result as a Shader's script. Both public fillers fetch their cached text and pass
 * through FillSplatShaderWith, which checks the object's class and the GLSL ES programs first. The
 * two texts differ in name, queue, blending and fallback subshader, so an edit to the shared
 * strings changes both passes.
 */
#include "Tools/DataFolderBuilder/SplatShaderFiller.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
// Both stages come from this one text, selected by VERTEX and FRAGMENT, so the varyings stay
// matched. The normal multiplies _World2Object from the left, which applies the inverse transpose
// and keeps it perpendicular under uneven scale. For n = (0, 1, 0), q is all zero and vorna_SHC is
// weighted by -1. Control weights are not normalised: they should sum to 1 across a terrain's
// passes to keep its brightness.
const char kSplatProgram[] =
    "!!GLSL\n"
    "uniform mat4 _World2Object;\n"
    "uniform sampler2D _Control;\n"
    "uniform sampler2D _Splat0;\nuniform sampler2D _Splat1;\nuniform sampler2D _Splat2;\nuniform sampler2D _Splat3;\n"
    "uniform vec4 _Splat0_ST;\nuniform vec4 _Splat1_ST;\nuniform vec4 _Splat2_ST;\nuniform vec4 _Splat3_ST;\n"
    "varying vec3 v_Normal;\n"
    "varying vec2 v_UV;\n"
    "varying vec3 v_Ambient;\n"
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
    "  v_Ambient = sh + vorna_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
    "void main() {\n"
    "  vec4 control = texture2D(_Control, v_UV);\n"
    "  vec3 albedo = control.r * texture2D(_Splat0, v_UV * _Splat0_ST.xy + _Splat0_ST.zw).rgb;\n"
    "  albedo += control.g * texture2D(_Splat1, v_UV * _Splat1_ST.xy + _Splat1_ST.zw).rgb;\n"
    "  albedo += control.b * texture2D(_Splat2, v_UV * _Splat2_ST.xy + _Splat2_ST.zw).rgb;\n"
    "  albedo += control.a * texture2D(_Splat3, v_UV * _Splat3_ST.xy + _Splat3_ST.zw).rgb;\n"
    "  float nl = max(0.0, dot(normalize(v_Normal), _WorldSpaceLightPos0.xyz));\n"
    "  gl_FragColor = vec4(albedo * (v_Ambient + _LightColor0.rgb * (nl * 2.0)), 0.0);\n"
    "}\n"
    "#endif\n";

// The "red" default gives _Splat0 its weight when no alphamap is set.
const char kSplatProperties[] =
    "Properties {\n"
    "  _Control (\"Control (RGBA)\", 2D) = \"red\" { }\n"
    "  _Splat3 (\"Layer 3 (A)\", 2D) = \"white\" { }\n"
    "  _Splat2 (\"Layer 2 (B)\", 2D) = \"white\" { }\n"
    "  _Splat1 (\"Layer 1 (G)\", 2D) = \"white\" { }\n"
    "  _Splat0 (\"Layer 0 (R)\", 2D) = \"white\" { }\n"
    "  _MainTex (\"BaseMap (RGB)\", 2D) = \"white\" { }\n"
    "}\n";

std::string BuildSplatShaderText(bool addPass)
{
    // The leading std::string makes + concatenate, since two character pointers cannot be added.
    std::string text = std::string("Shader \"Hidden/TerrainEngine/Splatmap/Lightmap-") + (addPass ? "AddPass" : "FirstPass") +
                       "\" {\n" + kSplatProperties + "SubShader {\n  Tags { \"SplatCount\"=\"4\" \"Queue\"=\"" +
                       (addPass ? "Geometry-99" : "Geometry-100") +
                       "\" \"RenderType\"=\"Opaque\" }\n"
                       "  Pass {\n"
                       "    Tags { \"LightMode\"=\"ForwardBase\" }\n";
    // Adding 0.2 to a first pass of 0.3 gives 0.5. Black fog keeps the fog colour from being added
    // again with each extra pass.
    if (addPass)
        text += "    ZWrite Off Blend One One Fog { Color (0, 0, 0, 0) }\n";
    text += std::string("    Program \"vp\" { SubProgram \"opengl \" { \"") + kSplatProgram + "\" }\n";
    const std::string es = GLSLESSubProgram("", kSplatProgram);
    // The ES vertex program must go inside the still open "vp" block; the fragment block follows
    // once that is closed.
    text += GLSLESVertexSubProgram(es);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(es);
    text += "  }\n}\n";
    // ColorMask 0 with ZWrite Off makes this add pass leave colour and depth untouched. The
    // dependency name in the other branch must match the add-pass name built above.
    if (addPass)
        text += "SubShader {\n  Tags { \"SplatCount\"=\"4\" \"Queue\"=\"Geometry-99\" }\n"
                "  Pass { ColorMask 0 ZWrite Off }\n}\n";
    else
        text += "SubShader {\n  Tags { \"SplatCount\"=\"4\" \"Queue\"=\"Geometry-100\" }\n"
                "  Pass { Material { Diffuse (1, 1, 1, 1) Ambient (1, 1, 1, 1) } Lighting On"
                " SetTexture [_MainTex] { combine texture * primary DOUBLE } }\n}\n"
                "Dependency \"AddPassShader\" = \"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass\"\n"
                "Dependency \"BaseMapShader\" = \"Diffuse\"\n";
    text += "Fallback Off\n}\n";
    return text;
}

bool FillSplatShaderWith(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the splat shader fillers need a Shader";
        return false;
    }
    // Checking before SetScript means a rejected text leaves the shader's script as it was.
    if (!CheckGLSLESPrograms(text, error))
        return false;
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

const char* GetBuiltinSplatFirstPassShaderText()
{
    // Built on the first call and kept until the program ends, so the returned pointer outlives
    // the call.
    static const std::string text = BuildSplatShaderText(false);
    return text.c_str();
}

const char* GetBuiltinSplatAddPassShaderText()
{
    static const std::string text = BuildSplatShaderText(true);
    return text.c_str();
}

bool FillSplatFirstPassShader(Object& object, std::string& error)
{
    return FillSplatShaderWith(object, GetBuiltinSplatFirstPassShaderText(), error);
}

bool FillSplatAddPassShader(Object& object, std::string& error)
{
    return FillSplatShaderWith(object, GetBuiltinSplatAddPassShaderText(), error);
}
