// Texture2D: data block, initialisation, the serialized form, upload (with the scaled
// and padded images of sizes the device cannot take), extraction and the lifecycle.
#include "Runtime/Graphics/Texture2D.h"
#include <algorithm>
#include <climits>
#include <map>
#include <type_traits>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Holds a texture's pixels in one block, frame after frame with their mip levels, and turns that
// block into device textures. InitTexture or a reading Transfer installs the block and its sizes;
// UploadTexture then sends it under m_TexID and, when the stored size differs from the device
// size, sends a padded image under m_UnscaledTexID as well. A texture that is not readable drops
// its block after the upload, so ReloadToGfxDevice has to go back to the file for it. Textures
// shared with other threads are listed by instance ID, and the shared-texture lock is held while
// their block is freed or replaced.
IMPLEMENT_CLASS(Texture2D)

namespace
{
// Meta flag of the sizes and flags that are stored but not edited.
const int kMetaNotEditable = 1 << 4;
const int kMaxTextureSide = 10000;

// Rounds up: 256 gives 8, 257 gives 9, and 1 or less gives 0. Stopping at 30 keeps the shift
// inside a signed int.
int Log2OfNextPowerOfTwo(int value)
{
    int log = 0;
    while ((1 << log) < value && log < 30)
        ++log;
    return log;
}

// The textures shared with other threads by instance ID; guarded by the shared-texture lock.
typedef std::map<int, const Texture2D*, std::less<int>, stl_allocator<std::pair<const int, const Texture2D*>, kMemTextureId> > SharedTextureTable;
// Returns the table without locking it, so callers take the shared-texture lock first.
SharedTextureTable& GetSharedTextureTable()
{
    static SharedTextureTable s_Table;
    return s_Table;
}

// Held while a shared texture's pixel block is freed or replaced; nothing for the others.
class SharedBlockChange
{
public:
    // The flag is copied once, so the destructor releases exactly what was taken here even if the
    // texture's shared state changes in between. Guards nest: InitTexture and Transfer hold one
    // while FreeImageData takes another on the same thread, which requires a recursive lock.
    explicit SharedBlockChange(bool shared) : m_Locked(shared)
    {
        if (m_Locked)
            Texture2D::GetSharedTextureLock().Lock();
    }
    ~SharedBlockChange()
    {
        if (m_Locked)
            Texture2D::GetSharedTextureLock().Unlock();
    }
    // A copy would unlock a second time in its destructor.
    SharedBlockChange(const SharedBlockChange&) = delete;
    SharedBlockChange& operator=(const SharedBlockChange&) = delete;

private:
    bool m_Locked;
};

// Byte size of one frame of w x h with or without its mip chain, in 64 bits.
long long FrameSize(int width, int height, int format, bool mipMap)
{
    return mipMap ? CalculateImageSizeWithMips(width, height, format) : CalculateImageSize(width, height, format);
}
}

// value & (value - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would
// pass that test, so it is ruled out first.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// 100 gives 128, a power of two gives itself, and zero or less gives 1. Above 1 << 30 the result
// stays at 1 << 30, since another shift would overflow.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Takes a second device id next to the base's m_TexID, before it is known whether the sizes will
// call for an unscaled texture.
Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_ImageData(nullptr), m_Width(0), m_Height(0), m_TextureFormat(kTexFormatARGB32),
      m_CompleteImageSize(0), m_UnscaledTexID(IsGfxDevice() ? GetGfxDevice().CreateTextureID() : 0), m_ImageCount(0),
      m_TextureDimension(kTexDim2D), m_GLWidth(0), m_GLHeight(0), m_InitFlags(0), m_MipMap(false), m_PowerOfTwo(true),
      m_TextureUploaded(false), m_UnscaledTextureUploaded(false), m_IsReadable(true), m_ReadAllowed(true),
      m_IsUnreloadable(false), m_Shared(false), m_SharedInstanceID(0)
{
}

Texture2D::~Texture2D()
{
    // Sharing ends first, so no other thread can look the texture up while its parts are being
    // released. Device textures are deleted before their ids are given back; the base destructor
    // frees m_TexID afterwards.
    StopSharing();
    DestroyTextures();
    if (m_UnscaledTexID != 0 && IsGfxDevice())
        GetGfxDevice().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    FreeImageData();
}

MemLabelId Texture2D::GetImageDataLabel() const
{
    // Allocation and release both ask here, so a block is freed under the label it was allocated
    // with.
    return GetMemoryLabel() == MemLabelId(kMemTextureCacheId) ? MemLabelId(kMemTextureCacheId) : MemLabelId(kMemTextureId);
}

void Texture2D::FreeImageData()
{
    SharedBlockChange change(m_Shared.load());
    if (m_ImageData != nullptr)
        VORNA_FREE(GetImageDataLabel(), m_ImageData);
    // The sizes and format stay as they were; a null pointer is what tells the other methods that
    // there are no pixels.
    m_ImageData = nullptr;
}

Mutex& Texture2D::GetSharedTextureLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

void Texture2D::ShareWithOtherThreads()
{
    // The shared flag is tested under the lock, so two simultaneous calls can't both register the
    // texture.
    Mutex::AutoLock lock(GetSharedTextureLock());
    if (m_Shared.load())
        return;
    // The key is remembered so that StopSharing looks under the ID used here.
    m_SharedInstanceID = GetInstanceID();
    GetSharedTextureTable()[m_SharedInstanceID] = this;
    m_Shared.store(true);
}

// Takes no lock itself. The caller holds GetSharedTextureLock for the lookup and for as long as it
// uses the result, or the texture could be destroyed or its block replaced meanwhile. Null means
// that no texture is shared under that ID.
const Texture2D* Texture2D::FindSharedTexture(int instanceID)
{
    const SharedTextureTable& table = GetSharedTextureTable();
    SharedTextureTable::const_iterator it = table.find(instanceID);
    return it != table.end() ? it->second : nullptr;
}

void Texture2D::StopSharing()
{
    if (!m_Shared.load())
        return;
    Mutex::AutoLock lock(GetSharedTextureLock());
    SharedTextureTable& table = GetSharedTextureTable();
    SharedTextureTable::iterator it = table.find(m_SharedInstanceID);
    // Another texture may since have been registered under the same ID; its entry is left in
    // place.
    if (it != table.end() && it->second == this)
        table.erase(it);
    m_Shared.store(false);
}

// Deletes the device textures but keeps both ids, so a later upload uses the same ones. With the
// flags cleared, that upload counts as a first one again.
void Texture2D::DestroyTextures()
{
    if (!IsGfxDevice())
        return;
    if (m_TextureUploaded)
        GetGfxDevice().DeleteTexture(m_TexID);
    if (m_UnscaledTextureUploaded)
        GetGfxDevice().DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

bool Texture2D::MainThreadCleanup()
{
    // Has to come before the base cleanup, which frees m_TexID and sets it to 0. The pixel block
    // is not touched here; the destructor frees it.
    DestroyTextures();
    if (m_UnscaledTexID != 0 && IsGfxDevice())
        GetGfxDevice().FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    return Super::MainThreadCleanup();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// The memory profiler's external-allocation sizes of the two device textures are not
// recorded in this build, so only the object's own size counts.
int Texture2D::GetRuntimeMemorySize() const { return Super::GetRuntimeMemorySize(); }

// Counts the levels of the device image, while CountDataMipmaps counts those in the stored block.
// The two can differ when the device size is rounded up, so offsets into m_ImageData are bounded
// by the data count.
int Texture2D::CountMipmaps() const { return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1; }

int Texture2D::CountDataMipmaps() const { return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1; }

// Mipmapped textures need support level 2; without mipmaps level 1 is enough.
bool Texture2D::HasNPOTSupport(bool mipMap) { return mipMap ? gGraphicsCaps.npot == 2 : gGraphicsCaps.npot >= 1; }

int Texture2D::GetNextAllowedTextureSize(int format, int size, bool mipMap)
{
    // Rounds up to whole blocks first. With a block size of 4, a size of 10 becomes 12; that is
    // the result when such sizes are supported, otherwise it goes on to 16.
    const int block = GetTextureFormatBlockSize(format);
    size = (size + block - 1) / block * block;
    return HasNPOTSupport(mipMap) ? size : NextPowerOfTwo(size);
}

void Texture2D::UpdateDeviceSize()
{
    m_GLWidth = GetNextAllowedTextureSize(m_TextureFormat, m_Width, m_MipMap);
    m_GLHeight = GetNextAllowedTextureSize(m_TextureFormat, m_Height, m_MipMap);
    // An empty texture gets a texel size of 1, which avoids a division by zero.
    SetTexelSize(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
}

void Texture2D::UpdatePOTStatus()
{
    m_PowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    // At support level 1 a texture of this kind keeps its size but can't repeat, so the stored
    // wrap mode itself is overwritten. m_MipMap and the sizes must be set before this runs.
    if (!m_PowerOfTwo && !m_MipMap && gGraphicsCaps.npot == 1)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    // All checks come before the first change, so a refused call leaves the texture as it was. A
    // size of 0 is accepted, and so is 10000.
    if (width < 0 || height < 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMap = (flags & kMipmapMask) != 0;
    const long long frameSize = FrameSize(width, height, format, mipMap);
    const long long total = (imageCount > 0 ? imageCount : 0) * frameSize;
    // Sizes are kept in int, so the sum is formed in 64 bits and tested first. At 10000 x 10000 in
    // RGBA32 without mipmaps a frame takes 400,000,000 bytes: five frames fit below INT_MAX, six
    // are refused. This refusal logs nothing.
    if (frameSize >= INT_MAX || total + GetBytesFromTextureFormat(format) > INT_MAX)
        return false;

    const MemLabelId label = GetImageDataLabel();
    // One pixel more than the frames need is allocated. It happens before the lock is taken, so
    // readers of a shared texture don't wait for the allocator. Nothing here fills the block; the
    // caller writes the pixels.
    UInt8* block = static_cast<UInt8*>(
        VORNA_MALLOC_ALIGNED(label, size_t(total + GetBytesFromTextureFormat(format)), 32));
    // A reader of a shared texture sees the old block and sizes or the new ones, never a mix.
    SharedBlockChange change(m_Shared.load());
    // kKeepPreviousData keeps the device textures; the previous block is freed either way,
    // since nothing refers to it once the new one is installed.
    FreeImageData();
    // With the flag set, m_TextureUploaded stays true, so the next unforced upload is not marked
    // as a first one.
    if ((flags & kKeepPreviousData) == 0)
        DestroyTextures();
    m_ImageData = block;
    m_CompleteImageSize = int(frameSize);
    m_InitFlags = flags;
    m_ImageCount = imageCount;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = mipMap;
    // Both helpers derive their results from the size, format and mipmap fields, so they run after
    // those are set.
    UpdatePOTStatus();
    UpdateDeviceSize();
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    // UpdateImageData still uploads after this error, using the mip levels already in the block.
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    for (int frame = 0; frame < m_ImageCount; ++frame)
        CreateMipMap(GetRawImageData(frame), m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

// For callers that filled the mip levels themselves; UpdateImageData would overwrite them from the
// top level.
void Texture2D::UpdateImageDataDontTouchMipmap() { UploadTexture(false); }

// Gives a view into the block, not a copy. It is valid until the block is freed or replaced, which
// for a texture that is not readable includes the end of the next upload.
bool Texture2D::GetImageReference(ImageReference* image, int frame, int mipLevel) const
{
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || frame < 0 || frame >= m_ImageCount ||
        mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    // Sides halve per level but never drop below 1: level 7 of a 256 x 64 texture is 2 x 1.
    const int w = std::max(m_Width >> mipLevel, 1), h = std::max(m_Height >> mipLevel, 1);
    // The size of the first mipLevel levels is also the offset of this level within the frame; for
    // level 0 it is 0.
    UInt8* data = const_cast<UInt8*>(GetRawImageData(frame)) +
                  CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, mipLevel);
    *image = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat, data);
    return true;
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int frame, int mipLevel)
{
    return GetImageReference(image, frame, mipLevel);
}

bool Texture2D::ExtractImageInternal(ImageReference* dst, bool scaleToSize, int frame) const
{
    if (m_ImageData == nullptr || frame < 0 || frame >= m_ImageCount)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    // Picks the stored level nearest to the target, using the smaller drop of the two sides so
    // that detail is kept. From 1024 x 512 to 200 x 200 the drops are 10 - 8 = 2 and 9 - 8 = 1, so
    // level 1, 512 x 256, is used. A larger target gives a negative drop, which becomes 0.
    const int byWidth = Log2OfNextPowerOfTwo(m_Width) - Log2OfNextPowerOfTwo(dst->GetWidth());
    const int byHeight = Log2OfNextPowerOfTwo(m_Height) - Log2OfNextPowerOfTwo(dst->GetHeight());
    const int level = std::min(std::max(0, std::min(byWidth, byHeight)), CountDataMipmaps() - 1);
    const int w = std::max(m_Width >> level, 1), h = std::max(m_Height >> level, 1);
    const UInt8* levelData = GetRawImageData(frame) + CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, level);

    // Declared out here because source may point into its pixels until the blit below is done.
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Decompression writes whole 4 x 4 blocks, so a width of 10 needs room for 12; the extra
        // columns and rows are clipped off afterwards.
        const int paddedW = (w + 3) & ~3, paddedH = (h + 3) & ~3;
        decoded.Reformat(paddedW, paddedH, kTexFormatRGBA32);
        if (decoded.IsEmpty() ||
            !DecompressNativeTextureFormat(m_TextureFormat, w, h, level, levelData, paddedW, paddedH,
                                           reinterpret_cast<UInt32*>(decoded.GetImageData())))
            return false;
        source = decoded.ClipImage(0, 0, w, h);
    }
    else
        source = ImageReference(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat,
                                const_cast<UInt8*>(levelData));

    // Scaling stretches the level over all of dst. Otherwise the texels are copied one to one and
    // the area beyond w x h is filled by padding.
    if (scaleToSize)
        dst->BlitImage(source, ImageReference::kBlitBilinear);
    else
    {
        dst->BlitImage(source, ImageReference::kBlitCopy);
        PadImageBorder(*dst, w, h);
    }
    return true;
}

// ---------------------------------------------------------------- upload

void Texture2D::PrepareUploadImages(UploadImage& scaled, UploadImage& padded, UInt8*& scaledBuffer,
                                    UInt8*& paddedBuffer)
{
    // Both stay null when the block itself is uploaded, which tells FreeUploadImages that there is
    // nothing to release.
    scaledBuffer = paddedBuffer = nullptr;
    // This changes the stored field, so a later save writes the 2D dimension too.
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const int block = GetTextureFormatBlockSize(m_TextureFormat);
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || HasNPOTSupport(m_MipMap)))
    {
        // Nothing is copied here: both images point at m_ImageData, so the block has to outlive
        // the upload.
        scaled.data = m_ImageData;
        scaled.width = m_Width;
        scaled.height = m_Height;
        scaled.format = m_TextureFormat;
        scaled.frameSize = m_CompleteImageSize;
        padded = scaled;
        // Relies on UploadTexture having turned away sizes of 0.
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
        return;
    }

    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    // Compressed blocks can't be resampled, so the scaled image is decompressed to RGBA32 while
    // the padded one keeps its format. The frame sizes therefore differ and are computed
    // separately.
    const int scaledFormat = compressed ? int(kTexFormatRGBA32) : m_TextureFormat;
    const int levels = CountMipmaps();
    const int scaledFrame = CalculateImageMipMapSize(m_GLWidth, m_GLHeight, scaledFormat, levels);
    const int paddedFrame = CalculateImageMipMapSize(m_GLWidth, m_GLHeight, m_TextureFormat, levels);
    // The temporary images of the upload ("tex.scaled" and "tex.padded").
    scaledBuffer = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemTextureTemp, size_t(scaledFrame) * m_ImageCount + 16, 32));
    paddedBuffer = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemTextureTemp, size_t(paddedFrame) * m_ImageCount + 16, 32));
    scaled = { scaledBuffer, m_GLWidth, m_GLHeight, scaledFormat, scaledFrame };
    padded = { paddedBuffer, m_GLWidth, m_GLHeight, m_TextureFormat, paddedFrame };

    for (int frame = 0; frame < m_ImageCount; ++frame)
    {
        for (int level = 0; level < levels; ++level)
        {
            const int w = std::max(m_GLWidth >> level, 1), h = std::max(m_GLHeight >> level, 1);
            UInt8* scaledLevel = scaledBuffer + size_t(frame) * scaledFrame +
                                 CalculateImageMipMapSize(m_GLWidth, m_GLHeight, scaledFormat, level);
            ImageReference scaledView(w, h, GetRowBytesFromWidthAndFormat(w, scaledFormat), scaledFormat, scaledLevel);
            // Levels are taken from the stored image, not from the level written just before, so
            // resampling errors don't build up down the chain.
            ExtractImageInternal(&scaledView, true, frame);

            UInt8* paddedLevel = paddedBuffer + size_t(frame) * paddedFrame +
                                 CalculateImageMipMapSize(m_GLWidth, m_GLHeight, m_TextureFormat, level);
            if (compressed)
            {
                // The source level that best matches this level's size, block rows copied with zero padding.
                const int byWidth = Log2OfNextPowerOfTwo(m_Width) - Log2OfNextPowerOfTwo(w);
                const int byHeight = Log2OfNextPowerOfTwo(m_Height) - Log2OfNextPowerOfTwo(h);
                // For a stored 100 x 100 on a 128 x 128 device image, level 3 is 16 x 16: both
                // drops are 7 - 4 = 3, and stored level 3, 12 x 12, is padded to 16 x 16. The
                // upper bound keeps the choice inside the stored chain.
                const int source = std::min(std::max(0, std::min(byWidth, byHeight)), CountDataMipmaps() - 1);
                const UInt8* sourceData =
                    GetRawImageData(frame) + CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, source);
                CopyCompressedImageBlocks(m_TextureFormat, sourceData, std::max(m_Width >> source, 1),
                                          std::max(m_Height >> source, 1), paddedLevel, w, h, true);
            }
            else
            {
                ImageReference paddedView(w, h, GetRowBytesFromWidthAndFormat(w, m_TextureFormat), m_TextureFormat,
                                          paddedLevel);
                ExtractImageInternal(&paddedView, false, frame);
            }
        }
    }
}

void Texture2D::FreeUploadImages(UInt8* scaledBuffer, UInt8* paddedBuffer)
{
    if (scaledBuffer != nullptr)
        VORNA_FREE(kMemTextureTemp, scaledBuffer);
    if (paddedBuffer != nullptr)
        VORNA_FREE(kMemTextureTemp, paddedBuffer);
}

void Texture2D::UploadTexture(bool force)
{
    if (m_ImageData == nullptr)
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    // An empty texture is skipped without an error, before its sizes are used as divisors.
    if (m_Width == 0 || m_Height == 0)
        return;

    UploadImage scaled, padded;
    UInt8* scaledBuffer = nullptr;
    UInt8* paddedBuffer = nullptr;
    PrepareUploadImages(scaled, padded, scaledBuffer, paddedBuffer);

    GfxDevice& device = GetGfxDevice();
    const int colorSpace = GetActiveTextureColorSpace();
    const UInt32 fromInit = (m_InitFlags & kUploadFlagFromInit) != 0 ? 2u : 0u;
    // 1 marks a forced upload or the first since DestroyTextures, and 2 is added if InitTexture
    // was given kUploadFlagFromInit. A first upload with that flag passes 3, a repeated one 2.
    const UInt32 flags = ((force || !m_TextureUploaded) ? 1u : 0u) | fromInit;
    device.UploadTexture2D(m_TexID, GetDimension(), scaled.data, scaled.frameSize, scaled.width, scaled.height,
                           scaled.format, CountMipmaps(), flags, GetMasterTextureLimit(), m_LightmapFormat, colorSpace);
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    m_TextureUploaded = true;

    // The padded image is needed only when the device size was rounded up; otherwise m_TexID
    // already shows the texels at their own size.
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        const UInt32 unscaledFlags = ((force || !m_UnscaledTextureUploaded) ? 1u : 0u) | fromInit;
        m_UnscaledTextureUploaded = true;
        device.UploadTexture2D(m_UnscaledTexID, GetDimension(), padded.data, padded.frameSize, padded.width,
                               padded.height, padded.format, CountMipmaps(), unscaledFlags, GetMasterTextureLimit(),
                               m_LightmapFormat, colorSpace);
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
    }

    FreeUploadImages(scaledBuffer, paddedBuffer);
    // Comes after both uploads, since the images may point straight at the block. From here on
    // GetImageReference fails and a device reload reads the file.
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    // The second texture must follow the same sampling settings, but its id has no content until
    // its first upload.
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In these two modes a missing block is normal and the upload is skipped; in the others
    // UploadTexture runs anyway and reports it.
    if (m_ImageData != nullptr || (mode != kDefaultAwakeFromLoad && mode != kInstantiateOrCreateFromCodeAwakeFromLoad))
        UploadTexture(false);
}

void Texture2D::ReloadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (m_ImageData != nullptr || m_IsReadable)
    {
        // The old device textures go first, and force marks the upload as a new one.
        DestroyTextures();
        UploadTexture(true);
        return;
    }
    // The pixels were dropped after upload: read them again from the file, keeping the
    // settings changed since loading.
    const GLTextureSettings settings = m_TextureSettings;
    // Reading the file replaces m_TextureSettings, hence the copy put back below. Without a
    // manager the settings are simply sent again.
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(this);
    m_TextureSettings = settings;
    ApplySettings();
}

// ---------------------------------------------------------------- serialized form

bool Texture2D::IsStoredDataConsistent(unsigned byteCount) const
{
    // The product is taken in 64 bits: 65536 images of 65536 bytes would wrap to 0 in 32 bits and
    // match an empty block. The format is checked before FrameSize is asked about it.
    bool consistent = m_Width >= 0 && m_Height >= 0 && m_Width <= kMaxTextureSide && m_Height <= kMaxTextureSide &&
                      IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 0 && m_CompleteImageSize >= 0 &&
                      (long long)m_ImageCount * m_CompleteImageSize == (long long)byteCount;
    // A stored frame may be larger than computed but not smaller, because level offsets are
    // derived from the size and format and would run past the block.
    if (consistent && m_ImageCount > 0 && m_CompleteImageSize < FrameSize(m_Width, m_Height, m_TextureFormat, m_MipMap))
        consistent = false;
    if (!consistent)
        ErrorStringObject(Format("Texture2D '%s' has image data that does not match its size and format; it is loaded "
                                 "without pixels",
                                 GetName()),
                          GetInstanceID());
    return consistent;
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Zero when the pixels were dropped after upload, whatever m_ImageCount says.
    unsigned imageSize = m_ImageData != nullptr ? unsigned(m_ImageCount * m_CompleteImageSize) : 0u;
    // The order of these calls is the layout of the binary form, so moving one breaks the reading
    // of existing files.
    transfer.Transfer(m_Width, "m_Width", kMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kMetaNotEditable);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kMetaNotEditable);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kMetaHidden);
    transfer.Transfer(m_MipMap, "m_MipMap", kMetaNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kMetaNotEditable);
    // Follows the three flags, so that the integers after them start on an aligned position.
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kMetaNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaHidden);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.TransferTypeless(&imageSize, "image data");

    if (transfer.IsReading())
    {
        SharedBlockChange change(m_Shared.load());
        FreeImageData();
        DestroyTextures();
        if (!IsStoredDataConsistent(imageSize))
        {
            // The pixel bytes still have to be passed over, or whatever follows in the stream
            // would be read from the middle of them.
            transfer.TransferTypelessData(imageSize, nullptr);
            m_Width = m_Height = m_ImageCount = m_CompleteImageSize = 0;
            UpdateDeviceSize();
            return;
        }
        if (imageSize != 0)
        {
            // Leaves the same one-pixel surplus as InitTexture.
            m_ImageData = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(
                GetImageDataLabel(), size_t(imageSize) + GetBytesFromTextureFormat(m_TextureFormat), 32));
            transfer.TransferTypelessData(imageSize, m_ImageData);
            if (transfer.ConvertEndianess())
                SwapTextureDataBytesInPlace(m_TextureFormat, m_ImageData, int(imageSize));
        }
        // Device size and power-of-two state are not stored, since they depend on the running
        // device. They are worked out after the settings are read, because the wrap mode may be
        // overridden.
        UpdateDeviceSize();
        UpdatePOTStatus();
        return;
    }

    // Pixel words are written in the file's byte order; the texture is left as it was.
    const bool swapWriter = std::is_same<TransferFunction, StreamedBinaryWrite<true> >::value;
    // Swapping in place needs no second buffer; the same swap after the write undoes it. Between
    // the two, the block is not in the order the rest of the class expects.
    if (swapWriter && m_ImageData != nullptr)
        SwapTextureDataBytesInPlace(m_TextureFormat, m_ImageData, int(imageSize));
    transfer.TransferTypelessData(imageSize, m_ImageData);
    if (swapWriter && m_ImageData != nullptr)
        SwapTextureDataBytesInPlace(m_TextureFormat, m_ImageData, int(imageSize));
}

INSTANTIATE_TEMPLATE_TRANSFER(Texture2D)
