// Texture2D pixel access and editing: pixels, rectangles and levels read and written on the
// CPU copy, read-back of the render target, resizing, applying, compression and PNG export.
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Edits and reads a texture's pixels on the CPU block, with the device catching up only at the
// next upload. Single-pixel and rectangle calls first pass the readable, frame and mip-level
// checks, then compute where the level starts in the frame and hand the work to the image helpers.
// Whole-level calls go through GetImageReference, which refuses compressed formats, so those are
// decoded separately or rejected. Resizing and compression replace the whole block through
// InitTexture, so anything needed from the old pixels must be taken out beforehand. Apply and
// Compress end in one of the UpdateImageData calls, which pass the result on.
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The line is a parameter so that callers can pass their own __LINE__; the log entry then points
// at the refusing check and carries the texture's instance ID.
void TextureError(const EngineString& message, int line, int instanceID)
{
    DebugStringToFile(message, 0, "Runtime/Graphics/Texture2D", line, kError, instanceID);
}

// Maps each byte from 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
ColorRGBAf ToColor(const PackedColor32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
}

bool Texture2D::CheckReadable() const
{
    // The block decides, not the readable flag: a texture marked unreadable still passes while its
    // pixels are in memory.
    if (m_ImageData != nullptr)
        return true;
    // The flag only selects the message, telling pixels given up on purpose from a texture that
    // never received any.
    if (!m_IsReadable)
        TextureError(Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.", GetName()),
                     __LINE__, GetInstanceID());
    else
        TextureError(Format("Texture '%s' has no data", GetName()), __LINE__, GetInstanceID());
    return false;
}

// Readable and a frame in 0 .. m_ImageCount - 1; else logged with the operation's name.
#define CHECK_READABLE_FRAME(operation, frame, failure)                                                              \
    do                                                                                                               \
    {                                                                                                                \
        if (!CheckReadable())                                                                                        \
            return failure;                                                                                          \
        if ((frame) < 0 || (frame) >= m_ImageCount)                                                                  \
        {                                                                                                            \
            TextureError(Format(operation " called on an undefined image (valid values are 0 - %d", m_ImageCount - 1), \
                         __LINE__, GetInstanceID());                                                                 \
            return failure;                                                                                          \
        }                                                                                                            \
    } while (0)

ColorRGBAf Texture2D::GetPixel(int frame, int x, int y) const
{
    CHECK_READABLE_FRAME("GetPixel", frame, kWhite);
    // Coordinates outside the image are resolved by the texture's wrap mode, which is passed along
    // here; the rectangle calls below pass none.
    return ToColor(GetImagePixel(GetRawImageData(frame), m_Width, m_Height, m_TextureFormat, GetWrapMode(), x, y));
}

ColorRGBAf Texture2D::GetPixelBilinear(int frame, float u, float v) const
{
    CHECK_READABLE_FRAME("GetPixelBilinear", frame, kWhite);
    return GetImagePixelBilinear(GetRawImageData(frame), m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

void Texture2D::SetPixel(int frame, int x, int y, const ColorRGBAf& color)
{
    // The empty last argument turns the macro's return into a plain one, as this method has no
    // value to give back.
    CHECK_READABLE_FRAME("SetPixel", frame, );
    ImageReference image;
    // Data and frame have already been checked, so a refusal for a compressed format is told apart
    // from other failures to give the caller a useful message.
    if (GetImageReference(&image, frame, 0))
        SetImagePixel(image, x, y, GetWrapMode(), color);
    else if (IsCompressedTextureFormat(m_TextureFormat))
        TextureError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", __LINE__,
                     GetInstanceID());
    else
        TextureError("Unable to retrieve image reference", __LINE__, GetInstanceID());
}

// The data holds CountDataMipmaps levels per frame (the device may count more).
#define CHECK_MIP_LEVEL(mipLevel, failure)                                                                           \
    do                                                                                                               \
    {                                                                                                                \
        if ((mipLevel) < 0 || (mipLevel) >= CountDataMipmaps())                                                      \
        {                                                                                                            \
            TextureError("Invalid mip level", __LINE__, GetInstanceID());                                            \
            return failure;                                                                                          \
        }                                                                                                            \
    } while (0)

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int frame) const
{
    // Tested ahead of the checks, so an empty rectangle succeeds without a log entry even when the
    // texture has no data.
    if (width == 0 || height == 0)
        return true;
    CHECK_READABLE_FRAME("GetPixels", frame, false);
    CHECK_MIP_LEVEL(mipLevel, false);
    // A side stops at 1 while the other keeps halving: an 8 x 2 texture at level 2 is 2 x 1, as 2
    // >> 2 would give 0.
    const int w = std::max(m_Width >> mipLevel, 1), h = std::max(m_Height >> mipLevel, 1);
    // The size of the first mipLevel levels is also the offset of that level. For 4 x 4 RGBA32,
    // level 1 starts at byte 64 and level 2 at 64 + 16 = 80.
    const UInt8* level = GetRawImageData(frame) + CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, mipLevel);
    return GetImagePixels(level, w, h, m_TextureFormat, x, y, width, height, out);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int count, const ColorRGBAf* colors, int mipLevel,
                          int frame)
{
    // As in GetPixels, an empty rectangle ends the call before any check can log.
    if (width == 0 || height == 0)
        return;
    CHECK_READABLE_FRAME("SetPixels", frame, );
    CHECK_MIP_LEVEL(mipLevel, );
    const int w = std::max(m_Width >> mipLevel, 1), h = std::max(m_Height >> mipLevel, 1);
    UInt8* level = GetRawImageData(frame) + CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, mipLevel);
    SetImagePixels(level, w, h, m_TextureFormat, x, y, width, height, count, colors);
}

// Uncompressed levels are converted by a blit, compressed ones by the decoder. Unlike GetPixels,
// failures here only return false and log nothing.
bool Texture2D::GetPixels32(int mipLevel, dynamic_array<PackedColor32>& out) const
{
    ImageReference level;
    if (GetImageReference(&level, 0, mipLevel))
    {
        if (!out.resize_uninitialized(size_t(level.GetWidth()) * level.GetHeight()))
            return false;
        // The view lies directly over the output array, four bytes per pixel without row padding,
        // so the blit converts straight into it.
        ImageReference view(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, out.data());
        view.BlitImage(level, ImageReference::kBlitCopy);
        return true;
    }
    // GetImageReference also fails for missing data or a bad level, so these cases are ruled out
    // again before the block is read as compressed data.
    if (m_ImageData == nullptr || !IsCompressedTextureFormat(m_TextureFormat) || mipLevel < 0 ||
        mipLevel >= CountDataMipmaps())
        return false;
    const int minimum = GetMinimumTextureMipSize(m_TextureFormat);
    // A compressed level never holds less than one block. With a minimum of 4, a 1 x 1 level gives
    // 4 x 4, so the caller receives 16 colours and must not assume one.
    const int w = std::max(m_Width >> mipLevel, minimum), h = std::max(m_Height >> mipLevel, minimum);
    if (!out.resize_uninitialized(size_t(w) * h))
        return false;
    const UInt8* source = GetRawImageData(0) + CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, mipLevel);
    // Sides that are whole multiples of the block can be decoded straight into the output.
    if (w % minimum == 0 && h % minimum == 0)
    {
        DecompressNativeTextureFormat(m_TextureFormat, w, h, mipLevel, source, w, h,
                                      reinterpret_cast<UInt32*>(out.data()));
        return true;
    }
    // Rounds each side up to whole blocks: with a minimum of 4, a side of 6 becomes (6 + 3) / 4 *
    // 4 = 8.
    const int paddedW = (w + minimum - 1) / minimum * minimum, paddedH = (h + minimum - 1) / minimum * minimum;
    Image decoded(paddedW, paddedH, kTexFormatRGBA32);
    if (decoded.IsEmpty())
        return false;
    DecompressNativeTextureFormat(m_TextureFormat, w, h, mipLevel, source, paddedW, paddedH,
                                  reinterpret_cast<UInt32*>(decoded.GetImageData()));
    ImageReference view(w, h, w * 4, kTexFormatRGBA32, out.data());
    // Only the w x h part is copied, which drops the columns and rows that exist just to fill the
    // last blocks.
    view.BlitImage(decoded.ClipImage(0, 0, w, h), ImageReference::kBlitCopy);
    return true;
}

void Texture2D::SetPixels32(int mipLevel, const PackedColor32* colors, int count)
{
    ImageReference level;
    // The order matters: level has a size only after GetImageReference succeeds. The pixel count
    // is compared in 64 bits so that the product cannot overflow. Compressed formats end here too.
    if (colors == nullptr || !GetImageReference(&level, 0, mipLevel) ||
        (long long)count != (long long)level.GetWidth() * level.GetHeight())
        return;
    // The cast is needed because the view takes a writable pointer; the colours serve only as the
    // source of the blit.
    ImageReference source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<PackedColor32*>(colors));
    level.BlitImage(source, ImageReference::kBlitCopy);
}

void Texture2D::ReadPixels(int frame, int x, int y, int width, int height, int dx, int dy, bool flip, bool rebuildMips)
{
    RenderTexture* active = RenderTexture::GetActive();
    if (!GetGfxDevice().IsInsideFrame() && active == nullptr)
        TextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                     __LINE__, GetInstanceID());
    if (frame < 0 || frame >= m_ImageCount)
    {
        TextureError(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", frame, m_ImageCount - 1),
                     __LINE__, GetInstanceID());
        return;
    }
    // Narrower than the other editing calls: read-back accepts these two formats only, even if the
    // texture has a writable uncompressed image.
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        TextureError("Unsupported image format - the texture needs to be ARGB32 or RGB24", __LINE__, GetInstanceID());
        return;
    }
    ImageReference image;
    if (!GetImageReference(&image, frame, 0))
    {
        TextureError("Unable to retrieve image reference", __LINE__, GetInstanceID());
        return;
    }
    // Script input: the destination must lie inside the image.
    if (dx < 0 || dy < 0 || dx >= image.GetWidth() || dy >= image.GetHeight())
    {
        TextureError(Format("Trying to read pixels out of bounds of texture '%s' (destination %d, %d)", GetName(), dx, dy),
                     __LINE__, GetInstanceID());
        return;
    }
    // Without an active render texture the source is the window, so the coordinates are moved by
    // the viewport's origin. This must precede the clipping: with an origin of 20, an x of -5
    // becomes 15 and nothing is cut.
    if (active == nullptr)
    {
        int window[4];
        if (GetRenderTextureServices().getWindowViewport != nullptr && GetRenderTextureServices().getWindowViewport(window))
        {
            x += window[0];
            y += window[1];
        }
    }
    // A negative start removes the part outside the source: x = -10 with width 100 leaves 90
    // columns, read from column 0. The sum is taken in 64 bits because script values could
    // overflow an int.
    long long w = x < 0 ? (long long)width + x : width;
    long long h = y < 0 ? (long long)height + y : height;
    // Keeps the write inside the image: at dx = 60 in a 64 wide image, a width of 10 is cut to 4.
    if (dx + w > image.GetWidth())
        w = image.GetWidth() - dx;
    if (dy + h > image.GetHeight())
        h = image.GetHeight() - dy;
    // Clipping may leave nothing, and negative sizes end here as well, before the device is asked
    // for anything.
    if (w <= 0 || h <= 0)
        return;
    // The casts lose nothing, since both sizes are now above 0 and no larger than the image.
    GetGfxDevice().ReadbackImage(image, std::max(x, 0), std::max(y, 0), int(w), int(h), dx, dy);
    if (flip)
    {
        // Flips only the rectangle just written; pixels around it keep their place.
        ImageReference written = image.ClipImage(dx, dy, int(w), int(h));
        written.FlipImageY();
    }
    if (rebuildMips && m_MipMap)
        RebuildMipMap();
}

bool Texture2D::ResizeWithFormat(int width, int height, int format, bool mipMap)
{
    // Tests the flag and not the block, so a readable texture that has no pixels yet can still be
    // given a size.
    if (!m_IsReadable)
    {
        TextureError("Texture is not readable.", __LINE__, GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        TextureError("Can't resize to a compressed texture format", __LINE__, GetInstanceID());
        return false;
    }
    // The frame count is always 1, so a texture with several frames keeps just one after a resize.
    return InitTexture(width, height, format, mipMap ? kMipmapMask : 0, 1);
}

void Texture2D::Apply(bool updateMips, bool makeNoLongerReadable)
{
    // The flags must be set before the update below, because the upload path looks at readability
    // to decide whether the pixels are dropped.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Compressed levels cannot be rebuilt from level 0, so they are sent as they are even when the
    // caller asks for new mips.
    if (IsCompressedTextureFormat(m_TextureFormat) || !updateMips)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

void Texture2D::Compress(bool dither)
{
    if (!m_IsReadable || m_ImageData == nullptr)
    {
        TextureError(Format("Texture '%s' is not readable, Compress will not work. You can make the texture readable "
                            "in the Texture Import Settings.", GetName()),
                     __LINE__, GetInstanceID());
        return;
    }
    // Not an error: without device support, or when already compressed, the texture silently stays
    // as it is.
    if (!gGraphicsCaps.hasS3TCCompression || IsCompressedTextureFormat(m_TextureFormat))
        return;
    // Copied to locals because InitTexture resets the members while the loops still need the old
    // values.
    const int width = m_Width, height = m_Height, levels = CountDataMipmaps();
    const long long bytes = CalculateImageMipMapSize(width, height, kTexFormatRGBA32, levels);
    // At least 4 bytes, one RGBA32 pixel, which is the smallest level view used below. An 8 x 8
    // texture with 4 levels takes 4 * (64 + 16 + 4 + 1) = 340.
    UInt8* chain = static_cast<UInt8*>(VORNA_MALLOC_NULL(kMemTextureTemp, size_t(std::max(bytes, 4ll))));
    if (chain == nullptr)
        return;
    // Every level is taken out as RGBA32 while the old block still exists; InitTexture replaces
    // that block.
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        ImageReference view(w, h, w * 4, kTexFormatRGBA32,
                            chain + CalculateImageMipMapSize(width, height, kTexFormatRGBA32, level));
        ExtractImageInternal(&view, false, 0);
    }
    // Must be chosen before InitTexture, which overwrites the format it is derived from.
    const int format = HasAlphaTextureFormat(m_TextureFormat) ? kTexFormatDXT5 : kTexFormatDXT1;
    if (InitTexture(width, height, format, m_MipMap ? kMipmapMask : 0, 1))
    {
        // The two offsets differ because each follows its own format: for 8 x 8, level 1 starts at
        // byte 256 in the RGBA32 chain but at byte 32 in DXT1.
        for (int level = 0; level < levels; ++level)
            CompressImageDXT(std::max(width >> level, 1), std::max(height >> level, 1),
                             chain + CalculateImageMipMapSize(width, height, kTexFormatRGBA32, level),
                             m_ImageData + CalculateImageMipMapSize(width, height, format, level),
                             format == kTexFormatDXT5, dither);
        UpdateImageDataDontTouchMipmap();
    }
    // Reached whether or not InitTexture succeeded, so the temporary chain is released on both
    // paths.
    VORNA_FREE(kMemTextureTemp, chain);
}

bool Texture2D::EncodeToPNG(dynamic_array<UInt8>& output) const
{
    // Checked first to name the format as the cause; GetImageReference would refuse it as well,
    // but with the vaguer message.
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        TextureError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", __LINE__,
                     GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!GetImageReference(&image, 0, 0))
    {
        TextureError("Unable to retrieve image reference", __LINE__, GetInstanceID());
        return false;
    }
    if (!EncodePNG(image, output))
    {
        TextureError("Failed to encode to PNG", __LINE__, GetInstanceID());
        return false;
    }
    return true;
}
