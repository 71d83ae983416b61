// Direct3D 11 programs. Sections: decoding program texts; API shaders of a stage; the program
// classes with their fog variants; applying values; the creator.
#include "Runtime/GfxDevice/d3d11/GpuProgramsD3D11.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgramParamList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/ShaderFogPatchD3D11.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Decoding ---------------------------------------------------------------------------------------

int DecodeD3D11ProgramText(const char* text, dynamic_array<UInt8>& bytecode)
{
    // The array ends up empty on failure, and that is how callers notice it; the returned level
    // can be non-zero even then.
    bytecode.clear();
    const size_t length = std::strlen(text);
    size_t skip = 0;
    int level = 0;
    // Prefixes are compared from the second character, so the stage letter is not checked; the
    // stage comes from the program class. An empty text stays at its terminator instead of
    // stepping past it.
    const char* rest = length > 0 ? text + 1 : text;
    if (gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0)
    {
        // The skip count includes the stage letter: 1 + 6 for "s_dx11", 1 + 5 for "s_4_0". A text
        // matching no prefix keeps skip 0 and level 0, so "vs_3_0" is decoded from its 'v', which
        // lies beyond 'p', and gives no bytes.
        if (std::strncmp(rest, "s_dx11", 6) == 0)
            skip = 7, level = 4;
        else if (std::strncmp(rest, "s_4_0", 5) == 0)
            skip = 6, level = 4;
        else if (std::strncmp(rest, "s_5_0", 5) == 0)
            skip = 6, level = 5;
    }
    else if (std::strncmp(rest, "s_4_0_level_9_", 14) == 0)
        skip = 17, level = 3;
    // A level 9 text can match with 15 characters while skip is 17. Unclamped, length - skip would
    // wrap around to a huge reservation.
    if (skip > length)
        skip = length;
    bytecode.reserve((length - skip) / 2);
    for (size_t at = skip; at < length;)
    {
        // Signed, so bytes from 0x80 up are negative and count as below 'a'. Everything below 'a',
        // such as line breaks, digits and underscores, is passed over between pairs, but not
        // inside one.
        const signed char c = static_cast<signed char>(text[at]);
        if (c < 'a')
        {
            ++at;
            continue;
        }
        // A letter pairs with the next character only when both stand for nibbles; anything else
        // (an odd count, a character outside 'a'-'p') is not a program.
        const signed char next = at + 1 < length ? static_cast<signed char>(text[at + 1]) : 0;
        if (c > 'p' || next < 'a' || next > 'p')
        {
            bytecode.clear();
            return level;
        }
        // The first letter is the high nibble, with 'a' as 0 and 'p' as 15: "bc" gives 0x12 and
        // "pp" gives 0xFF.
        bytecode.push_back(UInt8((c - 'a') << 4 | (next - 'a')));
        at += 2;
    }
    return level;
}

// API shaders of a stage ---------------------------------------------------------------------------

namespace
{
// The pointer to member lets one body serve the create call of every stage. The new shader's
// single reference passes to the caller.
template <typename Shader>
ID3D11DeviceChild* CreateShaderWith(HRESULT (ID3D11Device::*create)(const void*, size_t, ID3D11ClassLinkage*, Shader**),
                                    ID3D11Device* device, const void* bytecode, size_t size)
{
    Shader* shader = nullptr;
    if ((device->*create)(bytecode, size, nullptr, &shader) == S_OK)
        return shader;
    // A success code other than S_OK also counts as failure, so an object that came with it has to
    // be released.
    if (shader != nullptr)
        shader->Release();
    return nullptr;
}
}  // namespace

ID3D11DeviceChild* CreateD3D11StageShader(int stage, const void* bytecode, size_t size)
{
    ID3D11Device* device = GetD3D11Device();
    // Text that failed to decode arrives with size 0 and ends here, without reaching the API.
    if (device == nullptr || bytecode == nullptr || size == 0)
        return nullptr;
    switch (stage)
    {
        case kShaderVertex: return CreateShaderWith(&ID3D11Device::CreateVertexShader, device, bytecode, size);
        case kShaderFragment: return CreateShaderWith(&ID3D11Device::CreatePixelShader, device, bytecode, size);
        case kShaderGeometry: return CreateShaderWith(&ID3D11Device::CreateGeometryShader, device, bytecode, size);
        case kShaderHull: return CreateShaderWith(&ID3D11Device::CreateHullShader, device, bytecode, size);
        case kShaderDomain: return CreateShaderWith(&ID3D11Device::CreateDomainShader, device, bytecode, size);
        default: return nullptr;
    }
}

// The casts are unchecked: the shader must have been created for this same stage, and the context
// must not be null.
void BindD3D11StageShader(ID3D11DeviceContext* context, int stage, ID3D11DeviceChild* shader)
{
    switch (stage)
    {
        case kShaderVertex: context->VSSetShader(static_cast<ID3D11VertexShader*>(shader), nullptr, 0); break;
        case kShaderFragment: context->PSSetShader(static_cast<ID3D11PixelShader*>(shader), nullptr, 0); break;
        case kShaderGeometry: context->GSSetShader(static_cast<ID3D11GeometryShader*>(shader), nullptr, 0); break;
        case kShaderHull: context->HSSetShader(static_cast<ID3D11HullShader*>(shader), nullptr, 0); break;
        case kShaderDomain: context->DSSetShader(static_cast<ID3D11DomainShader*>(shader), nullptr, 0); break;
        default: break;
    }
}

// Programs ---------------------------------------------------------------------------------------

D3D11ShaderProgram::D3D11ShaderProgram(int stage, const char* prefix)
    : m_Shaders{}, m_Bytecode(kMemShader), m_FailedFogModes(0), m_Level(0), m_Stage(stage), m_Prefix(prefix),
      m_InputSignature(nullptr)
{
    m_Type = GpuProgramType(stage);
}

// Every non-null entry owns a reference, including fog entries that repeat entry 0, so each is
// released separately.
D3D11ShaderProgram::~D3D11ShaderProgram()
{
    for (ID3D11DeviceChild*& shader : m_Shaders)
        if (shader != nullptr)
        {
            shader->Release();
            shader = nullptr;
        }
}

// Runs once, from the constructors of the stage classes. The decoded bytes stay in m_Bytecode
// because fog variants are patched from them later, and m_Level decides whether patching is
// possible at all. On false the constructors mark the program as not supported.
bool D3D11ShaderProgram::Create(const char* text)
{
    m_Level = DecodeD3D11ProgramText(text, m_Bytecode);
    if (m_Stage == kShaderVertex)
        m_InputSignature = GetD3D11InputLayouts().InternInputSignature(m_Bytecode.data(), m_Bytecode.size());
    m_Shaders[0] = CreateD3D11StageShader(m_Stage, m_Bytecode.data(), m_Bytecode.size());
    if (m_Shaders[0] == nullptr)
    {
        LogPrintf("D3D shader create error for shader %s\n", text);
        return false;
    }
    SetD3D11DebugName(m_Shaders[0], Format("%s-%d", m_Prefix, int(std::strlen(text))).c_str());
    return true;
}

bool D3D11ShaderProgram::CreateFogVariant(int fogMode)
{
    m_Shaders[fogMode] = m_Shaders[0];
    // The destructor releases each entry, so sharing entry 0 takes a second reference.
    if (m_Shaders[0] != nullptr)
        m_Shaders[0]->AddRef();
    return true;
}

bool D3D11ShaderProgram::CreatePatchedVariant(int fogMode, const char* stageWord, const char* shortName)
{
    // Level 9 programs and texts with an unrecognised prefix are not patched, and no message is
    // logged for them.
    if (m_Level <= 3)
        return false;
    // The patch works on a copy, so m_Bytecode stays unfogged for the other modes.
    dynamic_array<UInt8> patched(m_Bytecode);
    // Only the pixel patch takes the fog mode. Vertex and domain shaders share the other patch,
    // yet each mode still gets its own API shader.
    const bool done = m_Stage == kShaderFragment ? PatchPixelShaderForFog(patched, fogMode) : PatchVertexShaderForFog(patched);
    if (!done)
    {
        LogPrintf("DX11: failed to patch %s shader for fog mode %d\n", stageWord, fogMode);
        return false;
    }
    m_Shaders[fogMode] = CreateD3D11StageShader(m_Stage, patched.data(), patched.size());
    if (m_Shaders[fogMode] == nullptr)
    {
        LogPrintf("D3D11 shader create error for %s with fog mode %i\n", shortName, fogMode);
        return false;
    }
    SetD3D11DebugName(m_Shaders[fogMode], Format("%s-%d-fog-%d", m_Prefix, int(patched.size()), fogMode).c_str());
    return true;
}

// Tries in turn the built variant, the failure record and a new build, with entry 0 as the
// fallback. Mode 0 and out-of-range modes go straight to entry 0, which also keeps the shift and
// the array index in range.
ID3D11DeviceChild* D3D11ShaderProgram::GetForFog(int fogMode, bool vertexVariantSuppressed, bool& outFellBack)
{
    outFellBack = false;
    if (fogMode <= 0 || fogMode >= kD3D11FogModeCount)
        return m_Shaders[0];
    if (m_Shaders[fogMode] != nullptr)
        return m_Shaders[fogMode];
    // One bit per mode, so mode 2 uses bit value 4. A set bit stops the patch from being tried and
    // logged on each request.
    const UInt32 bit = 1u << fogMode;
    if ((m_FailedFogModes & bit) != 0)
    {
        outFellBack = true;
        return m_Shaders[0];
    }
    // No failure bit is set here, so the variant can still be built once vertexVariantSuppressed
    // is false.
    if (vertexVariantSuppressed && m_Stage == kShaderVertex)
        return m_Shaders[0];
    if (CreateFogVariant(fogMode))
        return m_Shaders[fogMode];
    m_FailedFogModes |= bit;
    return m_Shaders[0];
}

// A failed Create leaves an object whose entry 0 is null and which is flagged through
// m_NotSupported; the other stage classes do the same.
D3D11VertexShader::D3D11VertexShader(const char* text) : D3D11ShaderProgram(kShaderVertex, "VS")
{
    if (!Create(text))
        m_NotSupported = true;
}

bool D3D11VertexShader::CreateFogVariant(int fogMode) { return CreatePatchedVariant(fogMode, "vertex", "VS"); }

D3D11PixelShader::D3D11PixelShader(const char* text) : D3D11ShaderProgram(kShaderFragment, "PS")
{
    if (!Create(text))
        m_NotSupported = true;
}

bool D3D11PixelShader::CreateFogVariant(int fogMode) { return CreatePatchedVariant(fogMode, "pixel", "PS"); }

// Geometry and hull shaders keep the base CreateFogVariant, so all their fog modes use the
// unpatched shader.
D3D11GeometryShader::D3D11GeometryShader(const char* text) : D3D11ShaderProgram(kShaderGeometry, "GS")
{
    if (!Create(text))
        m_NotSupported = true;
}

D3D11HullShader::D3D11HullShader(const char* text) : D3D11ShaderProgram(kShaderHull, "HS")
{
    if (!Create(text))
        m_NotSupported = true;
}

D3D11DomainShader::D3D11DomainShader(const char* text) : D3D11ShaderProgram(kShaderDomain, "DS")
{
    if (!Create(text))
        m_NotSupported = true;
}

// With tessellation the domain shader takes over output of the final vertices, so it gets the same
// patch as a vertex shader.
bool D3D11DomainShader::CreateFogVariant(int fogMode) { return CreatePatchedVariant(fogMode, "domain", "DS"); }

// Applying ---------------------------------------------------------------------------------------

namespace
{
// The bytes of one packed value entry: a vector slot, or a matrix's count word and floats.
size_t PackedValueBytes(const GpuProgramParamList::ValueParameter& param, const UInt8* buffer)
{
    // A vector takes a full slot however few columns it has.
    if (param.rowCount == 1)
        return GpuProgramParamList::kVectorBytes;
    SInt32 count = 0;
    std::memcpy(&count, buffer, sizeof(count));
    // The count is limited to 0-16 floats: 16 gives 4 + 64 = 68 bytes, 20 also gives 68, and -3
    // gives just the 4 bytes of the count word.
    return sizeof(count) + size_t(count < 0 ? 0 : count > 16 ? 16 : count) * sizeof(float);
}
}  // namespace

// The buffer carries no markers, only values in a fixed order: loose values, constant buffers,
// textures, compute buffer handles. Each loop must advance by an entry's full size even when the
// entry is unused, or everything after it is misread.
void D3D11ShaderProgram::ApplyGpuProgram(const GpuProgramParamList& params, const UInt8* buffer)
{
    D3D11GfxDevice* device = GetCurrentD3D11GfxDevice();
    if (device == nullptr)
        return;
    if (m_Stage == kShaderVertex)
        SetCurrentInputSignature(m_InputSignature);
    D3D11ConstantBufferSet& buffers = device->GetConstantBuffers();
    buffers.ResetStage(m_Stage);
    // Values outside constant buffers come first in the packed buffer; these programs read none.
    for (const GpuProgramParamList::ValueParameter& param : params.GetValueParams())
        buffer += PackedValueBytes(param, buffer);
    const GpuProgramParamList::Array<GpuProgramParamList::ConstantBuffer>& constantBuffers = params.GetConstantBuffers();
    for (size_t cb = 0; cb < constantBuffers.size(); ++cb)
    {
        const int index = buffers.FindAndBind(constantBuffers[cb].nameID, m_Stage, constantBuffers[cb].bindSlot,
                                              constantBuffers[cb].size);
        for (const GpuProgramParamList::ValueParameter& param : constantBuffers[cb].valueParams)
        {
            const size_t bytes = PackedValueBytes(param, buffer);
            // A matrix writes as many floats as its entry holds (64 bytes for 4 x 4).
            const UInt8* values = param.rowCount == 1 ? buffer : buffer + sizeof(SInt32);
            // For a vector only the used columns are written: three columns give 12 bytes, though
            // the cursor moves on by the whole slot.
            const int size = param.rowCount == 1 ? int(param.colCount) * 4 : int(bytes - sizeof(SInt32));
            // A negative index means there is no constant buffer to write to; the values are
            // skipped but the cursor still advances.
            if (index >= 0)
                buffers.SetByIndex(index, param.index, values, size);
            buffer += bytes;
        }
    }
    for (const GpuProgramParamList::TextureParameter& texture : params.GetTextureParams())
    {
        const Prismel::TexEnvData& record = *reinterpret_cast<const Prismel::TexEnvData*>(buffer);
        // Pixel textures go through ApplyTexEnvData with the whole record; other stages take only
        // its texture id and dimension.
        if (m_Stage == kShaderFragment)
            Prismel::ApplyTexEnvData(texture.index, texture.samplerIndex, record);
        else
            device->SetTexture(ShaderType(m_Stage), texture.index, texture.samplerIndex, record.textureID,
                               record.GetDimension(), 0.0f);
        buffer += GpuProgramParamList::kTextureBytes;
    }
    // Compute buffers: one handle word each, read at the parameter's shader-resource slot.
    for (const GpuProgramParamList::BufferParameter& param : params.GetBufferParams())
    {
        UInt32 handle = 0;
        std::memcpy(&handle, buffer, sizeof(handle));
        device->SetComputeBufferOnStage(ShaderType(m_Stage), param.index, handle);
        buffer += GpuProgramParamList::kBufferBytes;
    }
}

// The creator ------------------------------------------------------------------------------------

GpuProgram* CreateGpuProgramD3D11(GpuProgramSourceKind kind, GpuProgramType type, const char* source,
                                  Prismel::ProgramVariant& variant, GpuProgramCreationOutput& output)
{
    // A null source is treated as empty text, which decodes to no bytes. The result is then a
    // program marked as not supported, not a null pointer.
    const char* text = source != nullptr ? source : "";
    // Level 9 and regular kinds share a class, because decoding chooses the prefix rules by the
    // device's feature level. Null is returned only for a kind without a case here.
    switch (kind)
    {
        case kGpuProgramSourceD3D11Level9Vertex:
        case kGpuProgramSourceD3D11Vertex: return VORNA_NEW(D3D11VertexShader, kMemShader)(text);
        case kGpuProgramSourceD3D11Level9Pixel:
        case kGpuProgramSourceD3D11Pixel: return VORNA_NEW(D3D11PixelShader, kMemShader)(text);
        case kGpuProgramSourceD3D11Geometry: return VORNA_NEW(D3D11GeometryShader, kMemShader)(text);
        case kGpuProgramSourceD3D11Hull: return VORNA_NEW(D3D11HullShader, kMemShader)(text);
        case kGpuProgramSourceD3D11Domain: return VORNA_NEW(D3D11DomainShader, kMemShader)(text);
        default: return nullptr;
    }
}
