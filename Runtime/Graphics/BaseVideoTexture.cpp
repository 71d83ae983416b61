// Video texture base: buffer set-up with its overflow guards, the BT.601 tables and the
// YUV conversion, the upload with edge replication, and the registry of video textures.
#include "Runtime/Graphics/BaseVideoTexture.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const UInt32 kOpaqueBlack = 0x000000FFu;  // bytes A, R, G, B = 255, 0, 0, 0 in memory
const int kStackImageBytes = 2000;

// Built on first use, so a texture constructed during static initialisation still finds a live
// registry.
dynamic_array<BaseVideoTexture*>& VideoTextures()
{
    static dynamic_array<BaseVideoTexture*> s_Textures(kMemTexture);
    return s_Textures;
}

// ITU-R BT.601 studio range with each term rounded on its own, and the clamp table that
// holds 384 zeros, 0..255 and 384 times 255, indexed from its 385th entry.
struct YuvTables
{
    int y[256], r[256], gu[256], gv[256], b[256];
    // The widest sums stay inside the table: y runs from -19 to 278 and b from -258 to 256, so y +
    // b lies in -277 to 534, while indices from -384 to 639 are valid. The red and green sums span
    // less.
    UInt8 clampTable[384 + 256 + 384];
    const UInt8* clamp;
    YuvTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            // The shift divides by 256 and rounds down. Luma 16 gives 0 and 235 gives 254. In the
            // chroma tables the neutral value 128 gives 0, so a grey pixel gets the same value in
            // all three colours.
            y[i] = (298 * i - 4768) >> 8;
            r[i] = (409 * i - 52224) >> 8;
            gu[i] = (100 * i - 12672) >> 8;
            gv[i] = (208 * i - 26496) >> 8;
            b[i] = (516 * i - 65920) >> 8;
        }
        std::memset(clampTable, 0, 384);
        for (int i = 0; i < 256; ++i)
            clampTable[384 + i] = UInt8(i);
        std::memset(clampTable + 640, 255, 384);
        clamp = clampTable + 384;
    }
};

const YuvTables& Tables()
{
    static const YuvTables s_Tables;
    return s_Tables;
}

inline void WriteRGB(UInt8* pixel, const YuvTables& t, int y, int r, int g, int b)
{
    // pixel[0] is alpha and is not written here: picture pixels keep the 255 that InitVideoMemory
    // filled in.
    pixel[1] = t.clamp[y + r];
    pixel[2] = t.clamp[y - g];
    pixel[3] = t.clamp[y + b];
}
}

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_IsPlaying(false), m_VideoWidth(16), m_VideoHeight(16), m_TextureWidth(16),
      m_TextureHeight(16), m_BufferWidth(16), m_BufferHeight(16), m_ImageBuffer(nullptr), m_UpdatedThisFrame(false)
{
    Tables();
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i] == this)
        {
            // Order kept: the player updates the textures in creation order.
            for (size_t j = i + 1; j < textures.size(); ++j)
                textures[j - 1] = textures[j];
            textures.pop_back();
            break;
        }
    if (m_TexID != 0 && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
}

bool BaseVideoTexture::MainThreadCleanup()
{
    ReleaseVideoMemory();
    if (m_TexID != 0 && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    return Texture::MainThreadCleanup();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer == nullptr)
        return;
    // The allocation starts one row before m_ImageBuffer, so m_BufferWidth must still be the value
    // it was made with. Resetting the pointer afterwards lets cleanup and the destructor both call
    // this method.
    VORNA_FREE(GetMemoryLabel(), m_ImageBuffer - m_BufferWidth);
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // Must come before the sizes change, since the release steps back by the old m_BufferWidth. It
    // also leaves m_ImageBuffer null, so after an early return below, the conversion, the upload
    // and the pixel reads all refuse to work.
    ReleaseVideoMemory();
    m_VideoWidth = width;
    m_VideoHeight = height;
    const bool npot = gGraphicsCaps.npot >= 1;
    m_TextureWidth = npot ? width : RoundUpToPowerOfTwo(width);
    m_TextureHeight = npot ? height : RoundUpToPowerOfTwo(height);
    // One spare column and row are kept when the texture has room for them. A 640 x 360 video in a
    // 1024 x 512 texture gets a 641 x 361 buffer; in a 640 x 360 texture it gets no spare edge.
    // The INT_MAX test keeps width + 1 from overflowing.
    m_BufferWidth = width < INT_MAX ? std::min(width + 1, m_TextureWidth) : m_TextureWidth;
    m_BufferHeight = height < INT_MAX ? std::min(height + 1, m_TextureHeight) : m_TextureHeight;
    // A picture without pixels (a movie with sound only) keeps no buffer and no device texture.
    if (width <= 0 || height <= 0 || m_TextureWidth <= 0 || m_TextureHeight <= 0)
        return;

    int rows, pixels, bytes;
    // The added row is the spare one that lies before the picture. A 641 x 361 buffer takes 362
    // rows, 232042 pixels and 928168 bytes, and each step is checked because the results are int.
    if (__builtin_add_overflow(m_BufferHeight, 1, &rows))
    {
        ErrorString("integer overflow in addition");
        return;
    }
    if (__builtin_mul_overflow(rows, m_BufferWidth, &pixels) || __builtin_mul_overflow(pixels, 4, &bytes))
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    int textureBytes;
    if (__builtin_mul_overflow(m_TextureWidth, m_TextureHeight, &textureBytes) ||
        __builtin_mul_overflow(textureBytes, 4, &textureBytes))
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    UInt32* allocation = static_cast<UInt32*>(malloc_internal(size_t(bytes), 4, GetMemoryLabel(),
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (allocation == nullptr)
        return;
    m_ImageBuffer = allocation + m_BufferWidth;
    std::fill(m_ImageBuffer, m_ImageBuffer + size_t(m_BufferWidth) * size_t(m_BufferHeight), kOpaqueBlack);

    const int colorSpace = GetActiveTextureColorSpace();
    // Textures under 2000 bytes use the stack: 16 x 16 needs 1024 bytes and fits, while 32 x 16
    // needs 2048 and goes to the heap.
    UInt32 stackImage[kStackImageBytes / 4];
    UInt32* black = textureBytes < kStackImageBytes
                        ? stackImage
                        : static_cast<UInt32*>(malloc_internal(size_t(textureBytes), 16, kMemTextureTemp,
                                                               kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (black != nullptr)
    {
        std::fill(black, black + textureBytes / 4, kOpaqueBlack);
        // This fills the texture at its full size. Later uploads replace only the buffer's
        // rectangle, so the area beyond it stays black.
        GetGfxDevice().UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const UInt8*>(black), textureBytes,
                                       m_TextureWidth, m_TextureHeight, GetBufferTextureFormat(colorSpace), 1, 1, 0, 0,
                                       colorSpace);
        if (black != stackImage)
            VORNA_FREE(kMemTextureTemp, black);
    }
    m_UpdatedThisFrame = true;
    GetGfxDevice().SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, false, colorSpace);
    // Limits texture coordinates to the part that holds the picture: 640 of 1024 columns gives
    // 0.625, and 360 of 512 rows gives 0.703125.
    SetUVScale(float(m_VideoWidth) / float(m_TextureWidth), float(m_VideoHeight) / float(m_TextureHeight));
    NotifyUVScaleChanged();
}

// Converts 2 x 2 blocks of luma that share one U and one V sample, and flips the picture: the
// frame's first row lands in buffer row height - 1, so row 0 is the bottom. Nothing changes if the
// buffer or one of the planes is absent.
void BaseVideoTexture::YUVToRGB(const YuvFrame& frame)
{
    if (m_ImageBuffer == nullptr || frame.u == nullptr || frame.y == nullptr || frame.v == nullptr)
        return;
    const YuvTables& t = Tables();
    // Never more than the buffer was made for, whatever the frame says.
    const int width = std::min(frame.width, m_VideoWidth);
    const int height = std::min(frame.height, m_VideoHeight);
    if (width <= 0 || height <= 0)
        return;
    const ptrdiff_t yStride = frame.yStride;
    const ptrdiff_t uvStride = frame.uvStride;
    const UInt8* yOrigin = frame.y + ptrdiff_t(frame.offsetY) * yStride + frame.offsetX;
    const ptrdiff_t uvOrigin = ptrdiff_t(frame.offsetY / 2) * uvStride + frame.offsetX / 2;
    // The luma row after the picture exists only when the plane has one; else the last row repeats.
    const int lastRow = frame.yPlaneRows > 0 ? frame.yPlaneRows - 1 - frame.offsetY : INT_MAX;
    // Both limits count from the picture's offset. A 5-row plane with offset 0 gives lastRow 4, so
    // the pair starting at row 4 reads row 4 twice instead of reaching row 5; columns work alike.
    // A plane size of 0 sets no limit.
    const int lastColumn = frame.yPlaneWidth > 0 ? frame.yPlaneWidth - 1 - frame.offsetX : INT_MAX;

    for (int i = 0; i < height; i += 2)
    {
        const UInt8* y0 = yOrigin + ptrdiff_t(i) * yStride;
        const UInt8* y1 = yOrigin + ptrdiff_t(std::min(i | 1, lastRow)) * yStride;
        const UInt8* u = frame.u + uvOrigin + uvStride * (i / 2);
        const UInt8* v = frame.v + uvOrigin + uvStride * (i / 2);
        // Row height - 2 - i is -1 for the last pair of an odd height: the spare row before the buffer.
        UInt8* d0 = reinterpret_cast<UInt8*>(m_ImageBuffer + ptrdiff_t(height - 1 - i) * m_BufferWidth);
        UInt8* d1 = reinterpret_cast<UInt8*>(m_ImageBuffer + ptrdiff_t(height - 2 - i) * m_BufferWidth);
        for (int j = 0; j < width; j += 2)
        {
            const int r = t.r[*v];
            const int g = t.gu[*u] + t.gv[*v];
            const int b = t.b[*u];
            u += frame.uvStep;
            v += frame.uvStep;
            const int j1 = std::min(j + 1, lastColumn);
            WriteRGB(d0 + j * 4, t, t.y[y0[j]], r, g, b);
            WriteRGB(d1 + j * 4, t, t.y[y1[j]], r, g, b);
            // For an odd width without a spare column, j + 1 lies past the row. At width 5 the
            // last j is 4, and pixel 5 would be the first pixel of the next buffer row, or past
            // the buffer's end in the top row.
            if (j + 1 < m_BufferWidth)
            {
                WriteRGB(d0 + (j + 1) * 4, t, t.y[y0[j1]], r, g, b);
                WriteRGB(d1 + (j + 1) * 4, t, t.y[y1[j1]], r, g, b);
            }
        }
    }
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer == nullptr)
        return;
    // The spare edge repeats the picture's border, so filtering there does not blend in black. The
    // row is copied first and the column pass then covers that row too, which gives the corner
    // pixel its value.
    if (m_BufferHeight > m_VideoHeight && m_BufferHeight > 1)
        std::memcpy(m_ImageBuffer + size_t(m_VideoHeight) * m_BufferWidth,
                    m_ImageBuffer + size_t(m_VideoHeight - 1) * m_BufferWidth, size_t(m_BufferWidth) * 4);
    if (m_BufferWidth > m_VideoWidth && m_BufferWidth > 1)
        for (int row = 0; row < m_BufferHeight; ++row)
        {
            UInt32* pixels = m_ImageBuffer + size_t(row) * m_BufferWidth;
            pixels[m_VideoWidth] = pixels[m_VideoWidth - 1];
        }
    const int colorSpace = GetActiveTextureColorSpace();
    GetGfxDevice().UploadTextureSubData2D(m_TexID, reinterpret_cast<const UInt8*>(m_ImageBuffer),
                                          m_BufferWidth * m_BufferHeight * 4, 0, 0, 0, m_BufferWidth, m_BufferHeight,
                                          GetBufferTextureFormat(colorSpace), colorSpace);
    m_UpdatedThisFrame = true;
}

bool BaseVideoTexture::ExtractImage(ImageReference* dst, int) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    // The stride is the buffer's width but the size is the video's, so the spare column and row
    // are left out of the copy.
    ImageReference source(m_VideoWidth, m_VideoHeight, m_BufferWidth * 4, kTexFormatARGB32, m_ImageBuffer);
    dst->BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

// ---------------------------------------------------------------- pixel reads

namespace
{
// A coordinate in 0..size-1: clamped to the edge, or repeated (wrap mode 0).
int WrapCoordinate(int c, int size, bool clamp)
{
    if (clamp)
        return std::min(std::max(c, 0), size - 1);
    // The remainder takes the sign of c: for size 16, -1 stays -1 and is moved to 15, while 16
    // gives 0. Clamped, the same two give 0 and 15. The size must be above 0, which GetPixel
    // checks first.
    const int r = c % size;
    return r < 0 ? r + size : r;
}
}

bool BaseVideoTexture::GetPixel(int x, int y, ColorRGBAf& out) const
{
    if (m_ImageBuffer == nullptr || m_VideoWidth <= 0 || m_VideoHeight <= 0)
        return false;
    const bool clamp = GetWrapMode() != 0;
    const int px = WrapCoordinate(x, m_VideoWidth, clamp), py = WrapCoordinate(y, m_VideoHeight, clamp);
    const UInt8* argb = reinterpret_cast<const UInt8*>(m_ImageBuffer + size_t(py) * m_BufferWidth + px);
    out = ColorRGBAf(argb[1] / 255.0f, argb[2] / 255.0f, argb[3] / 255.0f, argb[0] / 255.0f);
    return true;
}

bool BaseVideoTexture::GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBAf* out) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    // The picture packed row by row, as the image reads expect.
    dynamic_array<UInt8> picture(kMemTexture);
    if (!picture.resize_uninitialized(size_t(m_VideoWidth) * size_t(m_VideoHeight) * 4))
        return false;
    ImageReference packed(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, kTexFormatARGB32, picture.data());
    if (!ExtractImage(&packed))
        return false;
    return GetImagePixels(picture.data(), m_VideoWidth, m_VideoHeight, kTexFormatARGB32, x, y, blockWidth, blockHeight,
                          out);
}

bool BaseVideoTexture::GetPixels32(UInt8* out, size_t bytes) const
{
    if (m_ImageBuffer == nullptr)
        return false;
    if (bytes < size_t(m_VideoWidth) * size_t(m_VideoHeight) * 4)
    {
        ErrorString("Buffer is too small to get image data");
        return false;
    }
    // The view lies directly over the caller's memory, and the blit in ExtractImage has to turn
    // ARGB into RGBA on the way.
    ImageReference view(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, kTexFormatRGBA32, out);
    return ExtractImage(&view);
}

// ---------------------------------------------------------------- registry

void BaseVideoTexture::UpdateAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        BaseVideoTexture* texture = textures[i];
        // Cleared just before Update, so an upload made inside Update leaves the flag true. The
        // loop reads the array size anew each time, so a texture created during an Update is still
        // visited in this pass.
        texture->m_UpdatedThisFrame = false;
        if (texture->IsPlaying())
            texture->Update();
    }
}

void BaseVideoTexture::PauseAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
        textures[i]->Pause();
}

void BaseVideoTexture::StopAllVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& textures = VideoTextures();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        // Stop comes first, so the reload runs on a texture that has already been told to stop.
        textures[i]->Stop();
        textures[i]->ReloadToGfxDevice();
    }
}

int BaseVideoTexture::GetVideoTextureCount() { return int(VideoTextures().size()); }
