// The Direct3D 9 device's frame-buffer readback: render target 0 (resolved first when it is
// multisampled) copied to system memory and the engine's rectangle, whose origin is the
// bottom-left corner, converted row by row from the bottom up.
#include <algorithm>
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kGfxDeviceD3D9ReadbackSource[] = "Runtime/GfxDevice/d3d/GfxDeviceD3D9Readback.cpp";

// The surfaces of one readback, released on every path.
struct ReadbackSurfaces
{
    IDirect3DSurface9* target = nullptr;      // render target 0, or its resolved copy
    IDirect3DSurface9* systemCopy = nullptr;  // the lockable copy in system memory
    D3DSURFACE_DESC desc = {};
    ~ReadbackSurfaces()
    {
        if (target != nullptr)
            target->Release();
        if (systemCopy != nullptr)
            systemCopy->Release();
    }
};

// Steps shared by both CPU readbacks: the target, its resolve, the system-memory surface.
bool PrepareReadback(IDirect3DDevice9& device, ReadbackSurfaces& surfaces)
{
    const HRESULT result = device.GetRenderTarget(0, &surfaces.target);
    if (surfaces.target == nullptr || result != S_OK || surfaces.target->GetDesc(&surfaces.desc) != S_OK)
        return false;
    const D3DSURFACE_DESC& desc = surfaces.desc;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        IDirect3DSurface9* resolved = nullptr;
        if (device.CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE, &resolved,
                                      nullptr) != S_OK ||
            resolved == nullptr)
            return false;
        const HRESULT copied = device.StretchRect(surfaces.target, nullptr, resolved, nullptr, D3DTEXF_NONE);
        surfaces.target->Release();
        surfaces.target = resolved;
        if (copied != S_OK)
            return false;
    }
    return device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                              &surfaces.systemCopy, nullptr) == S_OK &&
           surfaces.systemCopy != nullptr;
}

bool IsReadbackFormat(D3DFORMAT format) { return format >= D3DFMT_A8R8G8B8 && format <= D3DFMT_A1R5G5B5; }
// Of a readback format: the two 32-bit ones, then the 16-bit ones.
size_t ReadbackBytesPerPixel(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

// One surface pixel as R, G, B, A bytes.
void ReadbackPixel(D3DFORMAT format, const UInt8* pixel, UInt8 out[4])
{
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
    {
        out[0] = pixel[2], out[1] = pixel[1], out[2] = pixel[0], out[3] = pixel[3];
        return;
    }
    const UInt32 value = UInt32(pixel[0]) | UInt32(pixel[1]) << 8;
    if (format == D3DFMT_R5G6B5)
    {
        out[0] = UInt8(((value >> 11) & 31) << 3), out[1] = UInt8(((value >> 5) & 63) << 2);
        out[2] = UInt8((value & 31) << 3), out[3] = 255;
        return;
    }
    out[0] = UInt8(((value >> 10) & 31) << 3), out[1] = UInt8(((value >> 5) & 31) << 3);
    out[2] = UInt8((value & 31) << 3), out[3] = (value & 0x8000) != 0 ? 128 : 0;
}

// Locks the Direct3D rectangle of the engine's (left, bottom, width, height) on the copy and
// hands each row, bottom row first, to write(row index from the bottom, pixels); false when the
// lock fails.
template<class WriteRow>
bool ReadRowsBottomUp(ReadbackSurfaces& surfaces, int left, int bottom, int width, int height, WriteRow write)
{
    const LONG targetHeight = LONG(surfaces.desc.Height);
    const RECT rect = {left, targetHeight - bottom - height, left + width, targetHeight - bottom};
    D3DLOCKED_RECT locked = {};
    if (surfaces.systemCopy->LockRect(&locked, &rect, D3DLOCK_READONLY) != S_OK)
        return false;
    for (int i = 0; i < height; ++i)
        write(height - 1 - i, static_cast<const UInt8*>(locked.pBits) + size_t(i) * size_t(locked.Pitch));
    surfaces.systemCopy->UnlockRect();
    return true;
}
}  // namespace

bool D3D9GfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    ReadbackSurfaces surfaces;
    if (device == nullptr || rgba32 == nullptr || !PrepareReadback(*device, surfaces))
        return false;
    if (device->GetRenderTargetData(surfaces.target, surfaces.systemCopy) != S_OK ||
        !IsReadbackFormat(surfaces.desc.Format))
        return false;
    const D3DFORMAT format = surfaces.desc.Format;
    const size_t bpp = ReadbackBytesPerPixel(format);
    return ReadRowsBottomUp(surfaces, left, bottom, width, height, [&](int row, const UInt8* pixels) {
        UInt8* out = rgba32 + size_t(row) * size_t(width) * 4;
        for (int x = 0; x < width; ++x)
            ReadbackPixel(format, pixels + size_t(x) * bpp, out + size_t(x) * 4);
    });
}

bool D3D9GfxDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                  int destY)
{
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    ReadbackSurfaces surfaces;
    if (device == nullptr || !PrepareReadback(*device, surfaces))
        return false;
    const int targetWidth = int(surfaces.desc.Width), targetHeight = int(surfaces.desc.Height);
    if (width <= 0 || left < 0 || left > targetWidth - width || height <= 0 || bottom < 0 ||
        bottom > targetHeight - height)
    {
        DebugStringToFile("Trying to read pixel out of bounds", 0, kGfxDeviceD3D9ReadbackSource, __LINE__, kError);
        return false;
    }
    // Only ARGB32 and RGB24 images are filled; a destination outside the image gets nothing and
    // one reaching past it is cut to what it holds.
    const int format = image.GetFormat();
    if ((format != kTexFormatARGB32 && format != kTexFormatRGB24) || image.IsEmpty() || destX < 0 || destY < 0 ||
        destX >= image.GetWidth() || destY >= image.GetHeight())
        return false;
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    if (device->GetRenderTargetData(surfaces.target, surfaces.systemCopy) != S_OK ||
        !IsReadbackFormat(surfaces.desc.Format))
        return false;
    const D3DFORMAT surfaceFormat = surfaces.desc.Format;
    const size_t bpp = ReadbackBytesPerPixel(surfaceFormat);
    const bool argb = format == kTexFormatARGB32;
    return ReadRowsBottomUp(surfaces, left, bottom, width, height, [&](int row, const UInt8* pixels) {
        UInt8* out = image.GetRowPtr(destY + row) + size_t(destX) * (argb ? 4 : 3);
        for (int x = 0; x < width; ++x)
        {
            UInt8 rgba[4];
            ReadbackPixel(surfaceFormat, pixels + size_t(x) * bpp, rgba);
            if (argb)
            {
                out[0] = rgba[3], out[1] = rgba[0], out[2] = rgba[1], out[3] = rgba[2];
                out += 4;
            }
            else
            {
                out[0] = rgba[0], out[1] = rgba[1], out[2] = rgba[2];
                out += 3;
            }
        }
    });
}

void D3D9GfxDevice::GrabIntoRenderTexture(RenderSurfaceRef rs, RenderSurfaceRef /*rd*/, int x, int y, int width,
                                          int height)
{
    const D3D9RenderSurface* color = FromSurfaceRef(rs);
    IDirect3DDevice9* device = m_DeviceLost ? nullptr : GetD3D9Device();
    if (color == nullptr || device == nullptr)
        return;
    ReadbackSurfaces surfaces;
    if (device->GetRenderTarget(0, &surfaces.target) != S_OK || surfaces.target == nullptr ||
        surfaces.target->GetDesc(&surfaces.desc) != S_OK)
        return;
    IDirect3DBaseTexture9* texture = m_Textures.GetTexture(color->textureID);
    if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE)
        return;
    IDirect3DSurface9* level = nullptr;
    if (static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &level) != S_OK || level == nullptr)
        return;
    const LONG targetHeight = LONG(surfaces.desc.Height);
    const RECT source = {x, targetHeight - y - height, x + width, targetHeight - y};
    // A rectangle outside the target is refused by the copy; nothing more is done about it.
    device->StretchRect(surfaces.target, &source, level, nullptr, D3DTEXF_NONE);
    level->Release();
}
