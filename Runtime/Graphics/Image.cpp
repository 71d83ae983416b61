/*
 * Implements clipping, blitting, flipping and clearing on raw pixel memory, and the buffer an
 * Image owns. Operations test for a null pointer, the one sign of an empty view, before they touch
 * pixels. Blits hand both views to the surface blitter, while flips and clears walk the rows by
 * their stride and so also work on a clipped part of a larger image. An Image sets its size,
 * format and stride first, because Allocate reads them from the fields.
 */
#include "Runtime/Graphics/Image.h"
#include <climits>
#include <cstring>
#include "Platform/Prophecy/PixelConversion.h"
#include "Platform/Prophecy/SurfaceBlit.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
const int kImageSpareBytes = 16;

Prophecy::Surface MakeSurface(const ImageReference& image)
{
    Prophecy::PixelFormat descriptor;
    TextureFormatToPixelFormat(image.GetFormat(), descriptor);
    return Prophecy::Surface(image.GetWidth(), image.GetHeight(), image.GetRowBytes(), descriptor, image.GetImageData());
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}

// The size and format are stored even when the pointer is refused, so a width above 0 does not
// prove that there are pixels; IsEmpty does.
ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Image(nullptr)
{
    if (data != nullptr && width > 0 && height > 0 && IsImageViewFormat(format))
        m_Image = static_cast<UInt8*>(data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (IsEmpty())
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    const int x0 = ClampInt(x, 0, m_Width), y0 = ClampInt(y, 0, m_Height);
    // The sum is made in 64 bits so that a huge width cannot overflow: x = 10 and width =
    // 2147483647 on a 100-pixel row give x1 = 100 and w = 90.
    const long long x1 = x0 + (long long)width < m_Width ? x0 + (long long)width : m_Width;
    const long long y1 = y0 + (long long)height < m_Height ? y0 + (long long)height : m_Height;
    const int w = x1 - x0 > 0 ? int(x1 - x0) : 0;
    const int h = y1 - y0 > 0 ? int(y1 - y0) : 0;
    // The view shares this image's pixels and keeps its stride, so stepping down a row lands in
    // the same column.
    UInt8* data = m_Image + (long long)x0 * GetBytesFromTextureFormat(m_Format) + (long long)y0 * m_RowBytes;
    return ImageReference(w, h, m_RowBytes, m_Format, w > 0 && h > 0 ? data : nullptr);
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    if (IsEmpty() || source.IsEmpty())
        return;
    // The mode is cast by value, so both enums must keep the same numbering.
    Prophecy::BlitSurface(MakeSurface(*this), MakeSurface(source), Prophecy::BlitMode(mode));
}

void ImageReference::FlipImageY()
{
    if (IsEmpty())
        return;
    // Only the bytes of the pixels are swapped, not the whole stride; pixels beside a clipped view
    // stay put.
    const int rowBytes = GetRowBytesFromWidthAndFormat(m_Width, m_Format);
    UInt8 chunk[1024];
    // The middle row of an odd height stays: with 5 rows, 0 swaps with 4 and 1 with 3.
    for (int y = 0; y < m_Height / 2; ++y)
    {
        UInt8* a = GetRowPtr(y);
        UInt8* b = GetRowPtr(m_Height - 1 - y);
        // Rows go through the stack buffer in pieces: 3000 bytes take 1024, 1024 and 952.
        for (int done = 0; done < rowBytes; done += int(sizeof(chunk)))
        {
            const size_t n = size_t(rowBytes - done) < sizeof(chunk) ? size_t(rowBytes - done) : sizeof(chunk);
            std::memcpy(chunk, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, chunk, n);
        }
    }
}

void ImageReference::ClearImage(const PackedColor32& color, ClearMode mode)
{
    if (IsEmpty() || (mode & kClearAll) == 0)
        return;
    Prophecy::PixelFormat descriptor;
    TextureFormatToPixelFormat(m_Format, descriptor);
    const int bytes = descriptor.GetBytesPerPixel();
    // The colour as one pixel of this format, and which of its bytes and bits the mode writes.
    UInt8 pixel[16], writeMask[16] = {};
    // Multiplying by 257 widens 8 bits to the full 16-bit range: 255 becomes 65535 and 128 becomes
    // 32896.
    const UInt16 channels[4] = { UInt16(color.r * 257), UInt16(color.g * 257), UInt16(color.b * 257), UInt16(color.a * 257) };
    Prophecy::PackRow(descriptor, channels, pixel, 1);
    for (int c = 0; c < 4; ++c)
    {
        if ((c == 3 ? (mode & kClearAlpha) : (mode & kClearColor)) == 0)
            continue;
        // For float formats GetMask gives the channel's position, not bits: position 2 covers
        // bytes 8 to 11. Otherwise it is a bit mask, split low byte first: 0x0F00 gives byte 0
        // nothing and byte 1 0x0F.
        if (descriptor.kind == Prophecy::kPixelFormatFloat)
            std::memset(writeMask + 4 * descriptor.GetMask(c), 0xFF, 4);
        else
            for (int i = 0; i < bytes; ++i)
                writeMask[i] |= UInt8(descriptor.GetMask(c) >> (8 * i));
    }
    for (int y = 0; y < m_Height; ++y)
    {
        UInt8* p = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, p += bytes)
            for (int i = 0; i < bytes; ++i)
                p[i] = UInt8((p[i] & ~writeMask[i]) | (pixel[i] & writeMask[i]));
    }
}

Image::Image(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    Allocate();
}

Image::~Image() { Free(); }

// Overwrites m_Image without freeing it, so a caller must have released any earlier buffer. Every
// refusal, running out of memory included, leaves the image empty.
void Image::Allocate()
{
    m_Image = nullptr;
    if (m_Width <= 0 || m_Height <= 0 || !IsImageViewFormat(m_Format))
        return;
    // Computed in 64 bits: 30000 x 30000 pixels of 4 bytes need 3600000000 bytes, which an int
    // could not hold.
    const long long bytes = (long long)m_Width * GetBytesFromTextureFormat(m_Format) * m_Height + kImageSpareBytes;
    if (bytes > INT_MAX)
        return;
    m_Image = static_cast<UInt8*>(malloc_internal(size_t(bytes), 4, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory,
                                                  __FILE__, __LINE__));
}

void Image::Free()
{
    free_alloc_internal(m_Image, kMemNewDelete);
    m_Image = nullptr;
}

void Image::Reformat(int width, int height, int format, bool exact)
{
    // Has to be read before the fields change. Both sizes count one extra pixel: 64 x 64 at 4
    // bytes is 16388 and 128 x 64 at 2 bytes is 16386, so the buffer is kept normally but replaced
    // when exact is set.
    const long long oldSize = GetBytesFromTextureFormat(m_Format) + (long long)m_RowBytes * m_Height;
    const long long newSize = GetBytesFromTextureFormat(format) + (long long)GetBytesFromTextureFormat(format) * width * height;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // A format or size that gets no buffer never keeps one: the view invariant holds.
    const bool wantsBuffer = width > 0 && height > 0 && IsImageViewFormat(format) &&
                             (long long)m_RowBytes * height + kImageSpareBytes <= INT_MAX;
    const bool keep = m_Image != nullptr && wantsBuffer && (exact ? oldSize == newSize : oldSize >= newSize);
    if (keep)
        return;
    Free();
    Allocate();
}

void Image::ReformatImage(int width, int height, int format, BlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The old pixels are the source of the blit, so they are freed only after it. If the new image
    // gets no buffer, this one ends up empty with the new size and format.
    Image converted(width, height, format);
    converted.BlitImage(*this, mode);
    Free();
    m_Format = converted.m_Format;
    m_Width = converted.m_Width;
    m_Height = converted.m_Height;
    m_RowBytes = converted.m_RowBytes;
    m_Image = converted.m_Image;
    // The buffer now belongs to this image; without this line the destructor of the temporary
    // would free it.
    converted.m_Image = nullptr;
}
