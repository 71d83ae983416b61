// The layer's shaders and input layouts: the container checks a runtime makes (checksum through
// OpenSSL's MD5 block transform), creation with recorded calls, binding with references.
#include "Platform/D3D11/D3D11Shaders.h"
#include <strings.h>
#include <cstring>
#include "Platform/D3D11/D3D11Layer.h"
#include "Runtime/Utilities/CryptoLibrary.h"

// Checks shader containers, makes shaders and input layouts from them, and binds those objects to
// a device context. A create call is recorded first, then takes a result from a queue in the
// shared layer, and goes on to the container and program checks only if that result is S_OK.
// LayerChunk does no bounds checks of its own, so D3D11LayerContainerIsValid must pass before it
// runs. The context holds one reference for each bound object, and ClearShaderBindings gives those
// references back.
void D3D11LayerContainerChecksum(const uint8_t* data, size_t length, uint8_t digest[16])
{
    // Without the library no container's checksum matches (its reason is logged once).
    const CryptoLibrary* crypto = CryptoLibrary::Get();
    if (crypto == nullptr)
    {
        std::memset(digest, 0, 16);
        return;
    }
    MD5_CTX context;
    crypto->md5Init(&context);
    // Whole 64-byte blocks go straight through the transform; the tail of 0 to 63 bytes needs the
    // padding below. A length of 100 gives full = 64 and tail = 36.
    const size_t full = length / 64 * 64, tail = length - full;
    for (size_t offset = 0; offset < full; offset += 64)
        crypto->md5Transform(&context, data + offset);
    const uint32_t bits = uint32_t(length * 8);
    uint8_t block[64] = {};
    // The final block keeps 4 bytes at the front for the bit count and 4 at the end for the
    // closing word, so a tail of up to 55 bytes still leaves room for the 0x80 marker at byte 59
    // at the latest.
    if (tail < 56)
    {
        std::memcpy(block, &bits, 4);
        if (tail != 0)
            std::memcpy(block + 4, data + full, tail);
        block[4 + tail] = 0x80;
    }
    else
    {
        // A longer tail gets a block of its own with the marker but no bit count; the count then
        // opens a second block that is otherwise zero up to the closing word.
        std::memcpy(block, data + full, tail);
        block[tail] = 0x80;
        crypto->md5Transform(&context, block);
        std::memset(block, 0, sizeof(block));
        std::memcpy(block, &bits, 4);
    }
    // This differs from standard MD5 padding, which ends with a 64-bit length, so the library's
    // own finishing step would give another digest. For a length of 100, bits is 800 and the
    // closing word is 200 | 1 = 201.
    const uint32_t last = (bits >> 2) | 1;
    std::memcpy(block + 60, &last, 4);
    crypto->md5Transform(&context, block);
    // The digest is the four state words as they stand after the last transform.
    const uint32_t state[4] = {context.A, context.B, context.C, context.D};
    std::memcpy(digest, state, 16);
}

namespace
{
// Chunk tags are four characters read as a little-endian word, so the first character is the
// lowest byte: 'I' is 0x49 in kLayerISGN.
const uint32_t kLayerISGN = 0x4E475349, kLayerSHDR = 0x52444853, kLayerSHEX = 0x58454853, kLayerAon9 = 0x396E6F41;

// Reads byte by byte, so p needs no alignment and the result does not depend on the host's byte
// order. The bytes 49 53 47 4E give 0x4E475349.
uint32_t LayerWord(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int64_t LayerArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Takes one queued result per call, and an empty queue means S_OK. The shader creators and
// CreateInputLayout draw from the same queue, so results must be queued in the order of the calls.
HRESULT NextShaderResult()
{
    std::deque<HRESULT>& results = GetD3D11Layer().createShaderResults;
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// The data of the first chunk with the tag, or null; the container must be valid.
const uint8_t* LayerChunk(const uint8_t* container, uint32_t tag, uint32_t* size)
{
    const uint32_t count = LayerWord(container + 28);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The offset table starts at byte 32 and its entries count from the start of the
        // container. Each chunk is a tag, a data size and then the data, hence the + 8 on return;
        // the pointer stays inside the caller's bytes and *size leaves out those 8 bytes.
        const uint8_t* chunk = container + LayerWord(container + 32 + 4 * i);
        if (LayerWord(chunk) == tag)
        {
            *size = LayerWord(chunk + 4);
            return chunk + 8;
        }
    }
    return nullptr;
}

// The shader-model 2 register files a feature-level 9 device runs the "Aon9" program with (the
// vs_2_0 and ps_2_0 counts): per register type, the number of registers, 0 for a type the stage
// cannot name at all. Types: 0 temporary, 1 input, 2 constant, 3 texture coordinate (pixel) or
// address (vertex), 4 rasteriser output, 5 colour output (vertex), 6 texture-coordinate output,
// 8 colour output (pixel), 10 sampler.
struct Model2Limits
{
    // A register number must be below its type's count, so a count of 0 refuses the type
    // altogether.
    uint32_t counts[11];
};
const Model2Limits kVertexModel2 = {{12, 16, 256, 1, 3, 2, 8, 0, 0, 0, 0}};
const Model2Limits kPixelModel2 = {{12, 2, 32, 8, 0, 0, 0, 0, 4, 0, 16}};

// True when every register the shader-model 2 program of the "Aon9" chunk names lies inside the
// stage's register files (and the program lies inside the chunk, ending with its end token).
bool Model2ProgramFits(const uint8_t* chunk, uint32_t size, D3D11LayerStage stage)
{
    // The header fields read next end at byte 16.
    if (size < 16)
        return false;
    const uint32_t programBytes = LayerWord(chunk + 8), programOffset = LayerWord(chunk + 12);
    // Subtracting the offset from size, once it is known not to exceed it, avoids the wrap that
    // adding two 32-bit values could give. Eight bytes is the least that holds a version token and
    // an end token.
    if (programOffset > size || programBytes > size - programOffset || programBytes < 8 || programBytes % 4 != 0)
        return false;
    // A stage other than pixel is measured against the vertex table.
    const Model2Limits& limits = stage == kD3D11LayerPixelStage ? kPixelModel2 : kVertexModel2;
    const uint8_t* program = chunk + programOffset;
    const uint32_t words = programBytes / 4;
    // Word 0 is the version token, so instructions start at word 1.
    for (uint32_t at = 1; at < words;)
    {
        const uint32_t token = LayerWord(program + 4 * at);
        const uint32_t opcode = token & 0xFFFF;
        if (opcode == 0xFFFF)
            return true;
        // A comment keeps its length in bits 16 to 30, other instructions keep their operand count
        // in bits 24 to 27. Both count the words after the token.
        const uint32_t operands = opcode == 0xFFFE ? (token >> 16) & 0x7FFF : (token >> 24) & 0xF;
        // An instruction may not claim more words than follow its token: with 10 words and at = 7,
        // two are left and a count of 3 fails.
        if (operands > words - at - 1)
            return false;
        // A comment holds no registers; a definition's four values and a declaration's usage
        // token are not register tokens.
        const uint32_t first = opcode == 0x1F ? 2 : 1, last = opcode == 0x51 ? 1 : operands;
        for (uint32_t k = first; opcode != 0xFFFE && k <= last; ++k)
        {
            const uint32_t operand = LayerWord(program + 4 * (at + k));
            // The register type is split: bits 28 to 30 are its low three bits, and bits 11 and 12
            // become its bits 3 and 4. For 0xA00F0803 that is 2 | 8 = 10, a sampler, with number
            // 3; it fits the pixel table's 16 and fails against the vertex table's 0.
            const uint32_t type = ((operand >> 28) & 7) | ((operand >> 8) & 0x18), number = operand & 0x7FF;
            // The split type can reach 31, so it must be compared with 11 before it indexes
            // counts.
            if (type >= 11 || number >= limits.counts[type])
                return false;
        }
        at += 1 + operands;
    }
    // The words ran out before an end token was met.
    return false;
}

// Program types of the version token per stage.
const uint32_t kProgramTypes[6] = {1, 0, 2, 3, 4, 5};

HRESULT CheckShader(D3D11LayerStage stage, const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                    D3D_FEATURE_LEVEL level)
{
    // Class linkage is not supported, so a non-null one fails like a bad container.
    if (linkage != nullptr || !D3D11LayerContainerIsValid(bytecode, length))
        return E_INVALIDARG;
    const uint8_t* container = static_cast<const uint8_t*>(bytecode);
    uint32_t size = 0;
    const uint8_t* program = LayerChunk(container, kLayerSHDR, &size);
    if (program == nullptr)
        program = LayerChunk(container, kLayerSHEX, &size);
    // The size test comes first because the two words after it are read from the chunk. The upper
    // half of the first word must name the stage; the second is the program's length in words,
    // which covers these two and may not pass the chunk's end. A chunk of 100 bytes allows 2 to
    // 25.
    if (program == nullptr || size < 8 || (LayerWord(program) >> 16) != kProgramTypes[stage] ||
        LayerWord(program + 4) < 2 || LayerWord(program + 4) > size / 4)
        return E_INVALIDARG;
    if (level < D3D_FEATURE_LEVEL_10_0)
    {
        // Feature level 9 runs the shader-model 2 twin, which must fit that model's registers.
        const uint8_t* aon9 = LayerChunk(container, kLayerAon9, &size);
        if (aon9 == nullptr || !Model2ProgramFits(aon9, size, stage))
            return E_INVALIDARG;
    }
    return S_OK;
}

// Shared body of the shader creators; the type to construct is deduced from the caller's out
// pointer. It returns an object only with S_OK, and *shader is null after a failure.
template <typename Shader>
HRESULT MakeLayerShader(const char* name, D3D11LayerStage stage, const void* bytecode, size_t length,
                        ID3D11ClassLinkage* linkage, D3D_FEATURE_LEVEL level, Shader** shader)
{
    GetD3D11Layer().Record(name, {int64_t(length), LayerArg(linkage)});
    // Remembers the position of the call just recorded, so that RecordMade can tie the new object
    // to it.
    const size_t callIndex = GetD3D11Layer().calls.size() - 1;
    *shader = nullptr;
    // A queued failure is returned before the bytecode is looked at, so it wins over E_INVALIDARG.
    HRESULT result = NextShaderResult();
    if (result == S_OK)
        result = CheckShader(stage, bytecode, length, linkage, level);
    if (result != S_OK)
        return result;
    *shader = new Shader(bytecode, length);
    GetD3D11Layer().RecordMade(callIndex, *shader);
    return S_OK;
}
}  // namespace

bool D3D11LayerContainerIsValid(const void* bytes, size_t size)
{
    const uint8_t* container = static_cast<const uint8_t*>(bytes);
    // The 32 bytes required first cover the header fields read here. The stored size must equal
    // the given size exactly, so trailing bytes are refused too.
    if (container == nullptr || size < 32 || LayerWord(container) != 0x43425844 || LayerWord(container + 24) != size)
        return false;
    const size_t count = LayerWord(container + 28);
    // Bounds the offset table before it is read, and keeps 32 + 4 * count below from overflowing.
    // A container of 100 bytes may list at most (100 - 32) / 4 = 17 chunks.
    if (count > (size - 32) / 4)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t offset = LayerWord(container + 32 + 4 * i);
        // A chunk must start after the table, leave room for its 8-byte header and end inside the
        // container. The order matters: the size field is read only once the offset is known to be
        // in range.
        if (offset < 32 + 4 * count || offset > size - 8 || LayerWord(container + offset + 4) > size - offset - 8)
            return false;
    }
    uint8_t digest[16];
    // The digest sits in bytes 4 to 19, so the checksum covers what follows it, from byte 20 to
    // the end.
    D3D11LayerContainerChecksum(container + 20, size - 20, digest);
    return std::memcmp(digest, container + 4, 16) == 0;
}

D3D11LayerShader::D3D11LayerShader(D3D11LayerStage stage, const void* bytecode, size_t length)
    : m_Stage(stage)
{
    // The bytes are copied, so the caller may free its bytecode after creation. With a null
    // pointer the copy stays empty whatever length says.
    if (bytecode != nullptr)
        m_Bytecode.assign(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + length);
}

ID3D11InputLayout::ID3D11InputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature,
                                     size_t length)
    : m_Signature(static_cast<const uint8_t*>(signature), static_cast<const uint8_t*>(signature) + length)
{
    for (UINT i = 0; i < count; ++i)
    {
        const D3D11_INPUT_ELEMENT_DESC& e = elements[i];
        m_Elements.push_back({e.SemanticName, e.SemanticIndex, e.Format, e.InputSlot, e.AlignedByteOffset,
                              e.InputSlotClass, e.InstanceDataStepRate});
    }
}

HRESULT ID3D11Device::CreateVertexShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                         ID3D11VertexShader** shader)
{
    return MakeLayerShader("CreateVertexShader", kD3D11LayerVertexStage, bytecode, length, linkage, m_Level, shader);
}

HRESULT ID3D11Device::CreatePixelShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                        ID3D11PixelShader** shader)
{
    return MakeLayerShader("CreatePixelShader", kD3D11LayerPixelStage, bytecode, length, linkage, m_Level, shader);
}

HRESULT ID3D11Device::CreateGeometryShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                           ID3D11GeometryShader** shader)
{
    return MakeLayerShader("CreateGeometryShader", kD3D11LayerGeometryStage, bytecode, length, linkage, m_Level,
                           shader);
}

HRESULT ID3D11Device::CreateHullShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                       ID3D11HullShader** shader)
{
    return MakeLayerShader("CreateHullShader", kD3D11LayerHullStage, bytecode, length, linkage, m_Level, shader);
}

HRESULT ID3D11Device::CreateDomainShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                         ID3D11DomainShader** shader)
{
    return MakeLayerShader("CreateDomainShader", kD3D11LayerDomainStage, bytecode, length, linkage, m_Level, shader);
}

// Succeeds only if each signature input that is not a system value has a matching element.
// Elements that match no input are accepted, and count may be 0 with null elements.
HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* signature,
                                        size_t length, ID3D11InputLayout** layout)
{
    GetD3D11Layer().Record("CreateInputLayout", {int64_t(count), int64_t(length)});
    const size_t callIndex = GetD3D11Layer().calls.size() - 1;
    *layout = nullptr;
    const HRESULT result = NextShaderResult();
    if (result != S_OK)
        return result;
    if ((count != 0 && elements == nullptr) || !D3D11LayerContainerIsValid(signature, length))
        return E_INVALIDARG;
    uint32_t size = 0;
    const uint8_t* inputs = LayerChunk(static_cast<const uint8_t*>(signature), kLayerISGN, &size);
    // The chunk opens with the input count in an 8-byte header, followed by 24 bytes per input. A
    // chunk of 80 bytes can hold (80 - 8) / 24 = 3 inputs.
    if (inputs == nullptr || size < 8 || LayerWord(inputs) > (size - 8) / 24)
        return E_INVALIDARG;
    for (uint32_t i = 0; i < LayerWord(inputs); ++i)
    {
        const uint8_t* element = inputs + 8 + 24 * i;
        const uint32_t nameOffset = LayerWord(element);
        // Name offsets count from the chunk's data. The name must end with a zero byte inside the
        // chunk, or strcasecmp would read past it.
        if (nameOffset >= size || std::memchr(inputs + nameOffset, 0, size - nameOffset) == nullptr)
            return E_INVALIDARG;
        const char* name = reinterpret_cast<const char*>(inputs + nameOffset);
        bool found = false;
        // Semantic names match without regard to case, but the index must be equal: "position" 0
        // satisfies POSITION 0 and not POSITION 1.
        for (UINT e = 0; e < count && !found; ++e)
            found = elements[e].SemanticName != nullptr && strcasecmp(elements[e].SemanticName, name) == 0 &&
                    elements[e].SemanticIndex == LayerWord(element + 4);
        // System values are made by the pipeline, not read from vertex buffers.
        if (!found && LayerWord(element + 8) == 0)
        {
            GetD3D11Layer().RecordError(std::string("CreateInputLayout without an element for input ") + name);
            return E_INVALIDARG;
        }
    }
    *layout = new ID3D11InputLayout(elements, count, signature, length);
    GetD3D11Layer().RecordMade(callIndex, *layout);
    return S_OK;
}

HRESULT ID3D11Device::CreateComputeShader(const void* bytecode, size_t length, ID3D11ClassLinkage* linkage,
                                          ID3D11ComputeShader** shader)
{
    // This refusal is recorded like other calls but leaves the result queue untouched, so a queued
    // result stays for the next creation.
    if (m_Level < D3D_FEATURE_LEVEL_11_0)
    {
        GetD3D11Layer().Record("CreateComputeShader", {int64_t(length), LayerArg(linkage)});
        *shader = nullptr;
        return E_INVALIDARG;
    }
    return MakeLayerShader("CreateComputeShader", kD3D11LayerComputeStage, bytecode, length, linkage, m_Level, shader);
}

// Callers pass a kD3D11Layer stage constant, which indexes m_Shaders unchecked. A null shader
// unbinds the stage.
void ID3D11DeviceContext::SetShader(const char* name, int stage, ID3D11DeviceChild* shader)
{
    GetD3D11Layer().Record(name, {LayerArg(shader)});
    // The new reference is taken before the old one is dropped; otherwise rebinding the same
    // shader could destroy it when the slot holds its last reference.
    if (shader != nullptr)
        shader->AddRef();
    if (m_Shaders[stage] != nullptr)
        m_Shaders[stage]->Release();
    m_Shaders[stage] = shader;
}

void ID3D11DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT)
{
    SetShader("VSSetShader", kD3D11LayerVertexStage, shader);
}

void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT)
{
    SetShader("PSSetShader", kD3D11LayerPixelStage, shader);
}

void ID3D11DeviceContext::GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const*, UINT)
{
    SetShader("GSSetShader", kD3D11LayerGeometryStage, shader);
}

void ID3D11DeviceContext::HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const*, UINT)
{
    SetShader("HSSetShader", kD3D11LayerHullStage, shader);
}

void ID3D11DeviceContext::DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const*, UINT)
{
    SetShader("DSSetShader", kD3D11LayerDomainStage, shader);
}

void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout* layout)
{
    GetD3D11Layer().Record("IASetInputLayout", {LayerArg(layout)});
    // Same order as in SetShader, for the same reason.
    if (layout != nullptr)
        layout->AddRef();
    if (m_InputLayout != nullptr)
        m_InputLayout->Release();
    m_InputLayout = layout;
}

// Drops the context's references without recording a call. Slots are set to null, so running it
// twice releases nothing twice.
void ID3D11DeviceContext::ClearShaderBindings()
{
    for (ID3D11DeviceChild*& shader : m_Shaders)
    {
        if (shader != nullptr)
            shader->Release();
        shader = nullptr;
    }
    if (m_InputLayout != nullptr)
        m_InputLayout->Release();
    m_InputLayout = nullptr;
}
