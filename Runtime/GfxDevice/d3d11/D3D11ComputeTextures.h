#pragma once
// What the compute path needs of the texture store: a texture's views, whether it is the texture
// of a bound target, and its sampler (by the texture's sampler key) or a built-in sampler bound
// on the compute stage. Null views for an ID without an entry or an entry without the view.
#include "Platform/D3D11/D3D11Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class D3D11ComputeTextures
{
public:
    virtual ~D3D11ComputeTextures() {}
    virtual ID3D11ShaderResourceView* GetShaderView(GfxTextureId texture) = 0;
    virtual ID3D11UnorderedAccessView* GetRandomWriteView(GfxTextureId texture) = 0;
    // True when the texture is that of the bound colour surface or of the bound depth surface.
    virtual bool IsBoundAsTarget(GfxTextureId texture) = 0;
    virtual void SetComputeSampler(GfxTextureId texture, int slot) = 0;
    // Kinds 0-3 of the built-in samplers.
    virtual void SetBuiltinComputeSampler(int kind, int slot) = 0;
};
