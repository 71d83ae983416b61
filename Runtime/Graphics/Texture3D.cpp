// Texture3D: checks, the 3D mip chain, upload, pixel access and the serialized form.
#include "Runtime/Graphics/Texture3D.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// Keeps a volume texture as one CPU block that holds the mip levels one after another, and sends
// it to the device as a whole. InitTexture or a reading Transfer sets sizes, format and block
// together; pixel access then finds a level by adding up the sizes of those before it. SetPixels
// changes only the block, and Apply rebuilds the smaller levels if asked and uploads. A flag
// records whether a device texture exists, so that replacing the data, cleanup and destruction can
// each request its deletion without doing it twice.
IMPLEMENT_CLASS(Texture3D)

namespace
{
const int kTexture3DMetaNotEditable = 1 << 4;
// Shared by InitTexture and the check in Transfer, so code and files are held to the same limit.
const int kMaxSide = 1024;

// Bytes of the first levelCount levels of a volume; 64 bits so that damaged sizes cannot wrap.
long long VolumeLevelsSize(int w, int h, int d, int format, int levelCount)
{
    long long total = 0;
    // Each side halves on its own and stops at 1. A 4 x 4 x 2 volume at 4 bytes per pixel takes
    // 128 + 16 + 4 = 148 bytes for its 3 levels. The bound on k keeps the shifts within an int.
    for (int k = 0; k < levelCount && k < 31; ++k)
        total += (long long)std::max(w >> k, 1) * std::max(h >> k, 1) * std::max(d >> k, 1) *
                 GetBytesFromTextureFormat(format);
    return total;
}

int VolumeLevelCount(int w, int h, int d, bool mipMap) { return mipMap ? CalculateMipMapCount3D(w, h, d) : 1; }
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_Depth(0), m_Format(kTexFormatARGB32), m_Data(nullptr),
      m_DataSize(0), m_MipMap(false), m_TextureUploaded(false)
{
}

Texture3D::~Texture3D()
{
    DeleteGfxTexture();
    FreeData();
}

void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        VORNA_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
}

void Texture3D::DeleteGfxTexture()
{
    // Skipped when no device exists any more, yet the flag is cleared either way, which makes
    // repeated calls harmless.
    if (m_TextureUploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_TextureUploaded = false;
}

bool Texture3D::MainThreadCleanup()
{
    // Releases the device texture here, on the main thread, so the destructor finds the flag
    // cleared and has no device work left.
    DeleteGfxTexture();
    return Super::MainThreadCleanup();
}

int Texture3D::CountMipmaps() const { return VolumeLevelCount(m_Width, m_Height, m_Depth, m_MipMap); }

UInt32 Texture3D::LevelOffset(int level) const
{
    // The bytes of all levels before this one: in a 4 x 4 x 2 volume at 4 bytes per pixel, level 1
    // starts at 128 and level 2 at 144.
    return UInt32(VolumeLevelsSize(m_Width, m_Height, m_Depth, m_Format, level));
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipMap)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    // Formats from DXT1 upwards are refused, so the per-pixel size arithmetic used throughout
    // holds.
    if (format >= kTexFormatDXT1 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture foramt for Texture3D", GetInstanceID());
        return false;
    }
    if (width > kMaxSide || height > kMaxSide || depth > kMaxSide)
    {
        ErrorStringObject("Texture3D has out of range widht / height / depth", GetInstanceID());
        return false;
    }
    const long long size = VolumeLevelsSize(width, height, depth, format, VolumeLevelCount(width, height, depth, mipMap));
    // The block must fit an int, extra pixel included, as the upload passes its size as one. At 4
    // bytes per pixel without mips, 1024 x 1024 x 256 (1 GiB) passes and a depth of 512 does not.
    if (size + GetBytesFromTextureFormat(format) > 0x7fffffffLL)
        return false;
    // Allocated before the old data is touched, so a failure leaves the texture unchanged. One
    // pixel more than the levels need is reserved; m_DataSize does not count it.
    UInt8* block = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemTexture, size_t(size) + GetBytesFromTextureFormat(format), 32));
    if (block == nullptr)
        return false;
    // The old device texture has the old size and format; deleting it clears the flag, so the next
    // upload counts as a first one.
    DeleteGfxTexture();
    FreeData();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMap;
    m_Data = block;
    m_DataSize = UInt32(size);
    SetTexelSize(1.0f / width, 1.0f / height);
    return true;
}

void Texture3D::UploadTexture(bool force)
{
    // Without device support or pixels nothing is sent and the uploaded flag keeps its value.
    if (!gGraphicsCaps.has3DTextures || m_Data == nullptr)
        return;
    // Set when forced or when no device texture exists yet; otherwise the existing one is updated.
    const UInt32 flags = (force || !m_TextureUploaded) ? 1u : 0u;
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, m_Format,
                                   CountMipmaps(), flags);
    ApplySettings();
    m_TextureUploaded = true;
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    CreateMipMap(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipmaps)
{
    // Comes before the upload so that the device receives the rebuilt levels in the same call.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::SetPixels(const ColorRGBAf* colors, int count, int mipLevel)
{
    if (colors == nullptr || count == 0)
        return;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    const int w = std::max(m_Width >> mipLevel, 1);
    // Slices follow each other without gaps, so a level can be handled as one tall 2D image: 4 x 4
    // x 2 becomes 4 wide and 8 rows high, 32 colours in all.
    const int rows = std::max(m_Height >> mipLevel, 1) * std::max(m_Depth >> mipLevel, 1);
    SetImagePixels(m_Data + LevelOffset(mipLevel), w, rows, m_Format, 0, 0, w, rows, count, colors);
}

bool Texture3D::GetPixels(ColorRGBAf* out, int mipLevel) const
{
    // A null output counts as nothing to do and succeeds, even when the texture has no data.
    if (out == nullptr)
        return true;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    const int w = std::max(m_Width >> mipLevel, 1);
    const int rows = std::max(m_Height >> mipLevel, 1) * std::max(m_Depth >> mipLevel, 1);
    return GetImagePixels(m_Data + LevelOffset(mipLevel), w, rows, m_Format, 0, 0, w, rows, out);
}

bool Texture3D::ExtractImage(ImageReference* dst, int) const
{
    if (m_Data == nullptr)
        return false;
    // The view covers the start of the block, which is the first slice of level 0; the frame
    // argument is ignored and the slice is scaled to the target's size.
    const ImageReference slice(m_Width, m_Height, GetRowBytesFromWidthAndFormat(m_Width, m_Format), m_Format, m_Data);
    dst->BlitImage(slice, ImageReference::kBlitBilinear);
    return true;
}

void Texture3D::DestroyTextureData()
{
    // Sizes and format stay as they were; only the pixels and the device texture go.
    FreeData();
    m_DataSize = 0;
    DeleteGfxTexture();
}

void Texture3D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_Data != nullptr || (mode != kDefaultAwakeFromLoad && mode != kInstantiateOrCreateFromCodeAwakeFromLoad))
        UploadTexture(false);
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one would break the reading of
    // existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kTexture3DMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kTexture3DMetaNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kTexture3DMetaNotEditable);
    UInt32 format = UInt32(m_Format);
    transfer.Transfer(format, "m_Format", kTexture3DMetaNotEditable);
    transfer.Transfer(m_MipMap, "m_MipMap", kTexture3DMetaNotEditable);
    transfer.Align();
    // Writes 0 when there is no block, so that the stored size agrees with the bytes that follow.
    UInt32 dataSize = m_Data != nullptr ? m_DataSize : 0u;
    transfer.Transfer(dataSize, "m_DataSize", kTexture3DMetaNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    unsigned imageSize = dataSize;
    // Starts as the expected size; when reading, it receives the length stored with the bytes, to
    // be compared below.
    transfer.TransferTypeless(&imageSize, "image data");
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(imageSize, m_Data);
        return;
    }
    m_Format = int(format);
    // The sizes have already been overwritten by those read, so the old pixels no longer match and
    // are dropped before anything can fail.
    DeleteGfxTexture();
    FreeData();
    m_DataSize = 0;
    // The format is compared unsigned, so a huge stored value fails here instead of turning
    // negative and slipping under the limit.
    const bool sidesValid = m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_Width <= kMaxSide &&
                            m_Height <= kMaxSide && m_Depth <= kMaxSide && format < UInt32(kTexFormatDXT1) &&
                            IsValidTextureFormat(m_Format);
    // The sides are tested first because the size calculation relies on them. Both stored lengths
    // must then equal the computed size exactly: 4 x 4 x 2 with mips at 4 bytes per pixel has to
    // bring 148 bytes.
    const bool consistent =
        sidesValid && dataSize == imageSize &&
        VolumeLevelsSize(m_Width, m_Height, m_Depth, m_Format, CountMipmaps()) == (long long)dataSize;
    if (!consistent)
    {
        ErrorStringObject(Format("Texture3D '%s' has image data that does not match its size and format; it is loaded "
                                 "without pixels",
                                 GetName()),
                          GetInstanceID());
        transfer.TransferTypelessData(imageSize, nullptr);
        // With no block and all sides at 0, the texture does not report a size for which it has no
        // pixels.
        m_Width = m_Height = m_Depth = 0;
        return;
    }
    m_Data = static_cast<UInt8*>(VORNA_MALLOC_ALIGNED(kMemTexture, size_t(dataSize) + GetBytesFromTextureFormat(m_Format), 32));
    m_DataSize = dataSize;
    transfer.TransferTypelessData(imageSize, m_Data);
    // The division is valid because the check above has refused sides of 0.
    SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
}

INSTANTIATE_TEMPLATE_TRANSFER(Texture3D)
