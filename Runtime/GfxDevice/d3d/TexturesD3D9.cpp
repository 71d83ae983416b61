/*
 * Keeps the device's Direct3D 9 textures by id, each with the sampler states to bind it with, and
 * fills them with engine image data. An upload picks a format record, asks FindUploadTarget
 * whether the id's texture can be refilled, creates a managed one when the id has no entry, then
 * locks, writes and unlocks level by level. SetTextureParams edits stored states that reach the
 * device at the next SetTexture of that id, and it does nothing for an id without an entry, so the
 * upload comes first. A failed creation is kept as an entry with a null texture, and later uploads
 * to that id give up until the entry is removed.
 */
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"
#include <algorithm>
#include <cstring>
#include "Platform/Prophecy/SurfaceBlit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kTexturesD3D9Source[] = "Runtime/GfxDevice/d3d/TexturesD3D9";
enum { kTexFilterNearest = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
}

// The table holds one reference to each texture still in the map and gives it back here. The
// allocation is unregistered before Release because the texture pointer is its key. Entries taken
// out through RemoveTexture are no longer reached.
TexturesD3D9::~TexturesD3D9()
{
    for (TextureMap::value_type& entry : m_Textures)
        if (entry.second.texture != nullptr)
        {
            UnregisterExternalAllocation(entry.second.texture, kTexturesD3D9Source, 627);
            entry.second.texture->Release();
        }
}

// Takes over the caller's reference without adding one. A null texture is accepted and marks a
// failed creation. Inserting does not replace an entry already under the id, which is why the
// uploads call this only after finding none.
void TexturesD3D9::AddTexture(GfxTextureId id, IDirect3DBaseTexture9* texture)
{
    // Until SetTextureParams runs, the texture is clamped and point sampled, with mip filtering
    // off, anisotropy 1 and no sRGB conversion.
    const D3D9TextureEntry entry = {texture, D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, 1, 0};
    m_Textures.insert(std::make_pair(id, entry));
}

// The pointer leads into the map, so it must not be kept past a call that can erase the entry:
// DeleteTexture, RemoveTexture, or an upload that replaces the texture.
const D3D9TextureEntry* TexturesD3D9::FindEntry(GfxTextureId id) const
{
    TextureMap::const_iterator it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// Null stands both for an unknown id and for a texture whose creation failed. No reference is
// added for the caller.
IDirect3DBaseTexture9* TexturesD3D9::GetTexture(GfxTextureId id) const
{
    const D3D9TextureEntry* entry = FindEntry(id);
    return entry != nullptr ? entry->texture : nullptr;
}

// Unlike DeleteTexture, this forgets the entry without calling Release, so the reference stays
// with the code that supplied the texture.
void TexturesD3D9::RemoveTexture(GfxTextureId id) { m_Textures.erase(id); }

// Sends the texture and its stored states to the device on each call, without comparing them to
// what is already bound. It answers false for an unknown id or a missing device, but an entry
// whose creation failed binds a null texture and answers true.
bool TexturesD3D9::SetTexture(ShaderType shaderType, int unit, GfxTextureId id)
{
    const D3D9TextureEntry* entry = FindEntry(id);
    IDirect3DDevice9* device = GetD3D9Device();
    if (entry == nullptr || device == nullptr)
        return false;
    // Pixel samplers count from 0, while Direct3D 9 numbers vertex samplers from
    // D3DVERTEXTEXTURESAMPLER0, which is 257: vertex unit 2 becomes sampler 259. A shader type
    // that is neither uses sampler 0, whatever the unit.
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

// Translates the engine's settings into sampler states and stores them in the entry; no device
// call is made, so a texture that is already bound keeps its old states until it is set again.
void TexturesD3D9::SetTextureParams(GfxTextureId id, int texDim, int filter, int wrap, int anisoLevel, bool hasMipMap,
                                    int colorSpace)
{
    TextureMap::iterator it = m_Textures.find(id);
    if (it == m_Textures.end())
        return;
    D3D9TextureEntry& entry = it->second;
    const GraphicsCaps& caps = gGraphicsCaps;
    // Kept between 1 and the adapter's maximum: a level of 0 gives 1, and 16 on an adapter that
    // stops at 8 gives 8. Volume textures get 1, as do adapters without the feature.
    const int anisotropy =
        caps.hasAnisoFilter && texDim != kTexDim3D ? std::max(1, std::min(anisoLevel, caps.maxAnisoLevel)) : 1;
    entry.maxAnisotropy = DWORD(anisotropy);
    entry.address = wrap == 0 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    if (filter == kTexFilterTrilinear && !hasMipMap)
        filter = kTexFilterBilinear;
    const D3DTEXTUREFILTERTYPE filtered = filter == kTexFilterNearest ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    entry.minFilter = entry.magFilter = filtered;
    // Anisotropy above 1 overrides the minification filter even when nearest was asked for.
    // Magnification follows only where the adapter reports that ability, and otherwise keeps the
    // point or linear filter chosen above.
    if (anisotropy > 1)
    {
        entry.minFilter = D3DTEXF_ANISOTROPIC;
        if (caps.d3d.d3dcaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
            entry.magFilter = D3DTEXF_ANISOTROPIC;
    }
    // Linear filtering between levels is left only for a trilinear texture that has mipmaps, since
    // the step above has turned trilinear without mipmaps into bilinear.
    entry.mipFilter = filter == kTexFilterTrilinear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    entry.sRGB = colorSpace == 1 || colorSpace == 2 ? 1 : 0;
}

// Releases the texture and drops the entry; an unknown id is ignored. Erasing also clears the mark
// of a failed creation, so the next upload to this id tries to create the texture again.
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

// Formats and uploads -------------------------------------------------------------------------

const Prophecy::PixelFormat kD3D9PixelFormatA4R4G4B4(16, 0x0F00, 0x00F0, 0x000F, 0xF000, Prophecy::kPixelFormatPacked);
// Red, green and blue share the low byte because luminance is a single value; alpha has the high
// byte.
const Prophecy::PixelFormat kD3D9PixelFormatA8L8(16, 0x00FF, 0x00FF, 0x00FF, 0xFF00, Prophecy::kPixelFormatPacked);

namespace
{
// Serves both X8R8G8B8 and A8R8G8B8 storage. The top byte is masked as alpha in either case, and
// sampling an X8 texture ignores it.
const Prophecy::PixelFormat kLayoutX8R8G8B8(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Prophecy::kPixelFormatPacked);
const Prophecy::PixelFormat kLayoutR5G6B5(16, 0xF800, 0x07E0, 0x001F, 0, Prophecy::kPixelFormatPacked);
const Prophecy::PixelFormat kLayoutA8(8, 0, 0, 0, 0xFF, Prophecy::kPixelFormatAlphaOnly);
// Alpha16 values as the kit scales them (the 16-bit value under the alpha mask).
const Prophecy::PixelFormat kLayoutAlpha16(16, 0, 0, 0, 0xFFFF, Prophecy::kPixelFormatAlphaOnly);

struct D3D9FormatTables
{
    // Indexed directly by the engine's format number, so row i must describe format i. Rows 0 and
    // 6 only hold their places and have no Direct3D format.
    D3D9TextureFormatRecord rows[14];
    D3D9TextureFormatRecord etc, atc, atcAlpha, alphaAsA8L8;
};

// Built on first use from the layouts above, which are made when the process starts.
const D3D9FormatTables& GetD3D9FormatTables()
{
    // Zero bytes per pixel with a default layout belongs to formats whose storage is not written
    // by a pixel blit: Alpha16 goes through ConvertAlpha16Level, and DXT data goes up as blocks.
    // Code that blits with a record's layout has to deal with these rows first.
    static const D3D9FormatTables tables = {
        {
            {0, D3DFMT_UNKNOWN, 0, Prophecy::PixelFormat()},
            {kTexFormatAlpha8, D3DFMT_A8, 1, kLayoutA8},
            {kTexFormatARGB4444, D3DFMT_A4R4G4B4, 2, kD3D9PixelFormatA4R4G4B4},
            {kTexFormatRGB24, D3DFMT_X8R8G8B8, 4, kLayoutX8R8G8B8},
            {kTexFormatRGBA32, D3DFMT_A8R8G8B8, 4, kLayoutX8R8G8B8},
            {kTexFormatARGB32, D3DFMT_A8R8G8B8, 4, kLayoutX8R8G8B8},
            {6, D3DFMT_UNKNOWN, 0, Prophecy::PixelFormat()},
            {kTexFormatRGB565, D3DFMT_R5G6B5, 2, kLayoutR5G6B5},
            {kTexFormatBGR24, D3DFMT_X8R8G8B8, 4, kLayoutX8R8G8B8},
            {kTexFormatAlpha16, D3DFMT_L16, 0, Prophecy::PixelFormat()},
            {kTexFormatDXT1, D3DFMT_DXT1, 0, Prophecy::PixelFormat()},
            {kTexFormatDXT3, D3DFMT_DXT3, 0, Prophecy::PixelFormat()},
            {kTexFormatDXT5, D3DFMT_DXT5, 0, Prophecy::PixelFormat()},
            {kTexFormatRGBA4444, D3DFMT_A4R4G4B4, 2, kD3D9PixelFormatA4R4G4B4},
        },
        {kTexFormatETC_RGB4, D3DFMT_X8R8G8B8, 4, kLayoutX8R8G8B8},
        {kTexFormatATC_RGB4, D3DFMT_X8R8G8B8, 4, kLayoutX8R8G8B8},
        {kTexFormatATC_RGBA8, D3DFMT_A8R8G8B8, 4, kLayoutX8R8G8B8},
        {kTexFormatAlpha16, D3DFMT_A8L8, 2, kD3D9PixelFormatA8L8},
    };
    return tables;
}

// The default format comes from the device caps. A number outside 1 to 13 cannot index the table
// usefully, so it gives the ARGB32 row.
const D3D9TextureFormatRecord& DefaultFormatRecord()
{
    const int format = gGraphicsCaps.d3d.defaultTextureFormat;
    return GetD3D9FormatTables().rows[format > 0 && format < 14 ? format : kTexFormatARGB32];
}

bool IsDXTD3DFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

bool HasD3D9Caps(DWORD textureCapsBit) { return (gGraphicsCaps.d3d.d3dcaps.TextureCaps & textureCapsBit) != 0; }

// The id itself, cast to a pointer, serves as the owner tag of a registered allocation; it is not
// an address to read from.
const void* TextureOwner(GfxTextureId id) { return reinterpret_cast<const void*>(uintptr_t(id)); }

// The kit's view of an engine image of the format.
Prophecy::Surface SourceSurface(const UInt8* data, int width, int height, int rowBytes, int format)
{
    // The const_cast is there because a surface takes a writable pointer. These views are used
    // only as the source of a blit, so the caller's data is not changed.
    Prophecy::PixelFormat layout;
    TextureFormatToPixelFormat(format, layout);
    return Prophecy::Surface(width, height, rowBytes, layout, const_cast<UInt8*>(data));
}

// An Alpha16 level scaled to the target size when the memory fit reduced it (nearest value).
const UInt8* FitAlpha16Level(const UInt8* source, int width, int height, int targetWidth, int targetHeight,
                             TextureUploadBuffer& buffer)
{
    // The answer is either the source itself or the buffer's contents, so it is good only until
    // the buffer is assigned again or the source goes away.
    if (width == targetWidth && height == targetHeight)
        return source;
    buffer.assign(size_t(targetWidth) * size_t(targetHeight) * 2, 0);
    Prophecy::BlitSurface(Prophecy::Surface(targetWidth, targetHeight, targetWidth * 2, kLayoutAlpha16, buffer.data()),
                          Prophecy::Surface(width, height, width * 2, kLayoutAlpha16, const_cast<UInt8*>(source)),
                          Prophecy::kBlitNearest);
    return buffer.data();
}

// The Direct3D format an Alpha16 texture takes: where L16 is usable, L16 (2D and cube) or
// A8R8G8B8 (volumes); else L8 where that is usable, else A8R8G8B8.
D3DFORMAT Alpha16StorageFormat(bool volume)
{
    const GraphicsCaps::D3D9Caps& d3d = gGraphicsCaps.d3d;
    if (d3d.hasTextureFormatL16)
        return volume ? D3DFMT_A8R8G8B8 : D3DFMT_L16;
    return d3d.hasTextureFormatL8 ? D3DFMT_L8 : D3DFMT_A8R8G8B8;
}

// The format string must take the level as %i, the texture id as %i and the error text as %s, in
// that order.
void LogD3D9LockFailure(const char* format, int level, GfxTextureId id, HRESULT result)
{
    LogPrintf(format, level, int(id), D3D9ErrorText(result));
}
}  // namespace

// Chooses the storage for an engine format, falling back to the default record when the adapter
// lacks it. The reference points into tables that live as long as the process, so callers may hold
// it. useDefault wins over the format and skips the capability tests that follow.
const D3D9TextureFormatRecord& GetD3D9TextureFormatInfo(int format, bool useDefault)
{
    const D3D9FormatTables& tables = GetD3D9FormatTables();
    const GraphicsCaps& caps = gGraphicsCaps;
    if (useDefault)
        return DefaultFormatRecord();
    if (format == kTexFormatAlpha8)
    {
        if (caps.d3d.hasTextureFormatA8 && caps.d3d.hasTextureFormat[kTexFormatAlpha8])
            return tables.rows[kTexFormatAlpha8];
        // The A8L8 record names Alpha16 as its engine format. Both take two bytes a pixel, so
        // sizes worked out from the record match what is stored.
        return caps.d3d.hasTextureFormatA8L8 ? tables.alphaAsA8L8 : DefaultFormatRecord();
    }
    // This test comes before the general row lookup, so without S3TC support a DXT format gets the
    // default record whatever its own capability flag says.
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5 && !caps.hasS3TCCompression)
        return DefaultFormatRecord();
    if (format == kTexFormatETC_RGB4)
        return tables.etc;
    if (IsATCTextureFormat(format))
        return HasAlphaTextureFormat(format) ? tables.atcAlpha : tables.atc;
    if (format > 0 && format < 14 && caps.d3d.hasTextureFormat[format])
        return tables.rows[format];
    return DefaultFormatRecord();
}

// Handles the three formats Alpha16StorageFormat can answer: L16 takes the rows as they are, L8
// takes one byte a pixel, and what remains is written as four bytes a pixel. The destination
// advances by its pitch, which can be larger than the row.
void ConvertAlpha16Level(int width, int height, D3DFORMAT format, const UInt8* source, UInt8* destination,
                         int destinationPitch)
{
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, kTexFormatAlpha16);
    for (int y = 0; y < height; ++y, source += rowBytes, destination += destinationPitch)
    {
        if (format == D3DFMT_L16)
        {
            std::memcpy(destination, source, size_t(rowBytes));
            continue;
        }
        for (int x = 0; x < width; ++x)
        {
            // Values are little-endian, so the second byte is the high one. The value 0x8040 lies
            // in memory as 40 80 and becomes 80 in L8, or 80 80 80 FF in A8R8G8B8; the low byte is
            // dropped.
            const UInt8 high = source[x * 2 + 1];
            if (format == D3DFMT_L8)
                destination[x] = high;
            else
            {
                const UInt8 pixel[4] = {high, high, high, 0xFF};
                std::memcpy(destination + x * 4, pixel, 4);
            }
        }
    }
}

// Leaves the entry in the map with a null texture, which FindUploadTarget reads as a failed
// creation. A caller that wants the id to be usable again must erase the entry afterwards.
void TexturesD3D9::ReleaseEntryTexture(D3D9TextureEntry& entry)
{
    if (entry.texture == nullptr)
        return;
    UnregisterExternalAllocation(entry.texture, kTexturesD3D9Source, 627);
    entry.texture->Release();
    entry.texture = nullptr;
}

// Has three outcomes. A texture means it matches and can be refilled. Null with outFailed means an
// earlier creation failed and the upload must stop. Null without outFailed means either that no
// entry is left, so the caller creates a texture, or that one from another maker is still there
// and must not be touched; callers look the id up again to tell these two apart.
IDirect3DBaseTexture9* TexturesD3D9::FindUploadTarget(GfxTextureId id, D3DRESOURCETYPE type, D3DFORMAT format,
                                                      UINT width, UINT height, UINT depth, UINT levels,
                                                      bool& outFailed)
{
    outFailed = false;
    TextureMap::iterator it = m_Textures.find(id);
    if (it == m_Textures.end())
        return nullptr;
    IDirect3DBaseTexture9* texture = it->second.texture;
    if (texture == nullptr)
    {
        outFailed = true;
        return nullptr;
    }
    // The type is compared first because the casts below depend on it. Comparing level 0 and the
    // level count is enough, as the sizes of the smaller levels follow from them.
    bool same = texture->GetType() == type && texture->GetLevelCount() == levels;
    if (same && type == D3DRTYPE_TEXTURE)
    {
        const D3DSURFACE_DESC& desc = static_cast<IDirect3DTexture9*>(texture)->Level(0)->Desc();
        same = desc.Format == format && desc.Width == width && desc.Height == height;
    }
    else if (same && type == D3DRTYPE_CUBETEXTURE)
    {
        const D3DSURFACE_DESC& desc =
            static_cast<IDirect3DCubeTexture9*>(texture)->Level(D3DCUBEMAP_FACE_POSITIVE_X, 0)->Desc();
        same = desc.Format == format && desc.Width == width;
    }
    else if (same && type == D3DRTYPE_VOLUMETEXTURE)
    {
        const IDirect3DVolumeTexture9* volume = static_cast<IDirect3DVolumeTexture9*>(texture);
        const IDirect3DVolumeTexture9::VolumeLevel* level = volume->Level(0);
        same = volume->GetFormat() == format && level != nullptr && level->width == width &&
               level->height == height && level->depth == depth;
    }
    // Textures of other makers (render textures, in the default pool) are never replaced here.
    if (same || texture->GetPool() != D3DPOOL_MANAGED)
        return same ? texture : nullptr;
    // The entry is erased rather than left with a null texture, which would block the upload. Its
    // sampler states go with it: the new texture starts from AddTexture's defaults until
    // SetTextureParams is called again.
    ReleaseEntryTexture(it->second);
    m_Textures.erase(it);
    return nullptr;
}

// Fills a 2D texture from a mip chain, creating it when needed. A nonzero usage selects the
// default storage format. Each level then takes one of four routes: decoded to RGBA32, converted
// from Alpha16, copied as blocks, or blitted as pixels.
void TexturesD3D9::UploadTexture2D(GfxTextureId id, int dimension, const UInt8* data, int width, int height,
                                   int format, int mipCount, UInt32 /*uploadFlags*/, int skipMipLevels, int usage,
                                   int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        DebugStringToFile("Incorrect texture dimension!", 0, kTexturesD3D9Source, 187, kError);
        return;
    }
    IDirect3DDevice9* device = GetD3D9Device();
    if (width <= 0 || height <= 0 || data == nullptr || device == nullptr)
        return;
    bool compressed = false, decompress = false;
    DecideCompressedUpload(format, usage, colorSpace, compressed, decompress);
    // Decoded levels arrive as RGBA32, so the storage is looked up for that format and not for the
    // compressed one.
    const int lookupFormat = decompress ? int(kTexFormatRGBA32) : format;
    if (decompress)
        compressed = false;
    const D3D9TextureFormatRecord& record = GetD3D9TextureFormatInfo(lookupFormat, usage != 0);
    const bool alpha16 = format == kTexFormatAlpha16 && !decompress;
    const D3DFORMAT d3dFormat = alpha16 ? Alpha16StorageFormat(false) : record.d3dFormat;
    // Only whole blocks of the texture's own format go up as blocks.
    if (compressed && d3dFormat != GetD3D9FormatTables().rows[format > 0 && format < 14 ? format : 0].d3dFormat)
        compressed = false, decompress = true;

    TextureFitResult fit;
    const bool stretch = FitTextureToMemory(skipMipLevels, format, record.textureFormat, mipCount, compressed, data,
                                            width, height, fit);
    const bool mipmaps = HasD3D9Caps(D3DPTEXTURECAPS_MIPMAP);
    // Levels before fit.firstLevel are not stored: 10 mips with a first level of 2 make an 8-level
    // texture. Without mipmap support the texture has one level, and lastLevel ends the loop below
    // after the first pass.
    const int levels = mipmaps ? std::max(1, mipCount - fit.firstLevel) : 1;
    const int lastLevel = mipmaps ? fit.lastLevel : fit.firstLevel;

    bool failedBefore = false;
    IDirect3DBaseTexture9* texture = FindUploadTarget(id, D3DRTYPE_TEXTURE, d3dFormat, UINT(fit.targetWidth),
                                                      UINT(fit.targetHeight), 1, UINT(levels), failedBefore);
    if (failedBefore)
        return;
    // A null texture alone is no reason to create one: if the id still has an entry, it belongs to
    // a texture FindUploadTarget refused to replace, and the upload ends below.
    if (texture == nullptr && m_Textures.find(id) == m_Textures.end())
    {
        IDirect3DTexture9* created = nullptr;
        const HRESULT result = device->CreateTexture(UINT(fit.targetWidth), UINT(fit.targetHeight), UINT(levels), 0,
                                                     d3dFormat, D3DPOOL_MANAGED, &created, nullptr);
        if (created == nullptr)
            LogPrintf("d3d: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%s]\n", int(id),
                      fit.targetWidth, fit.targetHeight, levels, int(d3dFormat), D3D9ErrorText(result));
        else
        {
            // An estimate for the memory statistics. A full mip chain adds about a third (1/4 +
            // 1/16 and so on), so a 256 x 256 ARGB32 texture counts 262144 bytes alone and 348651
            // with mipmaps.
            size_t bytes = size_t(CalculateImageSize(fit.targetWidth, fit.targetHeight, record.textureFormat));
            if (levels > 1)
                bytes = size_t(double(bytes) * 1.33);
            RegisterExternalAllocation(created, bytes, TextureOwner(id), kTexturesD3D9Source, 233);
        }
        // Added even when creation failed: the null entry keeps later uploads from trying, and
        // logging, the same failure again.
        AddTexture(id, created);
        texture = created;
    }
    if (texture == nullptr)
        return;
    IDirect3DTexture9* target = static_cast<IDirect3DTexture9*>(texture);

    TextureUploadBuffer decodeBuffer, convertBuffer;
    // w and h are the size of the source level, tw and th that of the level being written. They
    // differ when the memory fit reduced the texture.
    int w = width, h = height, tw = fit.targetWidth, th = fit.targetHeight;
    // level counts in the source's chain and k in the texture's, so with a first level of 2,
    // source level 2 is written to texture level 0.
    for (int level = fit.firstLevel, k = 0; level <= lastLevel; ++level, ++k)
    {
        D3DLOCKED_RECT locked = {};
        const HRESULT result = target->LockRect(UINT(k), &locked, nullptr, 0);
        // Nothing is locked at this point, so returning needs no unlock. Levels already written
        // stay, and the rest are not filled.
        if (result != S_OK)
        {
            LogD3D9LockFailure("d3d: failed to lock level %i of texture %i [%s]\n", k, id, result);
            return;
        }
        // Rows are spaced by the locked pitch, since the driver may pad them. For Alpha16 and
        // block copies the record's layout can be empty; those routes write through the raw bits
        // and do not use this surface.
        const Prophecy::Surface destination(tw, th, locked.Pitch, record.layout, locked.pBits);
        const Prophecy::BlitMode mode = stretch ? Prophecy::kBlitNearest : Prophecy::kBlitCopy;
        UInt8* bits = static_cast<UInt8*>(locked.pBits);
        if (decompress)
        {
            int rowBytes = 0;
            const UInt8* decoded = DecompressTextureLevel(w, h, format, data, decodeBuffer, rowBytes, usage);
            Prophecy::BlitSurface(destination, SourceSurface(decoded, w, h, rowBytes, kTexFormatRGBA32), mode);
        }
        else if (alpha16)
            ConvertAlpha16Level(tw, th, d3dFormat, FitAlpha16Level(data, w, h, tw, th, convertBuffer), bits,
                                locked.Pitch);
        else if (compressed)
        {
            if (w == tw && h == th)
                CopyCompressedImageBlocks(format, data, w, h, bits, tw, th, false);
        }
        else
        {
            const Prophecy::Surface source = SourceSurface(data, w, h, GetRowBytesFromWidthAndFormat(w, format), format);
            // Lightmaps and linear-space data are converted (and decoded) through RGBA32 first.
            convertBuffer.assign(size_t(CalculateImageSize(w, h, kTexFormatRGBA32)), 0);
            // The converted image is used only when ConvertTextureLevel answers true; otherwise
            // the source is blitted straight into the texture in its own format.
            ImageReference converted(w, h, GetRowBytesFromWidthAndFormat(w, kTexFormatRGBA32), kTexFormatRGBA32,
                                     convertBuffer.data());
            TextureUploadBuffer rgbaBuffer;
            const ImageReference sourceImage(w, h, source.pitch, format, const_cast<UInt8*>(data));
            if (ConvertTextureLevel(sourceImage, converted, kTexFormatRGBA32, usage, colorSpace, rgbaBuffer))
                Prophecy::BlitSurface(destination, SourceSurface(converted.GetImageData(), w, h,
                                                                 converted.GetRowBytes(), kTexFormatRGBA32),
                                      mode);
            else
                Prophecy::BlitSurface(destination, source, mode);
        }
        target->UnlockRect(UINT(k));
        // Moves data and both sizes on to the next level; the loop header changes only level and
        // k. It has to come after the writes above, which still need this level's values.
        AdvanceMipLevel(format, data, w, h, tw, th);
    }
}

// Overwrites a rectangle of one existing level and never creates a texture; requests it cannot
// serve are dropped, and only a failed lock is logged. The pixels are written in the layout that
// format maps to, so format must lead to the same storage the texture was created with.
void TexturesD3D9::UploadTextureSubData2D(GfxTextureId id, const UInt8* data, int mipLevel, int x, int y, int width,
                                          int height, int format, int /*colorSpace*/)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || data == nullptr || width <= 0 || height <= 0 || mipLevel < 0 ||
        (mipLevel > 0 && !HasD3D9Caps(D3DPTEXTURECAPS_MIPMAP)))
        return;
    const D3D9TextureEntry* entry = FindEntry(id);
    // No texture (unknown, or its creation failed), or not one this table can write into.
    if (entry == nullptr || entry->texture == nullptr || entry->texture->GetType() != D3DRTYPE_TEXTURE)
        return;
    const D3D9TextureFormatRecord& record = GetD3D9TextureFormatInfo(format, false);
    if (!record.layout.IsValid() || !IsImageViewFormat(format))
        return;
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(entry->texture);
    // Right and bottom are exclusive: x = 8 with width 4 gives a right edge of 12 and covers
    // columns 8 to 11.
    const RECT rect = {x, y, x + width, y + height};
    D3DLOCKED_RECT locked = {};
    const HRESULT result = texture->LockRect(UINT(mipLevel), &locked, &rect, 0);
    if (result != S_OK)
    {
        LogD3D9LockFailure("d3d: failed to lock sub level %i of texture %i [%s]\n", mipLevel, id, result);
        return;
    }
    // With a rectangle locked, pBits points at its first pixel, so the surface has the rectangle's
    // size, while the pitch is still that of the whole level.
    Prophecy::BlitSurface(Prophecy::Surface(width, height, locked.Pitch, record.layout, locked.pBits),
                          SourceSurface(data, width, height, GetRowBytesFromWidthAndFormat(width, format), format),
                          Prophecy::kBlitCopy);
    texture->UnlockRect(UINT(mipLevel));
}

namespace
{
// One level of a cube face or a volume slice (side x side, or width x height) into locked bits:
// blocks copied when the storage is the format's own, Alpha16 converted, DXT the adapter cannot
// take decoded, formats without a conversion (30-40) left zero-filled, anything else blitted.
void WriteTextureLevel(const D3D9TextureFormatRecord& record, D3DFORMAT d3dFormat, int format, const UInt8* source,
                       int width, int height, UInt8* bits, int pitch, TextureUploadBuffer& buffer)
{
    // Comes first because the Alpha16 record may have no usable layout to build the destination
    // surface from.
    if (format == kTexFormatAlpha16)
    {
        ConvertAlpha16Level(width, height, d3dFormat, source, bits, pitch);
        return;
    }
    const Prophecy::Surface destination(width, height, pitch, record.layout, bits);
    if (IsCompressedTextureFormat(format))
    {
        // Blocks are copied only when the storage is DXT too. A DXT volume, or an adapter without
        // S3TC, has plain colour storage here, and the data is decoded below instead.
        if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5 && IsDXTD3DFormat(d3dFormat))
        {
            CopyCompressedImageBlocks(format, source, width, height, bits, width, height, false);
            return;
        }
        int rowBytes = 0;
        const UInt8* decoded = DecompressTextureLevel(width, height, format, source, buffer, rowBytes, 0);
        if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            Prophecy::BlitSurface(destination, SourceSurface(decoded, width, height, rowBytes, kTexFormatRGBA32),
                                  Prophecy::kBlitCopy);
        else
            for (int y = 0; y < height; ++y)
                std::memset(bits + size_t(y) * size_t(pitch), 0, size_t(width) * size_t(record.bytesPerPixel));
        return;
    }
    Prophecy::BlitSurface(destination, SourceSurface(source, width, height, GetRowBytesFromWidthAndFormat(width, format),
                                                     format),
                          Prophecy::kBlitCopy);
}
}  // namespace

// Fills the six faces from data laid out face after face, each face holding its own mip chain. It
// needs cube support and at least one level, and it returns without a message when these are
// missing.
void TexturesD3D9::UploadTextureCube(GfxTextureId id, const UInt8* data, int faceDataSize, int edge, int format,
                                     int mipCount, UInt32 /*uploadFlags*/, int /*colorSpace*/)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || !gGraphicsCaps.hasCubeTextures || data == nullptr || edge <= 0 || mipCount <= 0)
        return;
    // Only the top level of each face goes up when the adapter has no cube mipmaps. The faces are
    // still found, because faceDataSize and not the level count gives their distance.
    if (!HasD3D9Caps(D3DPTEXTURECAPS_MIPCUBEMAP))
        mipCount = 1;
    const D3D9TextureFormatRecord& record = GetD3D9TextureFormatInfo(format, false);
    const D3DFORMAT d3dFormat = format == kTexFormatAlpha16 ? Alpha16StorageFormat(false) : record.d3dFormat;
    bool failedBefore = false;
    IDirect3DBaseTexture9* texture =
        FindUploadTarget(id, D3DRTYPE_CUBETEXTURE, d3dFormat, UINT(edge), UINT(edge), 1, UINT(mipCount), failedBefore);
    if (failedBefore)
        return;
    if (texture == nullptr && m_Textures.find(id) == m_Textures.end())
    {
        IDirect3DCubeTexture9* created = nullptr;
        const HRESULT result =
            device->CreateCubeTexture(UINT(edge), UINT(mipCount), 0, d3dFormat, D3DPOOL_MANAGED, &created, nullptr);
        if (created == nullptr)
            LogPrintf("d3d: failed to create cubemap id=%i size=%i mips=%i d3dfmt=%i [%s]\n", int(id), edge, mipCount,
                      int(d3dFormat), D3D9ErrorText(result));
        AddTexture(id, created);
        texture = created;
    }
    if (texture == nullptr)
        return;
    IDirect3DCubeTexture9* cube = static_cast<IDirect3DCubeTexture9*>(texture);
    TextureUploadBuffer buffer;
    for (int face = 0; face < 6; ++face)
    {
        // Each face starts from data again. With an edge of 4, ARGB32 and 3 levels, a face takes
        // 64 + 16 + 4 = 84 bytes, so face 2 begins at byte 168.
        const UInt8* source = data + size_t(face) * size_t(faceDataSize);
        for (int level = 0, side = edge; level < mipCount; ++level, side = std::max(1, side / 2))
        {
            D3DLOCKED_RECT locked = {};
            const HRESULT result = cube->LockRect(D3DCUBEMAP_FACES(face), UINT(level), &locked, nullptr, 0);
            if (result != S_OK)
            {
                LogPrintf("d3d: failed to lock level %i of face %i of cubemap %i [%s]\n", level, face, int(id),
                          D3D9ErrorText(result));
                return;
            }
            WriteTextureLevel(record, d3dFormat, format, source, side, side, static_cast<UInt8*>(locked.pBits),
                              locked.Pitch, buffer);
            cube->UnlockRect(D3DCUBEMAP_FACES(face), UINT(level));
            // Source levels are packed without gaps, so the step is the size of the level just
            // written, taken before side is halved.
            source += CalculateImageSize(side, side, format);
        }
    }
}

// Fills a volume texture from levels stored one after another, each as a run of slices. The size
// parameters double as the running level size, so they describe the top level only until the loop
// begins.
void TexturesD3D9::UploadTexture3D(GfxTextureId id, const UInt8* data, int width, int height, int depth, int format,
                                   int mipCount, UInt32 /*uploadFlags*/)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || !gGraphicsCaps.has3DTextures || data == nullptr || width <= 0 || height <= 0 ||
        depth <= 0 || mipCount <= 0)
        return;
    const D3D9TextureFormatRecord& record = GetD3D9TextureFormatInfo(format, false);
    // Volumes never take L16; DXT volumes are stored decoded (volumes are not locked as blocks).
    D3DFORMAT d3dFormat = format == kTexFormatAlpha16 ? Alpha16StorageFormat(true) : record.d3dFormat;
    if (IsDXTD3DFormat(d3dFormat))
        d3dFormat = D3DFMT_A8R8G8B8;
    // The record used for writing must agree with the storage chosen above. A DXT row has no pixel
    // layout, so the ARGB32 row supplies the layout and pixel size for decoded volumes.
    const D3D9TextureFormatRecord& written =
        IsDXTD3DFormat(record.d3dFormat) ? GetD3D9FormatTables().rows[kTexFormatARGB32] : record;
    bool failedBefore = false;
    IDirect3DBaseTexture9* texture = FindUploadTarget(id, D3DRTYPE_VOLUMETEXTURE, d3dFormat, UINT(width),
                                                      UINT(height), UINT(depth), UINT(mipCount), failedBefore);
    if (failedBefore)
        return;
    if (texture == nullptr && m_Textures.find(id) == m_Textures.end())
    {
        IDirect3DVolumeTexture9* created = nullptr;
        const HRESULT result = device->CreateVolumeTexture(UINT(width), UINT(height), UINT(depth), UINT(mipCount), 0,
                                                           d3dFormat, D3DPOOL_MANAGED, &created, nullptr);
        if (created == nullptr)
            LogPrintf("d3d: failed to create 3D texture id=%i w=%i h=%i d=%i mips=%i d3dfmt=%i [%s]\n", int(id), width,
                      height, depth, mipCount, int(d3dFormat), D3D9ErrorText(result));
        AddTexture(id, created);
        texture = created;
    }
    if (texture == nullptr)
        return;
    IDirect3DVolumeTexture9* volume = static_cast<IDirect3DVolumeTexture9*>(texture);
    TextureUploadBuffer buffer;
    for (int level = 0; level < mipCount; ++level)
    {
        D3DLOCKED_BOX locked = {};
        const HRESULT result = volume->LockBox(UINT(level), &locked, nullptr, 0);
        if (result != S_OK)
        {
            LogPrintf("d3d: failed to lock level %i of 3D texture %i [%s]\n", level, int(id), D3D9ErrorText(result));
            return;
        }
        for (int slice = 0; slice < depth; ++slice)
        {
            // Slices are SlicePitch apart in the locked box but tightly packed in the source, so
            // the two pointers advance by different amounts.
            WriteTextureLevel(written, d3dFormat, format, data, width, height,
                              static_cast<UInt8*>(locked.pBits) + size_t(slice) * size_t(locked.SlicePitch),
                              locked.RowPitch, buffer);
            data += CalculateImageSize(width, height, format);
        }
        volume->UnlockBox(UINT(level));
        // Depth shrinks along with width and height, and none drops below 1: 8 x 8 x 4 is followed
        // by 4 x 4 x 2, 2 x 2 x 1 and 1 x 1 x 1. The source must hold the same falling number of
        // slices per level.
        width = std::max(1, width / 2), height = std::max(1, height / 2), depth = std::max(1, depth / 2);
    }
}
