/*
 * Supplies a stage program that owns a single layer shader, and a way to make a vertex signature
 * current without applying a program.
 */
#include "Tests/GfxDevice/d3d11/D3D11TestPrograms.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Tests/GfxDevice/d3d11/GeneratedTestShaders.h"

namespace
{
ID3D11DeviceChild* MakeLayerShader(ShaderType stage)
{
    switch (stage)
    {
    case kShaderVertex: return new ID3D11VertexShader();
    case kShaderFragment: return new ID3D11PixelShader();
    case kShaderGeometry: return new ID3D11GeometryShader();
    case kShaderHull: return new ID3D11HullShader();
    default: return new ID3D11DomainShader();
    }
}
}  // namespace

D3D11TestProgram::D3D11TestProgram(ShaderType stage, bool fogVariants)
    : shader(MakeLayerShader(stage)), hasFogVariants(fogVariants)
{
}

// Gives up the reference the object was created with; GetForFog hands out the same pointer without
// adding one.
D3D11TestProgram::~D3D11TestProgram() { shader->Release(); }

ID3D11DeviceChild* D3D11TestProgram::GetForFog(int fogMode, bool, bool& outFellBack)
{
    ++fogRequests;
    // Mode 0 needs no variant, so it never falls back; mode 2 without variants does, yet still
    // gets the shader.
    outFellBack = fogMode > 0 && !hasFogVariants;
    return shader;
}

void UseTestVertexSignature()
{
    const TestBytes program = BuildTestShader(kTestVertexProgram);
    SetCurrentInputSignature(GetD3D11InputLayouts().InternInputSignature(program.data(), program.size()));
}
