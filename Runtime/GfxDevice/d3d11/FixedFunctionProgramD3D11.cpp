/*
 * Generates the two shaders of one fixed-function state as bytecode, turns them into API objects
 * and later uploads the constants they read. The constructor settles everything: either both
 * shaders exist and the input signature is interned from the vertex bytecode, or FailPair leaves
 * neither, with no constants to upload. ApplyFixedFunctionProgram then only reads the members,
 * relying on the buffer names, sizes and byte offsets that the generators recorded. Matrices are
 * not part of that upload.
 */
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3d11/D3D11ConstantBufferSet.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void D3D11FixedFunctionProgram::FailPair()
{
    DebugStringToFile("Failed to create fixed function shader pair", 0, "Runtime/GfxDevice/d3d11/GpuProgramsD3D11", 578,
                      kError);
    ReleaseShaders();
    // The generators may have filled these before the failure. A bufferName of -1 makes
    // ApplyFixedFunctionProgram skip the side.
    for (D3D11FixedFunctionParams* params : {&m_VertexParams, &m_PixelParams})
    {
        params->entries.clear();
        params->bufferName = -1;
        params->bufferSize = 0;
    }
    m_Matrices = BuiltinShaderParamIndices();
}

D3D11FixedFunctionProgram::D3D11FixedFunctionProgram(const D3D11FixedFunctionState& state)
{
    size_t vertexSize = 0, pixelSize = 0;
    UInt8* vertex = GenerateFixedFunctionVertexShader(state, m_VertexParams, m_Matrices, &vertexSize);
    // The pixel generator is not run once the vertex side has failed, so pixel is null then too.
    UInt8* pixel = vertex != nullptr ? GenerateFixedFunctionPixelShader(state, m_PixelParams, &pixelSize) : nullptr;
    if (vertex == nullptr || pixel == nullptr)
    {
        FailPair();
        VORNA_FREE(kMemGfxDevice, vertex);
        VORNA_FREE(kMemGfxDevice, pixel);
        return;
    }
    m_VertexShader = static_cast<ID3D11VertexShader*>(CreateD3D11StageShader(kShaderVertex, vertex, vertexSize));
    m_PixelShader = static_cast<ID3D11PixelShader*>(CreateD3D11StageShader(kShaderFragment, pixel, pixelSize));
    // Half a pair cannot draw: a shader the API refused leaves the pair without either.
    if (m_VertexShader == nullptr || m_PixelShader == nullptr)
    {
        FailPair();
        VORNA_FREE(kMemGfxDevice, vertex);
        VORNA_FREE(kMemGfxDevice, pixel);
        return;
    }
    SetD3D11DebugName(m_VertexShader, Format("FixedFunctionVS-%d", int(vertexSize)).c_str());
    SetD3D11DebugName(m_PixelShader, Format("FixedFunctionPS-%d", int(pixelSize)).c_str());
    // Needs the vertex bytecode, so it comes before the frees below. On the failure paths the
    // signature stays null.
    m_InputSignature = GetD3D11InputLayouts().InternInputSignature(vertex, vertexSize);
    VORNA_FREE(kMemGfxDevice, vertex);
    VORNA_FREE(kMemGfxDevice, pixel);
}

D3D11FixedFunctionProgram::~D3D11FixedFunctionProgram() { ReleaseShaders(); }

void D3D11FixedFunctionProgram::ReleaseShaders()
{
    if (m_VertexShader != nullptr)
        m_VertexShader->Release();
    if (m_PixelShader != nullptr)
        m_PixelShader->Release();
    // FailPair and the destructor can both come here; the nulls keep a shader from being released
    // twice.
    m_VertexShader = nullptr;
    m_PixelShader = nullptr;
}

void D3D11FixedFunctionProgram::ApplyFixedFunctionProgram(const BuiltinShaderParamValues& values,
                                                          D3D11ConstantBufferSet& buffers) const
{
    SetCurrentInputSignature(m_InputSignature);
    buffers.ResetStage(kShaderVertex);
    buffers.ResetStage(kShaderFragment);
    const D3D11FixedFunctionParams* sides[2] = {&m_VertexParams, &m_PixelParams};
    const int stages[2] = {kShaderVertex, kShaderFragment};
    for (int side = 0; side < 2; ++side)
    {
        const D3D11FixedFunctionParams& params = *sides[side];
        if (params.bufferName < 0)
            continue;
        const int index = buffers.FindAndBind(params.bufferName, stages[side], 0, params.bufferSize);
        if (index < 0)
            continue;
        // Entries whose name was unknown at generation carry index -1 and are not written here.
        for (const D3D11FixedFunctionParam& param : params.entries)
            if (param.builtinIndex >= 0)
                buffers.SetByIndex(index, param.offset, values.GetVectorParam(param.builtinIndex), param.size);
    }
}
