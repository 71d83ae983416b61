/*
 * Assembles the shader text for the two depth-texture shaders and stores it in a Shader object. A
 * program builder returns GLSL with or without the cutout test, and BuildText calls it once per
 * RenderType and wraps each result in a subshader. The getters build their text on first use and
 * keep it. The fill functions hand that text to FillWith, which sets it as the script.
 */
#include "Tools/DataFolderBuilder/DepthShaderFiller.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Cutout discards by the material's alpha; v_UV carries the texture coordinate.
const char kCutout[] =
    "#ifdef CUTOUT\n"
    "uniform vec4 _Color;\nuniform sampler2D _MainTex;\nuniform float _Cutoff;\n"
    "#endif\n"
    "varying vec2 v_UV;\n";
// Pasted inside the fragment main, so the discard runs before the colour is written; it needs the
// uniforms that kCutout declares under the same CUTOUT test.
const char kDiscard[] =
    "#ifdef CUTOUT\n"
    "  if (_Color.a * texture2D(_MainTex, v_UV).a < _Cutoff) discard;\n"
    "#endif\n";

// The #define has to precede kCutout, whose #ifdef would otherwise drop the uniforms that the
// discard reads.
std::string DepthProgram(bool cutout)
{
    return std::string("!!GLSL\n") + (cutout ? "#define CUTOUT\n" : "") + kCutout +
           "#ifdef VERTEX\n"
           "void main() {\n"
           "  gl_Position = ftransform();\n"
           "  v_UV = gl_MultiTexCoord0.xy;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n" +
           kDiscard +
           "  gl_FragColor = vec4(0.0);\n"
           "}\n"
           "#endif\n";
}

// Depth 0.5 gives fract values (0.5, 0.5), stored as (0.5 - 0.5 / 255, 0.5), which decodes back to
// 0.5. The clamp to 0.99999 keeps the far plane from wrapping to 0 in fract. A normal facing the
// eye, (0, 0, 1), encodes as (0.5, 0.5).
std::string DepthNormalProgram(bool cutout)
{
    return std::string("!!GLSL\n") + (cutout ? "#define CUTOUT\n" : "") + kCutout +
           "uniform vec4 _ProjectionParams;\n"
           "varying vec4 v_NormalDepth;\n"
           "#ifdef VERTEX\n"
           "void main() {\n"
           "  gl_Position = ftransform();\n"
           "  v_UV = gl_MultiTexCoord0.xy;\n"
           "  v_NormalDepth.xyz = gl_NormalMatrix * gl_Normal;\n"
           "  v_NormalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() {\n" +
           kDiscard +
           "  vec3 n = normalize(v_NormalDepth.xyz);\n"
           "  vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
           "  vec2 depth = fract(vec2(1.0, 255.0) * clamp(v_NormalDepth.w, 0.0, 0.99999));\n"
           "  depth.x -= depth.y / 255.0;\n"
           "  gl_FragColor = vec4(normal, depth);\n"
           "}\n"
           "#endif\n";
}

// The program text goes between double quotes unescaped, so it must contain no double quote of its
// own.
std::string BuildText(const char* name, std::string (*program)(bool))
{
    std::string text = std::string("Shader \"") + name +
                       "\" {\n"
                       "Properties {\n"
                       "  _MainTex (\"\", 2D) = \"white\" { }\n"
                       "  _Cutoff (\"\", Float) = 0.5\n"
                       "  _Color (\"\", Color) = (1, 1, 1, 1)\n"
                       "}\n";
    for (bool cutout : {false, true})
    {
        text += std::string("SubShader {\n  Tags { \"RenderType\"=\"") + (cutout ? "TransparentCutout" : "Opaque") +
                "\" }\n  Pass {\n    Fog { Mode Off }\n    Program \"vp\" { SubProgram \"opengl \" { \"";
        text += program(cutout);
        text += "\" } }\n  }\n}\n";
    }
    text += "Fallback Off\n}\n";
    return text;
}

// On a non-Shader object this sets error and returns false without changing the object.
bool FillWith(Object& object, const char* text, std::string& error)
{
    Shader* shader = dynamic_cast<Shader*>(&object);
    if (shader == nullptr)
    {
        error = "the depth shader fillers need a Shader";
        return false;
    }
    shader->SetScript(EngineString(text));
    return true;
}
}  // namespace

const char* GetBuiltinDepthTextureShaderText()
{
    // The static string outlives the call, so the returned pointer stays valid for later callers.
    static const std::string text = BuildText("Hidden/Camera-DepthTexture", &DepthProgram);
    return text.c_str();
}

const char* GetBuiltinDepthNormalTextureShaderText()
{
    static const std::string text = BuildText("Hidden/Camera-DepthNormalTexture", &DepthNormalProgram);
    return text.c_str();
}

bool FillDepthTextureShader(Object& object, std::string& error)
{
    return FillWith(object, GetBuiltinDepthTextureShaderText(), error);
}

bool FillDepthNormalTextureShader(Object& object, std::string& error)
{
    return FillWith(object, GetBuiltinDepthNormalTextureShaderText(), error);
}
