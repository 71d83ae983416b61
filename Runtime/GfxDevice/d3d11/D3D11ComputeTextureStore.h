#pragma once
// The compute path's view of the device's texture store: entries' shader and random-write views,
// their samplers by sampler key and the built-in samplers bound on the compute stage, and whether
// a texture is that of the active colour or depth surface.
#include "Runtime/GfxDevice/d3d11/D3D11ComputeTextures.h"

class TexturesD3D11;

class D3D11ComputeTextureStore : public D3D11ComputeTextures
{
public:
    explicit D3D11ComputeTextureStore(TexturesD3D11& store) : m_Store(store) {}
    ID3D11ShaderResourceView* GetShaderView(GfxTextureId texture) override;
    ID3D11UnorderedAccessView* GetRandomWriteView(GfxTextureId texture) override;
    bool IsBoundAsTarget(GfxTextureId texture) override;
    void SetComputeSampler(GfxTextureId texture, int slot) override;
    void SetBuiltinComputeSampler(int kind, int slot) override;

private:
    TexturesD3D11& m_Store;
};
