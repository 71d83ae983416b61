#include "Tools/DataFolderBuilder/InternalShaderFiller.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"
#include "Tools/DataFolderBuilder/GLSLESProgramText.h"

namespace
{
bool FillShaderWith(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the internal shader fillers need a Shader";
        return false;
    }
    if (!CheckGLSLESPrograms(text, error))
        return false;
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

const char* GetBuiltinBlitCopyShaderText()
{
    return "Shader \"Hidden/BlitCopy\" {\n"
           "Properties { _MainTex (\"\", 2D) = \"white\" { } }\n"
           "SubShader {\n"
           "  Pass {\n"
           "    ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
           "    SetTexture [_MainTex] { combine texture }\n"
           "  }\n"
           "}\n"
           "Fallback Off\n"
           "}\n";
}

bool FillBlitCopyShader(Object& object, std::string& error) { return FillShaderWith(object, GetBuiltinBlitCopyShaderText(), error); }

namespace
{
// Pixel position of the screen-sized buffers and the linear eye depth of the depth texture.
const char kScreenDepth[] =
    "uniform sampler2D _CameraDepthTexture;\n"
    "uniform vec4 _ProjectionParams;\nuniform vec4 _ScreenParams;\n"
    "uniform mat4 _CameraToWorld;\n"
    "float EyeDepth(vec2 uv) {\n"
    "  float z = texture2D(_CameraDepthTexture, uv).r * 2.0 - 1.0;\n"
    "  float n = _ProjectionParams.y, f = _ProjectionParams.z;\n"
    "  return 2.0 * n * f / (f + n - z * (f - n));\n"
    "}\n";

// The lighting of one light into the light buffer. v_Ray is the camera-space direction of the pixel:
// the normal of a screen rectangle's corner, or the view position of a volume's vertex.
// With SHADOWS_SCREEN a directional light is shadowed by the collected screen-space shadows.
std::string LightingProgram(const char* keywords, bool hdr)
{
    return "!!GLSL\n" + ShaderKeywordDefines(keywords) + (hdr ? "#define HDR\n" : "") + kScreenDepth +
           "uniform sampler2D _CameraNormalsTexture;\nuniform sampler2D _LightTextureB0;\n"
           "uniform vec4 _LightPos;\nuniform vec4 _LightDir;\nuniform vec4 _LightColor;\n"
           "#ifdef SPOT\nuniform mat4 _LightMatrix0;\nuniform sampler2D _LightTexture0;\n#endif\n"
           "#ifdef SHADOWS_SCREEN\nuniform sampler2D _ShadowMapTexture;\n#endif\n"
           "varying vec3 v_Ray;\n"
           "#ifdef VERTEX\n"
           "void main() {\n"
           "  gl_Position = ftransform();\n"
           "  v_Ray = dot(gl_Normal, gl_Normal) > 0.0 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n"
           "  vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
           "  vec3 local = vec3(v_Ray.xy / abs(v_Ray.z), 1.0) * EyeDepth(uv);\n"
           "  vec3 world = (_CameraToWorld * vec4(local, 1.0)).xyz;\n"
           "  vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);\n"
           "#ifdef DIRECTIONAL\n"
           "  vec3 l = -_LightDir.xyz;\n"
           "#ifdef SHADOWS_SCREEN\n"
           "  float atten = texture2D(_ShadowMapTexture, uv).r;\n"
           "#else\n"
           "  float atten = 1.0;\n"
           "#endif\n"
           "#else\n"
           "  vec3 toLight = _LightPos.xyz - world;\n"
           "  vec3 l = normalize(toLight);\n"
           "  float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w)).a;\n"
           "#ifdef SPOT\n"
           // The light's projection leaves w = -(depth along the light's axis): negative in front of it.
           "  vec4 lp = _LightMatrix0 * vec4(world, 1.0);\n"
           "  atten *= lp.w < 0.0 ? texture2D(_LightTexture0, lp.xy / lp.w).a : 0.0;\n"
           "#endif\n"
           "#endif\n"
           "  vec3 light = _LightColor.rgb * (max(0.0, dot(normal, l)) * atten);\n"
           // One output write outside the branches: the ES device's fog patch follows the first one.
           "#ifdef HDR\n"
           "  const float outputScale = 1.0;\n"
           "#else\n"
           "  const float outputScale = 0.5;\n"
           "#endif\n"
           "  gl_FragColor = vec4(light * outputScale, 0.0);\n"
           "}\n"
           "#endif\n";
}

std::string BuildLightingText()
{
    std::string text = "Shader \"Hidden/Internal-PrePassLighting\" {\n"
                       "Properties {\n"
                       "  _LightTexture0 (\"\", any) = \"\" { }\n"
                       "  _LightTextureB0 (\"\", 2D) = \"\" { }\n"
                       "  _ShadowMapTexture (\"\", any) = \"\" { }\n"
                       "}\n"
                       "SubShader {\n";
    // Pass 0 keeps 1 - light / 2 in an 8-bit buffer cleared to 1 (no light): each light is taken
    // off; pass 1 adds the light to a floating-point buffer cleared to 0.
    for (bool hdr : {false, true})
    {
        text += std::string("  Pass {\n    ZTest Always ZWrite Off Cull Back Fog { Mode Off }\n    Blend One One\n") +
                (hdr ? "" : "    BlendOp RevSub\n");
        std::vector<KeywordedProgram> programs;
        for (const char* keywords : {"POINT", "DIRECTIONAL", "SPOT", "DIRECTIONAL SHADOWS_SCREEN"})
            programs.push_back({keywords, LightingProgram(keywords, hdr)});
        text += DesktopAndESProgramBlocks(programs) + "  }\n";
    }
    text += "}\nFallback Off\n}\n";
    return text;
}

// Screen-space shadows of a directional light: the normal is the camera-space point of the pixel's
// ray at the far plane.
std::string CollectProgram(bool native)
{
    return std::string("!!GLSL\n") + (native ? "#define SHADOWS_NATIVE\n" : "") + kScreenDepth +
           "uniform sampler2D _ShadowMapTexture;\nuniform mat4 _World2Shadow;\nuniform vec4 _LightShadowData;\n"
           "varying vec3 v_Ray;\n"
           "#ifdef VERTEX\n"
           "void main() {\n"
           "  gl_Position = ftransform();\n"
           "  v_Ray = gl_Normal;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n"
           "  vec2 screen = gl_FragCoord.xy / _ScreenParams.xy;\n"
           "  vec3 local = v_Ray * (EyeDepth(screen) / v_Ray.z);\n"
           "  vec4 shadowCoord = _World2Shadow * (_CameraToWorld * vec4(local, 1.0));\n"
           "  vec2 uv = shadowCoord.xy;\n"
           "  float z = shadowCoord.z;\n"
           "  float shadow = texture2D(_ShadowMapTexture, uv).r < z ? _LightShadowData.x : 1.0;\n"
           "  gl_FragColor = vec4(shadow);\n"
           "}\n"
           "#endif\n";
}

// The camera's depth and the pre-pass normals as the depth-normals encoding of the built-in
// depth-normals shader.
std::string CombineProgram()
{
    return std::string("!!GLSL\n") + kScreenDepth +
           "uniform sampler2D _CameraNormalsTexture;\nuniform mat4 _WorldToCamera;\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = ftransform(); }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n"
           "  vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
           "  vec3 world = texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0;\n"
           "  vec3 n = normalize((_WorldToCamera * vec4(world, 0.0)).xyz);\n"
           "  n.z = -n.z;\n"
           "  vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
           "  vec2 depth = fract(vec2(1.0, 255.0) * clamp(EyeDepth(uv) * _ProjectionParams.w, 0.0, 0.99999));\n"
           "  depth.x -= depth.y / 255.0;\n"
           "  gl_FragColor = vec4(normal, depth);\n"
           "}\n"
           "#endif\n";
}

// One pass over the screen; the ES device also takes the ES-only programs.
std::string OnePassText(const char* name, const std::string& program, const std::vector<KeywordedProgram>& esOnly)
{
    return std::string("Shader \"") + name + "\" {\nSubShader {\n  Pass {\n    ZTest Always ZWrite Off Cull Off Fog { Mode Off }\n" +
           DesktopAndESProgramBlocks({{"", program}}, esOnly) + "  }\n}\nFallback Off\n}\n";
}
}  // namespace

const char* GetBuiltinPrePassLightingShaderText()
{
    static const std::string text = BuildLightingText();
    return text.c_str();
}

const char* GetBuiltinPrePassCollectShadowsShaderText()
{
    static const std::string text = OnePassText("Hidden/Internal-PrePassCollectShadows", CollectProgram(false),
                                               {{"SHADOWS_NATIVE", CollectProgram(true)}});
    return text.c_str();
}

const char* GetBuiltinCombineDepthNormalsShaderText()
{
    static const std::string text = OnePassText("Hidden/Internal-CombineDepthNormals", CombineProgram(), {});
    return text.c_str();
}

bool FillPrePassLightingShader(Object& object, std::string& error)
{
    return FillShaderWith(object, GetBuiltinPrePassLightingShaderText(), error);
}

bool FillPrePassCollectShadowsShader(Object& object, std::string& error)
{
    return FillShaderWith(object, GetBuiltinPrePassCollectShadowsShaderText(), error);
}

bool FillCombineDepthNormalsShader(Object& object, std::string& error)
{
    return FillShaderWith(object, GetBuiltinCombineDepthNormalsShaderText(), error);
}
