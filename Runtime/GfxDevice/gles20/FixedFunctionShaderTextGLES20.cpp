// The GLSL ES texts the OpenGL ES 2.0 device generates for a fixed-function key.
#include <cstdio>
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The values index the three-entry swizzle, suffix and type tables below, so their order must
// match those tables.
enum ChannelSet { kAllChannels = 0, kColorChannels = 1, kAlphaChannel = 2 };

EngineString Number(int value)
{
    // Sixteen bytes hold the longest 32-bit result, "-2147483648", which takes 11 characters and
    // the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return EngineString(text);
}

// A combiner word taken apart (the layout of the fixed-function stages).
struct CombinerWord
{
    // In a two-operand word slot 2 stays zero, which reads as prev with the plain operand.
    int source[3] = {0, 0, 0};
    int operand[3] = {0, 0, 0};
    int operation = 0;
    int scale = 1;

    // Source and operand 0 sit in bits 16 to 23, source and operand 1 in bits 0 to 7 and the scale
    // in the top byte; bits 8 to 14 hold either the operation or the third argument. 0x01010103,
    // read as a two-operand word, gives sources 1 and 3, operation 1 and scale 1, which
    // CombinerStatement turns into "color = (texture).rgba * (v_color).rgba;" for all channels.
    explicit CombinerWord(UInt32 word)
    {
        source[0] = int((word >> 16) & 3);
        operand[0] = int((word >> 18) & 0x3F);
        source[1] = int(word & 3);
        operand[1] = int((word >> 2) & 0x3F);
        scale = int(word >> 24);
        if ((word & kCombinerThreeOperand) == 0)
        {
            operation = int((word >> 8) & 0x7F);
            return;
        }
        source[2] = int((word >> 8) & 3);
        operand[2] = 1 + 2 * int((word >> 11) & 3);
        // Three-operand functions get numbers in the same range as the two-operand operations, so
        // one switch in CombinerStatement serves both: 5 interpolates, 8 multiplies and adds, 9
        // multiplies and subtracts.
        switch ((word >> 13) & 3)
        {
        case 0: operation = 5; break;
        case 1: operation = 8; break;
        case 3: operation = 9; break;
        default:
            ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
            operation = 5;
            break;
        }
    }
};

// The names must exist where the statement is pasted: prev and texture are locals of the combiner
// block in the fragment shader, the env colour is a uniform carrying the unit's number, and
// v_color is the varying. A source outside 0 to 2 reads v_color.
EngineString SourceName(int source, int unit)
{
    switch (source)
    {
    case 0: return "prev";
    case 1: return "texture";
    case 2: return "_glesTextureEnvColor" + Number(unit);
    default: return "v_color";
    }
}

bool IsOneMinus(int operand) { return operand == 2 || operand == 3; }

// Builds one argument as text. The inversion goes inside the parentheses so that the swizzle
// applies to its result: source 1 with operand 3 for the colour channels gives "(vec4(1.0) -
// texture).aaa".
EngineString SourceTerm(int source, int operand, int unit, int channels)
{
    EngineString term = "(";
    if (IsOneMinus(operand))
        term += "vec4(1.0) - ";
    term += SourceName(source, unit);
    term += ")";
    static const char* const kColorSwizzles[3] = {".rgba", ".rgb", ".a"};
    // The alpha forms repeat .a to the width of the destination, since GLSL does not widen a float
    // to a vector on assignment.
    static const char* const kAlphaSwizzles[3] = {".aaaa", ".aaa", ".a"};
    if (operand == 0 || operand == 2)
        term += kColorSwizzles[channels];
    else if (operand == 1 || operand == 3)
        term += kAlphaSwizzles[channels];
    return term;
}

// "(" [one minus] source ")" [".a"]: the alpha of a source as a scalar.
EngineString SourceAlpha(int source, int operand, int unit)
{
    EngineString term = "(";
    if (IsOneMinus(operand))
        term += "vec4(1.0) - ";
    term += SourceName(source, unit);
    term += ")";
    if (operand >= 0 && operand <= 3)
        term += ".a";
    return term;
}

// Returns one assignment to color, or an empty string when there is nothing to write. The fragment
// generator calls it once for all channels, or twice for colour and then alpha. Both statements
// read prev, copied before the block changes color, so the second does not see the result of the
// first.
EngineString CombinerStatement(int unit, UInt32 word, int channels)
{
    const CombinerWord w(word);
    // The dot products fill a whole vector, so the colour call widens itself to all channels and
    // an alpha word of this kind emits nothing. When only the colour word is a dot product, the
    // alpha statement that follows replaces the alpha written here.
    if (w.operation == 6 || w.operation == 7)
    {
        if (channels == kAlphaChannel)
            return EngineString();
        channels = kAllChannels;
    }
    static const char* const kSuffixes[3] = {"", ".rgb", ".a"};
    static const char* const kTypes[3] = {"vec4", "vec3", "float"};
    const EngineString type = kTypes[channels];
    const EngineString s0 = SourceTerm(w.source[0], w.operand[0], unit, channels);
    const EngineString s1 = SourceTerm(w.source[1], w.operand[1], unit, channels);
    const EngineString s2 = SourceTerm(w.source[2], w.operand[2], unit, channels);

    EngineString text = EngineString("        color") + kSuffixes[channels] + " = ";
    switch (w.operation)
    {
    case 0: text += s0; break;
    case 1: text += s0 + " * " + s1; break;
    case 2: text += "(" + s0 + " + " + s1 + ")"; break;
    // The bias is built in the destination's type, so it also fits the scalar alpha statement.
    // Inputs of 0.75 and 0.5 give 0.75.
    case 3: text += "(" + s0 + " + " + s1 + " - " + type + "(0.5)" + ")"; break;
    case 4: text += "(" + s0 + " - " + s1 + ")"; break;
    // GLSL's mix returns its first argument at factor 0, so argument 0 is written second: it is
    // reached when the alpha of argument 2 is 1.
    case 5: text += "mix(" + s1 + ", " + s0 + ", " + SourceAlpha(w.source[2], w.operand[2], unit) + ")"; break;
    case 6:
        // Subtracting 0.5 centres the 0..1 inputs and the factor 4 restores the range: two equal
        // vectors (1.0, 0.5, 0.5) give 4 * 0.25 = 1.0. The terms are rebuilt as .rgb because s0
        // and s1 were made for all channels. Operation 6 takes alpha from argument 0, while 7 puts
        // the dot product there too.
        text += "vec4(vec3(4.0 * dot(" + SourceTerm(w.source[0], w.operand[0], unit, kColorChannels) +
                " - vec3(0.5), " + SourceTerm(w.source[1], w.operand[1], unit, kColorChannels) +
                " - vec3(0.5))), " + SourceAlpha(w.source[0], w.operand[0], unit) + ")";
        break;
    case 7:
        text += "vec4(4.0 * dot(" + SourceTerm(w.source[0], w.operand[0], unit, kColorChannels) + " - vec3(0.5), " +
                SourceTerm(w.source[1], w.operand[1], unit, kColorChannels) + " - vec3(0.5)))";
        break;
    case 8: text += "(" + s0 + " * " + s2 + " + " + s1 + ")"; break;
    case 9: text += "(" + s0 + " * " + s2 + " - " + s1 + ")"; break;
    default:
        // A constant of the destination's type keeps the statement valid GLSL for an unknown
        // operation.
        LogPrintf("Error: Unsupported combiner operation %d\n", w.operation);
        text += type + "(1.0)";
        break;
    }
    // The decimal point is needed because GLSL ES does not convert int to float: 2 becomes " *
    // float(2.0)". The scale covers the whole expression since the sums and differences above are
    // parenthesised.
    if (w.scale != 1)
        text += " * float(" + Number(w.scale) + ".0)";
    text += ";\n";
    return text;
}

// Decides whether the vertex shader declares the modelview matrix and eyePosition. It must return
// true for each use there (computeSpotLight, the fog distance, the reflection of texGen 4), or the
// text would name an undeclared variable.
bool NeedsEyePosition(const FixedFunctionStateGLES20& key)
{
    if (key.lighting && key.lightCount > 0 && !key.allLightsDirectional)
        return true;
    if (key.fogMode != 0)
        return true;
    for (int unit = 0; unit < key.unitCount && unit < FixedFunctionStateGLES20::kMaxUnits; ++unit)
        if (key.texGen[unit] == 4)
            return true;
    return false;
}

// Keeps loops inside the key's per-unit arrays: -1 gives 0, and a count above kMaxUnits gives
// kMaxUnits.
int UnitCount(const FixedFunctionStateGLES20& key)
{
    return key.unitCount < 0 ? 0 : key.unitCount > FixedFunctionStateGLES20::kMaxUnits ? int(FixedFunctionStateGLES20::kMaxUnits) : key.unitCount;
}

// The varying that carries a unit's coordinates, as both stages declare it.
EngineString TexCoordVarying(const FixedFunctionStateGLES20& key, int unit)
{
    const EngineString i = Number(unit);
    // The cube test comes first, here and in both generators, so a cube unit with texGen 2 still
    // gets a three-component direction.
    if (key.isCube[unit])
        return "varying highp vec3 v_texCoord" + i + ";\n";
    // All four components are passed on so that the fragment shader can divide by w per pixel; the
    // plain case below has already been divided per vertex.
    if (key.texGen[unit] == 2)
        return "varying highp vec4 v_texGenObjCoord" + i + ";\n";
    return "varying highp vec2 v_texCoord" + i + ";\n";
}

// This piece leaves computeLighting open: the vertex generator adds the diffuse line that declares
// color, then the optional specular block, and the tail returns color and closes the function. In
// direction(), with from.w = 1, a target with w = 1 gives to - from, and one with w = 0 gives
// to.xyz itself.
const char kLightingFunctionsHead[] =
    "\nvec3 direction (vec4 from, vec4 to)\n"
    "{\n"
    "    return (to.xyz * from.w - from.xyz * to.w);\n"
    "}\n"
    "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
    "{\n"
    "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
// Relies on color and NdotL from the text before it. The half vector uses the fixed view direction
// (0, 0, 1), not the vertex position.
const char kSeparateSpecular[] =
    "    if (NdotL > 0.0)\n"
    "    {\n"
    "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
    "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
    "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * light.diffuse.rgb;\n"
    "    }\n";
// computeDirLight does not normalise light.position.xyz, so a directional light has to arrive at
// unit length. For spot lights atten.z scales the squared distance (1 at distance 2 gives 1/5),
// atten.x is the cosine at which the cone reaches zero and atten.y the slope above it. Each light
// is clamped to 0..1 before main adds it.
const char kLightingFunctionsTail[] =
    "    return color;\n"
    "}\n"
    "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
    "{\n"
    "    vec3 dirToLight = light.position.xyz;\n"
    "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
    "}\n"
    "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
    "{\n"
    "    vec3 dirToLight = direction(eyePosition, light.position);\n"
    "    float distSqr = dot(dirToLight, dirToLight);\n"
    "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
    "    dirToLight *= inversesqrt(distSqr);\n"
    "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
    "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
    "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
    "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
    "}\n";
}

// Declarations and functions are written before main because GLSL needs names declared before use.
// The varyings must match those the fragment generator writes for the same key, or the program
// does not link.
EngineString GenerateFixedFunctionVertexShader(const FixedFunctionStateGLES20& key)
{
    const bool eye = NeedsEyePosition(key);
    const int units = UnitCount(key);
    const bool lights = key.lighting && key.lightCount > 0;
    EngineString s;
    s += "uniform highp mat4 glstate_matrix_mvp;\n";
    if (eye)
        s += "uniform highp mat4 glstate_matrix_modelview0;\n";
    s += "attribute highp vec4 _glesVertex;\n";
    s += "attribute mediump vec3 _glesNormal;\n";
    s += key.useConstantColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    s += "varying lowp vec4 v_color;\n";
    if (key.fogMode != 0)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        const EngineString i = Number(unit);
        s += "attribute highp vec4 _glesMultiTexCoord" + i + ";\n";
        s += TexCoordVarying(key, unit);
        s += "uniform highp mat4 glstate_matrix_texture" + i + ";\n";
    }

    // These are GLSL expressions pasted into both main and computeLighting. That works because
    // vertexColor is a local of the first and a parameter of the second, and _glesFrontMaterial is
    // a global uniform.
    const EngineString ambient = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const EngineString diffuse = key.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const EngineString emission = key.colorMaterialEmission ? "vertexColor" : "_glesFrontMaterial.emission";
    if (key.lighting)
    {
        s += "struct LightModelParameters {\n    vec4 ambient;\n};\n";
        s += "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n"
             "    vec4 specular;\n    float shininess;\n};\n";
        s += "uniform LightModelParameters _glesLightModel;\n";
        s += "uniform MaterialParameters _glesFrontMaterial;\n";
    }
    if (lights)
    {
        s += "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
             "    vec4 atten;\n};\n";
        s += "uniform vec4 glstate_lightmodel_ambient;\n";
        // All four slots are declared whatever lightCount is; main reads only those below
        // lightCount.
        for (int light = 0; light < 4; ++light)
        {
            const EngineString i = Number(light);
            s += "uniform vec4 vorna_LightColor" + i + ";\n";
            s += "uniform vec4 vorna_LightPosition" + i + ";\n";
            s += "uniform vec4 glstate_light" + i + "_spotDirection;\n";
            s += "uniform vec4 vorna_LightAtten" + i + ";\n";
        }
        s += "uniform mat3 _glesNormalMatrix;\n";
        s += kLightingFunctionsHead;
        s += "    vec3 color = NdotL * " + diffuse + ".rgb * light.diffuse.rgb;\n";
        if (key.separateSpecular)
            s += kSeparateSpecular;
        s += kLightingFunctionsTail;
    }

    s += "\nvoid main()\n{\n";
    s += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    s += key.useConstantColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (eye)
        s += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        const EngineString i = Number(unit);
        const EngineString matrix = "glstate_matrix_texture" + i;
        if (key.isCube[unit])
        {
            s += "    v_texCoord" + i + " = vec3(" + matrix + " * _glesMultiTexCoord" + i + ");\n";
            // Treats the transformed coordinate as the normal, which reflect expects at unit
            // length, and overwrites it with the reflected view vector. The emitted braces keep n
            // local, so several units can do this.
            if (key.texGen[unit] == 4)
                s += "{\n    vec3 n = v_texCoord" + i + ".xyz;\n    v_texCoord" + i +
                     " = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n";
        }
        else if (key.texGen[unit] == 2)
        {
            s += "    v_texGenObjCoord" + i + " = (" + matrix + " * _glesMultiTexCoord" + i + ").xyzw;\n";
        }
        else
        {
            s += "    vec4 tmpTexCoord" + i + " = (" + matrix + " * _glesMultiTexCoord" + i + ").xyzw;\n";
            s += "    v_texCoord" + i + " = tmpTexCoord" + i + ".xy / tmpTexCoord" + i + ".w;\n";
        }
    }
    if (key.fogMode != 0)
    {
        // The factor is the share of surface colour that remains, 1 meaning no fog. For an
        // argument of 2, mode 2 leaves 2^-2 = 0.25 and the squared form 2^-4 = 0.0625. The
        // distance is radial from the eye, not depth along the view axis.
        s += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        if (key.fogMode == 1)
        {
            s += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
        }
        else if (key.fogMode == 2)
        {
            s += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n";
            s += "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
        }
        else
        {
            s += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n";
            s += "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
        }
    }
    if (key.lighting)
    {
        // With no lights this is the whole lit colour, so it must not use anything declared only
        // for lights.
        s += "    vec3 color        = " + emission + ".rgb + " + ambient + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount > 0)
        {
            s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int light = 0; light < key.lightCount && light < 4; ++light)
            {
                const EngineString i = Number(light);
                s += "    LightSourceParameters light" + i + ";\n";
                s += "    light" + i + ".diffuse = vorna_LightColor" + i + ";\n";
                s += "    light" + i + ".position = vorna_LightPosition" + i + ";\n";
                s += "    light" + i + ".spotDirection = glstate_light" + i + "_spotDirection.xyz;\n";
                s += "    light" + i + ".atten = vorna_LightAtten" + i + ";\n";
                if (key.allLightsDirectional)
                    s += "    color += computeDirLight(light" + i + ", eyeNormal, vertexColor);\n";
                else
                    s += "    color += computeSpotLight(light" + i + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        s += "    float alpha = " + diffuse + ".a;\n";
        s += "    v_color = vec4(color, alpha);\n";
    }
    else
    {
        s += "    v_color = vertexColor;\n";
    }
    s += "}\n";
    return s;
}

// Chains the units through color: each block copies it to prev and writes the combined result
// back. With no units the output is v_color, still subject to fog and the alpha test.
EngineString GenerateFixedFunctionFragmentShader(const FixedFunctionStateGLES20& key)
{
    const int units = UnitCount(key);
    EngineString s = "varying lowp vec4 v_color;\n";
    if (key.alphaTest != 0)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode != 0)
    {
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += "varying lowp float _glesFogFactor;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        const EngineString i = Number(unit);
        s += TexCoordVarying(key, unit);
        s += (key.isCube[unit] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + i + ";\n";
        s += "uniform lowp vec4 _glesTextureEnvColor" + i + ";\n";
    }
    s += "\nvoid main()\n{\n";
    s += "    lowp vec4 color = v_color;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        // The units skipped here already have a v_texCoord varying. The others get a local of that
        // name, so the sampling line below suits every unit.
        if (key.isCube[unit] || key.texGen[unit] != 2)
            continue;
        const EngineString i = Number(unit);
        s += "\thighp vec2 v_texCoord" + i + " = v_texGenObjCoord" + i + ".xy / v_texGenObjCoord" + i + ".w;\n";
    }
    for (int unit = 0; unit < units; ++unit)
    {
        const EngineString i = Number(unit);
        s += "    {\n        /* Combiner " + i + " */\n";
        s += EngineString("        lowp vec4 texture = ") + (key.isCube[unit] ? "textureCube" : "texture2D") +
             "(u_sampler" + i + ", v_texCoord" + i + ");\n";
        s += EngineString("        lowp vec4 prev = ") + (unit > 0 ? "color" : "v_color") + ";\n";
        if (key.colorCombiner[unit] == key.alphaCombiner[unit])
        {
            s += CombinerStatement(unit, key.colorCombiner[unit], kAllChannels);
        }
        else
        {
            s += CombinerStatement(unit, key.colorCombiner[unit], kColorChannels);
            s += CombinerStatement(unit, key.alphaCombiner[unit], kAlphaChannel);
        }
        s += "    }\n";
    }
    if (key.fogMode != 0)
        s += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        s += "    gl_FragColor = color;\n";
    // The comparison under which a fragment fails each test.
    static const char* const kFailing[8] = {nullptr, nullptr, ">=", "!=", ">", "<=", "==", "<"};
    // Mode 1 rejects every fragment, so its discard has no condition; 0 and values above 7 add no
    // test. Mode 5 compares with "<=" and thus keeps only alphas above the reference.
    if (key.alphaTest == 1)
    {
        s += "        discard;\n";
    }
    else if (key.alphaTest >= 2 && key.alphaTest <= 7)
    {
        s += EngineString("    if (color.a ") + kFailing[key.alphaTest] + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
    s += "}\n";
    return s;
}
