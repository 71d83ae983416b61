// Cubemap: face checks, the cube upload and mip rebuilding per face.
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap)

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(6) {}

bool Cubemap::InitTexture(int width, int height, int format, int flags, int)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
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
        ErrorStringObject("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        // The device reads six faces from the block: only a block that holds them is sent.
        if (m_ImageCount < 6)
            return;
    }
    if (m_ImageData == nullptr)
        return;
    const UInt32 flags = (force || !m_TextureUploaded) ? 1u : 0u;
    GetGfxDevice().UploadTextureCube(m_TexID, m_ImageData, 6 * m_CompleteImageSize, m_CompleteImageSize, GetGLWidth(),
                                     m_TextureFormat, CountMipmaps(), flags, GetActiveTextureColorSpace());
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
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
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_ImageCount != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int face = 0; face < 6; ++face)
        CreateMipMap(GetRawImageData(face), m_Width, m_Width, 1, m_TextureFormat);
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

INSTANTIATE_TEMPLATE_TRANSFER(Cubemap)
