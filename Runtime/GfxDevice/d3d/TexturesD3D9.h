#pragma once
// TexturesD3D9: the Direct3D 9 device's table from texture identifiers to Direct3D textures with
// each texture's sampler settings, and their binding to pixel and vertex samplers. Runs on the
// thread that owns the Direct3D 9 device.
#include <map>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct D3D9TextureEntry
{
    IDirect3DBaseTexture9* texture;  // owned; null when its creation failed
    D3DTEXTUREADDRESS address;       // U, V and W
    D3DTEXTUREFILTERTYPE minFilter, magFilter, mipFilter;
    DWORD maxAnisotropy;
    UInt8 sRGB;
};

class TexturesD3D9
{
public:
    TexturesD3D9() {}
    // Releases every texture still in the table.
    ~TexturesD3D9();

    // Inserts a default entry (clamp, point filtering) holding the texture; an identifier already
    // present keeps its entry. The table owns the texture from here on.
    void AddTexture(GfxTextureId id, IDirect3DBaseTexture9* texture);
    // The entry's texture; null for an unknown identifier.
    IDirect3DBaseTexture9* GetTexture(GfxTextureId id) const;
    // Forgets the entry without releasing its texture (its maker releases it).
    void RemoveTexture(GfxTextureId id);
    // Binds the texture and all its sampler states on the stage's sampler (vertex units from
    // D3DVERTEXTEXTURESAMPLER0); false, touching nothing, for an unknown identifier.
    bool SetTexture(ShaderType shaderType, int unit, GfxTextureId id);
    // Updates the entry only; the next bind applies it. Unknown identifiers are ignored.
    void SetTextureParams(GfxTextureId id, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace);
    // Releases (with its memory registration) and forgets the texture; unknown identifiers are ignored.
    void DeleteTexture(GfxTextureId id);
    const D3D9TextureEntry* FindEntry(GfxTextureId id) const;

    TexturesD3D9(const TexturesD3D9&) = delete;
    TexturesD3D9& operator=(const TexturesD3D9&) = delete;

private:
    typedef std::map<GfxTextureId, D3D9TextureEntry, std::less<GfxTextureId>,
                     stl_allocator<std::pair<const GfxTextureId, D3D9TextureEntry>, kMemGfxDeviceId> > TextureMap;
    TextureMap m_Textures;
};
