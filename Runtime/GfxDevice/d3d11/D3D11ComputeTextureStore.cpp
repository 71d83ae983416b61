// The texture store as the compute path reaches it.
#include "Runtime/GfxDevice/d3d11/D3D11ComputeTextureStore.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"

// An unknown texture and an entry without the view both give null, so a caller cannot tell the two
// apart.
ID3D11ShaderResourceView* D3D11ComputeTextureStore::GetShaderView(GfxTextureId texture)
{
    const D3D11TextureEntry* entry = m_Store.GetTextureEntry(texture);
    return entry != nullptr ? entry->shaderView : nullptr;
}

ID3D11UnorderedAccessView* D3D11ComputeTextureStore::GetRandomWriteView(GfxTextureId texture)
{
    const D3D11TextureEntry* entry = m_Store.GetTextureEntry(texture);
    // The entry keeps this view under another pointer type, hence the cast, which the shader view
    // does not need.
    return entry != nullptr ? static_cast<ID3D11UnorderedAccessView*>(entry->randomWriteView) : nullptr;
}

// Compares texture IDs, not views, so a match is found whichever view of the texture is bound.
// Either active surface may be null and then simply does not match.
bool D3D11ComputeTextureStore::IsBoundAsTarget(GfxTextureId texture)
{
    const D3D11ColorSurface* color = GetD3D11ActiveColorSurface();
    const D3D11DepthSurface* depth = GetD3D11ActiveDepthSurface();
    return (color != nullptr && color->textureId == texture) || (depth != nullptr && depth->textureId == texture);
}

void D3D11ComputeTextureStore::SetComputeSampler(GfxTextureId texture, int slot)
{
    // The entry holds only a sampler key, and the store turns it into the API object. Without an
    // entry or a context the slot keeps its earlier sampler.
    const D3D11TextureEntry* entry = m_Store.GetTextureEntry(texture);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (entry == nullptr || context == nullptr)
        return;
    ID3D11SamplerState* sampler = m_Store.GetSampler(entry->sampler);
    context->CSSetSamplers(UINT(slot), 1, &sampler);
}

void D3D11ComputeTextureStore::SetBuiltinComputeSampler(int kind, int slot)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    ID3D11SamplerState* sampler = m_Store.GetBuiltinSampler(kind);
    // The call takes an array of samplers, so the address of the local pointer serves as an array
    // of one.
    context->CSSetSamplers(UINT(slot), 1, &sampler);
}
