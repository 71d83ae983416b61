#pragma once
// Direct3D 9 GPU programs: vertex and pixel shader assembly text assembled into shader objects
// at load time; at draw time their parameter values go into the device's constant caches and
// their textures are bound. Creation and application run on the thread that owns the device.
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramFactory.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"

class D3D9ShaderConstantCache;
enum { kD3D9FogModeCount = 4 };

// The assembled tokens of a text (the caller releases them) or null; a failure with error text
// logs "Shader error in '%s': D3D shader assembly failed with: %s\nShader Assembly: %s".
ID3DXBuffer* AssembleD3D9Shader(const EngineString& text);

// Writes the list's value parameters from the packed buffer into the cache (vectors one
// register, matrices four, transposed) and returns the position after them.
const UInt8* SetValueParameters(const GpuProgramParamList::Array<GpuProgramParamList::ValueParameter>& params,
                                D3D9ShaderConstantCache& cache, const UInt8* buffer);

class D3D9VertexShader : public GpuProgram
{
public:
    // Not supported (and without shader) when the text cannot be made into a shader here.
    explicit D3D9VertexShader(const EngineString& text);
    ~D3D9VertexShader() override;
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) override;

    int GetLevel() const { return m_Level; }
    const EngineString& GetKeptSource() const { return m_KeptSource; }
    IDirect3DVertexShader9* GetShader(int fogMode) const { return m_Shaders[fogMode]; }
    // The shader to bind for a fog mode: its fog variant, built on first use, or the program as
    // written (mode 0, no kept text). outFogFailed is true when the mode was asked for and has
    // no variant; a mode that failed once is never built or logged again.
    IDirect3DVertexShader9* GetForFog(int fogMode, bool& outFogFailed);
    UInt32 GetFailedFogModes() const { return m_FailedFogModes; }

private:
    bool Create(const EngineString& text);
    int m_Level;
    EngineString m_KeptSource;
    IDirect3DVertexShader9* m_Shaders[kD3D9FogModeCount];
    UInt32 m_FailedFogModes;
};

class D3D9PixelShader : public GpuProgram
{
public:
    explicit D3D9PixelShader(const EngineString& text);
    ~D3D9PixelShader() override;
    void ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer) override;

    int GetLevel() const { return m_Level; }
    const EngineString& GetKeptSource() const { return m_KeptSource; }
    IDirect3DPixelShader9* GetShader(int fogMode) const { return m_Shaders[fogMode]; }
    // As the vertex one; params is the program's list of fog mode 0, whose registers decide
    // where the fog constants go. A mode whose two constants would not fit 256 registers fails.
    IDirect3DPixelShader9* GetForFog(int fogMode, const GpuProgramParamList& params);
    int GetFogConstantRegister(int fogMode) const { return m_FogConstantRegisters[fogMode]; }
    UInt32 GetFailedFogModes() const { return m_FailedFogModes; }

private:
    bool Create(const EngineString& text);
    int m_Level;
    EngineString m_KeptSource;
    IDirect3DPixelShader9* m_Shaders[kD3D9FogModeCount];
    int m_FogConstantRegisters[kD3D9FogModeCount];
    UInt32 m_FailedFogModes;
};

// The program creator of device kind 1 (installed when the device is created).
GpuProgram* CreateGpuProgramD3D9(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                 Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output);
