#pragma once
// Texture uploads compared across backends: a Direct3D 9 device on an adapter that stores every
// format natively, the test's own decoding of a Direct3D 9 level into RGBA bytes, and the images
// of every format (each level, DXT through stb_dxt) that the comparisons upload.
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTexturePixels.h"

// A device on an adapter that stores every format natively (A8, L8, A8L8, L16, DXT), with
// mipmapped 2D and cube textures; cases take formats away.
struct D3D9TextureDevice
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ScopedGfxDevice current{device};
    D3D9TextureDevice()
    {
        if (device == nullptr)
            return;
        GraphicsCaps& caps = gGraphicsCaps;
        for (bool& has : caps.d3d.hasTextureFormat)
            has = true;
        caps.d3d.hasTextureFormat[0] = caps.d3d.hasTextureFormat[6] = false;
        caps.d3d.hasTextureFormatA8 = caps.d3d.hasTextureFormatL8 = true;
        caps.d3d.hasTextureFormatA8L8 = caps.d3d.hasTextureFormatL16 = true;
        caps.d3d.defaultTextureFormat = kTexFormatARGB32;
        caps.d3d.d3dcaps.TextureCaps |= D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
        caps.hasS3TCCompression = true;
        caps.threeUnitRenderPath = false;
        caps.maxTextureSize = 4096;
    }
    IDirect3DTexture9* Texture2D(GfxTextureId id)
    {
        IDirect3DBaseTexture9* texture = device->GetTextures().GetTexture(id);
        return texture != nullptr && texture->GetType() == D3DRTYPE_TEXTURE ? static_cast<IDirect3DTexture9*>(texture)
                                                                           : nullptr;
    }
    Bytes Level(GfxTextureId id, UINT level)
    {
        IDirect3DTexture9* texture = Texture2D(id);
        return texture != nullptr && texture->Level(level) != nullptr ? texture->Level(level)->GetBytes() : Bytes();
    }
    D3DFORMAT StoredFormat(GfxTextureId id)
    {
        IDirect3DTexture9* texture = Texture2D(id);
        return texture != nullptr ? texture->Level(0)->Desc().Format : D3DFMT_UNKNOWN;
    }
};

// A value of that many bits scaled to 0..255, rounded.
UInt8 ExpandTextureBits(unsigned value, int bits);
// A Direct3D level as a sampler reads it, in RGBA bytes (the test's own decoding of each format).
Bytes SampleD3D9Level(IDirect3DSurface9& level);

struct ComparedUpload
{
    int format;
    int size;     // square, with a full chain down to 1 x 1
    Bytes data;   // every level
    int levels;
    int tolerance;
};
// Every uncompressed format and DXT1/3/5 as 8 x 8 images of four levels.
std::vector<ComparedUpload> MakeComparedUploads();
