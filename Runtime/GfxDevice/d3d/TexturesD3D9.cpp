#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

namespace
{
const char kTexturesD3D9Source[] = "Runtime/GfxDevice/d3d/TexturesD3D9";
enum { kTexFilterNearest = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
}

TexturesD3D9::~TexturesD3D9()
{
    for (TextureMap::value_type& entry : m_Textures)
        if (entry.second.texture != nullptr)
        {
            UnregisterExternalAllocation(entry.second.texture, kTexturesD3D9Source, 627);
            entry.second.texture->Release();
        }
}

void TexturesD3D9::AddTexture(GfxTextureId id, IDirect3DBaseTexture9* texture)
{
    const D3D9TextureEntry entry = {texture, D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 1, 0};
    m_Textures.insert(std::make_pair(id, entry));
}

const D3D9TextureEntry* TexturesD3D9::FindEntry(GfxTextureId id) const
{
    TextureMap::const_iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

IDirect3DBaseTexture9* TexturesD3D9::GetTexture(GfxTextureId id) const
{
    const D3D9TextureEntry* entry = FindEntry(id);
    return entry != nullptr ? entry->texture : nullptr;
}

void TexturesD3D9::RemoveTexture(GfxTextureId id) { m_Textures.erase(id); }

bool TexturesD3D9::SetTexture(ShaderType shaderType, int unit, GfxTextureId id)
{
    const D3D9TextureEntry* entry = FindEntry(id);
    IDirect3DDevice9* device = GetD3D9Device();
    if (entry == nullptr || device == nullptr)
        return false;
    const DWORD sampler = shaderType == kShaderVertex     ? DWORD(D3DVERTEXTEXTURESAMPLER0 + unit)
                          : shaderType == kShaderFragment ? DWORD(unit)
                                                          : 0;
    device->SetTexture(sampler, entry->texture);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, entry->address);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, entry->address);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSW, entry->address);
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, entry->minFilter);
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, entry->magFilter);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, entry->mipFilter);
    device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, entry->maxAnisotropy);
    device->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, entry->sRGB);
    return true;
}

void TexturesD3D9::SetTextureParams(GfxTextureId id, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                                    int colorSpace)
{
    TextureMap::iterator it = m_Textures.find(id);
    if (it == m_Textures.end())
        return;
    D3D9TextureEntry& entry = it->second;
    const GraphicsCaps& caps = gGraphicsCaps;
    const int anisotropy =
        caps.hasAnisoFilter && texDim != kTexDim3D ? std::max(1, std::min(anisoLevel, caps.maxAnisoLevel)) : 1;
    entry.maxAnisotropy = DWORD(anisotropy);
    entry.address = wrap == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    if (filter == kTexFilterTrilinear && !hasMipMap)
        filter = kTexFilterBilinear;
    const D3DTEXTUREFILTERTYPE filtered = filter == kTexFilterNearest ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    entry.minFilter = entry.magFilter = filtered;
    if (anisotropy > 1)
    {
        entry.minFilter = D3DTEXF_ANISOTROPIC;
        if (caps.d3d.d3dcaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
            entry.magFilter = D3DTEXF_ANISOTROPIC;
    }
    entry.mipFilter = filter == kTexFilterTrilinear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    entry.sRGB = colorSpace == 1 || colorSpace == 2 ? 1 : 0;
}

void TexturesD3D9::DeleteTexture(GfxTextureId id)
{
    TextureMap::iterator it = m_Textures.find(id);
    if (it == m_Textures.end())
        return;
    if (it->second.texture != nullptr)
    {
        UnregisterExternalAllocation(it->second.texture, kTexturesD3D9Source, 627);
        it->second.texture->Release();
    }
    m_Textures.erase(it);
}
