// Cubemap: face checks, the cube upload and mip rebuilding per face.
#include "Runtime/Graphics/Cubemap.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapEdgeFixup.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap)

// Cubemap errors are logged under the class's fixed source name, whatever file holds the code.
#define CubemapError(message) \
    DebugStringToFile(message, 0, "Runtime/Graphics/CubemapTexture", __LINE__, kError, GetInstanceID())

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

Cubemap::~Cubemap() { StopSharing(); }

// Both checks come before the base call, so a refused size leaves the present image as it was.
bool Cubemap::InitTexture(int width, int height, int format, int flags, int)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        CubemapError("Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        CubemapError("Cubemap faces must be square");
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool force)
{
    if (!gGraphicsCaps.hasCubeTextures)
        return;
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        CubemapError("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
        // The device reads six faces from the block: only a block that holds them is sent.
        if (m_ImageCount < 6)
            return;
    }
    if (m_ImageData == nullptr)
        return;
    // The bit is set for the first upload of this texture or a forced one; a later plain call
    // passes 0.
    const UInt32 flags = (force || !m_TextureUploaded) ? 1u : 0u;
    GetGfxDevice().UploadTextureCube(m_TexID, m_ImageData, 6 * m_CompleteImageSize, m_CompleteImageSize, GetGLWidth(),
                                     m_TextureFormat, CountMipmaps(), flags, GetActiveTextureColorSpace());
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
    // Once the device has its copy, an unreadable cubemap drops its pixels. Mip rebuilding and
    // edge smoothing work on those pixels, so they have to come before this upload.
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Cubemap::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        CubemapError("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_ImageCount != 6)
    {
        CubemapError("Cubemap must have 6 faces");
        return;
    }
    // Each face carries its own mip chain, so the chains are built face by face from level 0. This
    // changes the CPU image only; the device sees it after an upload.
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData(face), m_Width, m_Width, 1, m_TextureFormat);
}

void Cubemap::SmoothEdges(int width)
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    const int faceSize = m_Width;
    const size_t faceTexels = size_t(faceSize) * faceSize;
    // One buffer sized for level 0 serves all levels: a smaller level uses the start of each
    // face's part, with rows of s pixels.
    dynamic_array<ColorRGBAf> buffer(kMemDefault);
    if (!buffer.resize_initialized(faceTexels * 6))
        return;
    ColorRGBAf* faces[6];
    for (int f = 0; f < 6; ++f)
        faces[f] = buffer.data() + faceTexels * f;
    const int levels = CountMipmaps();
    for (int level = 0; level < levels; ++level)
    {
        const int s = std::max(faceSize >> level, 1);
        ImageReference images[6];
        // All six faces of a level are read before any is written, because the fix-up needs both
        // sides of an edge. If a face cannot be opened, this level stays untouched, while the
        // levels before it keep their blended pixels.
        for (int f = 0; f < 6; ++f)
        {
            if (!GetWriteImageReference(&images[f], f, level))
            {
                CubemapError("Can't draw into cubemap");
                return;
            }
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                {
                    const PackedColor32 c = GetImagePixel(images[f].GetImageData(), s, s, images[f].GetFormat(), 1, x, y);
                    faces[f][y * s + x] = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
                }
        }
        // The depth is cut to half the face so that the blends from opposite edges do not overlap.
        // With 16-pixel faces and width 4 the levels get 4, 4, 2, 1 and 0; the last, 1 x 1, is
        // averaged over all faces.
        CubemapEdgeFixup(faces, s, std::min(s / 2, width));
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                    SetImagePixel(images[f], x, y, 1, faces[f][y * s + x]);
    }
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(Cubemap)

#undef CubemapError
