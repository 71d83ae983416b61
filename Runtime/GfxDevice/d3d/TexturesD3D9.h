#pragma once
// TexturesD3D9: the Direct3D 9 device's table from texture identifiers to Direct3D textures with
// each texture's sampler settings, and their binding to pixel and vertex samplers. Runs on the
// thread that owns the Direct3D 9 device.
#include <map>
#include "Platform/D3D9/D3D9Interfaces.h"
#include "Platform/Prophecy/PixelFormat.h"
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

// How one TextureFormat is stored: the format used for sizes and conversions, the Direct3D
// format, its bytes per pixel and its pixel layout (empty where the data are copied as blocks or
// converted by ConvertAlpha16Level).
struct D3D9TextureFormatRecord
{
    int textureFormat;
    D3DFORMAT d3dFormat;
    int bytesPerPixel;
    Prophecy::PixelFormat layout;
};

// The two 16-bit layouts built when the process starts: A4R4G4B4 (masks 0xF00, 0xF0, 0xF, 0xF000)
// and A8L8 (luminance 0xFF in red, green and blue, alpha 0xFF00).
extern const Prophecy::PixelFormat kD3D9PixelFormatA4R4G4B4;
extern const Prophecy::PixelFormat kD3D9PixelFormatA8L8;

// The record a texture of the format is stored with: the default format's with useDefault, the
// A8L8 record for Alpha8 without D3DFMT_A8, the default for DXT without DXT support and for any
// format the adapter lacks.
const D3D9TextureFormatRecord& GetD3D9TextureFormatInfo(int format, bool useDefault);
// One Alpha16 image into a locked level: L16 rows copied, L8 the high byte of each value, any
// other format 32-bit pixels with alpha 0xFF and the high byte in red, green and blue.
void ConvertAlpha16Level(int width, int height, D3DFORMAT format, const UInt8* source, UInt8* destination,
                         int destinationPitch);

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

    // Uploads into managed-pool textures. A known identifier whose texture has the same size,
    // format and level count is written in place; one that differs is made again (the old texture
    // released and unregistered); one whose creation failed takes nothing until it is deleted.
    void UploadTexture2D(GfxTextureId id, int dimension, const UInt8* data, int width, int height, int format,
                         int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage, int colorSpace);
    void UploadTextureSubData2D(GfxTextureId id, const UInt8* data, int mipLevel, int x, int y, int width, int height,
                                int format, int colorSpace);
    void UploadTextureCube(GfxTextureId id, const UInt8* data, int faceDataSize, int edge, int format, int mipCount,
                           UInt32 uploadFlags, int colorSpace);
    void UploadTexture3D(GfxTextureId id, const UInt8* data, int width, int height, int depth, int format,
                         int mipCount, UInt32 uploadFlags);

    TexturesD3D9(const TexturesD3D9&) = delete;
    TexturesD3D9& operator=(const TexturesD3D9&) = delete;

private:
    // The entry's texture when it can take an upload of that shape: a managed texture of the type,
    // format, size and level count. A texture of another shape is released (and unregistered) and
    // the entry erased, so that the caller creates it again. outFailed: a failed creation's entry.
    IDirect3DBaseTexture9* FindUploadTarget(GfxTextureId id, D3DRESOURCETYPE type, D3DFORMAT format, UINT width,
                                            UINT height, UINT depth, UINT levels, bool& outFailed);
    void ReleaseEntryTexture(D3D9TextureEntry& entry);

    typedef std::map<GfxTextureId, D3D9TextureEntry, std::less<GfxTextureId>,
                     stl_allocator<std::pair<const GfxTextureId, D3D9TextureEntry>, kMemGfxDeviceId> > TextureMap;
    TextureMap m_Textures;
};
