// The Direct3D 11 texture store. Index: formats and the table's hash / entries and binding /
// samplers / staging copies / 2D, rectangle, cube and 3D uploads.
#include "Runtime/GfxDevice/d3d11/TexturesD3D11.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/Prophecy/SurfaceBlit.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadUtils.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/GfxDevice/d3d11/D3D11Utils.h"
#include "Runtime/GfxDevice/d3d11/RenderTextureD3D11.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Keeps the textures known by id, binds them with cached sampler states, and uploads pixel data
// into them. An upload works out the format and levels, asks whether the existing texture can be
// reused, creates and registers a new one if not, and then fills its levels. The 2D and cube paths
// copy each level through a cached CPU-writable staging texture; volumes and partial updates go
// straight to the device context. Sampler settings live in the table entry and become a state
// object when the texture is bound. Textures made for render surfaces share the table but are not
// released or replaced by uploads.
const char kTexturesD3D11Source[] = "Runtime/GfxDevice/d3d11/TexturesD3D11";
// Markers the hash table uses for its empty and erased slots. A texture with one of these ids
// could not be told from a free slot, so lookup and insertion refuse both.
const GfxTextureId kEmptyTextureKey = GfxTextureId(-1), kDeletedTextureKey = GfxTextureId(-2);

// Linear and sRGB columns by TextureFormat 0-13, then the row of Alpha8 below feature level 10_0.
const DXGI_FORMAT kD3D11TextureFormats[15][2] = {
    {0, 0},   {65, 65}, {28, 29}, {28, 29}, {28, 29}, {28, 29}, {0, 0},  {28, 29},
    {28, 29}, {56, 56}, {71, 72}, {74, 75}, {77, 78}, {28, 29}, {61, 61},
};

// Relies on the DXT formats being consecutive in the enumeration.
bool IsDXTFormat(int format) { return format >= kTexFormatDXT1 && format <= kTexFormatDXT5; }

template <typename T>
void ReleaseTextureObject(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// The key's raw bytes become the map key, so it must fit into 8 bytes and be fully initialised.
// The bias is compared by its bits: 0.0 and -0.0 give two samplers.
UInt64 SamplerKeyBits(const D3D11SamplerKey& key)
{
    UInt64 bits = 0;
    std::memcpy(&bits, &key, sizeof(key));
    return bits;
}

// A width x height image of bytesPerPixel pixels scaled to the target size: each target pixel's
// centre takes the source pixel under it (as the image kit's nearest blit does).
void ScaleNearest(const UInt8* source, int width, int height, int bytesPerPixel, UInt8* destination, int targetWidth,
                  int targetHeight)
{
    for (int y = 0; y < targetHeight; ++y)
    {
        // The centre of row y is (y + 0.5) * height / targetHeight, doubled to stay in integers.
        // From 4 rows to 2, target rows 0 and 1 take source rows 1 and 3. The result stays below
        // height, and 64 bits keep the product from overflowing.
        const int sy = int((int64_t(2 * y + 1) * height) / (2 * int64_t(targetHeight)));
        for (int x = 0; x < targetWidth; ++x)
        {
            const int sx = int((int64_t(2 * x + 1) * width) / (2 * int64_t(targetWidth)));
            std::memcpy(destination + (size_t(y) * targetWidth + x) * bytesPerPixel,
                        source + (size_t(sy) * width + sx) * bytesPerPixel, size_t(bytesPerPixel));
        }
    }
}

// RGBA32 pixels in place as B8G8R8A8.
void SwapRedAndBlue(UInt8* pixels, int width, int height, int pitch)
{
    // `pitch` is in bytes and may exceed width * 4; the padding is not touched. Running it twice
    // restores the pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::swap(pixels[size_t(y) * pitch + x * 4], pixels[size_t(y) * pitch + x * 4 + 2]);
}

// 91 is the format that sRGB RGBA textures are switched to for GDI use in UploadTexture2D.
bool IsBGRAFormat(DXGI_FORMAT format) { return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == 91; }
}  // namespace

// Formats and the table's hash ------------------------------------------------------------------

UInt32 HashD3D11TextureId(UInt32 a)
{
    // Unsigned arithmetic wraps, and the mixing depends on that. The multiplications stand for
    // shift-and-add: a * 4097 is a + (a << 12), and a * 9 is a + (a << 3).
    a = a * 4097u + 0x7ED55D16u;
    a = a ^ 0xC761C23Cu ^ (a >> 19);
    a = a + a * 32u + 0x165667B1u;
    a = (a - 0x2C5D9B94u) ^ (a << 9);
    a = a * 9u - 0x28FB93Bu;
    a = a ^ 0xB55A4F09u ^ (a >> 16);
    return a;
}

DXGI_FORMAT GetD3D11TextureFormat(int textureFormat, bool sRGB)
{
    // Callers treat an unknown format as a reason to give up. Some rows of the table hold 0 as
    // well, so a format inside the range can also give that result.
    if (textureFormat < 0 || textureFormat > kTexFormatRGBA4444)
        return DXGI_FORMAT_UNKNOWN;
    // Row 14 lies outside the valid format numbers and is reached just by this Alpha8 case.
    const int row =
        textureFormat == kTexFormatAlpha8 && gGraphicsCaps.d3d11.featureLevel < kDX11Level10_0 ? 14 : textureFormat;
    return kD3D11TextureFormats[row][sRGB ? 1 : 0];
}

// Textures of these formats take 4 bytes per pixel, so source pixels of other layouts are expanded
// to RGBA32 on the way in.
bool IsD3D11ConvertedTextureFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB || IsBGRAFormat(format);
}

// Entries and binding ----------------------------------------------------------------------------

TexturesD3D11::TexturesD3D11()
{
    // Both markers must be set before the table is first used.
    m_Textures.set_empty_key(kEmptyTextureKey);
    m_Textures.set_deleted_key(kDeletedTextureKey);
    ForgetSamplers();
}

TexturesD3D11::~TexturesD3D11()
{
    ClearSamplersAndStaging();
    for (auto& pair : m_Textures)
    {
        D3D11TextureEntry& entry = pair.second;
        D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
        if (entry.texture != nullptr)
            entry.texture->GetType(&dimension);
        // Upload textures only: a render surface's entry has a typeless or target-bound texture.
        const UINT targetBinds = D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS;
        // A GDI-compatible upload texture is also bound as a render target, so the bind flags
        // alone would make it look like a render surface; the misc flag brings it back in. Entries
        // that fail the test are dropped without a release, because their objects belong to the
        // surface.
        if (entry.texture != nullptr && ((entry.texture->BindFlags() & targetBinds) == 0 ||
                                         (entry.texture->MiscFlags() & D3D11_RESOURCE_MISC_GDI_COMPATIBLE) != 0))
        {
            ReleaseTextureObject(entry.texture);
            ReleaseTextureObject(entry.shaderView);
        }
    }
    m_Textures.clear();
}

// The pointer leads into the hash table, so do not keep it across AddTexture, RemoveTexture or
// DeleteTexture.
D3D11TextureEntry* TexturesD3D11::GetTextureEntry(GfxTextureId id)
{
    if (id == kEmptyTextureKey || id == kDeletedTextureKey)
        return nullptr;
    auto it = m_Textures.find(id);
    return it != m_Textures.end() ? &it->second : nullptr;
}

void TexturesD3D11::AddTexture(GfxTextureId id, ID3D11Resource* texture, ID3D11ShaderResourceView* view,
                               ID3D11View* randomWriteView, bool comparison)
{
    // An existing entry is never replaced: a caller that wants a new texture under the same id has
    // to remove the old one first. When the call is refused, the objects passed in are neither
    // stored nor released.
    if (id == kEmptyTextureKey || id == kDeletedTextureKey || GetTextureEntry(id) != nullptr)
        return;
    // The pointers are stored without an added reference. For uploads the table thereby takes over
    // the reference that creation returned.
    D3D11TextureEntry entry = {id, texture, view, randomWriteView, {0.0f, 0, 0, 0, 0}};
    entry.sampler.flags = comparison ? UInt8(kD3D11SamplerComparison) : UInt8(0);
    m_Textures.insert(std::make_pair(id, entry));
}

// Drops the entry but leaves its objects alive, unlike DeleteTexture, which releases the texture
// and its shader view as well.
void TexturesD3D11::RemoveTexture(GfxTextureId id)
{
    if (GetTextureEntry(id) != nullptr)
        m_Textures.erase(id);
}

void TexturesD3D11::DeleteTexture(GfxTextureId id)
{
    D3D11TextureEntry* entry = GetTextureEntry(id);
    if (entry == nullptr)
        return;
    ReleaseTextureObject(entry->texture);
    ReleaseTextureObject(entry->shaderView);
    m_Textures.erase(id);
}

void TexturesD3D11::SetTextureParams(GfxTextureId id, int filter, int wrap, int anisotropy, bool hasMips)
{
    D3D11TextureEntry* entry = GetTextureEntry(id);
    if (entry == nullptr)
        return;
    // These values become part of the sampler key, so clamping them also limits how many different
    // samplers can arise. Nothing is created here; the new settings take effect when the texture
    // is next bound.
    entry->sampler.filter = UInt8(std::max(0, std::min(filter, 2)));
    entry->sampler.wrap = UInt8(wrap != 0 ? 1 : 0);
    entry->sampler.anisotropy = UInt8(std::max(0, std::min(anisotropy, 16)));
    // Changes just the mip bit, so the comparison flag given in AddTexture survives.
    entry->sampler.flags = UInt8((entry->sampler.flags & ~kD3D11SamplerHasMips) | (hasMips ? kD3D11SamplerHasMips : 0));
}

// Clears the record of what is bound, not the device's own state. Each slot is then set again at
// its next use, which is needed once the record may no longer match the device.
void TexturesD3D11::ForgetSamplers()
{
    for (auto& stage : m_BoundSamplers)
        for (ID3D11SamplerState*& slot : stage)
            slot = nullptr;
}

void TexturesD3D11::ForgetBoundSampler(ShaderType stage, int slot)
{
    if (int(stage) >= 0 && int(stage) < int(kSamplerStages) && slot >= 0 && slot < kSamplerSlots)
        m_BoundSamplers[stage][slot] = nullptr;
}

bool TexturesD3D11::SetTexture(ShaderType stage, int unit, int samplerSlot, GfxTextureId id, float bias)
{
    D3D11TextureEntry* entry = GetTextureEntry(id);
    if (entry == nullptr)
        return false;
    // Never sampled while it is the colour target, unless it has a random-write view.
    const D3D11ColorSurface* target = GetD3D11ActiveColorSurface();
    // Direct3D 11 does not allow a resource to be read by a shader while it is bound as a render
    // target. The comparison is by texture, so another id for the same resource is caught too.
    if (target != nullptr && target->texture != nullptr && target->texture == entry->texture &&
        entry->randomWriteView == nullptr)
        return false;
    // Infinity means that the bias stored in the entry stays. Any other value is stored and also
    // applies to later binds.
    if (bias != std::numeric_limits<float>::infinity())
        entry->sampler.bias = bias;
    ID3D11SamplerState* sampler = GetSampler(entry->sampler);
    ID3D11DeviceContext* context = GetD3D11Context();
    // A negative samplerSlot is accepted and means that just the texture is bound.
    if (context == nullptr || unit < 0 || unit >= kSamplerSlots || samplerSlot >= kSamplerSlots)
        return false;
    ID3D11ShaderResourceView* view = entry->shaderView;
    const UINT slot = UINT(samplerSlot);
    // The range tests come before the array access they protect. A sampler already in the slot is
    // not set again, while the texture view is set on each call.
    const bool setSampler = samplerSlot >= 0 && stage > kShaderNone && int(stage) < int(kSamplerStages) &&
                            m_BoundSamplers[stage][samplerSlot] != sampler;
    switch (stage)
    {
    case kShaderVertex:
        context->VSSetShaderResources(UINT(unit), 1, &view);
        if (setSampler)
            context->VSSetSamplers(slot, 1, &sampler);
        break;
    case kShaderFragment:
        context->PSSetShaderResources(UINT(unit), 1, &view);
        if (setSampler)
            context->PSSetSamplers(slot, 1, &sampler);
        break;
    case kShaderGeometry:
        context->GSSetShaderResources(UINT(unit), 1, &view);
        if (setSampler)
            context->GSSetSamplers(slot, 1, &sampler);
        break;
    case kShaderHull:
        context->HSSetShaderResources(UINT(unit), 1, &view);
        if (setSampler)
            context->HSSetSamplers(slot, 1, &sampler);
        break;
    case kShaderDomain:
        context->DSSetShaderResources(UINT(unit), 1, &view);
        if (setSampler)
            context->DSSetSamplers(slot, 1, &sampler);
        break;
    // Other stages bind nothing, yet the call counts as successful; returning here also keeps the
    // record of bound samplers untouched.
    default:
        return true;
    }
    // Recorded after the device call, so that the next bind with the same sampler can skip it.
    if (setSampler)
        m_BoundSamplers[stage][samplerSlot] = sampler;
    return true;
}

// Samplers ------------------------------------------------------------------------------------------

ID3D11SamplerState* TexturesD3D11::GetSampler(const D3D11SamplerKey& key)
{
    const UInt64 bits = SamplerKeyBits(key);
    SamplerMap::iterator found = m_Samplers.find(bits);
    if (found != m_Samplers.end())
        return found->second;
    D3D11_SAMPLER_DESC desc = {};
    const bool comparison = (key.flags & kD3D11SamplerComparison) != 0;
    // Comparison wins over anisotropy, and anisotropy over the plain filter. Filter 2 with
    // anisotropy 8 gives the anisotropic filter from feature level 10_0 on and the trilinear one
    // below it.
    if (comparison)
        desc.Filter = key.filter == 0 ? D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT
                                      : D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT;
    else if (key.anisotropy >= 2 && gGraphicsCaps.d3d11.featureLevel >= kDX11Level10_0)
        desc.Filter = D3D11_FILTER_ANISOTROPIC;
    else
        desc.Filter = key.filter == 0   ? D3D11_FILTER_MIN_MAG_MIP_POINT
                      : key.filter == 1 ? D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT
                                        : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = desc.AddressV = desc.AddressW =
        key.wrap == 0 ? D3D11_TEXTURE_ADDRESS_WRAP : D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MipLODBias = key.bias;
    desc.MaxAnisotropy = key.anisotropy;
    desc.ComparisonFunc = D3D11_COMPARISON_LESS;
    // The widest range, so the sampler does not restrict which mip levels are used.
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    ID3D11SamplerState* state = nullptr;
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || device->CreateSamplerState(&desc, &state) != S_OK)
        state = nullptr;
    SetD3D11DebugName(state, Format("SamplerState-%d-%d", int(key.filter), int(key.wrap)).c_str());
    // A failed creation is stored as null too, so the same key is not tried again until
    // ClearSamplersAndStaging. The map owns the state; callers must not release it.
    m_Samplers.insert(std::make_pair(bits, state));
    return state;
}

// Bit 0 chooses linear over point filtering, and 2 or more chooses wrapping over clamping: 0 is
// point clamp, 1 linear clamp, 2 point wrap and 3 linear wrap.
ID3D11SamplerState* TexturesD3D11::GetBuiltinSampler(int kind)
{
    D3D11SamplerKey key = {0.0f, 0, 0, 0, 0};
    key.filter = UInt8((kind & 1) != 0 ? 1 : 0);
    key.wrap = UInt8(kind >= 2 ? 0 : 1);
    return GetSampler(key);
}

void TexturesD3D11::ClearSamplersAndStaging()
{
    for (auto& entry : m_Samplers)
        ReleaseTextureObject(entry.second);
    m_Samplers.clear();
    for (auto& entry : m_Staging)
        ReleaseTextureObject(entry.second);
    m_Staging.clear();
    // The record still holds pointers to the states just released. A new state could get the same
    // address and would then be taken as already bound.
    ForgetSamplers();
}

// Staging copies --------------------------------------------------------------------------------------

ID3D11Texture2D* TexturesD3D11::GetStagingTexture(DXGI_FORMAT format, int width, int height, int levels)
{
    // The level count joins the key: a 4 x 4 staging texture of one level and the two-level one
    // that carries a 2 x 2 DXT level are different textures.
    const UInt64 key = (UInt64(levels) << 60) | (UInt64(format) << 40) | (UInt64(height) << 20) | UInt64(width);
    // Width and height take 20 bits each, the format the next 20 and the level count the top 4.
    // The count never exceeds 3, because doubling a side of 1 twice reaches 4.
    StagingMap::iterator found = m_Staging.find(key);
    if (found != m_Staging.end())
        return found->second;
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = UINT(levels);
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    // Staging memory is written by the CPU and copied from by the GPU; it cannot be bound to a
    // shader.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    ID3D11Texture2D* staging = nullptr;
    const HRESULT result = device->CreateTexture2D(&desc, nullptr, &staging);
    // Unlike a failed sampler, a failure here is not stored, so the next upload tries again.
    if (result != S_OK || staging == nullptr)
    {
        LogPrintf("d3d11: failed to create staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", width, height, int(format),
                  unsigned(result));
        return nullptr;
    }
    SetD3D11DebugName(staging, Format("Staging-Texture2D-%dx%d-fmt%d", width, height, int(format)).c_str());
    // Kept for later uploads of the same size and format until ClearSamplersAndStaging releases
    // it.
    m_Staging.insert(std::make_pair(key, staging));
    return staging;
}

void TexturesD3D11::UploadLevelThroughStaging(const UInt8* data, int format, int width, int height,
                                              ID3D11Resource* destination, DXGI_FORMAT dxgiFormat,
                                              UINT destinationSubresource, bool decompress, int usage)
{
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    const bool blocks = IsDXTFormat(format) && !decompress;
    int stagingWidth = width, stagingHeight = height, levels = 1;
    // A block-compressed texture needs a top level whose sides are multiples of 4, so a smaller
    // level is written as a lower mip of a larger staging texture. A 1 x 2 level doubles to 2 x 4
    // and then 4 x 8, which makes 3 levels, and level 2 of that is 1 x 2 again.
    while (blocks && (stagingWidth < 4 || stagingHeight < 4))
    {
        stagingWidth *= 2;
        stagingHeight *= 2;
        ++levels;
    }
    ID3D11Texture2D* staging = GetStagingTexture(dxgiFormat, stagingWidth, stagingHeight, levels);
    if (staging == nullptr)
        return;
    const UINT stagingLevel = UINT(levels - 1);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Without a do-not-wait flag the map can block until the GPU has finished an earlier copy from
    // the same staging texture.
    const HRESULT result = context->Map(staging, stagingLevel, D3D11_MAP_WRITE, 0, &mapped);
    if (result != S_OK)
    {
        LogPrintf("d3d11: failed to map staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", width, height,
                  int(dxgiFormat), unsigned(result));
        return;
    }
    UInt8* rows = static_cast<UInt8*>(mapped.pData);
    const int pitch = int(mapped.RowPitch);
    if (decompress)
    {
        // Decoded in whole blocks into scratch memory; only the level's own rows and columns
        // reach the mapped level, which has fewer rows than a block under 4 pixels.
        TextureUploadBuffer scratch;
        int scratchPitch = 0;
        const UInt8* decoded = DecompressTextureLevel(width, height, format, data, scratch, scratchPitch, usage);
        for (int y = 0; y < height; ++y)
            std::memcpy(rows + size_t(y) * pitch, decoded + size_t(y) * scratchPitch, size_t(width) * 4);
        // The decoder delivers red first, so the channels are swapped afterwards in the mapped
        // memory.
        if (IsBGRAFormat(dxgiFormat))
            SwapRedAndBlue(rows, width, height, pitch);
    }
    else if (IsD3D11ConvertedTextureFormat(dxgiFormat))
    {
        ConvertImageToRGBA32(data, width, format, rows, height, pitch);
        if (IsBGRAFormat(dxgiFormat))
            SwapRedAndBlue(rows, width, height, pitch);
    }
    else
    {
        // Compressed data is stored in rows of 4 x 4 blocks, and a partly filled row still counts:
        // height 10 gives 3 rows.
        const int rowCount = blocks ? (height + 3) / 4 : height;
        const size_t levelBytes = size_t(CalculateImageSize(width, height, format));
        // Equal sizes mean that the mapped rows have no padding, so one copy is enough.
        if (levelBytes == size_t(rowCount) * size_t(pitch))
            std::memcpy(rows, data, levelBytes);
        else
        {
            // A 10 x 10 DXT1 level has 3 x 3 blocks of 8 bytes: 72 bytes, 24 for each row. The
            // copy is limited to the pitch so that it cannot run into the next row.
            const size_t rowBytes = levelBytes / size_t(rowCount);
            for (int y = 0; y < rowCount; ++y)
                std::memcpy(rows + size_t(y) * pitch, data + size_t(y) * rowBytes, std::min(rowBytes, size_t(pitch)));
        }
    }
    // The level must be unmapped before the GPU may copy from it.
    context->Unmap(staging, stagingLevel);
    context->CopySubresourceRegion(destination, destinationSubresource, 0, 0, 0, staging, stagingLevel, nullptr);
}

ID3D11Resource* TexturesD3D11::FindUploadTarget(GfxTextureId id, D3D11_RESOURCE_DIMENSION dimension,
                                                DXGI_FORMAT format, UINT width, UINT height, UINT depth, UINT levels,
                                                bool& outKeep)
{
    // There are three outcomes. A texture means reuse it; null with outKeep false means create
    // one, the id being free by then; null with outKeep true means leave everything alone and
    // upload nothing.
    outKeep = false;
    D3D11TextureEntry* entry = GetTextureEntry(id);
    if (entry == nullptr)
        return nullptr;
    ID3D11Resource* texture = entry->texture;
    if (texture == nullptr)
    {
        outKeep = true;
        return nullptr;
    }
    D3D11_RESOURCE_DIMENSION type = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    texture->GetType(&type);
    // The array size is not compared, so a cube and a plain 2D texture of the same size both pass;
    // the cube upload tests that itself.
    const bool same = type == dimension && texture->Format() == format && texture->MipLevels() == levels &&
                      texture->Width(0) == width && texture->Height(0) == height && texture->Depth(0) == depth;
    if (same)
        return texture;
    // Render surfaces' textures are theirs to replace.
    const UINT targetBinds = D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS;
    // This comes after the match test, so a render surface's texture of exactly the wanted shape
    // is still uploaded into. Upload textures made for GDI have a target bind as well but may be
    // replaced.
    if ((texture->BindFlags() & targetBinds) != 0 && (texture->MiscFlags() & D3D11_RESOURCE_MISC_GDI_COMPATIBLE) == 0)
    {
        outKeep = true;
        return nullptr;
    }
    // Frees the id so that AddTexture accepts the new texture. The entry's sampler settings go
    // with it, and the new entry starts from zeros.
    DeleteTexture(id);
    return nullptr;
}

// Uploads ------------------------------------------------------------------------------------------------

void TexturesD3D11::UploadTexture2D(GfxTextureId id, int dimension, const UInt8* data, int width, int height,
                                    int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                                    int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        DebugStringToFile("Incorrect texture dimension!", 0, kTexturesD3D11Source, 236, kError);
        return;
    }
    ID3D11Device* device = GetD3D11Device();
    if (width <= 0 || height <= 0 || data == nullptr || device == nullptr || mipCount < 1)
        return;
    bool compressed = false, decompress = false;
    DecideCompressedUpload(format, usage, colorSpace, compressed, decompress);
    // Decoded data is no longer made of blocks, so the minimum size below does not apply to it.
    if (decompress)
        compressed = false;
    // Skipped levels: compressed levels keep at least 4 pixels a side.
    int skip = std::max(0, skipMipLevels);
    // For a compressed 16 x 16 texture a skip of 3 would leave 2 x 2, so it is reduced to 2, which
    // leaves 4 x 4. For sources already under 4 pixels it ends at 0.
    while (compressed && skip > 0 && ((width >> skip) < 4 || (height >> skip) < 4))
        --skip;
    // At least the last level remains, whatever the skip asks for.
    int firstLevel = std::min(mipCount - 1, skip);
    // Levels lie one after another, largest first, so skipping one means moving past its bytes and
    // halving the size.
    for (int level = 0; level < firstLevel; ++level)
    {
        data += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    const bool sRGB = colorSpace == 1 || colorSpace == 2;
    // The size limit: drop source levels while there are any; past them the last one is scaled.
    int targetWidth = width, targetHeight = height;
    const int maxSize = std::max(1, gGraphicsCaps.maxTextureSize);
    // Target and source shrink together while smaller levels exist; after that just the target
    // shrinks. With a limit of 2048 and an 8192 x 4096 source of 2 levels, the source stops at
    // 4096 x 2048 and the target at 2048 x 1024, so the level has to be scaled.
    while ((targetWidth > maxSize || targetHeight > maxSize) && (targetWidth > 4 || targetHeight > 4))
    {
        if (firstLevel < mipCount - 1)
        {
            data += CalculateImageSize(width, height, format);
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
            ++firstLevel;
        }
        targetWidth = std::max(1, targetWidth / 2);
        targetHeight = std::max(1, targetHeight / 2);
    }
    const bool scaled = targetWidth != width || targetHeight != height;
    // A compressed level that has to be scaled is decoded first.
    if (scaled && IsDXTFormat(format))
        decompress = true, compressed = false;
    // Decoded pixels are RGBA32, so the texture takes that format and not the compressed one.
    DXGI_FORMAT dxgiFormat = GetD3D11TextureFormat(decompress ? int(kTexFormatRGBA32) : format, sRGB);
    if (dxgiFormat == DXGI_FORMAT_UNKNOWN)
        return;
    // GDI works on BGRA surfaces, so RGBA formats are switched here and the channels are swapped
    // during the upload.
    const bool gdi = (uploadFlags & 2) != 0;
    if (gdi && dxgiFormat == DXGI_FORMAT_R8G8B8A8_UNORM)
        dxgiFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
    else if (gdi && dxgiFormat == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB)
        dxgiFormat = 91;
    // A scaled texture keeps one level: the smaller source levels do not match the target's.
    const int levels = scaled ? 1 : mipCount - firstLevel;

    bool keep = false;
    // Asked after the format, size and level count are final, since all of them decide whether the
    // old texture can stay.
    ID3D11Resource* texture = FindUploadTarget(id, D3D11_RESOURCE_DIMENSION_TEXTURE2D, dxgiFormat, UINT(targetWidth),
                                               UINT(targetHeight), 1, UINT(levels), keep);
    if (keep)
        return;
    if (texture == nullptr)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = UINT(targetWidth);
        desc.Height = UINT(targetHeight);
        desc.MipLevels = UINT(levels);
        desc.ArraySize = 1;
        desc.Format = dxgiFormat;
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        // A GDI-compatible texture must also be bindable as a render target.
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (gdi ? D3D11_BIND_RENDER_TARGET : 0u);
        desc.MiscFlags = gdi ? D3D11_RESOURCE_MISC_GDI_COMPATIBLE : 0u;
        ID3D11Texture2D* made = nullptr;
        HRESULT result = device->CreateTexture2D(&desc, nullptr, &made);
        if (result != S_OK || made == nullptr)
        {
            LogPrintf("d3d11: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%x]\n", int(id),
                      targetWidth, targetHeight, levels, int(dxgiFormat), unsigned(result));
            return;
        }
        SetD3D11DebugName(made, Format("Texture2D-%d-%dx%d", int(id), targetWidth, targetHeight).c_str());
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = dxgiFormat;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.MipLevels = UINT(levels);
        ID3D11ShaderResourceView* view = nullptr;
        result = device->CreateShaderResourceView(made, &viewDesc, &view);
        // A missing view is logged but does not stop the upload; the texture is registered and
        // filled all the same.
        if (result != S_OK)
            LogPrintf("d3d11: failed to create 2D texture view id=%i [%x]\n", int(id), unsigned(result));
        SetD3D11DebugName(view, Format("Texture2D-SRV-%d-%dx%d", int(id), targetWidth, targetHeight).c_str());
        AddTexture(id, made, view, nullptr, false);
        texture = made;
    }

    if (scaled)
    {
        // The one level left, decoded or converted to RGBA32 when the texture takes RGBA, scaled.
        TextureUploadBuffer source, target;
        int bytesPerPixel = 4, uploadFormat = kTexFormatRGBA32;
        if (decompress)
        {
            int pitch = 0;
            const UInt8* decoded = DecompressTextureLevel(width, height, format, data, source, pitch, usage);
            // Removes the padding between decoded rows, because the blit below reads the source
            // with a pitch of width * 4.
            PackDecodedTextureLevel(const_cast<UInt8*>(decoded), width, height, pitch);
        }
        else if (IsD3D11ConvertedTextureFormat(dxgiFormat))
        {
            source.assign(size_t(width) * height * 4, 0);
            ConvertImageToRGBA32(data, width, format, source.data(), height, width * 4);
        }
        else
        {
            // Formats the texture takes as they are get scaled in their own pixel size, without a
            // conversion.
            bytesPerPixel = GetBytesFromTextureFormat(format);
            uploadFormat = format;
            source.assign(data, data + size_t(CalculateImageSize(width, height, format)));
        }
        target.assign(size_t(targetWidth) * targetHeight * size_t(bytesPerPixel), 0);
        if (bytesPerPixel == 4)
        {
            Prophecy::PixelFormat layout;
            TextureFormatToPixelFormat(kTexFormatRGBA32, layout);
            Prophecy::BlitSurface(Prophecy::Surface(targetWidth, targetHeight, targetWidth * 4, layout, target.data()),
                                  Prophecy::Surface(width, height, width * 4, layout, source.data()),
                                  Prophecy::kBlitNearest);
        }
        else
            ScaleNearest(source.data(), width, height, bytesPerPixel, target.data(), targetWidth, targetHeight);
        // The pixels are decoded and scaled by now, so decompress is false. A swap to BGRA happens
        // inside this call and must not be done here as well.
        UploadLevelThroughStaging(target.data(), uploadFormat, targetWidth, targetHeight, texture, dxgiFormat, 0,
                                  false, 0);
        return;
    }
    // Source sizes and texture levels halve in step and no side drops below 1: 8 x 2 is followed
    // by 4 x 1, 2 x 1 and 1 x 1.
    for (int level = 0; level < levels; ++level)
    {
        UploadLevelThroughStaging(data, format, width, height, texture, dxgiFormat, UINT(level), decompress, usage);
        data += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

void TexturesD3D11::UploadTextureSubData2D(GfxTextureId id, const UInt8* data, int mipLevel, int x, int y, int width,
                                           int height, int format)
{
    D3D11TextureEntry* entry = GetTextureEntry(id);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (entry == nullptr || entry->texture == nullptr || context == nullptr || data == nullptr || width <= 0 ||
        height <= 0 || x < 0 || y < 0 || mipLevel < 0 || UINT(mipLevel) >= entry->texture->MipLevels())
        return;
    // The rectangle must lie inside the level.
    const UINT sub = UINT(mipLevel);
    // Summed in 64 bits so that a large offset plus a size cannot overflow and slip past the
    // limit.
    if (int64_t(x) + width > int64_t(entry->texture->Width(sub)) ||
        int64_t(y) + height > int64_t(entry->texture->Height(sub)))
        return;
    // Right, bottom and back are exclusive, so a 2D rectangle has depth 0 to 1.
    const D3D11_BOX box = {UINT(x), UINT(y), 0, UINT(x + width), UINT(y + height), 1};
    const DXGI_FORMAT linear = GetD3D11TextureFormat(format, false);
    // Just the memory layout matters here, which is the same for linear and sRGB, so the linear
    // column is enough. Whether red and blue are swapped depends on the texture itself, as it may
    // have been made for GDI.
    if (linear == DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        TextureUploadBuffer converted(size_t(width) * height * 4);
        ConvertImageToRGBA32(data, width, format, converted.data(), height, width * 4);
        if (IsBGRAFormat(entry->texture->Format()))
            SwapRedAndBlue(converted.data(), width, height, width * 4);
        context->UpdateSubresource(entry->texture, sub, &box, converted.data(), UINT(width * 4), 0);
        return;
    }
    const int rows = IsDXTFormat(format) ? (height + 3) / 4 : height;
    // The pitch is for one row of blocks when the data is compressed: a 16 x 8 DXT1 rectangle is
    // 64 bytes in 2 block rows, so 32.
    context->UpdateSubresource(entry->texture, sub, &box, data,
                               UINT(CalculateImageSize(width, height, format) / std::max(1, rows)), 0);
}

void TexturesD3D11::UploadTextureCube(GfxTextureId id, const UInt8* data, int faceDataSize, int edge, int format,
                                      int mipCount, int colorSpace)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr || data == nullptr || edge <= 0 || mipCount < 1)
        return;
    const DXGI_FORMAT dxgiFormat = GetD3D11TextureFormat(format, colorSpace == 1 || colorSpace == 2);
    if (dxgiFormat == DXGI_FORMAT_UNKNOWN)
        return;
    bool keep = false;
    ID3D11Resource* texture = FindUploadTarget(id, D3D11_RESOURCE_DIMENSION_TEXTURE2D, dxgiFormat, UINT(edge),
                                               UINT(edge), 1, UINT(mipCount), keep);
    if (keep)
        return;
    // A cube has six faces with all their mips. A plain 2D texture of the same size has fewer
    // subresources; it is left alone and nothing is uploaded.
    if (texture != nullptr && texture->SubresourceCount() != UINT(mipCount) * 6)
        return;
    if (texture == nullptr)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = UINT(edge);
        desc.MipLevels = UINT(mipCount);
        // A cube map is a 2D texture array with six slices, which the misc flag below marks as
        // cube faces.
        desc.ArraySize = 6;
        desc.Format = dxgiFormat;
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
        ID3D11Texture2D* made = nullptr;
        HRESULT result = device->CreateTexture2D(&desc, nullptr, &made);
        if (result != S_OK || made == nullptr)
        {
            LogPrintf("d3d11: failed to create Cube texture id=%i s=%i mips=%i d3dfmt=%i [%x]\n", int(id), edge,
                      mipCount, int(dxgiFormat), unsigned(result));
            return;
        }
        SetD3D11DebugName(made, Format("TextureCube-%d-%dx%d", int(id), edge, edge).c_str());
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = dxgiFormat;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        viewDesc.MipLevels = UINT(mipCount);
        ID3D11ShaderResourceView* view = nullptr;
        result = device->CreateShaderResourceView(made, &viewDesc, &view);
        if (result != S_OK)
            LogPrintf("d3d11: failed to create Cube texture view id=%i [%x]\n", int(id), unsigned(result));
        SetD3D11DebugName(view, Format("TextureCube-SRV-%d-%d", int(id), edge).c_str());
        AddTexture(id, made, view, nullptr, false);
        texture = made;
    }
    for (int face = 0; face < 6; ++face)
    {
        // Faces start at a fixed distance of faceDataSize, whatever their mips add up to.
        const UInt8* level = data + size_t(face) * size_t(faceDataSize);
        int size = edge;
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // Subresources are numbered mips first, then faces: with 4 mips, mip 1 of face 2 is 2
            // * 4 + 1 = 9.
            UploadLevelThroughStaging(level, format, size, size, texture, dxgiFormat, UINT(face * mipCount + mip),
                                      false, 0);
            level += CalculateImageSize(size, size, format);
            size = std::max(1, size / 2);
        }
    }
}

void TexturesD3D11::UploadTexture3D(GfxTextureId id, const UInt8* data, int width, int height, int depth, int format,
                                    int mipCount)
{
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    if (device == nullptr || context == nullptr || data == nullptr || width <= 0 || height <= 0 || depth <= 0 ||
        mipCount < 1)
        return;
    // Volumes always use the linear column; there is no colour space argument.
    const DXGI_FORMAT dxgiFormat = GetD3D11TextureFormat(format, false);
    if (dxgiFormat == DXGI_FORMAT_UNKNOWN)
        return;
    bool keep = false;
    ID3D11Resource* texture = FindUploadTarget(id, D3D11_RESOURCE_DIMENSION_TEXTURE3D, dxgiFormat, UINT(width),
                                               UINT(height), UINT(depth), UINT(mipCount), keep);
    if (keep)
        return;
    if (texture == nullptr)
    {
        D3D11_TEXTURE3D_DESC desc = {};
        desc.Width = UINT(width);
        desc.Height = UINT(height);
        desc.Depth = UINT(depth);
        desc.MipLevels = UINT(mipCount);
        desc.Format = dxgiFormat;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture3D* made = nullptr;
        HRESULT result = device->CreateTexture3D(&desc, nullptr, &made);
        if (result != S_OK || made == nullptr)
        {
            LogPrintf("d3d11: failed to create 3D texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", int(id), width,
                      height, depth, mipCount, int(dxgiFormat), unsigned(result));
            return;
        }
        SetD3D11DebugName(made, Format("Texture3D-%d-%dx%dx%d", int(id), width, height, depth).c_str());
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = dxgiFormat;
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        viewDesc.MipLevels = UINT(mipCount);
        ID3D11ShaderResourceView* view = nullptr;
        result = device->CreateShaderResourceView(made, &viewDesc, &view);
        if (result != S_OK)
            LogPrintf("d3d11: failed to create 3D texture view id=%i [%x]\n", int(id), unsigned(result));
        SetD3D11DebugName(view, Format("Texture3D-SRV-%d-%dx%dx%d", int(id), width, height, depth).c_str());
        AddTexture(id, made, view, nullptr, false);
        texture = made;
    }
    const bool convert = IsD3D11ConvertedTextureFormat(dxgiFormat);
    TextureUploadBuffer converted;
    for (int level = 0; level < mipCount; ++level)
    {
        // Measured in the source format, since it steps through the source slices even when the
        // texture receives converted pixels.
        const size_t sliceBytes = size_t(CalculateImageSize(width, height, format));
        const UInt8* levelData = data;
        int rowPitch = GetRowBytesFromWidthAndFormat(width, format);
        if (convert)
        {
            rowPitch = width * 4;
            // Resized for each level, because all three sides shrink.
            converted.assign(size_t(rowPitch) * height * depth, 0);
            for (int slice = 0; slice < depth; ++slice)
                ConvertImageToRGBA32(data + slice * sliceBytes, width, format,
                                     converted.data() + size_t(slice) * rowPitch * height, height, rowPitch);
            levelData = converted.data();
        }
        // The staging cache holds 2D textures, so a volume level goes to the context in one call.
        // The last argument is the distance between slices in bytes.
        context->UpdateSubresource(texture, UINT(level), nullptr, levelData, UINT(rowPitch), UINT(rowPitch * height));
        // Moves by the source size, not the converted one. Depth halves along with the other
        // sides: 8 x 8 x 4 is followed by 4 x 4 x 2 and 2 x 2 x 1.
        data += size_t(depth) * sliceBytes;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        depth = std::max(1, depth / 2);
    }
}
