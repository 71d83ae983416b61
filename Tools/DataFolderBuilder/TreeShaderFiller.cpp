/*
 * Composes the source text of three tree shaders and stores it in Shader objects. Each Fill
 * function fetches its cached text and hands it to FillWith, which checks the GLSL ES programs
 * before the shader receives the script. The Build functions wrap GLSL in ShaderLab, and Passes
 * emits the desktop program together with ES variants derived from the same source. A program
 * keeps both stages in one string split by VERTEX and FRAGMENT, so what stands above the split is
 * shared by both.
 */
#include "Tools/DataFolderBuilder/TreeShaderFiller.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
// Ambient light from spherical harmonics: the SHA vectors carry the constant and linear terms, SHB
// four quadratic ones and SHC the last. n.xyzz * n.yzzx gives xy, yz, zz and zx in one multiply.
// The normal must have unit length, because the quadratic terms grow with its square.
const char kLighting[] =
    "uniform vec4 vorna_SHAr;\nuniform vec4 vorna_SHAg;\nuniform vec4 vorna_SHAb;\n"
    "uniform vec4 vorna_SHBr;\nuniform vec4 vorna_SHBg;\nuniform vec4 vorna_SHBb;\nuniform vec4 vorna_SHC;\n"
    "vec3 Ambient(vec3 normal) {\n"
    "  vec4 n = vec4(normal, 1.0);\n"
    "  vec3 sh = vec3(dot(vorna_SHAr, n), dot(vorna_SHAg, n), dot(vorna_SHAb, n));\n"
    "  vec4 q = n.xyzz * n.yzzx;\n"
    "  sh += vec3(dot(vorna_SHBr, q), dot(vorna_SHBg, q), dot(vorna_SHBb, q));\n"
    "  return sh + vorna_SHC.rgb * (n.x * n.x - n.y * n.y);\n"
    "}\n";

// The squash scales a vertex's distance to the plane: at distance 2 with _SquashAmount 0.25 it
// moves by 2 * 0.75 and ends at 0.5. Amount 1 leaves the mesh as it is and 0 flattens it onto the
// plane. This arithmetic holds only for a plane normal of unit length.
std::string TreeProgram()
{
    // Vertices go through the bend matrix with w = 0, so a translation in it has no effect.
    // Multiplying the normal from the left of _World2Object applies the inverse transpose, which
    // keeps it perpendicular under uneven scale. kLighting is spliced inside the VERTEX part, so
    // ambient light is worked out per vertex and the direct light per fragment.
    return std::string("!!GLSL\n"
                       "uniform mat4 _World2Object;\n"
                       "uniform sampler2D _MainTex;\nuniform vec4 _Color;\nuniform float _Cutoff;\n"
                       "varying vec2 v_UV;\nvarying vec3 v_Normal;\nvarying vec3 v_Ambient;\n"
                       "#ifdef VERTEX\n"
                       "uniform mat4 _TerrainEngineBendTree;\nuniform vec4 _Scale;\n"
                       "uniform vec4 _SquashPlaneNormal;\nuniform float _SquashAmount;\n") +
           kLighting +
           "void main() {\n"
           "  vec3 p = (_TerrainEngineBendTree * vec4(gl_Vertex.xyz * _Scale.xyz, 0.0)).xyz;\n"
           "  float toPlane = dot(p, _SquashPlaneNormal.xyz) + _SquashPlaneNormal.w;\n"
           "  p -= _SquashPlaneNormal.xyz * toPlane * (1.0 - _SquashAmount);\n"
           "  gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);\n"
           "  vec3 n = (_TerrainEngineBendTree * vec4(gl_Normal, 0.0)).xyz;\n"
           "  v_Normal = normalize((vec4(n, 0.0) * _World2Object).xyz);\n"
           "  v_UV = gl_MultiTexCoord0.xy;\n"
           "  v_Ambient = Ambient(v_Normal);\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform vec4 _LightColor0;\nuniform vec4 _WorldSpaceLightPos0;\n"
           "void main() {\n"
           "  vec4 albedo = texture2D(_MainTex, v_UV) * _Color;\n"
           "  if (albedo.a < _Cutoff)\n"
           "    discard;\n"
           "  float nl = max(0.0, dot(normalize(v_Normal), _WorldSpaceLightPos0.xyz));\n"
           "  gl_FragColor = vec4(albedo.rgb * (v_Ambient + _LightColor0.rgb * (nl * 2.0)), albedo.a);\n"
           "}\n"
           "#endif\n";
}

// Alpha is written as 1 whatever the texture holds, so each pixel the mesh covers is opaque and
// can pass the 0.5 alpha test in kBillboardProgram.
const char kImposterProgram[] =
    "!!GLSL\n"
    "uniform sampler2D _MainTex;\nuniform vec4 _Color;\n"
    "varying vec2 v_UV;\n"
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "  v_UV = gl_MultiTexCoord0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  gl_FragColor = vec4((texture2D(_MainTex, v_UV) * _Color).rgb, 1.0);\n"
    "}\n"
    "#endif\n";

// The sign of the second texture coordinate picks the atlas edge: 0.2 gives 1, while 0 or -3 gives
// 0. The alpha test works on texture times vertex colour, so a vertex alpha of 0.4 discards the
// billboard even where its picture is opaque.
const char kBillboardProgram[] =
    "!!GLSL\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec2 v_UV;\nvarying vec4 v_Color;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 _TreeBillboardCameraRight;\nuniform vec4 _TreeBillboardCameraUp;\n"
    "void main() {\n"
    "  vec3 p = gl_Vertex.xyz + _TreeBillboardCameraRight.xyz * gl_MultiTexCoord1.x + _TreeBillboardCameraUp.xyz * gl_MultiTexCoord1.y;\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * vec4(p, 1.0);\n"
    "  v_UV = vec2(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0);\n"
    "  v_Color = gl_Color;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  vec4 c = texture2D(_MainTex, v_UV) * v_Color;\n"
    "  if (c.a < 0.5)\n"
    "    discard;\n"
    "  gl_FragColor = c;\n"
    "}\n"
    "#endif\n";

// Emits one ShaderLab Pass. passState is pasted as it stands, and a null lightMode leaves the Tags
// line out. The program lands between double quotes without escaping, so it must not contain one.
std::string Passes(const std::string& program, const char* passState, const char* lightMode)
{
    std::string text = "  Pass {\n";
    if (lightMode != nullptr)
        text += std::string("    Tags { \"LightMode\"=\"") + lightMode + "\" }\n";
    text += std::string("    ") + passState + "\n";
    text += std::string("    Program \"vp\" { SubProgram \"opengl \" { \"") + program + "\" }\n";
    // One ES text feeds both stages. The vertex part has to be appended before the brace that
    // closes the "vp" block, and the fragment block after it.
    const std::string es = GLSLESSubProgram("", program);
    text += GLSLESVertexSubProgram(es);
    text += "    }\n";
    text += GLSLESFragmentProgramBlock(es);
    text += "  }\n";
    return text;
}

// ShaderLab takes the first SubShader the hardware supports, so the fixed-function one serves
// where the program cannot run. The Dependency is resolved by name and must match the name in
// BuildTreeImposterShaderText letter for letter.
std::string BuildTreeShaderText()
{
    return std::string("Shader \"Nature/Soft Occlusion\" {\n"
                       "Properties {\n"
                       "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
                       "  _MainTex (\"Base (RGB) Alpha (A)\", 2D) = \"white\" { }\n"
                       "  _Cutoff (\"Alpha cutoff\", Range(0, 1)) = 0.5\n"
                       "}\n"
                       "SubShader {\n"
                       "  Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n") +
           Passes(TreeProgram(), "Cull Off", "ForwardBase") +
           "}\n"
           "SubShader {\n"
           "  Pass { Material { Diffuse [_Color] Ambient [_Color] } Lighting On SetTexture [_MainTex] { combine texture * primary DOUBLE } }\n"
           "}\n"
           "Dependency \"BillboardShader\" = \"Hidden/TerrainEngine/Soft Occlusion Imposter\"\n"
           "Fallback Off\n}\n";
}

// The null light mode leaves the pass without a LightMode tag. The second SubShader forms the same
// colour product without programs.
std::string BuildTreeImposterShaderText()
{
    return std::string("Shader \"Hidden/TerrainEngine/Soft Occlusion Imposter\" {\n"
                       "Properties {\n"
                       "  _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
                       "  _MainTex (\"Base (RGB) Alpha (A)\", 2D) = \"white\" { }\n"
                       "}\n"
                       "SubShader {\n") +
           Passes(kImposterProgram, "Cull Off", nullptr) +
           "}\n"
           "SubShader {\n"
           "  Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } }\n"
           "}\n"
           "Fallback Off\n}\n";
}

// The +200 puts the billboards after the tree meshes, which use the plain Geometry queue. There is
// no second SubShader and no fallback, so drawing depends on the program being supported.
std::string BuildBillboardTreeShaderText()
{
    return std::string("Shader \"Hidden/TerrainEngine/BillboardTree\" {\n"
                       "Properties {\n"
                       "  _MainTex (\"Imposters\", 2D) = \"black\" { }\n"
                       "}\n"
                       "SubShader {\n"
                       "  Tags { \"Queue\"=\"Geometry+200\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"TreeBillboard\" }\n") +
           Passes(kBillboardProgram, "Cull Off", nullptr) +
           "}\n"
           "Fallback Off\n}\n";
}

// Both checks come before SetScript, so a failed call leaves the shader's script as it was.
bool FillWith(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the tree shader fillers need a Shader";
        return false;
    }
    if (!CheckGLSLESPrograms(text, error))
        return false;
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

const char* GetBuiltinTreeShaderText()
{
    // Built on the first call and kept until the program ends, so the returned pointer outlives
    // the call. With a plain local string it would dangle.
    static const std::string text = BuildTreeShaderText();
    return text.c_str();
}

const char* GetBuiltinTreeImposterShaderText()
{
    static const std::string text = BuildTreeImposterShaderText();
    return text.c_str();
}

const char* GetBuiltinBillboardTreeShaderText()
{
    static const std::string text = BuildBillboardTreeShaderText();
    return text.c_str();
}

bool FillTreeShader(Object& object, std::string& error) { return FillWith(object, GetBuiltinTreeShaderText(), error); }
bool FillTreeImposterShader(Object& object, std::string& error) { return FillWith(object, GetBuiltinTreeImposterShaderText(), error); }
bool FillBillboardTreeShader(Object& object, std::string& error) { return FillWith(object, GetBuiltinBillboardTreeShaderText(), error); }
