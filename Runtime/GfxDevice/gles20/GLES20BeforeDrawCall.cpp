// The per-draw set-up of GLES20GfxDevice: the built-in values of the recorded fixed-function
// state, the program of the draw (the current GLSL ES program or the generated one of the
// fixed-function key) with its parameters, the per-object matrices and the texture matrices.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IdentityMatrix.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20BuiltinVectors.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Runtime/GfxDevice/gles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

int FindVector(const char* name)
{
    // Stays -1 if the lookup writes no index.
    int index = -1;
    FindBuiltinVectorParam(name, &index);
    return index;
}

// Matrices here are column-major, so the first three floats of a column are a transformed axis and
// their length is the scale along it.
float ColumnLength(const float m[16], int column)
{
    const float* c = m + column * 4;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Also resets the bottom row, leaving a pure 3x3 transform that suits directions.
void RemoveTranslation(float m[16])
{
    m[12] = m[13] = m[14] = 0.0f;
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

void ScaleUpper3x3(float m[16], float scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] *= scale;
}

// The two arrays must not overlap, because elements are still read after others have been written.
void Transpose(const float in[16], float out[16])
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = in[row * 4 + column];
}

// A negative location means the program does not use the matrix. The upload goes to the program
// currently in use, so that one must own these indices. OpenGL ES 2.0 accepts only GL_FALSE for
// the transpose argument.
void UploadMatrix(const BuiltinShaderParamIndices& indices, int param, const float m[16])
{
    const int location = indices.mat[param].gpuIndex;
    if (location >= 0)
        gGLES20.glUniformMatrix4fv(location, 1, GL_FALSE, m);
}
}

const GLES20BuiltinVectors& GetGLES20BuiltinVectors()
{
    // The lookups run once, on the first call. The initialisers are matched to the fields by
    // position and all are ints, so a changed order would compile and send values to the wrong
    // parameters.
    static const GLES20BuiltinVectors s_Vectors = {
        FindVector("_glesFFColor"),
        FindVector("_glesTextureEnvColor0"),
        FindVector("_glesFrontMaterial.emission"),
        FindVector("_glesFrontMaterial.ambient"),
        FindVector("_glesFrontMaterial.diffuse"),
        FindVector("_glesFrontMaterial.specular"),
        FindVector("_glesFrontMaterial.shininess"),
        FindVector("_glesAlphaTestReference"),
        FindVector("_glesFogColor"),
        FindVector("_glesFogParams"),
    };
    return s_Vectors;
}

// Reduces the recorded state to what changes the generated shader text, so that draws differing
// only in values such as colours can share a program. It expects a freshly constructed key, as the
// colour-material flags and the units past m_UnitCount are not written.
void GLES20GfxDevice::FillFixedFunctionState(FixedFunctionStateGLES20& key) const
{
    if (m_Lighting)
    {
        key.lighting = 1;
        const int lights = std::min(m_LightCount, int(kMaxVertexLights));
        bool directional = true;
        for (int light = 0; light < lights; ++light)
            directional = directional && m_LightTypes[light] == kLightDirectional;
        key.allLightsDirectional = directional ? 1 : 0;
        // Directional lights keep their exact count, while mixed or positional ones round up to a
        // multiple of four: 1 to 4 give 4, and 0 lights count as directional and stay 0. This
        // limits the number of programs, but the shader then also sums slots without a light,
        // which add nothing when their colour is black.
        key.lightCount = SInt8(directional ? lights : (lights + 3) / 4 * 4);
        key.separateSpecular = m_SeparateSpecular ? 1 : 0;
        switch (m_ColorMaterialMode)
        {
        case 0: break;
        case 1: key.colorMaterialEmission = 1; break;
        case 2: key.colorMaterialAmbientDiffuse = 1; break;
        default: ErrorString("Unsupported color material mode"); break;
        }
    }
    else
    {
        key.lighting = 0;
        key.lightCount = 0;
    }
    key.useConstantColor = m_HasVertexColor ? 0 : 1;
    key.unitCount = m_UnitCount;
    for (int unit = 0; unit < m_UnitCount; ++unit)
    {
        key.isCube[unit] = m_Units[unit].dimension == kTexDimCUBE ? 1 : 0;
        key.colorCombiner[unit] = m_Units[unit].colorCombiner;
        key.alphaCombiner[unit] = m_Units[unit].alphaCombiner;
        key.texGen[unit] = m_Units[unit].texGen;
    }
    key.fogMode = SInt8(m_FogParams.mode > 0 && m_FogParams.mode < kFogModeCount ? m_FogParams.mode : 0);
    // With the QCOM extension the alpha test stays out of the shader, so the key does not vary
    // with it. Otherwise a function that always passes is stored as 0, like no test at all, and
    // needs no discard.
    if (gGraphicsCaps.gles20.hasAlphaTestQCOM)
        key.alphaTest = 0;
    else
        key.alphaTest = SInt8(m_AlphaFunc > 0 && m_AlphaFunc < kFuncAlways ? m_AlphaFunc : 0);
}

// Builds the matrix applied to a unit's texture coordinates. It returns false when no transform is
// needed, with identity in out, and also for an unknown mode, where out is left unwritten; the
// caller therefore fills out beforehand.
bool GLES20GfxDevice::TexGenMatrix(const float worldView[16], const float world[16], int unit, float out[16]) const
{
    const TextureUnitStateGLES20& state = m_Units[unit];
    float temp[16];
    switch (state.texGen)
    {
    case kTexGenSphereMap:
    {
        float view[16], scale[16], scaled[16];
        std::memcpy(view, worldView, sizeof(view));
        RemoveTranslation(view);
        const float length = ColumnLength(worldView, 0);
        // Dividing by the axis length cancels a uniform object scale, and the 0.5 factor and
        // offset map -1..1 to 0..1. With scale 2, s is 0.25, so a normal with x = 1 becomes 2 in
        // view space and 0.25 * 2 + 0.5 = 1. A zero-length axis gives s = 0 instead of a division
        // by zero.
        const float s = length != 0.0f ? 0.5f / length : 0.0f;
        std::memcpy(scale, kIdentity, sizeof(scale));
        scale[0] = s;
        scale[5] = s;
        scale[10] = 0.0f;
        scale[12] = 0.5f;
        scale[13] = 0.5f;
        // The left factor is applied last: view rotation first, then the mapping to 0..1, then the
        // unit's own matrix.
        MultiplyGfxMatrices(scale, view, scaled);
        MultiplyGfxMatrices(state.matrix, scaled, out);
        return true;
    }
    case kTexGenEyeLinear:
        MultiplyGfxMatrices(state.matrix, worldView, out);
        return true;
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
    {
        std::memcpy(temp, worldView, sizeof(temp));
        // The scale is read from the first world axis alone, so it cancels exactly only for
        // uniform scaling. The unit's own matrix plays no part in the cube modes.
        const float length = ColumnLength(world, 0);
        ScaleUpper3x3(temp, length != 0.0f ? 1.0f / length : 1.0f);
        RemoveTranslation(temp);
        std::memcpy(out, temp, sizeof(temp));
        return true;
    }
    default:
        if (state.texGen > kTexGenCubeNormal)
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Unknown TexGen mode %d", state.texGen);
            ErrorString(message);
            return false;
        }
        if (state.matrixIsIdentity)
        {
            std::memcpy(out, kIdentity, sizeof(kIdentity));
            return false;
        }
        std::memcpy(out, state.matrix, sizeof(state.matrix));
        return true;
    }
}

// Requires an up-to-date world-view matrix and the program owning the indices to be in use.
// Derived matrices are computed only when the program has a location for them, which spares
// inversions on most shaders that lack them.
void GLES20GfxDevice::UploadInstanceMatrices(const BuiltinShaderParamIndices& indices)
{
    const float* worldView = m_Transform.worldViewMatrix;
    const float* world = m_Transform.worldMatrix;
    const float invScale = m_BuiltinParamValues.GetInstanceVectorParam()[3];
    const bool rescale = m_NormalizationMode == 1;
    float m[16], scaled[16];

    if (indices.mat[kShaderInstanceMatMVP].gpuIndex >= 0)
    {
        MultiplyGfxMatrices(m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), worldView, m);
        UploadMatrix(indices, kShaderInstanceMatMVP, m);
    }
    UploadMatrix(indices, kShaderInstanceMatMV, worldView);
    if (indices.mat[kShaderInstanceMatTransMV].gpuIndex >= 0)
    {
        Transpose(worldView, m);
        UploadMatrix(indices, kShaderInstanceMatTransMV, m);
    }
    if (indices.mat[kShaderInstanceMatInvTransMV].gpuIndex >= 0)
    {
        // Rescaling before the inversion brings a uniformly scaled matrix back to unit axes. For
        // an object scaled by 2 with invScale 0.5 the inverse transpose then keeps normals at
        // length 1, where the unscaled matrix would halve them.
        std::memcpy(scaled, worldView, sizeof(scaled));
        if (rescale)
            ScaleUpper3x3(scaled, invScale);
        float inverse[16];
        InvertMatrix4x4Full(scaled, inverse);
        Transpose(inverse, m);
        UploadMatrix(indices, kShaderInstanceMatInvTransMV, m);
    }
    UploadMatrix(indices, kShaderInstanceMatM, world);
    if (indices.mat[kShaderInstanceMatInvM].gpuIndex >= 0)
    {
        std::memcpy(scaled, world, sizeof(scaled));
        if (rescale)
            ScaleUpper3x3(scaled, invScale);
        InvertMatrix4x4Full(scaled, m);
        UploadMatrix(indices, kShaderInstanceMatInvM, m);
    }
    const int normalLocation = indices.mat[kShaderInstanceMatNormalMatrix].gpuIndex;
    if (normalLocation >= 0)
    {
        // Uses the upper 3x3 of world-view directly instead of its inverse transpose; for rotation
        // with uniform scale both give the same direction. The generated vertex shader normalises
        // the result.
        const float s = rescale ? invScale : 1.0f;
        const float normal[9] = {worldView[0] * s, worldView[1] * s, worldView[2] * s,
                                 worldView[4] * s, worldView[5] * s, worldView[6] * s,
                                 worldView[8] * s, worldView[9] * s, worldView[10] * s};
        gGLES20.glUniformMatrix3fv(normalLocation, 1, GL_FALSE, normal);
    }

    const BuiltinShaderParamIndices::VectorParamData& scaleParam = indices.vec[kShaderInstanceVecScale];
    if (scaleParam.gpuIndex >= 0)
    {
        const float* v = m_BuiltinParamValues.GetInstanceVectorParam();
        // The call must fit the uniform's declared size, as OpenGL rejects a mismatch; smaller
        // sizes take the leading components.
        switch (scaleParam.dim)
        {
        case 1: gGLES20.glUniform1fv(scaleParam.gpuIndex, 1, v); break;
        case 2: gGLES20.glUniform2fv(scaleParam.gpuIndex, 1, v); break;
        case 3: gGLES20.glUniform3fv(scaleParam.gpuIndex, 1, v); break;
        default: gGLES20.glUniform4fv(scaleParam.gpuIndex, 1, v); break;
        }
    }

    // Runs over all units, not just the active ones, because a program may read the texture matrix
    // of a unit without state; that one gets identity.
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
    {
        if (indices.mat[kShaderInstanceMatTexture0 + unit].gpuIndex < 0)
            continue;
        if (unit < m_UnitCount)
        {
            std::memcpy(m, kIdentity, sizeof(m));
            TexGenMatrix(worldView, world, unit, m);
            UploadMatrix(indices, kShaderInstanceMatTexture0 + unit, m);
        }
        else
        {
            UploadMatrix(indices, kShaderInstanceMatTexture0 + unit, kIdentity);
        }
    }
}

// The order matters: the world-view matrix and built-in values are brought up to date first, then
// a program is chosen and made current, and only then are per-object uniforms uploaded, since
// glUniform calls write to the current program. Per-draw properties come last so that they
// override what the program set-up wrote.
void GLES20GfxDevice::BeforeDrawCall(bool)
{
    m_Transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    BuiltinShaderParamValues& builtins = m_BuiltinParamValues;
    const GLES20BuiltinVectors& vectors = GetGLES20BuiltinVectors();

    if (m_Lighting)
    {
        builtins.SetVectorParam(vectors.matEmission, m_MatEmission);
        builtins.SetVectorParam(vectors.matAmbient, m_MatAmbient);
        builtins.SetVectorParam(vectors.matDiffuse, m_MatDiffuse);
        builtins.SetVectorParam(vectors.matSpecular, m_MatSpecular);
        builtins.SetVectorParam(vectors.matShininess, m_Shininess, m_Shininess, m_Shininess, m_Shininess);
    }
    if (m_FogParams.mode > kFogDisabled)
    {
        float fogParams[4];
        ComputeGlslFogParams(m_FogParams, fogParams);
        builtins.SetVectorParam(vectors.fogColor, m_FogParams.color);
        builtins.SetVectorParam(vectors.fogParams, fogParams);
    }
    builtins.SetVectorParam(vectors.alphaTestReference, m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef);

    const GpuProgramParamList* params = nullptr;
    GpuProgramParamList* glslParams = nullptr;
    if (m_CurrentProgram != nullptr)
    {
        const int variant = m_CurrentProgram->ApplyGLES20Program(*this, m_CurrentProperties);
        glslParams = &m_CurrentProgram->GetParamList(variant);
        params = glslParams;
    }
    else
    {
        builtins.SetVectorParam(vectors.ffColor, m_ConstantColor);
        // Relies on the env colours of the units occupying consecutive positions from envColor0.
        for (int unit = 0; unit < m_UnitCount; ++unit)
            builtins.SetVectorParam(vectors.envColor0 + unit, m_Units[unit].envColor);
        FixedFunctionStateGLES20 key;
        FillFixedFunctionState(key);
        const FixedFunctionProgramGLES20& program = GetFixedFunctionProgram(key);
        UseProgramCached(program.program);
        if (program.program != 0)
            ApplyFixedFunctionParameters(program.params, m_CurrentProperties);
        params = &program.params;
    }
    // A linked program shares one set of uniform locations between its stages, so each stage entry
    // points to the same indices. These are pointers into the program's parameter list, not
    // copies.
    const BuiltinShaderParamIndices& indices = params->GetBuiltinParams();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        m_BuiltinParamIndices[stage] = &indices;
    UploadInstanceMatrices(indices);

    if (glslParams != nullptr)
    {
        const float* values = m_Properties.GetBufferBegin();
        for (const MaterialPropertyBlock::Property* p = m_Properties.GetPropertiesBegin();
             p != m_Properties.GetPropertiesEnd(); ++p)
        {
            const GpuProgramParamList::ValueParameter* param = glslParams->FindParam(p->name.index, nullptr);
            // A property the program does not declare, or declares with another row count, is
            // skipped silently.
            if (param == nullptr || param->rowCount != p->rows)
                continue;
            const float* value = values + p->offset;
            if (p->rows == 1)
            {
                // Taking the smaller width lets a four-component property feed a vec3 uniform:
                // min(3, 4) selects glUniform3fv, which reads the first three floats.
                switch (std::min<int>(param->colCount, p->cols))
                {
                case 1: gGLES20.glUniform1fv(param->index, 1, value); break;
                case 2: gGLES20.glUniform2fv(param->index, 1, value); break;
                case 3: gGLES20.glUniform3fv(param->index, 1, value); break;
                default: gGLES20.glUniform4fv(param->index, 1, value); break;
                }
            }
            else if (p->rows == 4 && p->cols == 4 && param->colCount == 4)
            {
                gGLES20.glUniformMatrix4fv(param->index, 1, GL_FALSE, value);
            }
        }
    }
    // The properties apply to one draw only, so they are cleared on the generated-program path as
    // well.
    m_Properties.Clear();
}
