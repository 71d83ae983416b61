#pragma once
// Input layouts of the Direct3D 11 device: the input signatures of vertex programs, interned so
// that equal signatures share one stored array (its address identifies it), and one input
// layout per (six channel descriptions, signature) plus one immediate-mode layout per
// signature, made on first use. Used on the thread that owns the device.
#include <map>
#include <set>
#include "Platform/D3D11/D3D11Shaders.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Shaders/VBO.h"
#include "Runtime/Utilities/dynamic_array.h"

// A one-chunk container holding a vertex program's "ISGN" chunk, with its checksum.
typedef dynamic_array<UInt8> D3D11InputSignature;

class D3D11InputLayoutCache
{
public:
    D3D11InputLayoutCache() = default;
    ~D3D11InputLayoutCache();
    D3D11InputLayoutCache(const D3D11InputLayoutCache&) = delete;
    D3D11InputLayoutCache& operator=(const D3D11InputLayoutCache&) = delete;

    // The interned signature of the bytecode's "ISGN" chunk, or null when it has none (or the
    // container is malformed). Signatures live as long as the cache.
    const D3D11InputSignature* InternInputSignature(const void* bytecode, size_t size);
    // The layout of the channels against the current signature; null without a current
    // signature or when the runtime refuses the layout.
    ID3D11InputLayout* GetInputLayout(const ChannelInfo channels[kShaderChannelCount]);
    // The channels of the mask packed in one stream at their default formats, then GetInputLayout.
    ID3D11InputLayout* GetInputLayoutForChannelMask(UInt32 channelMask);
    // The twelve-element layout of the 124-byte immediate vertex; null for a null signature.
    ID3D11InputLayout* GetImmediateInputLayout(const D3D11InputSignature* signature);
    // Forgets the layout set last and releases every layout (signatures stay).
    void ClearInputLayouts();

    size_t GetSignatureCount() const { return m_Signatures.size(); }
    size_t GetLayoutCount() const { return m_Layouts.size() + m_ImmediateLayouts.size(); }

private:
    struct SignatureLess
    {
        bool operator()(const D3D11InputSignature* a, const D3D11InputSignature* b) const;
    };
    struct LayoutKey
    {
        ChannelInfo channels[kShaderChannelCount];
        const D3D11InputSignature* signature;
        bool operator<(const LayoutKey& other) const;
    };
    std::set<D3D11InputSignature*, SignatureLess, stl_allocator<D3D11InputSignature*, kMemVertexDataId> > m_Signatures;
    std::map<LayoutKey, ID3D11InputLayout*, std::less<LayoutKey>,
             stl_allocator<std::pair<const LayoutKey, ID3D11InputLayout*>, kMemVertexDataId> >
        m_Layouts;
    std::map<const D3D11InputSignature*, ID3D11InputLayout*, std::less<const D3D11InputSignature*>,
             stl_allocator<std::pair<const D3D11InputSignature* const, ID3D11InputLayout*>, kMemVertexDataId> >
        m_ImmediateLayouts;
};

// The device's cache (made on first use; its layouts are released by ShutdownD3D11).
D3D11InputLayoutCache& GetD3D11InputLayouts();
// The signature of the vertex program in use (set when a program is applied), or null.
void SetCurrentInputSignature(const D3D11InputSignature* signature);
const D3D11InputSignature* GetCurrentInputSignature();
// IASetInputLayout only when the layout differs from the one set last.
void SetInputLayout(ID3D11DeviceContext* context, ID3D11InputLayout* layout);
// Forgets the layout set last (after the context's state was cleared).
void ForgetInputLayout();
