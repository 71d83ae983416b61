// The splat database: alphamaps, their weights and the fixed-point basemap blend.
// Sections: lifetime and loading; prototypes and alphamaps; the basemap.
#include "Runtime/Terrain/SplatDatabase.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Shared by the alphamaps and the basemap: with clamping, filtering at a terrain edge does not
// blend in texels from the opposite edge.
const int kSplatTextureWrapClamp = 1;

// Four splats share one alphamap, one per channel, so the count rounds up: 0 splats need 0
// alphamaps, 4 need 1 and 5 need 2.
int SplatAlphamapCount(size_t splats) { return int((splats + 3) / 4); }

UInt8 SplatNormalizedToByte(float value)
{
    // The comparisons are ordered so that NaN fails the first one and becomes 0; converting it to
    // a byte directly would be undefined.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // Adding a half rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255.
    return UInt8(clamped * 255.0f + 0.5f);
}

// The resolved texture from any thread: the locked lookup off the main thread.
Texture2D* ResolveSplatTexture(const PPtr<Texture2D>& pointer)
{
    if (pointer.IsNull())
        return nullptr;
    Object* object = Thread::CurrentThreadIsMainThread() ? PPtrToObject(pointer.GetInstanceID())
                                                         : InstanceIDToObjectThreadSafe(pointer.GetInstanceID());
    // An instance ID can resolve to an object of another class, so the type is checked before the
    // cast; callers see such a reference as a missing texture.
    return object != nullptr && object->IsDerivedFrom(CLASS_Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

// A finite positive count of tiles: a zero size or tile size divides to 0, inf or NaN.
double SplatTileCount(float size, float tileSize)
{
    const double tiles = double(size) / double(tileSize);
    // Written as a negated test so that NaN takes this branch too, along with zero and negative
    // counts.
    if (!(tiles > 0.0))
        return 1.0;
    // The cap turns infinity into a finite count, so the divisions by the tile count in
    // RecalculateBasemap stay meaningful.
    return std::min(tiles, 65536.0);
}

// The integer part of a 16.16 value that wraps by mask + 1: reduced first, so no huge or
// non-finite value turns into an integer it does not fit (the same bits when it fits).
int SplatFixedWrapped(double value, UInt32 mask)
{
    // Converting an infinity or NaN to int is undefined, so both become position 0.
    if (!std::isfinite(value))
        return 0;
    // The 1 is added as a double because mask + 1 could wrap to 0 in 32 bits. With mask 262143 (4
    // texels) the value 300000 becomes 37856. fmod keeps the sign, so a negative offset gives a
    // negative result, which the callers bring into range by masking it as unsigned.
    return int(std::fmod(value, double(mask) + 1.0));
}

struct SplatSampler
{
    dynamic_array<PackedColor32> texels = dynamic_array<PackedColor32>(kMemTerrainTemp);
    UInt32 xMask = 0, zMask = 0;
    // xStart is the same for every row, while zPosition moves on by zStep after each basemap row.
    int xStep = 0, zStep = 0, xStart = 0, zPosition = 0;
    int width = 1;
};

// One weighed splat's sampling state along a basemap row: its texels, the start of the row it
// reads, and its 16.16 column position, step and wrap mask.
struct BasemapSplat
{
    // Borrowed from the SplatSampler, whose texel array must not be resized while rows are being
    // blended.
    const PackedColor32* texels = nullptr;
    UInt32 rowStart = 0, x = 0, xStep = 0, xMask = 0;
    size_t channel = 0;    // the splat's index among the interleaved weights
};

// Blends one basemap row of `width` texels: each weighed splat's texel scaled by its weight (a
// byte, >> 8), summed and saturated per channel; alpha 0.
void BlendBasemapRow(BasemapSplat* splats, int count, const UInt8* weightRow, size_t n, int step, int width, UInt32* outRow)
{
    for (int c = 0; c < width; ++c)
    {
        // step is alphamap texels per basemap texel in 16.16. With a 512 alphamap and a 1024
        // basemap it is 32768, so column 3 reads weight texel 98304 >> 16 = 1. The product is then
        // scaled by n, as each texel holds n weights side by side.
        const UInt8* weight = weightRow + size_t((c * step) >> 16) * n;
        // Per channel, saturated: weights adding up to more than 256 must not carry into the
        // next channel.
        UInt32 red = 0, green = 0, blue = 0;
        for (int i = 0; i < count; ++i)
        {
            BasemapSplat& splat = splats[i];
            const PackedColor32 t = splat.texels[splat.rowStart + (splat.x >> 16)];
            // The position is advanced after the read and wrapped by the mask, which repeats the
            // tile. It is changed in the caller's array, so the caller has to set x again before
            // each row.
            splat.x = (splat.x + splat.xStep) & splat.xMask;
            const UInt32 wgt = weight[splat.channel];
            // The shift divides by 256, not 255, so a channel of 255 at full weight 255 gives
            // 65025 >> 8 = 254.
            red += (UInt32(t.r) * wgt) >> 8;
            green += (UInt32(t.g) * wgt) >> 8;
            blue += (UInt32(t.b) * wgt) >> 8;
        }
        // Written as bytes in r, g, b, a order and copied whole, so the result matches the RGBA32
        // layout whatever the machine's byte order.
        const UInt8 texel[4] = { UInt8(std::min<UInt32>(red, 255)), UInt8(std::min<UInt32>(green, 255)),
                                 UInt8(std::min<UInt32>(blue, 255)), 0 };
        std::memcpy(outRow + c, texel, 4);
    }
}

// The same for one splat, its state in locals (the row's byte stores could alias it in memory).
void BlendBasemapRowOfOne(const BasemapSplat& splat, const UInt8* weightRow, size_t n, int step, int width, UInt32* outRow)
{
    const PackedColor32* const row = splat.texels + splat.rowStart;
    // Offsetting the pointer by the channel once leaves only the step of n between texels inside
    // the loop.
    const UInt8* const weights = weightRow + splat.channel;
    const UInt32 xStep = splat.xStep, xMask = splat.xMask;
    UInt32 x = splat.x;
    for (int c = 0; c < width; ++c)
    {
        const PackedColor32 t = row[x >> 16];
        x = (x + xStep) & xMask;
        const UInt32 wgt = weights[size_t((c * step) >> 16) * n];
        const UInt8 texel[4] = { UInt8(std::min<UInt32>((UInt32(t.r) * wgt) >> 8, 255)),
                                 UInt8(std::min<UInt32>((UInt32(t.g) * wgt) >> 8, 255)),
                                 UInt8(std::min<UInt32>((UInt32(t.b) * wgt) >> 8, 255)), 0 };
        std::memcpy(outRow + c, texel, 4);
    }
}

// One row of an ARGB32 alphamap into the interleaved weights (r, g, b, a as splats 4k .. 4k + 3;
// the first kChannels of them), texel x at dst[x * n].
template<int kChannels>
void CopyARGBWeights(const UInt8* argb, UInt8* dst, int width, size_t n)
{
    // The index (c + 1) & 3 maps channels 0, 1, 2, 3 to bytes 1, 2, 3, 0, as alpha is stored
    // first. The channel count is a template argument, so the inner loop has a fixed length. Only
    // kChannels bytes are written, since with fewer than four splats left the next bytes belong to
    // the next texel.
    for (int x = 0; x < width; ++x, argb += 4, dst += n)
        for (int c = 0; c < kChannels; ++c)
            dst[c] = argb[(c + 1) & 3];
}
}  // namespace

// ---------------------------------------------------------------- lifetime and loading

SplatDatabase::SplatDatabase(TerrainData* owner)
    : m_BaseMap(nullptr), m_TerrainData(owner), m_AlphamapResolution(512), m_BaseMapResolution(512), m_BaseMapDirty(true)
{
}

// Only the basemap is destroyed here; the alphamaps are objects referred to through PPtr and are
// left alone.
SplatDatabase::~SplatDatabase()
{
    DestroySingleObject(m_BaseMap);
    m_BaseMap = nullptr;
}

// Used as the context object of error messages; 0 stands for no owner.
int SplatDatabase::GetContextInstanceID() const { return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0; }

// Brings loaded data into a state the other methods can rely on: resolutions in range, and one
// alphamap for every four splats, started or not.
void SplatDatabase::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Both sides size allocations: keep stored values inside what the setters allow.
    m_AlphamapResolution = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, m_AlphamapResolution));
    m_BaseMapResolution = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, m_BaseMapResolution));
    // Alphamaps are objects and can be made only here, on the main thread: stored data that
    // lacks some gets them whichever thread read it.
    bool made = false;
    const int needed = SplatAlphamapCount(m_Splats.size());
    for (int k = 0; k < needed; ++k)
    {
        // A short stored list gets the missing entries appended.
        if (k < int(m_AlphaTextures.size()) && GetAlphamapTexture(k) != nullptr)
            continue;
        // The first alphamap gives its whole weight to splat 0 and later ones give none, so a
        // fully default set shows the first splat everywhere. A replacement for a later alphamap
        // therefore adds no weight to the terrain.
        const ColorRGBAf weight = k == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0);
        Texture2D* alphamap = CreateAlphamap(weight);
        const PPtr<Texture2D> pointer(alphamap);
        if (k < int(m_AlphaTextures.size()))
            m_AlphaTextures[size_t(k)] = pointer;
        else
            m_AlphaTextures.push_back(pointer);
        made = true;
    }
    // The flag is only raised here, never cleared: a threaded load that had all its alphamaps
    // keeps whatever state the basemap already has, which avoids a second rebuild.
    if (made || (mode & kDidLoadThreaded) != kDidLoadThreaded)
        m_BaseMapDirty = true;
}

// True with no splats, as no alphamap is needed then. The lookup picks the locked path off the
// main thread, so this can be asked from a loading thread.
bool SplatDatabase::HasAllAlphamaps() const
{
    const int needed = SplatAlphamapCount(m_Splats.size());
    for (int k = 0; k < needed; ++k)
        if (GetAlphamapTexture(k) == nullptr)
            return false;
    return true;
}

// ---------------------------------------------------------------- prototypes and alphamaps

Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    // The negative test has to come first, since a negative index cast to size_t would become a
    // huge number.
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return ResolveSplatTexture(m_AlphaTextures[size_t(index)]);
}

// Makes an alphamap at the current resolution without adding it to the list. The number in its
// name is the list's length at the time of the call, so call this before appending: the third
// alphamap appended is "SplatAlpha 2".
Texture2D* SplatDatabase::CreateAlphamap(const ColorRGBAf& weight)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kDefaultAwakeFromLoad);
    if (texture == nullptr)
        return nullptr;
    // The size and format must be set before FillAlphamap, which writes four bytes per texel
    // straight into the image.
    texture->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    texture->SetWrapMode(kSplatTextureWrapClamp);
    FillAlphamap(*texture, weight);
    texture->SetName(Format("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return texture;
}

// Overwrites the whole texture with one weight and uploads it. The texture must already be ARGB32,
// because the texel is copied as raw bytes.
void SplatDatabase::FillAlphamap(Texture2D& texture, const ColorRGBAf& weight)
{
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetContextInstanceID());
        return;
    }
    // Alpha goes first to match ARGB32: the weight (1, 0, 0, 0) becomes the bytes 0, 255, 0, 0.
    const UInt8 texel[4] = { SplatNormalizedToByte(weight.a), SplatNormalizedToByte(weight.r),
                             SplatNormalizedToByte(weight.g), SplatNormalizedToByte(weight.b) };
    // The mipmaps of a uniform image are that image's texel throughout: with one frame every
    // level is filled here instead of filtered down from the first.
    const int levels = texture.GetImageCount() == 1 ? texture.CountDataMipmaps() : 1;
    // Counts the levels really written, so that a level that could not be opened is noticed after
    // the loop.
    int filled = 0;
    for (int level = 0; level < levels; ++level, ++filled)
    {
        if (level > 0 && !texture.GetWriteImageReference(&image, 0, level))
            break;
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            UInt8* row = image.GetRowPtr(y);
            for (int x = 0; x < image.GetWidth(); ++x)
                std::memcpy(row + 4 * x, texel, 4);
        }
    }
    // The mipmaps are left untouched only if every level was written above. A single level, or a
    // loop that stopped early, takes the general update instead.
    if (filled > 1 && filled == levels)
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
}

// Adjusts the number of alphamaps to the new list, then rebuilds the basemap at once. Weights
// belong to a splat's position in the list, not to its prototype: taking the first of three out
// leaves the painted weights where they are, and the others now use the channels before their own.
void SplatDatabase::SetSplatPrototypes(const SplatPrototypes& prototypes)
{
    const size_t needed = size_t(SplatAlphamapCount(prototypes.size()));
    while (m_AlphaTextures.size() < needed)
    {
        // An empty list means this is the first alphamap, which must carry full weight for splat
        // 0; going from 4 to 5 splats adds a zero one and changes nothing visible.
        const ColorRGBAf weight = m_AlphaTextures.empty() ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0);
        m_AlphaTextures.push_back(PPtr<Texture2D>(CreateAlphamap(weight)));
    }
    if (m_AlphaTextures.size() > needed)
    {
        // The textures are destroyed before the list shrinks, as afterwards no reference to them
        // would be left here.
        for (size_t k = needed; k < m_AlphaTextures.size(); ++k)
            DestroySingleObject(GetAlphamapTexture(int(k)));
        m_AlphaTextures.resize(needed);
    }
    // Must be set before the rebuild, which reads m_Splats.
    m_Splats = prototypes;
    RecalculateBasemap(true);
}

bool SplatDatabase::AlphamapBlockInside(int x, int y, int width, int height) const
{
    const int a = m_AlphamapResolution;
    // The far edges are tested by subtraction because x + width could overflow; x <= a is checked
    // first, so a - x is not negative. With a side of 512, x = 500 allows a width of 12 but not
    // 13, and an empty block at x = 512 passes.
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= a && y <= a && width <= a - x && height <= a - y;
}

// Writes width * height * n floats, with splat s of block texel (column, row) at (row * width +
// column) * n + s. An alphamap that is missing or cannot be read gives zero weights for its
// splats, and the call still returns true; false means the block was out of bounds and out is
// untouched.
bool SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out)
{
    if (!AlphamapBlockInside(x, y, width, height))
    {
        ErrorStringObject("Trying to access out-of-bounds alphamap information.", GetContextInstanceID());
        return false;
    }
    const size_t n = m_Splats.size();
    const size_t texels = size_t(width) * size_t(height);
    dynamic_array<ColorRGBAf> block(kMemTerrainTemp);
    // Left uninitialized because each pass below either reads the whole block or fills it with
    // zeros.
    block.resize_uninitialized(texels);
    for (int k = 0; k < SplatAlphamapCount(n); ++k)
    {
        Texture2D* alphamap = GetAlphamapTexture(k);
        bool read = false;
        if (alphamap == nullptr)
            ErrorStringObject(Format("splatdatabase alphamap %d is null", k), GetContextInstanceID());
        else
            read = alphamap->GetDataWidth() >= x + width && alphamap->GetDataHeight() >= y + height &&
                   alphamap->GetPixels(x, y, width, height, 0, block.data());
        if (!read)
            std::fill(block.begin(), block.end(), ColorRGBAf(0, 0, 0, 0));
        // The last alphamap may be partly used: with 6 splats, alphamap 0 gives 4 channels and
        // alphamap 1 gives 2.
        const size_t channels = std::min<size_t>(4, n - 4 * size_t(k));
        for (size_t t = 0; t < texels; ++t)
        {
            const float values[4] = { block[t].r, block[t].g, block[t].b, block[t].a };
            for (size_t c = 0; c < channels; ++c)
                out[t * n + 4 * size_t(k) + c] = values[c];
        }
    }
    return true;
}

// Takes the same layout GetAlphamaps writes. Weights are stored as given, without being
// normalized. A missing or too small alphamap is reported and skipped while the others are still
// written, so true does not mean that every splat was stored.
bool SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* in)
{
    if (!AlphamapBlockInside(x, y, width, height))
    {
        ErrorStringObject("Trying to access out-of-bounds alphamap information.", GetContextInstanceID());
        return false;
    }
    const size_t n = m_Splats.size();
    const size_t texels = size_t(width) * size_t(height);
    dynamic_array<ColorRGBAf> block(kMemTerrainTemp);
    block.resize_uninitialized(texels);
    for (int k = 0; k < SplatAlphamapCount(n); ++k)
    {
        const size_t channels = std::min<size_t>(4, n - 4 * size_t(k));
        for (size_t t = 0; t < texels; ++t)
        {
            // Channels beyond the last splat are written as zero, so a splat added later starts
            // without weight inside this block.
            float values[4] = { 0, 0, 0, 0 };
            for (size_t c = 0; c < channels; ++c)
                values[c] = in[t * n + 4 * size_t(k) + c];
            block[t] = ColorRGBAf(values[0], values[1], values[2], values[3]);
        }
        Texture2D* alphamap = GetAlphamapTexture(k);
        if (alphamap == nullptr)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", k), GetContextInstanceID());
            continue;
        }
        // The block was checked against m_AlphamapResolution, but a stored texture can have
        // another size, so its real size is checked too.
        if (alphamap->GetDataWidth() < x + width || alphamap->GetDataHeight() < y + height)
        {
            ErrorStringObject("Trying to access out-of-bounds alphamap information.", GetContextInstanceID());
            continue;
        }
        alphamap->SetPixels(x, y, width, height, int(texels), block.data(), 0);
        alphamap->UpdateImageData();
    }
    // Only marked here, so that many small edits cost one rebuild, made by the next
    // RecalculateBasemapIfDirty.
    m_BaseMapDirty = true;
    return true;
}

// Painted weights are not resampled: every alphamap is reset, and the terrain shows its first
// splat alone afterwards. A caller that wants to keep them has to read them first and write them
// back.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, resolution));
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* alphamap = GetAlphamapTexture(int(k));
        if (alphamap == nullptr)
            continue;
        alphamap->ResizeWithFormat(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        FillAlphamap(*alphamap, k == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    }
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, resolution));
    RecalculateBasemap(true);
}

// ---------------------------------------------------------------- the basemap

bool SplatDatabase::RecalculateBasemapIfDirty()
{
    // The flag is cleared at the end of RecalculateBasemap, so a rebuild that stopped early is
    // tried again on the next call.
    if (!m_BaseMapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

// Hands the finished pixels over as a texture object. It is separate from the rebuild so that a
// caller can compute pixels with upload set to false and do this step later.
void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr)
        return;
    // A basemap made by RecalculateBasemap has no instance ID until its first upload, so the ID,
    // hide flags and wrap mode are set once, before the object is awakened.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        Object::AllocateAndAssignInstanceID(m_BaseMap);
        m_BaseMap->SetHideFlags(13);
        m_BaseMap->SetWrapMode(kSplatTextureWrapClamp);
    }
    m_BaseMap->AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Rebuilds the basemap on the CPU: makes or resizes the texture, prepares a sampler per splat,
// gathers all weights into one array, blends row by row, then builds mipmaps. Every early return
// leaves the dirty flag as it was.
void SplatDatabase::RecalculateBasemap(bool upload)
{
    // Clamped here as well, so the sizes below do not depend on AwakeFromLoad having run.
    const int R = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, m_BaseMapResolution));
    const int A = std::max<int>(kMinResolution, std::min<int>(kMaxResolution, m_AlphamapResolution));
    const size_t n = m_Splats.size();
    const int context = GetContextInstanceID();

    if (m_BaseMap == nullptr)
    {
        const bool mainThread = Thread::CurrentThreadIsMainThread();
        Object* produced = Texture2D::PRODUCE(kMemBaseObject, mainThread ? kCreateObjectDefault : kCreateObjectFromNonMainThread);
        m_BaseMap = static_cast<Texture2D*>(produced);
        if (m_BaseMap == nullptr)
            return;
        m_BaseMap->Reset();
        m_BaseMap->InitTexture(R, R, kTexFormatRGBA32, 5, 1);
    }
    else if (m_BaseMap->GetDataWidth() != R || m_BaseMap->GetDataHeight() != R ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
        m_BaseMap->ResizeWithFormat(R, R, kTexFormatRGBA32, true);
    // Taken after any resize, which may move the pixel data. The size is checked again because the
    // loops below write R * R texels without further tests.
    UInt8* image = m_BaseMap->GetRawImageData();
    if (image == nullptr || m_BaseMap->GetDataWidth() != R || m_BaseMap->GetDataHeight() != R)
        return;

    // Without an owner the size stays zero, which the sampler setup turns into one tile and no
    // offset.
    Vector3f size(0.0f, 0.0f, 0.0f);
    if (m_TerrainData != nullptr)
        size = m_TerrainData->GetHeightmap().GetSize();

    // Samplers: each splat read from the mip whose texel density matches the basemap's.
    std::vector<SplatSampler, stl_allocator<SplatSampler, kMemTerrainTempId> > samplers(n);
    bool anyColorSpace = false;
    for (size_t s = 0; s < n; ++s)
    {
        SplatSampler& sampler = samplers[s];
        const SplatPrototype& splat = m_Splats[s];
        Texture2D* texture = ResolveSplatTexture(splat.texture);
        if (texture == nullptr)
        {
            ErrorStringObject(Format("Terrain splat %d is null.", int(s)), context);
            sampler.texels.push_back(PackedColor32(255, 255, 255, 255));
            continue;
        }
        anyColorSpace = anyColorSpace || texture->GetStoredColorSpace() != 0;
        const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
        const double tilesX = SplatTileCount(size.x, splat.tileSize.x);
        const double tilesZ = SplatTileCount(size.z, splat.tileSize.y);
        // Basemap texels covered by one tile, at least 1 because it is a divisor below: 512 texels
        // over 8 tiles give 64.
        const int pxX = std::max(1, int(double(R) / tilesX));
        const int pxZ = std::max(1, int(double(R) / tilesZ));
        // The offset as a number of tiles; a zero terrain size makes it infinite or NaN, which is
        // replaced by 0 below.
        double oX = double(splat.tileOffset.x) / double(size.x) * tilesX;
        double oZ = double(splat.tileOffset.y) / double(size.z) * tilesZ;
        if (!std::isfinite(oX))
            oX = 0.0;
        if (!std::isfinite(oZ))
            oZ = 0.0;
        // Splat texels per basemap texel within a tile, in 64 bits so the products cannot
        // overflow.
        const long long ratio = (long long)std::max(W, 0) * std::max(H, 0) / ((long long)pxX * pxZ);
        // Each mip has a quarter of the texels of the one before, hence half the base-2 logarithm.
        // A 1024 x 1024 texture over 64 x 64 basemap texels has ratio 256 and uses mip 4, which is
        // 64 x 64. A ratio of 0 means the texture is coarser than the basemap, so mip 0 is read.
        int mip = ratio > 0 ? int(std::log(double(ratio)) / std::log(2.0) * 0.5) : 0;
        mip = std::max(0, std::min(mip, texture->CountDataMipmaps() - 1));
        const int minimum = GetMinimumTextureMipSize(texture->GetTextureFormat());
        const int w = std::max(W >> mip, minimum), h = std::max(H >> mip, minimum);
        // The sampling loops do no bounds checks, so an array shorter than w * h must not get
        // through.
        if (!texture->GetPixels32(mip, sampler.texels) || sampler.texels.size() < size_t(w) * size_t(h))
        {
            ErrorStringObject("Failed to get pixels of splat texture", context);
            sampler.texels.clear();
            sampler.texels.resize_initialized(size_t(w) * size_t(h));
        }
        sampler.width = w;
        // 16 fraction bits below the texel index: a width of 64 gives 4194303, so masking a
        // position wraps it from texel 63 to texel 0.
        sampler.xMask = UInt32(w) * 65536u - 1u;
        sampler.zMask = UInt32(h) * 65536u - 1u;
        // Mip texels per basemap texel: 64 texels, 8 tiles and a basemap of 512 give 1.0, stored
        // as 65536.
        sampler.xStep = SplatFixedWrapped(double(w) * tilesX / double(R) * 65536.0, sampler.xMask);
        sampler.zStep = SplatFixedWrapped(double(h) * tilesZ / double(R) * 65536.0, sampler.zMask);
        sampler.xStart = SplatFixedWrapped(double(w) * oX * 65536.0, sampler.xMask);
        // Starts half a step in, so each basemap texel samples at its centre. The unsigned
        // conversion and mask also wrap a negative offset into the tile.
        sampler.zPosition = int(UInt32(sampler.zStep / 2 + SplatFixedWrapped(double(h) * oZ * 65536.0, sampler.zMask)) &
                                sampler.zMask);
    }
    m_BaseMap->SetStoredColorSpaceNoApply(anyColorSpace ? 1 : 0);

    UInt32* out = reinterpret_cast<UInt32*>(image);
    // With no splats the basemap is plain white with alpha 255, unlike blended rows, whose alpha
    // is 0.
    if (n == 0)
        std::memset(image, 255, size_t(R) * size_t(R) * 4);
    else
    {
        // Weights: texel (x, z) of splat l at (z * A + x) * n + l.
        dynamic_array<UInt8> weights(kMemTerrainTemp);
        // One byte per splat and texel, so 512 x 512 with 4 splats takes 1 MiB. The array has to
        // start at zero, because alphamaps skipped below leave their part unwritten.
        if (!weights.resize_initialized(size_t(A) * size_t(A) * n))
        {
            ErrorStringObject("Out of memory for the terrain's splat weights.", context);
            return;
        }
        dynamic_array<PackedColor32> alphaTexels(kMemTerrainTemp);
        for (int k = 0; k < SplatAlphamapCount(n); ++k)
        {
            Texture2D* alphamap = GetAlphamapTexture(k);
            if (alphamap == nullptr)
            {
                ErrorStringObject(Format("splatdatabase alphamap %d is null", k), context);
                continue;
            }
            const int aw = alphamap->GetDataWidth(), ah = alphamap->GetDataHeight();
            if (aw <= 0 || ah <= 0)
                continue;
            // Alphamaps made here are ARGB32, read in place (a, r, g, b bytes); another format
            // (a stored one) is converted to 32-bit colours first.
            ImageReference level;
            const bool inPlace = alphamap->GetTextureFormat() == kTexFormatARGB32 &&
                                 alphamap->GetImageReference(&level, 0, 0) && level.GetWidth() == aw &&
                                 level.GetHeight() == ah;
            if (!inPlace && (!alphamap->GetPixels32(0, alphaTexels) || alphaTexels.size() < size_t(aw) * size_t(ah)))
                continue;
            const size_t channels = std::min<size_t>(4, n - 4 * size_t(k));
            // The usual case: sizes match, so whole rows are copied, with the channel count chosen
            // once per row instead of once per texel.
            if (inPlace && aw == A && ah == A)
            {
                UInt8* dst = &weights[4 * size_t(k)];
                for (int z = 0; z < A; ++z)
                {
                    const UInt8* argb = level.GetRowPtr(z);
                    switch (channels)
                    {
                        case 1: CopyARGBWeights<1>(argb, dst, A, n); break;
                        case 2: CopyARGBWeights<2>(argb, dst, A, n); break;
                        case 3: CopyARGBWeights<3>(argb, dst, A, n); break;
                        default: CopyARGBWeights<4>(argb, dst, A, n); break;
                    }
                    dst += size_t(A) * n;
                }
                continue;
            }
            // An alphamap of another side than A (a damaged file) is read at the nearest texel.
            for (int z = 0; z < A; ++z)
            {
                // The 64-bit product cannot overflow, and the result stays below ah: with ah = 256
                // and A = 512, row 511 reads row 255.
                const int az = ah == A ? z : int((long long)z * ah / A);
                const UInt8* argbRow = inPlace ? level.GetRowPtr(az) : nullptr;
                for (int x = 0; x < A; ++x)
                {
                    const int ax = aw == A ? x : int((long long)x * aw / A);
                    UInt8 bytes[4];
                    if (inPlace)
                    {
                        const UInt8* argb = argbRow + 4 * size_t(ax);
                        bytes[0] = argb[1];
                        bytes[1] = argb[2];
                        bytes[2] = argb[3];
                        bytes[3] = argb[0];
                    }
                    else
                    {
                        const PackedColor32& t = alphaTexels[size_t(az) * size_t(aw) + size_t(ax)];
                        bytes[0] = t.r;
                        bytes[1] = t.g;
                        bytes[2] = t.b;
                        bytes[3] = t.a;
                    }
                    UInt8* dst = &weights[(size_t(z) * size_t(A) + size_t(x)) * n + 4 * size_t(k)];
                    for (size_t c = 0; c < channels; ++c)
                        dst[c] = bytes[c];
                }
            }
        }

        // A splat whose weight is zero at every texel adds nothing to any channel: only the
        // others are sampled (a terrain loaded without alphamaps weighs its first splat alone).
        dynamic_array<size_t> weighed(kMemTerrainTemp);
        for (size_t s = 0; s < n; ++s)
        {
            const UInt8* weight = weights.data() + s;
            const UInt8* const end = weights.data() + weights.size();
            // Follows one splat through the interleaved weights and stops at its first non-zero
            // byte, so only a splat without any weight costs a full pass.
            while (weight < end && *weight == 0)
                weight += n;
            if (weight < end)
                weighed.push_back(s);
        }
        // Rounded down, so (R - 1) * step >> 16 stays below A and the last row and column read
        // inside the weights.
        const int step = int((long long)A * 65536 / R);
        dynamic_array<BasemapSplat> splats(kMemTerrainTemp);
        splats.resize_initialized(weighed.size());
        for (size_t i = 0; i < weighed.size(); ++i)
        {
            splats[i].texels = samplers[weighed[i]].texels.data();
            splats[i].xStep = UInt32(samplers[weighed[i]].xStep);
            splats[i].xMask = samplers[weighed[i]].xMask;
            splats[i].channel = weighed[i];
        }
        for (int r = 0; r < R; ++r)
        {
            const int zA = r * step;
            for (size_t i = 0; i < weighed.size(); ++i)
            {
                const SplatSampler& sampler = samplers[weighed[i]];
                splats[i].rowStart = UInt32((sampler.zPosition >> 16) * sampler.width);
                // Each row starts again from the same column, half a step in, because blending the
                // previous row moved x.
                splats[i].x = UInt32(sampler.xStep / 2 + sampler.xStart) & sampler.xMask;
            }
            const UInt8* weightRow = &weights[size_t(zA >> 16) * size_t(A) * n];
            UInt32* outRow = out + size_t(r) * size_t(R);
            // If no splat has weight, the general function runs with a count of 0 and writes
            // black, so the row is still filled.
            if (weighed.size() == 1)
                BlendBasemapRowOfOne(splats[0], weightRow, n, step, R, outRow);
            else
                BlendBasemapRow(splats.data(), int(weighed.size()), weightRow, n, step, R, outRow);
            // Advanced once per row after blending and wrapped like the columns; samplers of
            // splats without weight are never read, so they stay put.
            for (size_t s : weighed)
                samplers[s].zPosition = int(UInt32(samplers[s].zPosition + samplers[s].zStep) & samplers[s].zMask);
        }
    }
    // Runs once level 0 is complete and before the upload, so that the mipmaps are made from the
    // new pixels.
    m_BaseMap->RebuildMipMap();
    if (upload)
        UploadBasemap();
    m_BaseMapDirty = false;
}
