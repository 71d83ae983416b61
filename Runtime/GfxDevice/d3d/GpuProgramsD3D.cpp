/*
 * Turns Direct3D 9 vertex and pixel assembly text into shader objects and, at draw time, feeds
 * them their constants and textures. Each constructor assembles its text, creates the shader in
 * slot 0 of m_Shaders and marks the program not supported when that fails. Shader model 3 programs
 * also keep their text, from which GetForFog builds a variant into the slot of the fog mode.
 * ApplyGpuProgram walks a packed buffer, value parameters first and texture records after them. A
 * pixel program gets its fog constants there only once GetForFog has built the variant of the
 * current mode.
 */
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3d/ShaderFogPatchD3D9.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kGpuProgramsD3DSource[] = "Runtime/GfxDevice/d3d/GpuProgramsD3D.cpp";

bool StartsWith(const EngineString& text, const char* prefix)
{
    // Compares from the first character, so a version token after a space or comment does not
    // count, and a text shorter than the prefix is no match.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The cast is unchecked: it holds only while the real device is the Direct3D 9 one.
D3D9GfxDevice& RealD3D9Device() { return static_cast<D3D9GfxDevice&>(GetRealGfxDevice()); }

// The two failures are kept apart because assembly errors are logged by AssembleD3D9Shader, while
// a refused creation is left for the caller to log.
enum AssemblyOutcome { kShaderCreated, kShaderAssemblyFailed, kShaderCreateFailed };

// Assembles text (the assembler step logs its errors) and creates the shader through `create`
// (the stage's Create*Shader call).
template<class CreateFn>
AssemblyOutcome AssembleAndCreate(const EngineString& text, CreateFn create)
{
    ID3DXBuffer* tokens = AssembleD3D9Shader(text);
    if (tokens == nullptr)
        return kShaderAssemblyFailed;
    IDirect3DDevice9* device = GetD3D9Device();
    // Without a device the result counts as a refused creation, not as an assembly failure.
    const HRESULT result = device != nullptr ? create(*device, static_cast<const DWORD*>(tokens->GetBufferPointer()))
                                             : HRESULT(D3DERR_INVALIDCALL);
    // The tokens are needed only during the create call, so they are released whether or not it
    // succeeded.
    tokens->Release();
    return result == S_OK ? kShaderCreated : kShaderCreateFailed;
}

// Creation of a program as written: the failure message and the kept text of shader model 3.
template<class CreateFn>
bool BuildD3D9Shader(const EngineString& text, bool model3, EngineString& outKeptSource, CreateFn create)
{
    const AssemblyOutcome outcome = AssembleAndCreate(text, create);
    if (outcome == kShaderCreateFailed)
        LogPrintf("D3D shader create error for shader %s\n", text.c_str());
    if (outcome != kShaderCreated)
        return false;
    // Only shader model 3 text is kept. For other programs the kept text stays empty, which is how
    // GetForFog and ApplyGpuProgram know that there are no fog variants.
    if (model3)
        outKeptSource = text;
    return true;
}

// Mode 0 is the program as written; modes 1 to 3 have variants. The check also keeps the mode
// inside the m_Shaders array before it is used as an index.
bool IsFogVariantMode(int fogMode) { return fogMode > 0 && fogMode < kD3D9FogModeCount; }

// A patched text's shader; a refused creation logs `createError` with the mode and the text.
template<class CreateFn>
void BuildFogVariant(const EngineString& patched, int fogMode, const char* createError, CreateFn create)
{
    // Nothing is returned: on success `create` has filled the slot of the mode, and the callers
    // test that slot. createError must take the mode as %d first and the text as %s second.
    if (AssembleAndCreate(patched, create) == kShaderCreateFailed)
        LogPrintf(createError, fogMode, patched.c_str());
}

// The reference points into the parameter buffer itself, so it is valid only as long as that
// buffer.
const Prismel::TexEnvData& TextureRecordAt(const UInt8* buffer)
{
    return *reinterpret_cast<const Prismel::TexEnvData*>(buffer);
}
}

ID3DXBuffer* AssembleD3D9Shader(const EngineString& text)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result = D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr,
                                              D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    if (result == S_OK && shader != nullptr)
    {
        // Messages that come with a successful assembly are dropped, but their buffer still has to
        // be released.
        if (errors != nullptr)
            errors->Release();
        return shader;
    }
    if (errors != nullptr)
    {
        if (errors->GetBufferSize() != 0)
        {
            const D3D9ContextServices& services = GetD3D9ContextServices();
            const char* name = services.getLoadingShaderName != nullptr ? services.getLoadingShaderName() : "";
            const char* bytes = static_cast<const char*>(errors->GetBufferPointer());
            // strnlen stops at the terminator or at the buffer's size, so the message never reads
            // past the buffer.
            const EngineString message(bytes, strnlen(bytes, errors->GetBufferSize()));
            DebugStringToFile(Format("Shader error in '%s': D3D shader assembly failed with: %s\nShader Assembly: %s",
                                     name, message.c_str(), text.c_str()),
                              0, kGpuProgramsD3DSource, __LINE__, kError);
        }
        errors->Release();
    }
    if (shader != nullptr)
        shader->Release();
    return nullptr;
}

const UInt8* SetValueParameters(const GpuProgramParamList::Array<GpuProgramParamList::ValueParameter>& params,
                                D3D9ShaderConstantCache& cache, const UInt8* buffer)
{
    for (const GpuProgramParamList::ValueParameter& param : params)
    {
        // A single vector is stored as bare floats. Anything else is stored as a count followed by
        // that many floats, so this test must agree with how the buffer was packed.
        if (param.rowCount == 1 && param.arraySize == 1)
        {
            cache.SetValues(param.index, reinterpret_cast<const float*>(buffer), 1);
            buffer += GpuProgramParamList::kVectorBytes;
            continue;
        }
        SInt32 count = 0;
        std::memcpy(&count, buffer, sizeof(count));
        // The clamp keeps the copy below within the 16 floats of the local matrix.
        count = std::clamp<SInt32>(count, 0, 16);
        // A matrix with fewer rows stores fewer floats: the rest of the 4x4 reads as zero.
        float matrix[16] = {};
        std::memcpy(matrix, buffer + sizeof(count), sizeof(float) * size_t(count));
        float rows[16];
        // Element c * 4 + r moves to r * 4 + c. For example elements 12, 13 and 14 of the stored
        // matrix end up at 3, 7 and 11, the fourth component of the first three registers.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r * 4 + c] = matrix[c * 4 + r];
        cache.SetValues(param.index, rows, 4);
        // The step depends on the stored count: 12 floats advance the buffer by 4 + 48 = 52 bytes,
        // 16 floats by 68.
        buffer += sizeof(count) + sizeof(float) * size_t(count);
    }
    return buffer;
}

// Vertex programs ------------------------------------------------------------------------------

D3D9VertexShader::D3D9VertexShader(const EngineString& text) : m_Level(0), m_Shaders{}, m_FailedFogModes(0)
{
    m_Type = kShaderProgramVertex;
    if (!Create(text))
        m_NotSupported = true;
}

D3D9VertexShader::~D3D9VertexShader()
{
    for (IDirect3DVertexShader9*& shader : m_Shaders)
        if (shader != nullptr)
            shader->Release();
}

bool D3D9VertexShader::Create(const EngineString& text)
{
    if (!gGraphicsCaps.hasVertexPrograms)
        return false;
    // The level comes from the start of the text alone: vs_3_0 gives 3, vs_1_1 gives 1 and
    // anything else 2. Model 3 is refused before assembly when the capabilities are below 30.
    const bool model3 = StartsWith(text, "vs_3_0");
    if (model3 && gGraphicsCaps.shaderCaps < 30)
        return false;
    m_Level = model3 ? 3 : StartsWith(text, "vs_1_1") ? 1 : 2;
    return BuildD3D9Shader(text, model3, m_KeptSource, [this](IDirect3DDevice9& device, const DWORD* tokens) {
        return device.CreateVertexShader(tokens, &m_Shaders[0]);
    });
}

void D3D9VertexShader::ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer)
{
    D3D9GfxDevice& device = RealD3D9Device();
    buffer = SetValueParameters(params.GetValueParams(), device.GetVertexShaderConstantCache(), buffer);
    // Texture records come last in the buffer, so leaving them unread here affects nothing that
    // follows.
    if (!gGraphicsCaps.hasVertexTextures)
        return;
    for (const GpuProgramParamList::TextureParameter& texture : params.GetTextureParams())
    {
        const Prismel::TexEnvData& record = TextureRecordAt(buffer);
        device.SetTexture(kShaderVertex, texture.index, 0, record.textureID, record.GetDimension(), 0.0f);
        buffer += GpuProgramParamList::kTextureBytes;
    }
}

IDirect3DVertexShader9* D3D9VertexShader::GetForFog(int fogMode, bool& outFogFailed)
{
    outFogFailed = false;
    // A program without kept text returns with outFogFailed still false: having no variants is not
    // reported as a failure.
    if (!IsFogVariantMode(fogMode) || m_KeptSource.empty())
        return m_Shaders[0];
    if (m_Shaders[fogMode] != nullptr)
        return m_Shaders[fogMode];
    const UInt32 bit = 1u << fogMode;
    if ((m_FailedFogModes & bit) == 0)
    {
        // The patch edits its argument, so it works on a copy and the kept text stays intact for
        // the other modes.
        EngineString patched = m_KeptSource;
        if (PatchVertexShaderFog(patched))
            BuildFogVariant(patched, fogMode, "D3D vertex shader create error for patched fog mode %d shader %s\n",
                            [&](IDirect3DDevice9& device, const DWORD* tokens) {
                                return device.CreateVertexShader(tokens, &m_Shaders[fogMode]);
                            });
        if (m_Shaders[fogMode] != nullptr)
            return m_Shaders[fogMode];
        // Reached when either the patch or the creation failed. Mode 2, for example, sets bit 4,
        // and later calls go straight to the fallback below.
        m_FailedFogModes |= bit;
    }
    outFogFailed = true;
    return m_Shaders[0];
}

// Pixel programs -------------------------------------------------------------------------------

D3D9PixelShader::D3D9PixelShader(const EngineString& text)
    : m_Level(0), m_Shaders{}, m_FogConstantRegisters{}, m_FailedFogModes(0)
{
    m_Type = kShaderProgramFragment;
    if (!Create(text))
        m_NotSupported = true;
}

D3D9PixelShader::~D3D9PixelShader()
{
    for (IDirect3DPixelShader9*& shader : m_Shaders)
        if (shader != nullptr)
            shader->Release();
}

bool D3D9PixelShader::Create(const EngineString& text)
{
    if (!gGraphicsCaps.hasFragmentPrograms)
        return false;
    const bool model3 = StartsWith(text, "ps_3_0");
    if (model3 && gGraphicsCaps.shaderCaps < 30)
        return false;
    m_Level = model3 ? 3 : 2;
    return BuildD3D9Shader(text, model3, m_KeptSource, [this](IDirect3DDevice9& device, const DWORD* tokens) {
        return device.CreatePixelShader(tokens, &m_Shaders[0]);
    });
}

void D3D9PixelShader::ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer)
{
    D3D9GfxDevice& device = RealD3D9Device();
    buffer = SetValueParameters(params.GetValueParams(), device.GetPixelShaderConstantCache(), buffer);
    for (const GpuProgramParamList::TextureParameter& texture : params.GetTextureParams())
    {
        Prismel::ApplyTexEnvData(texture.index, texture.samplerIndex, TextureRecordAt(buffer));
        buffer += GpuProgramParamList::kTextureBytes;
    }
    // The fog variant of the current mode reads its colour and parameters from F and F + 1.
    const GfxFogParams& fog = device.GetFogParams();
    // All three must hold: kept text, a mode with a variant, and that variant already built.
    // Otherwise the register number of the mode has no meaning and nothing is written.
    if (m_KeptSource.empty() || !IsFogVariantMode(fog.mode) || m_Shaders[fog.mode] == nullptr)
        return;
    const int first = m_FogConstantRegisters[fog.mode];
    const float range = fog.end - fog.start;
    // A range close to zero would make the divisions below blow up, so both linear values become 0
    // instead.
    const bool linear = fog.mode == kFogLinear && std::fabs(range) > 0.0001f;
    // The first four floats are the colour, the last four the parameters. With linear fog from 10
    // to 110 the range is 100 and the last two are -0.01 and 1.1, so -0.01 * d + 1.1 is 1 at
    // distance 10 and 0 at 110.
    const float values[8] = {fog.color[0], fog.color[1], fog.color[2], fog.color[3],
                             fog.density * 1.2011224f, fog.density * 1.442695f,
                             linear ? -1.0f / range : 0.0f, linear ? fog.end / range : 0.0f};
    D3D9ShaderConstantCache& cache = device.GetPixelShaderConstantCache();
    cache.SetValues(first, values, 1);
    cache.SetValues(first + 1, values + 4, 1);
}

IDirect3DPixelShader9* D3D9PixelShader::GetForFog(int fogMode, const GpuProgramParamList& params)
{
    if (!IsFogVariantMode(fogMode) || m_KeptSource.empty())
        return m_Shaders[0];
    const UInt32 bit = 1u << fogMode;
    // A mode already settled, built or failed, is answered here without patching again. Unlike the
    // vertex version, a failure shows only as the shader as written being returned.
    if (m_Shaders[fogMode] != nullptr || (m_FailedFogModes & bit) != 0)
        return m_Shaders[fogMode] != nullptr ? m_Shaders[fogMode] : m_Shaders[0];
    EngineString patched = m_KeptSource;
    const int first = FindFirstFreeConstantRegister(params, patched);
    // Stored before the range check, so it can be set for a mode that fails; ApplyGpuProgram uses
    // it only when the variant exists. A first register of 254 still fits, with 255 for the
    // parameters, while 255 fails.
    m_FogConstantRegisters[fogMode] = first;
    // Registers come from shader data: both fog constants must lie inside the 256 registers.
    if (first + 1 < D3D9ShaderConstantCache::kRegisters && PatchPixelShaderFog(patched, fogMode, first, first + 1))
        BuildFogVariant(patched, fogMode, "D3D pixel shader create error for patched fog mode %d shader %s\n",
                        [&](IDirect3DDevice9& device, const DWORD* tokens) {
                            return device.CreatePixelShader(tokens, &m_Shaders[fogMode]);
                        });
    if (m_Shaders[fogMode] != nullptr)
        return m_Shaders[fogMode];
    m_FailedFogModes |= bit;
    return m_Shaders[0];
}

// The source kind alone selects the class, and an unknown kind gives null. A program whose shader
// could not be made is still returned, so the caller has to look at its not-supported state.
GpuProgram* CreateGpuProgramD3D9(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                 Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output)
{
    const EngineString text(source != nullptr ? source : "");
    if (kind == kGpuProgramSourceD3D9Vertex)
        return VORNA_NEW(D3D9VertexShader, kMemShader)(text);
    if (kind == kGpuProgramSourceD3D9Pixel)
        return VORNA_NEW(D3D9PixelShader, kMemShader)(text);
    return nullptr;
}
