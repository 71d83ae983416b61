// The Direct3D 11 device's fixed-function path: one generated shader pair per state record.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionProgramD3D11.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"

// Turns the fixed-function state record into a vertex and pixel shader pair, building a program
// the first time a record is seen and finding it in the map afterwards. Applying the path writes
// the fog mode into the record before the lookup, so fog is part of the key, and then publishes
// the program's shaders, matrix bindings and vertex constant buffer.
D3D11FixedFunctionProgram& D3D11GfxDevice::GetFixedFunctionProgram(const D3D11FixedFunctionState& state)
{
    auto found = m_FixedFunctionPrograms.find(state);
    if (found != m_FixedFunctionPrograms.end())
        return *found->second;
    D3D11FixedFunctionProgram* program = VORNA_NEW(D3D11FixedFunctionProgram, kMemGfxDevice)(state);
    // A negative buffer name marks a stage without a constant buffer.
    for (const D3D11FixedFunctionParams* params : {&program->GetVertexParams(), &program->GetPixelParams()})
        if (params->bufferName >= 0)
            m_ConstantBuffers.AddBuffer(params->bufferName, params->bufferSize);
    m_FixedFunctionPrograms.insert(std::make_pair(state, program));
    return *program;
}

void D3D11GfxDevice::ApplyFixedFunctionPath(ID3D11DeviceChild* shaders[kShaderTypeCount])
{
    m_FixedFunctionState.fogMode = m_FogParams.mode;
    const D3D11FixedFunctionProgram& program = GetFixedFunctionProgram(m_FixedFunctionState);
    shaders[kShaderVertex] = program.GetVertexShader();
    shaders[kShaderFragment] = program.GetPixelShader();
    program.ApplyFixedFunctionProgram(m_BuiltinParamValues, m_ConstantBuffers);
    m_BuiltinParamIndices[kShaderVertex] = &program.GetMatrixBindings();
    m_FixedFunctionVertexBuffer = program.GetVertexParams().bufferName;
}
