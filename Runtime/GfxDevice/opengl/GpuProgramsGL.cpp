// Parameter uploads of both OpenGL program kinds, and the desktop OpenGL device's program
// operations: stage binding, parameter preparation, destruction and the per-draw built-ins.
#include "Runtime/GfxDevice/opengl/GpuProgramsGL.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyParams.h"
#include "Runtime/GfxDevice/opengl/ArbGpuProgram.h"
#include "Runtime/GfxDevice/opengl/GLGfxDevice.h"
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ProgramVariant.h"

// The kind picks the path: GLSL uploads by column count, the ARB path always sends four floats and
// ignores columns. Values must therefore hold four floats even for a scalar. A kind whose ARB
// target is 0 uploads nothing.
void UploadVectorParamGL(int kind, int index, const float values[4], int columns)
{
    if (kind == kShaderProgramCombinedGLSL)
    {
        switch (columns)
        {
        case 1: gGL.glUniform1fvARB(index, 1, values); break;
        case 2: gGL.glUniform2fvARB(index, 1, values); break;
        case 3: gGL.glUniform3fvARB(index, 1, values); break;
        default: gGL.glUniform4fvARB(index, 1, values); break;
        }
        return;
    }
    if (const GLenum target = GetArbProgramTarget(kind))
        gGL.glProgramLocalParameter4fvARB(target, GLuint(index), values);
}

void UploadMatrixParamGL(int kind, int index, const float matrix[16])
{
    if (kind == kShaderProgramCombinedGLSL)
    {
        // GL_FALSE because the array is already in OpenGL's column-major order.
        gGL.glUniformMatrix4fvARB(index, 1, GL_FALSE, matrix);
        return;
    }
    const GLenum target = GetArbProgramTarget(kind);
    if (target == 0)
        return;
    // ARB parameters hold rows, so each one gathers every fourth float: row 1 goes to index + 1 as
    // elements 1, 5, 9 and 13.
    for (int row = 0; row < 4; ++row)
        gGL.glProgramLocalParameter4fARB(target, GLuint(index + row), matrix[row], matrix[4 + row], matrix[8 + row],
                                         matrix[12 + row]);
}

const UInt8* UploadMatrixEntryGL(int kind, int index, const UInt8* entry)
{
    SInt32 count = 0;
    // Copied rather than read through a cast pointer, so the entry needs no particular alignment.
    std::memcpy(&count, entry, sizeof(count));
    // The clamp keeps the copy inside the 16 floats below. Floats past the count stay zero: a
    // count of 12 uploads 12 values and four zeros, and the returned address is 4 + 48 = 52 bytes
    // on.
    count = std::clamp<SInt32>(count, 0, 16);
    float matrix[16] = {};
    std::memcpy(matrix, entry + sizeof(count), sizeof(float) * size_t(count));
    UploadMatrixParamGL(kind, index, matrix);
    return entry + sizeof(count) + sizeof(float) * size_t(count);
}

// The type is tested first because the casts are unchecked: only the matching class may be asked
// for its variant.
GLuint GetProgramForFogGL(GpuProgram& program, int fogMode)
{
    switch (program.GetType())
    {
    case kShaderProgramVertex:
    case kShaderProgramFragment: return static_cast<ArbGpuProgram&>(program).GetForFog(fogMode);
    case kShaderProgramCombinedGLSL: return static_cast<GlslGpuProgram&>(program).GetForFog(fogMode);
    default: return 0;
    }
}

// ------------------------------------------------------------ the device's program stages

namespace
{
// The ARB target OpenGL has for a stage (vertex and fragment stages only), 0 when the device
// lacks that kind of program.
GLenum StageTarget(int stage)
{
    if (stage == kShaderVertex && gGraphicsCaps.hasVertexPrograms)
        return GL_VERTEX_PROGRAM_ARB;
    if (stage == kShaderFragment && gGraphicsCaps.hasFragmentPrograms)
        return GL_FRAGMENT_PROGRAM_ARB;
    return 0;
}
}

// Marks the stage as unknown without any OpenGL call. Handle -1 differs from 0, which means known
// to be empty: after -1 even binding no program issues the calls that clear the stage.
void GLGfxDevice::ForgetProgramStage(int stage)
{
    if (stage < 0 || stage >= kShaderTypeCount)
        return;
    m_State.activeGpuProgram[stage] = nullptr;
    m_State.activeGpuProgramKind[stage] = -1;
    m_State.activeGpuProgramHandle[stage] = -1;
}

// Turns off what the stage last ran; kind -1 stands for unknown or nothing. The cached kind and
// handle are left alone, so the caller has to update them afterwards.
void GLGfxDevice::UnbindProgramKind(int stage, int kind)
{
    if (kind == kShaderProgramCombinedGLSL)
    {
        gGL.glUseProgramObjectARB(0);
        return;
    }
    if (kind == kShaderProgramVertex || kind == kShaderProgramFragment)
    {
        gGL.glDisable(GetArbProgramTarget(kind));
        return;
    }
    // Unknown: a GLSL program may still be in use on the vertex stage, which would hide the
    // ARB program bound next.
    if (stage == kShaderVertex && gGraphicsCaps.gl.hasGLSL)
        gGL.glUseProgramObjectARB(0);
    if (const GLenum target = StageTarget(stage))
        gGL.glDisable(target);
}

// Compares the wanted program with the cached kind and handle and calls OpenGL only for a
// difference. The cached handle is -1 for unknown, 0 for nothing bound, otherwise the bound name.
// The stage must be a valid index, as it is not checked here.
void GLGfxDevice::BindProgramStage(int fogMode, int stage, GpuProgram* program)
{
    int& cachedKind = m_State.activeGpuProgramKind[stage];
    int& cachedHandle = m_State.activeGpuProgramHandle[stage];
    if (program != nullptr)
    {
        const int kind = program->GetType();
        // The handle depends on the fog mode, so the same program under another fog mode is seen
        // as a change and bound again.
        const int handle = int(GetProgramForFogGL(*program, fogMode));
        if (kind != cachedKind)
        {
            // The old kind goes first: a GLSL program left in use would take precedence over the
            // ARB program enabled next.
            UnbindProgramKind(stage, cachedKind);
            if (kind == kShaderProgramCombinedGLSL)
                gGL.glUseProgramObjectARB(GLhandleARB(handle));
            else
            {
                gGL.glEnable(GetArbProgramTarget(kind));
                gGL.glBindProgramARB(GetArbProgramTarget(kind), GLuint(handle));
            }
            cachedKind = kind;
            cachedHandle = handle;
        }
        else if (handle != cachedHandle)
        {
            // Within one kind the ARB target is already enabled, so a new name is all that is
            // needed.
            if (kind == kShaderProgramCombinedGLSL)
                gGL.glUseProgramObjectARB(GLhandleARB(handle));
            else
                gGL.glBindProgramARB(GetArbProgramTarget(kind), GLuint(handle));
            cachedHandle = handle;
        }
    }
    else if (cachedHandle != 0)
    {
        // With an unknown handle the kind tells nothing either, so both the GLSL program and the
        // stage's ARB target are turned off.
        if (cachedHandle == -1)
        {
            if (gGraphicsCaps.gl.hasGLSL)
                gGL.glUseProgramObjectARB(0);
            if (const GLenum target = StageTarget(stage))
                gGL.glDisable(target);
        }
        else
            UnbindProgramKind(stage, cachedKind);
        // Kind -1 sends the next program of any kind through the full bind above, while handle 0
        // makes a repeated null program cost nothing.
        cachedKind = -1;
        cachedHandle = 0;
    }
    m_State.activeGpuProgram[stage] = program;
}

// Binds the programs first and applies their parameters second, since uploads reach whichever
// program is bound at that moment.
void GLGfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                       const GpuProgramParamList* const params[kShaderTypeCount],
                                       UInt8* const paramsBuffer[kShaderTypeCount])
{
    const int fogMode = m_FogParams.mode;
    GpuProgram* vertex = programs[kShaderVertex];
    BindProgramStage(fogMode, kShaderVertex, vertex);
    // A combined GLSL program brings its own fragment part, so the fragment stage is not bound and
    // its cached record stays as it was.
    if (vertex == nullptr || vertex->GetType() != kShaderProgramCombinedGLSL)
        BindProgramStage(fogMode, kShaderFragment, programs[kShaderFragment]);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Reset before the test below, so a stage without program or parameters does not keep the
        // indices of an earlier one. The pointer is never null here, and BeforeDrawCall relies on
        // that by dereferencing it untested.
        m_BuiltinParamIndices[stage] = &m_NullParamIndices;
        m_StageParams[stage] = nullptr;
        if (programs[stage] == nullptr || params[stage] == nullptr)
            continue;
        programs[stage]->ApplyGpuProgram(*params[stage], paramsBuffer[stage]);
        m_BuiltinParamIndices[stage] = &params[stage]->GetBuiltinParams();
        m_StageParams[stage] = params[stage];
    }
}

GpuProgramParamList* GLGfxDevice::CreateShaderParameters(Prismel::ProgramVariant* variant, int fogMode)
{
    if (variant == nullptr || variant->GetGpuProgram() == nullptr)
        return nullptr;
    GpuProgram& program = *variant->GetGpuProgram();
    // Called for its effect, the result is dropped: the variant is built on first use. Without it
    // the handle test below would read 0 for a variant that was simply not built yet.
    GetProgramForFogGL(program, fogMode);
    // A GLSL fog mode whose variant could not be built runs the plain program with its list.
    const bool plain = program.GetType() == kShaderProgramCombinedGLSL &&
                       static_cast<GlslGpuProgram&>(program).GetVariantHandle(fogMode) == 0;
    // For example, GLSL fog mode 2 with a variant handle of 0 takes the list of mode 0.
    GpuProgramParamList* list = variant->GetParamsForFogMode(plain ? 0 : fogMode);
    if (!list->IsPrepared())
        list->PrepareNameIndex();
    return list;
}

// Clears each cached trace of the program before deleting it. OpenGL can hand a freed name out
// again, and a new program with the same name and kind would then match the cache and never be
// bound.
void GLGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    const int kind = program->GetType();
    for (int fog = 0; fog < ArbGpuProgram::kFogModes; ++fog)
    {
        GLuint handle = 0;
        if (kind == kShaderProgramVertex || kind == kShaderProgramFragment)
            handle = static_cast<ArbGpuProgram*>(program)->GetVariantName(fog);
        else if (kind == kShaderProgramCombinedGLSL)
            handle = static_cast<GlslGpuProgram*>(program)->GetVariantHandle(fog);
        if (handle == 0)
            continue;
        // GLSL handles are looked for on the vertex stage alone, ARB names on vertex and fragment.
        // The kind is compared too, because GLSL and ARB objects are numbered separately and can
        // share a value.
        const int lastStage = kind == kShaderProgramCombinedGLSL ? kShaderVertex : kShaderFragment;
        for (int stage = kShaderVertex; stage <= lastStage; ++stage)
            if (m_State.activeGpuProgramHandle[stage] == int(handle) && m_State.activeGpuProgramKind[stage] == kind)
                ForgetProgramStage(stage);
    }
    // The built-in records of a stage that ran the program belong to its owner's lists, which
    // may go with it: later draws must not read them.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Comparing pointers also finds a stage the handle loop passed over, such as one recorded
        // while its variant handle was 0.
        if (m_State.activeGpuProgram[stage] == program)
            ForgetProgramStage(stage);
        if (m_State.activeGpuProgram[stage] == nullptr)
        {
            m_BuiltinParamIndices[stage] = &m_NullParamIndices;
            m_StageParams[stage] = nullptr;
        }
    }
    VORNA_DELETE(program, kMemShader);
}

// Uploads the pending property values to the stages' parameters, each by the kind cached for its
// stage. The programs must already be bound and m_StageParams filled by SetShadersThreadable.
void GLGfxDevice::UploadMaterialProperties()
{
    ForEachMaterialPropertyParam(m_MaterialProperties, m_State.activeGpuProgram, m_StageParams,
                                 [this](int stage, const GpuProgramParamList::ValueParameter& param, const float* value,
                                        bool isMatrix) {
                                     const int kind = m_State.activeGpuProgramKind[stage];
                                     if (isMatrix)
                                         UploadMatrixParamGL(kind, param.index, value);
                                     else
                                         UploadVectorParamGL(kind, param.index, value, param.colCount);
                                 });
    // Emptied after the upload, so the same values are not sent again for the next draw.
    m_MaterialProperties.Clear();
}

// Sends the values that change per draw: world matrix, its inverse, the scale vector, then the
// material properties. A negative index means the stage has no such parameter.
void GLGfxDevice::BeforeDrawCall(bool)
{
    const int stages[2] = {kShaderVertex, kShaderFragment};
    const float* world = m_State.worldMatrix.GetPtr();
    bool wantsInverse = false;
    for (int stage : stages)
    {
        const BuiltinShaderParamIndices& indices = *m_BuiltinParamIndices[stage];
        const int kind = m_State.activeGpuProgramKind[stage];
        if (indices.mat[kShaderInstanceMatM].gpuIndex >= 0)
            UploadMatrixParamGL(kind, indices.mat[kShaderInstanceMatM].gpuIndex, world);
        wantsInverse |= indices.mat[kShaderInstanceMatInvM].gpuIndex >= 0;
    }
    // Inverted at most once per draw and only on demand; both stages share the result.
    if (wantsInverse)
    {
        float scaled[16];
        // Works on a copy because the world matrix in the device state must keep its scale.
        std::copy(world, world + 16, scaled);
        if (m_State.normalization == 1)
        {
            // The fourth component multiplies the three axis columns and leaves the translation in
            // elements 12 to 14 alone. With 0.5, an axis of (2, 0, 0) becomes (1, 0, 0) before the
            // inversion.
            const float inverseScale = m_BuiltinParamValues.GetInstanceVectorParam()[3];
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    scaled[column * 4 + row] *= inverseScale;
        }
        float inverse[16];
        InvertMatrix4x4Full(scaled, inverse);
        for (int stage : stages)
        {
            const BuiltinShaderParamIndices& indices = *m_BuiltinParamIndices[stage];
            if (indices.mat[kShaderInstanceMatInvM].gpuIndex >= 0)
                UploadMatrixParamGL(m_State.activeGpuProgramKind[stage], indices.mat[kShaderInstanceMatInvM].gpuIndex,
                                    inverse);
        }
    }
    for (int stage : stages)
    {
        const BuiltinShaderParamIndices::VectorParamData& scale = m_BuiltinParamIndices[stage]->vec[kShaderInstanceVecScale];
        if (scale.gpuIndex >= 0)
            UploadVectorParamGL(m_State.activeGpuProgramKind[stage], scale.gpuIndex,
                                m_BuiltinParamValues.GetInstanceVectorParam(), scale.dim);
    }
    UploadMaterialProperties();
}
