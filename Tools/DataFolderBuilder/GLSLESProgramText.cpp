#include "Tools/DataFolderBuilder/GLSLESProgramText.h"
#include <cctype>
#include <cstring>
#include "Tools/DataFolderBuilder/DiffuseShadowPasses.h"

namespace
{
const char kDesktopPrefix[] = "!!GLSL\n";

struct Replacement
{
    const char* desktop;
    const char* es;
};

// Desktop built-ins and what the ES 2.0 device binds or uploads in their place.
const Replacement kBuiltins[] = {
    {"ftransform()", "(glstate_matrix_mvp * _glesVertex)"},
    {"gl_Vertex", "_glesVertex"},
    {"gl_Normal", "_glesNormal"},
    {"gl_Color", "_glesColor"},
    {"gl_MultiTexCoord0", "_glesMultiTexCoord0"},
    {"gl_MultiTexCoord1", "_glesMultiTexCoord1"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    // The desktop program's own tangent attribute; the device binds the ES one by this name.
    {"attribute vec4 TANGENT;", "attribute vec4 _glesTANGENT;"},
    {"TANGENT.", "_glesTANGENT."},
};

// Declarations of the replacements, each added to the vertex section when it uses the name.
const Replacement kVertexDeclarations[] = {
    {"_glesVertex", "attribute vec4 _glesVertex;\n"},
    {"_glesNormal", "attribute vec3 _glesNormal;\n"},
    {"_glesColor", "attribute vec4 _glesColor;\n"},
    {"_glesMultiTexCoord0", "attribute vec4 _glesMultiTexCoord0;\n"},
    {"_glesMultiTexCoord1", "attribute vec4 _glesMultiTexCoord1;\n"},
    {"glstate_matrix_mvp", "uniform mat4 glstate_matrix_mvp;\n"},
    {"glstate_matrix_modelview0", "uniform mat4 glstate_matrix_modelview0;\n"},
};

// The depth-map comparison (lit where the receiver's depth lies at or before the map's) through
// the compare sampler, whose GL_LEQUAL answers 1 there.
const Replacement kNativeShadowMap[] = {
    {"uniform sampler2D _ShadowMapTexture;", "uniform lowp sampler2DShadow _ShadowMapTexture;"},
    {"texture2D(_ShadowMapTexture, uv).r < z ? _LightShadowData.x : 1.0",
     "mix(_LightShadowData.x, 1.0, shadow2DEXT(_ShadowMapTexture, vec3(uv, z)))"},
};

// Every float is highp on both stages where the fragment stage has it, so the uniforms the two
// stages share agree in precision; the device's mediump line stands before this one. Textures are
// read at high precision too: a lowp read of an 8-bit buffer (the light buffer, the normals) loses
// steps the lighting shows.
const char kPrecision[] = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\nprecision highp sampler2D;\n#endif\n";

// Built-ins of desktop GLSL that GLSL ES 1.00 lacks: whole names, and the families by their start.
const char* const kDesktopOnlyNames[] = {
    "ftransform", "gl_Vertex", "gl_Normal", "gl_Color", "gl_SecondaryColor", "gl_FogCoord", "gl_NormalMatrix",
    "gl_NormalScale", "gl_ClipPlane", "gl_Point", "gl_FrontMaterial", "gl_BackMaterial", "gl_LightSource",
    "gl_LightModel", "gl_FrontLightModelProduct", "gl_BackLightModelProduct", "gl_FrontLightProduct",
    "gl_BackLightProduct", "gl_TextureEnvColor", "gl_Fog", "gl_FrontColor", "gl_BackColor", "gl_FrontSecondaryColor",
    "gl_BackSecondaryColor", "gl_TexCoord", "gl_FogFragCoord", "gl_ClipVertex", "gl_FragDepth", "shadow2D",
    "shadow2DProj", "shadow2DLod", "shadow2DProjLod",
};
const char* const kDesktopOnlyFamilies[] = {
    "gl_MultiTexCoord", "gl_ModelViewMatrix", "gl_ProjectionMatrix", "gl_ModelViewProjectionMatrix",
    "gl_TextureMatrix", "gl_EyePlane", "gl_ObjectPlane", "texture1D", "texture3D", "shadow1D",
};

bool IsDesktopOnly(const std::string& name)
{
    for (const char* desktop : kDesktopOnlyNames)
        if (name == desktop)
            return true;
    for (const char* family : kDesktopOnlyFamilies)
        if (name.compare(0, std::strlen(family), family) == 0)
            return true;
    return false;
}

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The "#extension" lines of an ES program stand before every other line.
bool ExtensionLinesFirst(const std::string& program)
{
    bool other = false;
    for (size_t start = program.find('\n'); start != std::string::npos && start + 1 < program.size();)
    {
        const size_t end = program.find('\n', start + 1);
        const std::string line = program.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (line.compare(0, 10, "#extension") == 0)
        {
            if (other)
                return false;
        }
        else if (!line.empty())
            other = true;
        start = end;
    }
    return true;
}

void ReplaceAll(std::string& text, const char* from, const char* to)
{
    const size_t length = std::strlen(from), toLength = std::strlen(to);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + toLength))
        text.replace(at, length, to);
}

// The device's fog patch declares its colour just behind the statement before the first output
// write, which must then be no preprocessor line: each write goes through a local first.
std::string WriteOutputThroughLocal(const std::string& text)
{
    std::string out;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        const size_t indent = line.find_first_not_of(' ');
        const char kWrite[] = "gl_FragColor = ";
        if (indent == std::string::npos || line.compare(indent, sizeof(kWrite) - 1, kWrite) != 0)
        {
            out += line;
            continue;
        }
        const std::string margin = line.substr(0, indent);
        out += margin + "vec4 fragmentColor = " + line.substr(indent + sizeof(kWrite) - 1);
        if (out.back() != '\n')
            out += '\n';
        out += margin + "gl_FragColor = fragmentColor;\n";
    }
    return out;
}

// The ES 2.0 device takes one "#ifdef VERTEX" and one "#ifdef FRAGMENT" section: the stage blocks
// of the desktop text are gathered, each stage's in order, behind the text outside them.
std::string GatherStageSections(const std::string& text)
{
    std::string common, sections[2];
    int stage = -1, depth = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        if (stage < 0)
        {
            if (line == "#ifdef VERTEX\n" || line == "#ifdef FRAGMENT\n")
            {
                stage = line == "#ifdef VERTEX\n" ? 0 : 1;
                depth = 1;
            }
            else
                common += line;
            continue;
        }
        if (line.compare(0, 3, "#if") == 0)
            ++depth;
        else if (line.compare(0, 6, "#endif") == 0 && --depth == 0)
        {
            stage = -1;
            continue;
        }
        sections[stage] += line;
    }
    return common + "#ifdef VERTEX\n" + sections[0] + "#endif\n#ifdef FRAGMENT\n" + WriteOutputThroughLocal(sections[1]) +
           "#endif\n";
}
}  // namespace

std::string FindDesktopOnlyBuiltin(const std::string& program)
{
    for (size_t at = 0; at < program.size();)
    {
        if (!IsNameCharacter(program[at]) || std::isdigit(static_cast<unsigned char>(program[at])) != 0)
        {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < program.size() && IsNameCharacter(program[end]))
            ++end;
        const std::string name = program.substr(at, end - at);
        if (IsDesktopOnly(name))
            return name;
        at = end;
    }
    return std::string();
}

bool CheckGLSLESPrograms(const std::string& shaderText, std::string& error)
{
    const char kSubProgram[] = "SubProgram \"gles \" {";
    for (size_t at = shaderText.find(kSubProgram); at != std::string::npos; at = shaderText.find(kSubProgram, at + 1))
    {
        // Past the keyword block and the channel bindings, if any, the quoted program.
        size_t first = at + sizeof(kSubProgram) - 1;
        for (;;)
        {
            first = shaderText.find_first_not_of(" \n", first);
            if (first == std::string::npos)
                break;
            if (shaderText.compare(first, 8, "Keywords") == 0)
                first = shaderText.find('}', first);
            else if (shaderText.compare(first, 4, "Bind") == 0)
            {
                const size_t channel = shaderText.find('"', first);
                first = channel == std::string::npos ? channel : shaderText.find('"', channel + 1);
                if (first != std::string::npos)
                    first = shaderText.find_first_of(" }", shaderText.find_first_not_of(' ', first + 1));
            }
            else
                break;
            if (first == std::string::npos)
                break;
            ++first;
        }
        const size_t last = first == std::string::npos || shaderText[first] != '"' ? std::string::npos
                                                                                   : shaderText.find('"', first + 1);
        if (last == std::string::npos)
        {
            error = "an ES subprogram has no quoted program";
            return false;
        }
        const std::string program = shaderText.substr(first + 1, last - first - 1);
        if (program.compare(0, 6, "!!GLES") != 0)
        {
            error = "an ES subprogram has no ES program (its desktop program could not be converted)";
            return false;
        }
        const std::string desktop = FindDesktopOnlyBuiltin(program);
        if (!desktop.empty())
        {
            error = "an ES program still names the desktop-only built-in " + desktop;
            return false;
        }
        if (!ExtensionLinesFirst(program))
        {
            error = "an ES program has an #extension line after other text";
            return false;
        }
        at = last;
    }
    return true;
}

std::string ToGLSLESProgram(const std::string& desktopProgram)
{
    if (desktopProgram.compare(0, sizeof(kDesktopPrefix) - 1, kDesktopPrefix) != 0)
        return std::string();
    std::string body = GatherStageSections(desktopProgram.substr(sizeof(kDesktopPrefix) - 1));
    for (const Replacement& r : kBuiltins)
        ReplaceAll(body, r.desktop, r.es);
    const bool native = body.find("#define SHADOWS_NATIVE\n") != std::string::npos;
    if (native)
        for (const Replacement& r : kNativeShadowMap)
            ReplaceAll(body, r.desktop, r.es);

    const char kVertexSection[] = "#ifdef VERTEX\n";
    const size_t vertex = body.find(kVertexSection);
    if (vertex != std::string::npos)
    {
        std::string declarations;
        for (const Replacement& r : kVertexDeclarations)
            if (body.find(r.desktop, vertex) != std::string::npos)
                declarations += r.es;
        body.insert(vertex + sizeof(kVertexSection) - 1, declarations);
    }
    if (!FindDesktopOnlyBuiltin(body).empty())
        return std::string();
    // The extension directive has to come before every other token of both stages.
    return std::string("!!GLES\n") + (native ? "#extension GL_EXT_shadow_samplers : require\n" : "") + kPrecision + body;
}

std::string GLSLESSubProgram(const char* keywords, const std::string& desktopProgram)
{
    std::string text = "      SubProgram \"gles \" { ";
    if (keywords[0] != '\0')
        text += ShaderKeywordsBlock(keywords) + " ";
    return text + "\"" + ToGLSLESProgram(desktopProgram) + "\" }\n";
}

std::string GLSLESVertexSubProgram(const std::string& esSubPrograms)
{
    // The attribute, the mesh channel and the vertex input the ES 2.0 device binds it to.
    static const Replacement kChannels[] = {
        {"attribute vec4 _glesVertex;", " Bind \"vertex\" Vertex"},
        {"attribute vec3 _glesNormal;", " Bind \"normal\" Normal"},
        {"attribute vec4 _glesColor;", " Bind \"color\" Color"},
        {"attribute vec4 _glesMultiTexCoord0;", " Bind \"texcoord\" TexCoord0"},
        {"attribute vec4 _glesMultiTexCoord1;", " Bind \"texcoord1\" TexCoord1"},
        // The ES program binds its tangent to the first free set from 2 on: set 2 beside these.
        {"attribute vec4 _glesTANGENT;", " Bind \"tangent\" TexCoord2"},
    };
    std::string text = "      SubProgram \"gles \" {";
    for (const Replacement& r : kChannels)
        if (esSubPrograms.find(r.desktop) != std::string::npos)
            text += r.es;
    return text + " \"!!GLES\" }\n";
}

std::string GLSLESFragmentProgramBlock(const std::string& esSubPrograms)
{
    return "    Program \"fp\" {\n      SubProgram \"opengl \" { \"!!GLSL\" }\n" + esSubPrograms + "    }\n";
}

std::string DesktopAndESProgramBlocks(const std::vector<KeywordedProgram>& programs, const std::vector<KeywordedProgram>& esOnly)
{
    std::string text = "    Program \"vp\" {\n", es;
    for (const KeywordedProgram& p : programs)
    {
        text += "      SubProgram \"opengl \" { ";
        if (p.keywords[0] != '\0')
            text += ShaderKeywordsBlock(p.keywords) + " ";
        text += "\"" + p.desktopProgram + "\" }\n";
        es += GLSLESSubProgram(p.keywords, p.desktopProgram);
    }
    for (const KeywordedProgram& p : esOnly)
        es += GLSLESSubProgram(p.keywords, p.desktopProgram);
    return text + GLSLESVertexSubProgram(es) + "    }\n" + GLSLESFragmentProgramBlock(es);
}
