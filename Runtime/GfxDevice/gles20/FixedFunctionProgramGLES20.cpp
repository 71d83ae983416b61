/*
 * Turns a fixed-function state key into a linked GL program and remembers the result. When the
 * program cache misses, the vertex and fragment shaders are looked up in caches of their own, only
 * the absent ones are generated and compiled, and the pair is linked. Program entries merely
 * borrow the shader names, which several of them can share, so the three caches are emptied
 * together. Clearing them also ends the life of every program reference handed out before.
 */
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include <cstdio>
#include <cstring>
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Lexicographic comparison of field lists: the first field that differs decides.
#define VORNA_KEY_FIELD(field)     \
    if (a.field != b.field)        \
        return a.field < b.field;
// The fields both the program and the vertex-shader orders begin with.
#define VORNA_VERTEX_KEY_HEAD                 \
    VORNA_KEY_FIELD(lighting)                 \
    VORNA_KEY_FIELD(separateSpecular)         \
    VORNA_KEY_FIELD(allLightsDirectional)     \
    VORNA_KEY_FIELD(lightCount)               \
    VORNA_KEY_FIELD(useConstantColor)         \
    VORNA_KEY_FIELD(colorMaterialAmbientDiffuse) \
    VORNA_KEY_FIELD(colorMaterialEmission)    \
    VORNA_KEY_FIELD(fogMode)                  \
    VORNA_KEY_FIELD(unitCount)

// Keeps loops over the units inside the key's arrays: a count of -1 gives 0 and a count of 12
// gives 8.
int Units(const FixedFunctionStateGLES20& key)
{
    return key.unitCount < 0 ? 0
           : key.unitCount > FixedFunctionStateGLES20::kMaxUnits ? int(FixedFunctionStateGLES20::kMaxUnits)
                                                                  : key.unitCount;
}

// An entry stores the whole key that created it. Fields its order ignores may therefore differ
// from those of a key that later finds it.
template<class Value, class Less>
using CacheMap = std::map<FixedFunctionStateGLES20, Value, Less,
                          stl_allocator<std::pair<const FixedFunctionStateGLES20, Value>, kMemGfxDeviceId> >;

// The three caches, made on first use and living until cleared or the process ends.
struct FixedFunctionCaches
{
    // Owns the program objects, which ClearFixedFunctionPrograms deletes; the two maps below own
    // the shader names.
    CacheMap<FixedFunctionProgramGLES20*, FixedFunctionProgramKeyLess> programs;
    CacheMap<GLuint, FixedFunctionVertexKeyLess> vertexShaders;
    CacheMap<GLuint, FixedFunctionFragmentKeyLess> fragmentShaders;
};

FixedFunctionCaches& GetCaches()
{
    static FixedFunctionCaches s_Caches;
    return s_Caches;
}

// The name is returned whether or not the text compiled. A program linked from a failed shader
// does not link either and ends up as 0.
GLuint CompileGenerated(GLenum stage, const EngineString& text)
{
    const GLuint shader = gGLES20.glCreateShader(stage);
    CompileGLSLShader(shader, text.c_str());
    return shader;
}
}

// Fills the arrays only; the other fields have their initial values in the struct.
FixedFunctionStateGLES20::FixedFunctionStateGLES20()
{
    for (int unit = 0; unit < kMaxUnits; ++unit)
    {
        colorCombiner[unit] = alphaCombiner[unit] = 0xFFFFFFFFu;
        isCube[unit] = 0;
        texGen[unit] = 0;
    }
}

bool FixedFunctionProgramKeyLess::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    // Comparing unitCount before the loop makes Units(a) the right bound for both keys. Units
    // beyond the count are ignored: with a unitCount of 1, keys that differ only in
    // colorCombiner[1] are equal and share a program.
    VORNA_VERTEX_KEY_HEAD
    for (int unit = 0; unit < Units(a); ++unit)
    {
        VORNA_KEY_FIELD(isCube[unit])
        VORNA_KEY_FIELD(texGen[unit])
        VORNA_KEY_FIELD(colorCombiner[unit])
        VORNA_KEY_FIELD(alphaCombiner[unit])
    }
    VORNA_KEY_FIELD(reserved)
    VORNA_KEY_FIELD(alphaTest)
    return false;
}

// Has to compare each field the vertex text depends on. If one were left out, a key could be given
// a shader written for another state.
bool FixedFunctionVertexKeyLess::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    VORNA_VERTEX_KEY_HEAD
    for (int unit = 0; unit < Units(a); ++unit)
    {
        VORNA_KEY_FIELD(isCube[unit])
        VORNA_KEY_FIELD(texGen[unit])
    }
    return false;
}

bool FixedFunctionFragmentKeyLess::operator()(const FixedFunctionStateGLES20& a,
                                              const FixedFunctionStateGLES20& b) const
{
    // Fog and the unit count are the only fields shared with the head of the other two orders; two
    // keys with 1 and 4 lights and otherwise equal fields find the same fragment shader.
    VORNA_KEY_FIELD(fogMode)
    VORNA_KEY_FIELD(unitCount)
    for (int unit = 0; unit < Units(a); ++unit)
    {
        VORNA_KEY_FIELD(isCube[unit])
        VORNA_KEY_FIELD(texGen[unit])
        VORNA_KEY_FIELD(colorCombiner[unit])
        VORNA_KEY_FIELD(alphaCombiner[unit])
    }
    VORNA_KEY_FIELD(reserved)
    VORNA_KEY_FIELD(alphaTest)
    return false;
}
#undef VORNA_VERTEX_KEY_HEAD
#undef VORNA_KEY_FIELD

GLuint LinkFixedFunctionProgram(GLuint vertexShader, GLuint fragmentShader, GpuProgramParamList& params)
{
    if (!gGraphicsCaps.gles20.hasGLSL)
        return 0;
    const GLES20Functions& gl = gGLES20;
    const GLuint program = gl.glCreateProgram();
    const GLES20VertexAttribute* attributes = GetGLES20VertexAttributeTable();
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. Rows
    // with a negative location or one beyond the device's limit are left for the linker to place.
    for (int row = 0; row < kGLES20VertexAttributeCount; ++row)
        if (attributes[row].location >= 0 && attributes[row].location < gGraphicsCaps.gles20.maxVertexAttribs)
            gl.glBindAttribLocation(program, GLuint(attributes[row].location), attributes[row].name);
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, fragmentShader);
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        // The log belongs to the program and must be read before the program is deleted.
        const EngineString log = ReadProgramLogGLES20(program);
        if (!log.empty())
            LogPrintf("-------- GLSL error: %s\n\n", log.c_str());
        gl.glDeleteProgram(program);
        return 0;
    }

    // glUniform1i writes to the program in use, so the new one is made current first. It stays
    // current after the return.
    UseProgramGLES20(program);
    for (int unit = 0; unit < FixedFunctionStateGLES20::kMaxUnits; ++unit)
    {
        char name[24];
        std::snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = gl.glGetUniformLocation(program, name);
        // A sampler that the linked program does not use has location -1 and is passed over.
        if (location >= 0)
            gl.glUniform1i(location, unit);
    }

    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index)
    {
        GLES20ActiveUniform uniform;
        ReadActiveUniformGLES20(program, GLuint(index), uniform);
        // The parameter list gets the translated name, while GL must be asked for the location
        // under the name it reported.
        const char* name = TranslateGLES20UniformName(uniform.name);
        const GLint location = gl.glGetUniformLocation(program, uniform.name);
        switch (uniform.type)
        {
        case GL_FLOAT: params.AddVectorParam(name, location, 1, -1); break;
        case GL_FLOAT_VEC2: params.AddVectorParam(name, location, 2, -1); break;
        case GL_FLOAT_VEC3: params.AddVectorParam(name, location, 3, -1); break;
        case GL_FLOAT_VEC4: params.AddVectorParam(name, location, 4, -1); break;
        case GL_FLOAT_MAT3: params.AddMatrixParam(name, location, 3, 3, -1); break;
        case GL_FLOAT_MAT4: params.AddMatrixParam(name, location, 4, 4, -1); break;
        // Samplers end up here, as their units were set above, and so does every other type not
        // listed; none of them becomes a parameter.
        default: break;
        }
    }
    return program;
}

const FixedFunctionProgramGLES20& GetFixedFunctionProgram(const FixedFunctionStateGLES20& key)
{
    // The usual path is this one lookup; nothing is generated or compiled on a hit.
    FixedFunctionCaches& caches = GetCaches();
    auto found = caches.programs.find(key);
    if (found != caches.programs.end())
        return *found->second;

    auto vertex = caches.vertexShaders.find(key);
    if (vertex == caches.vertexShaders.end())
        vertex = caches.vertexShaders
                     .insert(std::make_pair(key, CompileGenerated(GL_VERTEX_SHADER, GenerateFixedFunctionVertexShader(key))))
                     .first;
    auto fragment = caches.fragmentShaders.find(key);
    if (fragment == caches.fragmentShaders.end())
        fragment = caches.fragmentShaders
                       .insert(std::make_pair(
                           key, CompileGenerated(GL_FRAGMENT_SHADER, GenerateFixedFunctionFragmentShader(key))))
                       .first;

    FixedFunctionProgramGLES20* program = VORNA_NEW(FixedFunctionProgramGLES20, kMemGfxDevice)();
    program->vertexShader = vertex->second;
    program->fragmentShader = fragment->second;
    // Fills the parameter list inside the heap object, so the list lives as long as the cached
    // program.
    program->program = LinkFixedFunctionProgram(program->vertexShader, program->fragmentShader, program->params);
    caches.programs.insert(std::make_pair(key, program));
    return *program;
}

void ClearFixedFunctionPrograms()
{
    FixedFunctionCaches& caches = GetCaches();
    const GLES20Functions& gl = gGLES20;
    // GL only marks a shader for deletion while it is attached to a program, so deleting shaders
    // before the programs is allowed. If the GL function is not loaded, the call is skipped and
    // the entry is still dropped.
    for (auto& entry : caches.vertexShaders)
        if (entry.second != 0 && gl.glDeleteShader != nullptr)
            gl.glDeleteShader(entry.second);
    for (auto& entry : caches.fragmentShaders)
        if (entry.second != 0 && gl.glDeleteShader != nullptr)
            gl.glDeleteShader(entry.second);
    for (auto& entry : caches.programs)
    {
        if (entry.second->program != 0 && gl.glDeleteProgram != nullptr)
            gl.glDeleteProgram(entry.second->program);
        // Only the program object goes here; its shader names were already deleted through the
        // shader maps.
        VORNA_DELETE(entry.second, kMemGfxDevice);
    }
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
    caches.programs.clear();
}

// A shader is added only on the way to a new program, so neither shader count exceeds the program
// count. Three keys that differ only in combiners give 3 programs, 1 vertex shader and 3 fragment
// shaders.
void GetFixedFunctionCacheSizes(size_t& programs, size_t& vertexShaders, size_t& fragmentShaders)
{
    FixedFunctionCaches& caches = GetCaches();
    programs = caches.programs.size();
    vertexShaders = caches.vertexShaders.size();
    fragmentShaders = caches.fragmentShaders.size();
}
