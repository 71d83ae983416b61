// The Direct3D 9 device's program half. Index: matrices / shader binding / the per-draw
// set-up (per-object matrices, material properties, software vertex processing, uploads) /
// texture combiners.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyParams.h"
#include "Runtime/GfxDevice/TextureCombinerStages.h"
#include "Runtime/GfxDevice/d3d/CombinerD3D.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionHardwareD3D9.h"
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderConstantsD3D9.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D9.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Passed to the log call as the source name, next to __LINE__.
const char kGfxDeviceD3D9ProgramsSource[] = "Runtime/GfxDevice/d3d/GfxDeviceD3D9Programs.cpp";

// Whether every register the list's values and built-in matrices use lies inside the 256 of a
// stage (indices come from shader data).
bool ParamsFitConstantRegisters(const GpuProgramParamList& params)
{
    const int limit = D3D9ShaderConstantCache::kRegisters;
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
    {
        // A single row that is not an array takes one register; everything else is counted as
        // four, matching the sizes UploadMaterialProperties writes. With 256 registers a matrix
        // may start at 252 (252 to 255) but not at 253.
        const bool vector = param.rowCount == 1 && param.arraySize == 1;
        if (param.index < 0 || param.index + (vector ? 1 : 4) > limit)
            return false;
    }
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : params.GetBuiltinParams().mat)
        if (matrix.gpuIndex + 4 > limit)
            return false;
    const int scale = params.GetBuiltinParams().vec[kShaderInstanceVecScale].gpuIndex;
    return scale < limit;
}

// The process-wide choice of the previous draw: generated vertex shaders for fixed function.
bool s_PreviousDrawUsedGeneratedShaders = false;
}  // namespace

// Matrices -------------------------------------------------------------------------------------------

void D3D9GfxDevice::SetWorldMatrix(const float matrix[16])
{
    // Just stores and flags. The world-view product is worked out later, in BeforeDrawCall or
    // GetWorldViewMatrix, so several changes between draws cost one multiplication.
    std::memcpy(m_Transform.worldMatrix, matrix, sizeof(m_Transform.worldMatrix));
    m_Transform.dirtyFlags |= TransformState::kWorldDirty;
}

void D3D9GfxDevice::SetViewMatrix(const float matrix[16]) { m_Transform.SetViewMatrix(matrix, m_BuiltinParamValues); }

void D3D9GfxDevice::SetProjectionMatrix(const float matrix[16])
{
    // Two versions are kept: the engine's matrix as given, and below it a copy converted in place
    // for the device, which GetDeviceProjectionMatrix returns and the draw code uses.
    std::memcpy(m_Transform.projectionMatrixOriginal, matrix, sizeof(m_Transform.projectionMatrixOriginal));
    float* device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    std::memcpy(device, matrix, sizeof(float) * 16);
    CalculateDeviceProjectionMatrix(device, false, m_State.invertProjMatrix);
    m_Transform.dirtyFlags |= TransformState::kProjDirty;
    // Unlike the world matrix, the projection is sent straight away. While the device is lost only
    // the stored copies change.
    if (IDirect3DDevice9* d3d = m_DeviceLost ? nullptr : GetD3D9Device())
        SendD3D9Projection(*d3d, device);
}

void D3D9GfxDevice::GetWorldViewMatrix(float outMatrix[16]) const
{
    // The product is a cache that may be out of date, so a logically const getter has to refresh
    // it. The cast lets it do so without changing any matrix the caller set.
    TransformState& transform = const_cast<TransformState&>(m_Transform);
    transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    std::memcpy(outMatrix, transform.worldViewMatrix, sizeof(transform.worldViewMatrix));
}

const float* D3D9GfxDevice::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }

const float* D3D9GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

// Shader binding -------------------------------------------------------------------------------------

void D3D9GfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParamList* const params[kShaderTypeCount],
                                         UInt8* const paramsBuffer[kShaderTypeCount])
{
    // A null device means that only the engine's record is updated. That is why each device call
    // below is guarded and the bookkeeping beside it is not.
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    // Starts out all null, and a stage is filled in only if its program passes each test. A
    // rejected program is therefore handled exactly like a missing one, and the stage falls back
    // to fixed function.
    GpuProgram* bound[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        GpuProgram* program = programs[stage];
        if (program == nullptr || params[stage] == nullptr || !program->IsSupported())
            continue;
        if (!ParamsFitConstantRegisters(*params[stage]))
        {
            // Once: the program is not used again.
            DebugStringToFile("Shader program uses constant registers past 255; it is not supported", 0,
                              kGfxDeviceD3D9ProgramsSource, __LINE__, kError);
            // Marking the program makes the IsSupported test above reject it on later calls, so
            // the error is not logged at every bind.
            program->SetNotSupported(true);
            continue;
        }
        bound[stage] = program;
    }

    // Vertex stage: a fog variant that cannot be built turns fog off.
    GpuProgram* vertexProgram = bound[kShaderVertex];
    // The type test guards the static_cast below: a program of another kind in this slot goes to
    // the fixed-function branch.
    if (vertexProgram != nullptr && vertexProgram->GetType() == kShaderProgramVertex)
    {
        bool fogFailed = false;
        IDirect3DVertexShader9* shader =
            static_cast<D3D9VertexShader*>(vertexProgram)->GetForFog(m_FogParams.mode, fogFailed);
        // This happens before the pixel stage asks for its own variant with the same
        // m_FogParams.mode, so both stages agree that fog is off. Binding the pixel stage first
        // would break that.
        if (fogFailed)
            m_FogParams.mode = kFogDisabled;
        if (shader != m_State.activeShader[kShaderVertex])
        {
            if (device != nullptr)
            {
                device->SetVertexShader(shader);
                // Fixed function used these stages' coordinates and transforms; a shader takes them as given.
                if (m_State.activeShader[kShaderVertex] == nullptr)
                    ResetD3D9TextureStagesFrom(*device, 0);
            }
            // With a different vertex shader bound, the record of applied fixed-function state no
            // longer describes the device, so it is dropped and rebuilt at the next draw.
            m_FixedFunctionApplied.Reset();
            m_State.activeShader[kShaderVertex] = shader;
        }
        // Bit 1 says that a vertex shader is bound and bit 2 belongs to texture generation. They
        // are kept apart so that clearing one reason leaves the other; BeforeDrawCall turns on
        // software processing if either remains.
        if (IsD3D9MixedVertexProcessing())
            m_State.softwareVertexProcessingReasons |= 1u;
        m_BuiltinParamIndices[kShaderVertex] = &params[kShaderVertex]->GetBuiltinParams();
    }
    else
    {
        if (m_State.activeShader[kShaderVertex] != nullptr && device != nullptr)
            device->SetVertexShader(nullptr);
        m_State.activeShader[kShaderVertex] = nullptr;
        m_State.softwareVertexProcessingReasons &= ~1u;
        // Points to an empty record and not to null, because BeforeDrawCall dereferences this
        // pointer without a test.
        m_BuiltinParamIndices[kShaderVertex] = &m_NullParamIndices;
        // The slot may hold a program of the wrong type. Clearing it keeps the last loop from
        // recording and applying a program that was not bound.
        bound[kShaderVertex] = nullptr;
    }

    GpuProgram* pixelProgram = bound[kShaderFragment];
    if (pixelProgram != nullptr && pixelProgram->GetType() == kShaderProgramFragment)
    {
        IDirect3DPixelShader9* shader =
            static_cast<D3D9PixelShader*>(pixelProgram)->GetForFog(m_FogParams.mode, *params[kShaderFragment]);
        if (shader != m_State.activeShader[kShaderFragment])
        {
            if (device != nullptr)
                device->SetPixelShader(shader);
            m_State.activeShader[kShaderFragment] = shader;
            // The device's pixel shader has just been replaced, so no combiner is current. Without
            // this, setting the same combiner again would match its id and skip binding its
            // shader.
            m_State.currentCombiner = 0;
        }
        m_BuiltinParamIndices[kShaderFragment] = &params[kShaderFragment]->GetBuiltinParams();
    }
    else
    {
        // Pixel shaders are unbound here only if a fragment program put them there. One bound by a
        // texture combiner is tracked through currentCombiner and stays in place.
        if (m_State.activeShader[kShaderFragment] != nullptr)
        {
            if (device != nullptr)
                device->SetPixelShader(nullptr);
            m_State.currentCombiner = 0;
        }
        m_State.activeShader[kShaderFragment] = nullptr;
        m_BuiltinParamIndices[kShaderFragment] = &m_NullParamIndices;
        bound[kShaderFragment] = nullptr;
    }

    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Programs and parameter lists are recorded as pairs, both null for an unbound stage,
        // because UploadMaterialProperties walks the two arrays together. Values are applied after
        // both shader stages have been settled.
        m_State.activeGpuProgram[stage] = bound[stage];
        m_StageParams[stage] = bound[stage] != nullptr ? params[stage] : nullptr;
        if (bound[stage] != nullptr)
            bound[stage]->ApplyGpuProgram(*params[stage], paramsBuffer[stage]);
    }
}

bool D3D9GfxDevice::IsShaderActive(ShaderType type) const
{
    // The stage test comes first, so any other stage answers false without looking into
    // activeShader.
    return (type == kShaderVertex || type == kShaderFragment) && m_State.activeShader[type] != nullptr;
}

void D3D9GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The device keeps its own reference to a bound shader: forgetting it is enough.
    for (int fog = 0; fog < kD3D9FogModeCount; ++fog)
    {
        // activeShader holds the shader of one fog variant, not the program, so each variant has
        // to be compared. The type is tested first because the cast is valid for that type alone.
        if (program->GetType() == kShaderProgramVertex &&
            m_State.activeShader[kShaderVertex] == static_cast<D3D9VertexShader*>(program)->GetShader(fog) &&
            m_State.activeShader[kShaderVertex] != nullptr)
            m_State.activeShader[kShaderVertex] = nullptr;
        if (program->GetType() == kShaderProgramFragment &&
            m_State.activeShader[kShaderFragment] == static_cast<D3D9PixelShader*>(program)->GetShader(fog) &&
            m_State.activeShader[kShaderFragment] != nullptr)
            m_State.activeShader[kShaderFragment] = nullptr;
    }
    // Its parameter lists may go with it: later draws must not read their built-in records.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_State.activeGpuProgram[stage] == program)
        {
            m_State.activeGpuProgram[stage] = nullptr;
            m_StageParams[stage] = nullptr;
            m_BuiltinParamIndices[stage] = &m_NullParamIndices;
        }
    // Deletion comes last: both loops above still need the program, the first for its type and
    // variants, the second for its address.
    VORNA_DELETE(program, kMemShader);
}

// The per-draw set-up ----------------------------------------------------------------------------------

void D3D9GfxDevice::BeforeDrawCall(bool immediateMode)
{
    // Immediate-mode draws use the device's own fixed function even when the rest is emulated with
    // generated vertex shaders.
    const bool generatedShaders = gGraphicsCaps.d3d.emulateFixedFunction && !immediateMode;
    if (generatedShaders != s_PreviousDrawUsedGeneratedShaders)
    {
        // The two paths share one applied-state record but set the device up in different ways, so
        // what one path recorded says nothing useful to the other. Mixing mesh and immediate draws
        // costs a full set-up at each switch.
        m_FixedFunctionApplied.Reset();
        s_PreviousDrawUsedGeneratedShaders = generatedShaders;
    }
    // Must come before everything below: the fixed-function set-up and the per-object matrices
    // both read worldViewMatrix.
    m_Transform.UpdateWorldViewMatrix(m_BuiltinParamValues);
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    const bool programBound = IsShaderActive(kShaderVertex);
    if (device != nullptr)
    {
        // Runs even when a vertex program is bound. programBound tells the set-up about it.
        if (generatedShaders)
            SetupFixedFunctionVertexShader(*device, m_Transform, GetDeviceProjectionMatrix(), m_FixedFunctionKey,
                                           m_FixedFunction, m_FixedFunctionApplied, m_FixedFunctionShaders, m_VertexConstants,
                                           programBound);
        else
            ApplyFixedFunctionState(*device, m_Transform, GetDeviceProjectionMatrix(), m_FixedFunctionKey,
                                    m_FixedFunction, m_FixedFunctionApplied, programBound, immediateMode);
    }

    // Per-object matrices, computed only for a program that reads them.
    const BuiltinShaderParamIndices& vertex = *m_BuiltinParamIndices[kShaderVertex];
    const BuiltinShaderParamIndices& pixel = *m_BuiltinParamIndices[kShaderFragment];
    // A gpuIndex of 0 is a valid register, so the test is for negative, not for zero.
    auto wanted = [&](int matrix) { return vertex.mat[matrix].gpuIndex >= 0 || pixel.mat[matrix].gpuIndex >= 0; };
    // The two stages may keep the same matrix in different registers, or only one of them may read
    // it, so each index is tested and used on its own.
    auto write = [&](int matrix, const float rows[16]) {
        if (vertex.mat[matrix].gpuIndex >= 0)
            m_VertexConstants.SetValues(vertex.mat[matrix].gpuIndex, rows, 4);
        if (pixel.mat[matrix].gpuIndex >= 0)
            m_PixelConstants.SetValues(pixel.mat[matrix].gpuIndex, rows, 4);
    };
    const float* worldView = m_Transform.worldViewMatrix;
    const float* world = m_Transform.worldMatrix;
    float rows[16], product[16];
    if (wanted(kShaderInstanceMatMVP))
    {
        // The projection used is the device version, already converted by SetProjectionMatrix, so
        // the product needs no further adjustment. It is then transposed because each register
        // holds a row while engine matrices are stored by column.
        MultiplyGfxMatrices(GetDeviceProjectionMatrix(), worldView, product);
        TransposeMatrix4x4(product, rows);
        write(kShaderInstanceMatMVP, rows);
    }
    if (wanted(kShaderInstanceMatMV))
    {
        TransposeMatrix4x4(worldView, rows);
        write(kShaderInstanceMatMV, rows);
    }
    if (wanted(kShaderInstanceMatTransMV))
        write(kShaderInstanceMatTransMV, worldView);
    if (wanted(kShaderInstanceMatInvTransMV))
    {
        // Uploading the inverse without transposing it gives the program the inverse transpose,
        // which is what normals need.
        InvertMatrix4x4Full(worldView, product);
        // In this mode the scale is taken to be uniform and is read from the length of the world
        // matrix's first column. For an object scaled by 2 the inverse holds factors of 1/2, and
        // multiplying by 2 returns normals to their original length.
        if (m_FixedFunction.normalizationMode == 1)
            ScaleMatrixUpper3x3(product, std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]));
        write(kShaderInstanceMatInvTransMV, product);
    }
    if (wanted(kShaderInstanceMatM))
    {
        TransposeMatrix4x4(world, rows);
        write(kShaderInstanceMatM, rows);
    }
    if (wanted(kShaderInstanceMatInvM))
    {
        float scaled[16];
        // Works on a copy, because the stored world matrix must stay as the caller set it for
        // later draws.
        std::memcpy(scaled, world, sizeof(scaled));
        if (m_FixedFunction.normalizationMode == 1)
            ScaleMatrixUpper3x3(scaled, m_BuiltinParamValues.GetInstanceVectorParam()[3]);
        // The affine inverse relies on the bottom row being (0, 0, 0, 1), as it is for an ordinary
        // object transform.
        InvertAffineMatrix4x4(scaled, product);
        TransposeMatrix4x4(product, rows);
        write(kShaderInstanceMatInvM, rows);
    }
    const float* scale = m_BuiltinParamValues.GetInstanceVectorParam();
    if (vertex.vec[kShaderInstanceVecScale].gpuIndex >= 0)
        m_VertexConstants.SetValues(vertex.vec[kShaderInstanceVecScale].gpuIndex, scale, 1);
    if (pixel.vec[kShaderInstanceVecScale].gpuIndex >= 0)
        m_PixelConstants.SetValues(pixel.vec[kShaderInstanceVecScale].gpuIndex, scale, 1);
    for (int unit = 0; unit < 8; ++unit)
    {
        // Texture matrices go to the vertex stage alone. They are the versions SetTextureTransform
        // stored, including its edits.
        const int index = vertex.mat[kShaderInstanceMatTexture0 + unit].gpuIndex;
        if (index < 0)
            continue;
        TransposeMatrix4x4(m_Transform.texMatrices[unit], rows);
        m_VertexConstants.SetValues(index, rows, 4);
    }

    // Switching is possible only on a device created for mixed vertex processing. The wanted mode
    // is gathered by other methods and compared here, so the device call is made once per change
    // and not once per draw.
    if (device != nullptr && IsD3D9MixedVertexProcessing())
    {
        const bool software = m_State.softwareVertexProcessingReasons != 0;
        if (software != m_State.softwareVertexProcessing)
        {
            device->SetSoftwareVertexProcessing(software ? TRUE : FALSE);
            // Updated only next to the device call, so a change that falls in a time without a
            // device is still noticed at a later draw.
            m_State.softwareVertexProcessing = software;
        }
    }

    // Per-draw property values go into the same caches as the matrices above, so they have to be
    // written before the two flushes or they would miss this draw.
    UploadMaterialProperties();
    m_VertexConstants.Flush(device);
    m_PixelConstants.Flush(device);
    // The properties belong to one draw; left in place they would leak into the next object.
    m_MaterialProperties.Clear();
}

void D3D9GfxDevice::UploadMaterialProperties()
{
    // A matrix goes in as its transpose (registers take rows).
    ForEachMaterialPropertyParam(m_MaterialProperties, m_State.activeGpuProgram, m_StageParams,
                                 [this](int stage, const GpuProgramParamList::ValueParameter& param, const float* value,
                                        bool isMatrix) {
                                     // Filled and read only for a matrix; a vector is passed on
                                     // directly from value.
                                     float rows[16];
                                     if (isMatrix)
                                         TransposeMatrix4x4(value, rows);
                                     D3D9ShaderConstantCache& cache =
                                         stage == kShaderVertex ? m_VertexConstants : m_PixelConstants;
                                     // The counts are registers, not floats: four rows for a
                                     // matrix and one for a vector, the sizes
                                     // ParamsFitConstantRegisters checked at binding.
                                     cache.SetValues(param.index, isMatrix ? rows : value, isMatrix ? 4 : 1);
                                 });
}

// Texture combiners -----------------------------------------------------------------------------------

TextureCombinersHandle D3D9GfxDevice::CreateTextureCombiners(int count, const Prismel::TexStage* stages,
                                                             const Prismel::PropertyValueSheet* props,
                                                             bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    return TextureCombinersHandle(
        CreateTextureCombinersD3D9(count, stages, props, hasVertexColorOrLighting, usesAddSpecular));
}

// The handle is taken by reference and emptied, so the caller is not left holding a pointer to the
// deleted object. Other copies of the handle are not changed.
void D3D9GfxDevice::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    DeleteTextureCombinersD3D9(static_cast<TextureCombinersD3D9*>(textureCombiners.object));
    textureCombiners = TextureCombinersHandle();
}

void D3D9GfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertyValueSheet* props)
{
    const TextureCombinersD3D9* object = static_cast<const TextureCombinersD3D9*>(combiners.object);
    if (object == nullptr)
        return;
    // At most one record per fragment unit: both arrays fit on the stack.
    const int n = std::max(0, std::min({object->stageCount, gGraphicsCaps.maxTexUnits, int(kD3D9FragmentUnits)}));
    Prismel::TexEnvData records[kD3D9FragmentUnits];
    float colors[kD3D9FragmentUnits][4] = {};
    if (object->texStages != nullptr)
        PrepareTextureCombinerStages(object->texStages, n, props, records, colors);
    // Colours travel as one flat array with four floats per stage, so stage i starts at 4 * i.
    SetTextureCombinersThreadable(combiners, records, &colors[0][0]);
}

void D3D9GfxDevice::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* texEnvData,
                                                  const float* texColors)
{
    const TextureCombinersD3D9* object = static_cast<const TextureCombinersD3D9*>(combiners.object);
    if (object == nullptr)
        return;
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    const Prismel::TexEnvData* records = static_cast<const Prismel::TexEnvData*>(texEnvData);
    const int units = std::min(gGraphicsCaps.maxTexUnits, int(kD3D9FragmentUnits));
    // Uses the same limits as SetTextureCombiners, so no more records are read than that method
    // had room to prepare.
    const int stages = std::max(0, std::min(object->stageCount, units));
    for (int i = 0; i < stages; ++i)
        Prismel::ApplyTexEnvData(i, i, records[i]);
    // Units a previous, longer combiner used (or whose binding is unknown) are emptied.
    for (int i = stages; i < units; ++i)
    {
        // The first pass brings the count down to stages, and later passes find nothing left to
        // do. With a count of 4 and two stages, i = 2 sets it to 2 and i = 3 no longer passes the
        // test.
        if (i < 8 && m_FixedFunctionKey.GetTexUnitCount() > i)
            m_FixedFunctionKey.SetTexUnitCount(i);
        D3D9TextureUnitState& unit = m_State.texturesPS[i];
        if (unit.texID == 0)
            continue;
        // Clearing the slot stops the device from sampling or holding on to a texture that the new
        // combiner does not use.
        if (device != nullptr)
            device->SetTexture(DWORD(i), nullptr);
        unit.texID = 0;
    }
    const int used = std::max(0, std::min(object->usedStages, int(TextureCombinersD3D9::kMaxStages) - 1));
    if (object->pixelShader != nullptr)
    {
        // Colours are written even if the combiner is already current, since its properties can
        // change while its shader stays the same. Stage i goes to register i, and BeforeDrawCall
        // flushes the cache.
        for (int i = 0; i < used && i < stages; ++i)
            m_PixelConstants.SetValues(i, texColors + 4 * i, 1);
        if (m_State.currentCombiner != object->uniqueId)
        {
            if (device != nullptr)
                device->SetPixelShader(object->pixelShader);
            m_State.currentCombiner = object->uniqueId;
        }
        // A combiner with a pixel shader needs none of the texture stage states below.
        return;
    }
    if (device == nullptr)
        return;
    // The fixed pipeline has a single constant colour, so one stage at most supplies it. The range
    // test also keeps the read inside the colours that were prepared.
    if (object->textureFactorStage >= 0 && object->textureFactorStage < stages)
    {
        const float* color = texColors + 4 * object->textureFactorStage;
        // Clamps and then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The bytes are
        // packed as alpha, red, green, blue, so opaque red becomes 0xFFFF0000.
        auto channel = [](float value) { return DWORD(std::min(1.0f, std::max(0.0f, value)) * 255.0f + 0.5f); };
        device->SetRenderState(D3DRS_TEXTUREFACTOR,
                               channel(color[3]) << 24 | channel(color[0]) << 16 | channel(color[1]) << 8 |
                                   channel(color[2]));
    }
    // The order has to match the columns of object->stages, because k indexes both. Reordering one
    // alone would send arguments to the wrong states.
    const D3DTEXTURESTAGESTATETYPE kinds[8] = {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                               D3DTSS_COLORARG0, D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1,
                                               D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0};
    for (int i = 0; i < used && i < 8; ++i)
        for (int k = 0; k < 8; ++k)
            device->SetTextureStageState(DWORD(i), kinds[k], object->stages[i][k]);
    // Direct3D stops at the first stage whose colour operation is disabled, so this ends the chain
    // and shuts off stages left over from a longer combiner. When all eight stages are used there
    // is no stage left to disable.
    if (used < 8)
    {
        device->SetTextureStageState(DWORD(used), D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(DWORD(used), D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // Stage states have no effect while a pixel shader is bound, so it is removed. Setting the id
    // to 0 makes the next combiner that has a shader bind it again.
    device->SetPixelShader(nullptr);
    m_State.currentCombiner = 0;
}
