#pragma once
// Direct3D 11 GPU programs: compiled shader containers written as 'a'-'p' text in shader assets,
// made into an API shader of one stage; vertex, pixel and domain shaders build their fog variants
// on first use by patching the bytecode. Applying a program writes its values into the device's
// constant buffers and binds its textures. Used on the thread that owns the device.
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include "Runtime/GfxDevice/d3d11/D3D11StageProgram.h"
#include "Runtime/Utilities/dynamic_array.h"

enum { kD3D11FogModeCount = 4 };

// Decodes a program text into container bytes and returns its program level (3 shader-model 4
// level 9, 4, 5; 0 for an unrecognised prefix, decoded from the first character). The prefix
// rules depend on the current feature level. A text whose encoded part does not pair letters
// 'a'-'p' (an odd count, a letter beside another character) decodes to no bytes.
int DecodeD3D11ProgramText(const char* text, dynamic_array<UInt8>& bytecode);

// Creates the API shader of a stage (kShaderVertex ... kShaderDomain) from bytecode; null on
// failure. The caller owns one reference.
ID3D11DeviceChild* CreateD3D11StageShader(int stage, const void* bytecode, size_t size);
// Binds the shader (null unbinds) at a stage through the context's call of that stage.
void BindD3D11StageShader(ID3D11DeviceContext* context, int stage, ID3D11DeviceChild* shader);

class D3D11ShaderProgram : public D3D11StageProgram
{
public:
    ~D3D11ShaderProgram() override;
    // Writes the values into the constant buffers of the stage and binds the textures.
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) override;
    // The shader for a fog mode (0 disabled ... 3): the variant, built on first use, or entry
    // 0. outFellBack is set when the mode's variant failed before (the device then draws
    // without fog); the first failure falls back silently. With vertexVariantSuppressed (a
    // domain shader is bound) a vertex shader gives entry 0 without trying.
    ID3D11DeviceChild* GetForFog(int fogMode, bool vertexVariantSuppressed, bool& outFellBack) override;
    // Builds the fog variant of a mode into its entry; the base shares entry 0.
    virtual bool CreateFogVariant(int fogMode);

    int GetStage() const { return m_Stage; }
    int GetLevel() const { return m_Level; }
    UInt32 GetFailedFogModes() const { return m_FailedFogModes; }
    ID3D11DeviceChild* GetShader(int fogMode) const { return m_Shaders[fogMode]; }
    const dynamic_array<UInt8>& GetBytecode() const { return m_Bytecode; }

protected:
    // stage: kShaderVertex ... kShaderDomain; prefix: "VS" ... "DS".
    D3D11ShaderProgram(int stage, const char* prefix);
    bool Create(const char* text);
    // The patched variant of a vertex, pixel or domain shader.
    bool CreatePatchedVariant(int fogMode, const char* stageWord, const char* shortName);

    ID3D11DeviceChild* m_Shaders[kD3D11FogModeCount];
    dynamic_array<UInt8> m_Bytecode;
    UInt32 m_FailedFogModes;
    int m_Level;
    int m_Stage;
    const char* m_Prefix;
    const D3D11InputSignature* m_InputSignature;  // vertex shaders
};

class D3D11VertexShader : public D3D11ShaderProgram
{
public:
    explicit D3D11VertexShader(const char* text);
    bool CreateFogVariant(int fogMode) override;
    const D3D11InputSignature* GetInputSignature() const { return m_InputSignature; }
};

class D3D11PixelShader : public D3D11ShaderProgram
{
public:
    explicit D3D11PixelShader(const char* text);
    bool CreateFogVariant(int fogMode) override;
};

class D3D11GeometryShader : public D3D11ShaderProgram
{
public:
    explicit D3D11GeometryShader(const char* text);
};

class D3D11HullShader : public D3D11ShaderProgram
{
public:
    explicit D3D11HullShader(const char* text);
};

class D3D11DomainShader : public D3D11ShaderProgram
{
public:
    explicit D3D11DomainShader(const char* text);
    bool CreateFogVariant(int fogMode) override;
};

// The program creator of device kind 2 (installed when the Direct3D 11 runtime is initialised).
GpuProgram* CreateGpuProgramD3D11(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                  Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output);
