// Interned input signatures and the input-layout caches.
#include "Runtime/GfxDevice/d3d11/D3D11InputLayoutCache.h"
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/ShaderContainerD3D11.h"

namespace
{
// Process-wide rather than a member of the cache: GetInputLayout reads it as a hidden input, so
// the same channels can give different layouts before and after a program change.
const D3D11InputSignature* s_CurrentSignature = nullptr;
// Compared by address only, and no reference is taken here; ClearInputLayouts resets it before it
// releases the layouts.
ID3D11InputLayout* s_LastLayout = nullptr;

struct ChannelTemplate
{
    const char* name;
    UINT index;
    // Format of the element when the mesh lacks the channel. The element is still declared,
    // because Direct3D refuses a layout that leaves an input of the signature without an element.
    DXGI_FORMAT absentFormat;
};
const ChannelTemplate kChannelTemplates[kShaderChannelCount] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT}, {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM},     {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT},    {"TANGENT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT},
};

// Maps a mesh channel to its DXGI format. Floats take 1 to 4 components, halves only 2 or 4 (DXGI
// has no three-component 16-bit float format), and colours ignore the dimension because one packed
// value holds the four bytes.
DXGI_FORMAT ChannelFormat(const ChannelInfo& channel)
{
    if (channel.format == kVertexFormatFloat && channel.dimension >= 1 && channel.dimension <= 4)
    {
        const DXGI_FORMAT floats[4] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT,
                                       DXGI_FORMAT_R32G32B32A32_FLOAT};
        return floats[channel.dimension - 1];
    }
    if (channel.format == kVertexFormatHalf && channel.dimension == 2)
        return DXGI_FORMAT_R16G16_FLOAT;
    if (channel.format == kVertexFormatHalf && channel.dimension == 4)
        return DXGI_FORMAT_R16G16B16A16_FLOAT;
    if (channel.format == kVertexFormatColor)
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    // Other combinations, such as a half of dimension 3, end here; CreateInputLayout then refuses
    // the element and GetInputLayout returns null.
    return DXGI_FORMAT_UNKNOWN;
}
}  // namespace

// Orders by size first and by bytes only between equal sizes, so memcmp stays inside both arrays.
// The set compares contents this way although it stores pointers, which is what makes interning
// work.
bool D3D11InputLayoutCache::SignatureLess::operator()(const D3D11InputSignature* a, const D3D11InputSignature* b) const
{
    if (a->size() != b->size())
        return a->size() < b->size();
    return std::memcmp(a->data(), b->data(), a->size()) < 0;
}

// Channels are compared as raw bytes, the signature by address. The address is enough because
// equal signatures are interned to one array; a signature that did not come from
// InternInputSignature would get entries of its own.
bool D3D11InputLayoutCache::LayoutKey::operator<(const LayoutKey& other) const
{
    const int order = std::memcmp(channels, other.channels, sizeof(channels));
    if (order != 0)
        return order < 0;
    return signature < other.signature;
}

D3D11InputLayoutCache::~D3D11InputLayoutCache()
{
    // Layouts go first, while the signatures that key them still exist.
    ClearInputLayouts();
    for (D3D11InputSignature* signature : m_Signatures)
        VORNA_DELETE(signature, kMemVertexData);
}

const D3D11InputSignature* D3D11InputLayoutCache::InternInputSignature(const void* bytecode, size_t size)
{
    const UInt8* chunk = FindShaderChunk(bytecode, size, kShaderChunkInputSignature);
    if (chunk == nullptr)
        return nullptr;
    // The candidate is built in full before the lookup, since the set can only compare finished
    // arrays. It then either becomes the stored signature or is deleted below.
    D3D11InputSignature* signature = VORNA_NEW(D3D11InputSignature, kMemVertexData)(kMemVertexData);
    if (!WriteShaderContainerToArray(&chunk, 1, *signature))
    {
        VORNA_DELETE(signature, kMemVertexData);
        return nullptr;
    }
    // When an equal signature is present, insert leaves the set unchanged and its iterator points
    // at the older array. That one is returned, so earlier pointers stay the identity of these
    // bytes.
    const auto inserted = m_Signatures.insert(signature);
    if (!inserted.second)
        VORNA_DELETE(signature, kMemVertexData);
    return *inserted.first;
}

// Looks up the channels with the current signature and creates the layout on a miss. The cache
// keeps the one reference, so callers must not release the result, and it is valid until
// ClearInputLayouts.
ID3D11InputLayout* D3D11InputLayoutCache::GetInputLayout(const ChannelInfo channels[kShaderChannelCount])
{
    if (s_CurrentSignature == nullptr)
        return nullptr;
    LayoutKey key;
    std::memcpy(key.channels, channels, sizeof(key.channels));
    key.signature = s_CurrentSignature;
    const auto found = m_Layouts.find(key);
    if (found != m_Layouts.end())
        return found->second;
    D3D11_INPUT_ELEMENT_DESC elements[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelTemplate& t = kChannelTemplates[c];
        // Dimension 0 marks an absent channel. Its element reads stream 0 at offset 0 in the
        // template's format, which satisfies the signature but supplies no meaningful value.
        const bool present = channels[c].dimension != 0;
        elements[c] = {t.name, t.index, present ? ChannelFormat(channels[c]) : t.absentFormat,
                       present ? UINT(channels[c].stream) : 0u, present ? UINT(channels[c].offset) : 0u,
                       D3D11_INPUT_PER_VERTEX_DATA, 0};
    }
    ID3D11InputLayout* layout = nullptr;
    GetD3D11Device()->CreateInputLayout(elements, kShaderChannelCount, s_CurrentSignature->data(),
                                        s_CurrentSignature->size(), &layout);
    SetD3D11DebugName(layout, "InputLayout-6");
    // Refused layouts are not cached, so the same request tries the creation again.
    if (layout != nullptr)
        m_Layouts.insert(std::make_pair(key, layout));
    return layout;
}

ID3D11InputLayout* D3D11InputLayoutCache::GetInputLayoutForChannelMask(UInt32 channelMask)
{
    ChannelInfo channels[kShaderChannelCount];
    // Zeroing matters twice: channels outside the mask must have dimension 0, and the key compares
    // these bytes, so leftovers would create duplicate layouts.
    std::memset(channels, 0, sizeof(channels));
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((channelMask & (1u << c)) != 0)
        {
            channels[c].stream = 0;
            // Channels are packed in ascending channel order without gaps, so the vertices must be
            // written in that order. The offset is stored in one byte and must stay below 256.
            channels[c].offset = UInt8(offset);
            channels[c].format = UInt8(GetDefaultChannelFormat(c));
            channels[c].dimension = UInt8(GetDefaultChannelDimension(c));
            offset += GetDefaultChannelByteSize(c);
        }
    return GetInputLayout(channels);
}

ID3D11InputLayout* D3D11InputLayoutCache::GetImmediateInputLayout(const D3D11InputSignature* signature)
{
    if (signature == nullptr)
        return nullptr;
    const auto found = m_ImmediateLayouts.find(signature);
    if (found != m_ImmediateLayouts.end())
        return found->second;
    D3D11_INPUT_ELEMENT_DESC elements[12] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // Position, normal and colour take 12 + 12 + 4 = 28 bytes, so TEXCOORD i starts at 28 + 12 *
    // i: set 7 starts at 112 and ends at 124, the size of the vertex.
    for (UINT i = 0; i < 8; ++i)
        elements[3 + i] = {"TEXCOORD", i, DXGI_FORMAT_R32G32B32_FLOAT, 0, 28 + 12 * i, D3D11_INPUT_PER_VERTEX_DATA, 0};
    // The immediate vertex has no tangent: the element reads the position's bytes.
    elements[11] = {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
    ID3D11InputLayout* layout = nullptr;
    GetD3D11Device()->CreateInputLayout(elements, 12, signature->data(), signature->size(), &layout);
    SetD3D11DebugName(layout, "InputLayoutImmediate");
    if (layout != nullptr)
        m_ImmediateLayouts.insert(std::make_pair(signature, layout));
    return layout;
}

void D3D11InputLayoutCache::ClearInputLayouts()
{
    // A released layout's address may be reused by a new one; if it were remembered,
    // SetInputLayout would take the new layout for the one already set and skip the bind.
    s_LastLayout = nullptr;
    for (auto& entry : m_Layouts)
        entry.second->Release();
    for (auto& entry : m_ImmediateLayouts)
        entry.second->Release();
    m_Layouts.clear();
    m_ImmediateLayouts.clear();
}

D3D11InputLayoutCache& GetD3D11InputLayouts()
{
    // Never destroyed: programs keep pointers to the signatures until the process ends.
    static D3D11InputLayoutCache* s_Cache = VORNA_NEW(D3D11InputLayoutCache, kMemVertexData)();
    return *s_Cache;
}

void SetCurrentInputSignature(const D3D11InputSignature* signature) { s_CurrentSignature = signature; }
const D3D11InputSignature* GetCurrentInputSignature() { return s_CurrentSignature; }

void SetInputLayout(ID3D11DeviceContext* context, ID3D11InputLayout* layout)
{
    if (layout == s_LastLayout)
        return;
    // One value is remembered for the process, not one per context, so it describes the context
    // only while layouts are set through this function.
    s_LastLayout = layout;
    context->IASetInputLayout(layout);
}

void ForgetInputLayout() { s_LastLayout = nullptr; }
