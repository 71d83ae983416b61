#pragma once
// The generated shader pair of one fixed-function state record: both API shaders, the
// constants each reads and the per-object matrices the vertex shader reads. The device keeps one
// per distinct record and applies it for draws without GPU programs.
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/FixedFunctionShadersD3D11.h"

class BuiltinShaderParamValues;
class D3D11ConstantBufferSet;

class D3D11FixedFunctionProgram
{
public:
    // Generates both shaders and creates them; when either generation fails the pair keeps no
    // shaders (its draws run with none) and the failure is logged.
    explicit D3D11FixedFunctionProgram(const D3D11FixedFunctionState& state);
    ~D3D11FixedFunctionProgram();
    D3D11FixedFunctionProgram(const D3D11FixedFunctionProgram&) = delete;
    D3D11FixedFunctionProgram& operator=(const D3D11FixedFunctionProgram&) = delete;

    // Makes the input signature current and writes each side's constants into its buffer,
    // bound at slot 0 of the stage.
    void ApplyFixedFunctionProgram(const BuiltinShaderParamValues& values, D3D11ConstantBufferSet& buffers) const;

    ID3D11VertexShader* GetVertexShader() const { return m_VertexShader; }
    ID3D11PixelShader* GetPixelShader() const { return m_PixelShader; }
    const D3D11InputSignature* GetInputSignature() const { return m_InputSignature; }
    const D3D11FixedFunctionParams& GetVertexParams() const { return m_VertexParams; }
    const D3D11FixedFunctionParams& GetPixelParams() const { return m_PixelParams; }
    // The per-object matrices, laid out as a program's index record (byte offsets, buffer 0).
    const BuiltinShaderParamIndices& GetMatrixBindings() const { return m_Matrices; }

private:
    // Logs the failure and leaves the pair without shaders or constants: its draws bind none.
    void FailPair();
    void ReleaseShaders();

    D3D11FixedFunctionParams m_VertexParams, m_PixelParams;
    BuiltinShaderParamIndices m_Matrices;
    ID3D11VertexShader* m_VertexShader = nullptr;
    ID3D11PixelShader* m_PixelShader = nullptr;
    const D3D11InputSignature* m_InputSignature = nullptr;
};
