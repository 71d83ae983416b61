// ProceduralTexture: serialized form, the three uploads, clones and their rebinding, awake,
// reload, GetPixels32 and destruction.
#include "Runtime/Graphics/ProceduralTexture.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

IMPLEMENT_CLASS(ProceduralTexture)

namespace
{
// Held by m_LastFormat while there is no earlier upload to compare a new image with.
const int kNoFormat = 41;
// One opaque blue ARGB32 pixel.
const UInt8 kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
}

// A new texture has no device texture and is in kStateNothing, which makes AwakeFromLoad upload
// the placeholder unless usable baked bytes are there.
ProceduralTexture::ProceduralTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Owner(nullptr), m_SubstanceTextureUID(0), m_ShuffleSourceUID(0), m_Type(0), m_AlphaSource(0),
      m_RuntimeFlags(0), m_State(kStateNothing), m_Format(kFormatCompressed), m_TextureFormat(kTexFormatDXT5), m_LastWidth(0),
      m_LastHeight(0), m_LastMipCount(0), m_LastFormat(kNoFormat), m_BakedData(kMemTexture), m_ReplacedTextureID(0)
{
}

ProceduralTexture::~ProceduralTexture()
{
    // The owner pointer may never have been set, so the material is looked up by its stored ID,
    // and its class is checked before the cast.
    if (m_Owner == nullptr)
    {
        Object* object = Object::IDToPointer(m_SubstanceMaterial.GetInstanceID());
        if (object != nullptr && object->IsDerivedFrom(ProceduralMaterial::GetClassIDStatic()))
            m_Owner = static_cast<ProceduralMaterial*>(object);
    }
    // The owning material leaves the system before this texture's device object and bytes go away.
    if (m_Owner != nullptr && GetSubstanceSystem() != nullptr)
        GetSubstanceSystem()->RemoveMaterial(m_Owner);
    // Deletes only what an upload created, and only while a device still exists.
    if ((m_RuntimeFlags & kDeviceTextureExists) != 0 && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_BakedData.clear_dealloc();
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // A remap pass deals with references alone, and the fields below hold plain values.
    if (!transfer.IsRemapPPtrTransfer())
    {
        // The swapped reader reverses all 8 bytes of the basic UInt64 already.
        transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Type, "Type");
        transfer.Transfer(m_AlphaSource, "AlphaSource");
        transfer.Transfer(m_Format, "Format");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        // The baked bytes can have any length, so the stream is realigned before the parameters
        // that follow.
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
    // The stored number is not bound to the two known formats; anything else falls back to
    // compressed.
    if (transfer.IsReading() && (m_Format < 0 || m_Format > 1))
        m_Format = kFormatCompressed;
}

INSTANTIATE_TEMPLATE_TRANSFER(ProceduralTexture)

bool ProceduralTexture::HasUsableBakedData() const
{
    // Stored parameters come from the file: the bytes must cover the chain they describe.
    const TextureParameters& p = m_BakedParameters;
    // At 4 bytes a pixel this limit gives 2^30 bytes for the top level and about 1.43 billion for
    // the full chain, which still fits the int size below.
    const int kMaximumSide = 16384;
    if (p.width <= 0 || p.height <= 0 || p.width > kMaximumSide || p.height > kMaximumSide || p.mipLevels < 1 ||
        p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1) || !IsValidTextureFormat(p.textureFormat) ||
        IsOpaqueCompressedTextureFormat(p.textureFormat))
        return false;
    const int size = CalculateImageMipMapSize(p.width, p.height, p.textureFormat, p.mipLevels);
    // Surplus bytes are accepted, missing ones are not: a 2x2 ARGB32 image with two levels needs
    // 16 + 4 = 20 bytes.
    return size > 0 && m_BakedData.size() >= size_t(size);
}

// The first owner stays; later calls change nothing.
void ProceduralTexture::SetOwner(ProceduralMaterial* owner)
{
    if (m_Owner == nullptr)
        m_Owner = owner;
}

// Makes the next generated image count as different from the last one, so UploadSubstanceData
// recreates the device texture instead of updating it in place.
void ProceduralTexture::ResetUploadState()
{
    m_LastWidth = m_LastHeight = m_LastMipCount = 0;
    m_LastFormat = kNoFormat;
}

// Replaces the device texture completely. The upload state and the last-upload fields are left to
// the callers.
void ProceduralTexture::UploadWhole(const UInt8* data, int size, int width, int height, int format, int mipCount, int colorSpace)
{
    GfxDevice& device = GetGfxDevice();
    if ((m_RuntimeFlags & kDeviceTextureExists) != 0)
        device.DeleteTexture(m_TexID);
    device.UploadTexture2D(m_TexID, kTexDim2D, data, size, width, height, format, mipCount, 1, GetMasterTextureLimit(),
                           m_LightmapFormat, colorSpace);
    m_RuntimeFlags |= kDeviceTextureExists;
}

void ProceduralTexture::UploadSubstanceData(SubstanceOutputImage& image)
{
    if (image.buffer == nullptr)
        return; // a failed retrieval leaves the entry empty
    // A count of 0 stands for the full chain, so a 1024x512 image becomes 11 levels. The result is
    // stored back into the image.
    if (image.mipmapCount == 0)
        image.mipmapCount = UInt8(CalculateMipMapCount3D(image.width, image.height, 1));
    const int w = image.width, h = image.height, m = image.mipmapCount, f = m_TextureFormat;
    // An image with the same size, level count and format reuses the device texture, which spares
    // animated materials a delete and create on each update.
    const bool same = w == m_LastWidth && h == m_LastHeight && m == m_LastMipCount && f == m_LastFormat;
    GfxDevice& device = GetGfxDevice();
    if (!same && (m_RuntimeFlags & kDeviceTextureExists) != 0)
        device.DeleteTexture(m_TexID);
    // The image holds m levels; the size covers exactly those.
    const int size = CalculateImageMipMapSize(w, h, f, m);
    const int colorSpace = GetActiveTextureColorSpace();
    device.UploadTexture2D(m_TexID, kTexDim2D, static_cast<const UInt8*>(image.buffer), size, w, h, f, m, same ? 0 : 1,
                           GetMasterTextureLimit(), m_LightmapFormat, colorSpace);
    m_RuntimeFlags |= kDeviceTextureExists;
    m_LastWidth = w;
    m_LastHeight = h;
    m_LastMipCount = m;
    m_LastFormat = f;
    // Keeps a copy in main memory for GetPixels32 when the material is readable and the format is
    // uncompressed. Only the top level is copied, w * h * 4 bytes, and GetPixels32 reads no
    // further.
    if (m_Owner != nullptr && m_Owner->IsReadable() && (f == kTexFormatRGBA32 || f == kTexFormatARGB32))
    {
        const UInt8* pixels = static_cast<const UInt8*>(image.buffer);
        m_BakedData.assign(pixels, pixels + size_t(w) * h * 4);
        m_BakedParameters.width = w;
        m_BakedParameters.height = h;
        m_BakedParameters.mipLevels = m;
        m_BakedParameters.textureFormat = f;
    }
    // A clone takes over the material's texture slots only here, once it has generated pixels;
    // until then the material goes on using the source texture.
    if ((m_RuntimeFlags & kRebindClone) != 0)
        RebindMaterialProperties();
    m_TextureSettings.Apply(m_TexID, kTexDim2D, m != 1, colorSpace);
    m_State = kStateGenerated;
}

// Callers check HasUsableBakedData first, as nothing here compares the byte count with the
// parameters.
void ProceduralTexture::UploadBakedData()
{
    const int colorSpace = GetActiveTextureColorSpace();
    const TextureParameters& p = m_BakedParameters;
    UploadWhole(m_BakedData.data(), int(m_BakedData.size()), p.width, p.height, p.textureFormat, p.mipLevels, colorSpace);
    m_State = kStateBaked;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, p.mipLevels != 1, colorSpace);
    // Recorded so that a generated image of the same shape can later update this texture in place.
    m_LastWidth = p.width;
    m_LastHeight = p.height;
    m_LastMipCount = p.mipLevels;
    m_LastFormat = p.textureFormat;
    // The bytes are dropped once they are on the device, but the parameters stay: a nonzero width
    // tells ReloadToGfxDevice that there were baked pixels to bring back.
    m_BakedData.clear();
}

// Gives the texture valid device content of one pixel, 4 bytes, until real pixels arrive.
void ProceduralTexture::UploadPlaceholder()
{
    UploadWhole(kPlaceholderPixel, 4, 1, 1, kTexFormatARGB32, 1, 0);
    m_State = kStatePlaceholder;
    m_TextureSettings.Apply(m_TexID, kTexDim2D, false, 0);
}

void ProceduralTexture::RebindMaterialProperties()
{
    if (m_Owner != nullptr)
    {
        Prismel::PropertyValueSheet& sheet = m_Owner->GetProperties();
        // The matching names are collected first and set afterwards, because SetTexture works on
        // the same property sheet that is being visited.
        std::vector<int> names;
        sheet.VisitTexEnvs([&](int name, const Prismel::TexEnv& env) {
            if (env.GetTextureID() == m_ReplacedTextureID)
                names.push_back(name);
        });
        for (int name : names)
        {
            FastPropertyName property;
            property.index = name;
            m_Owner->SetTexture(property, this);
        }
    }
    // Cleared even without an owner, so the rebinding is attempted only once per clone.
    m_RuntimeFlags &= ~UInt32(kRebindClone);
}

// Copies the identity and format of the output but no pixels; the clone receives its own from a
// later generation. A null owner is stored as instance ID 0.
ProceduralTexture* ProceduralTexture::Clone(ProceduralMaterial* owner)
{
    ProceduralTexture* clone = CreateObjectFromCode<ProceduralTexture>(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    clone->m_SubstanceMaterial = PPtr<ProceduralMaterial>(owner != nullptr ? owner->GetInstanceID() : 0);
    clone->m_Owner = owner;
    clone->m_SubstanceTextureUID = m_SubstanceTextureUID;
    clone->m_Type = m_Type;
    clone->m_AlphaSource = m_AlphaSource;
    clone->SetFormat(m_Format);
    clone->m_RuntimeFlags |= kRebindClone;
    // Remembers the source's device ID, by which RebindMaterialProperties finds the slots to take
    // over.
    clone->m_ReplacedTextureID = m_TexID;
    clone->SetLightmapFormat(m_LightmapFormat);
    return clone;
}

void ProceduralTexture::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Transfer fills m_Format directly, so the value is passed through its setter once loading is
    // done.
    SetFormat(m_Format);
}

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The cast resolves the material reference, and its result is not needed. The kDidLoadThreaded
    // mode skips this step.
    if (mode != kDidLoadThreaded)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    // Baked bytes that do not cover what their parameters describe are not uploaded.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty() && HasUsableBakedData())
    {
        // A state of 2 or more keeps the pixels already on the device. Such a texture does not get
        // the placeholder either, since that branch belongs to the outer condition.
        if (m_State < 2)
            UploadBakedData();
    }
    else if (m_State == kStateNothing)
        UploadPlaceholder();
    SetFormat(m_Format);
}

void ProceduralTexture::ReloadToGfxDevice()
{
    // A width of 0 means no pixels were ever baked or kept, so there is nothing to restore from
    // here; generated textures come back through ProceduralMaterial::ReloadAll.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        if (HasUsableBakedData())
            UploadBakedData();
        else
            UploadPlaceholder();
    }
    else if (IsPersistent() && GetPersistentManagerPtr() != nullptr)
        GetPersistentManager().ReloadFromDisk(this);
}

// Converts the copy kept by UploadSubstanceData to RGBA32. A wrong format or an unreadable
// material gives a warning and false; a missing or too short copy gives false without one.
bool ProceduralTexture::GetPixels32(PackedColor32* out, size_t count)
{
    // The fallback lets the warnings be formatted when there is no owner.
    const char* ownerName = m_Owner != nullptr ? m_Owner->GetName() : "";
    if (m_Format != kFormatRaw)
    {
        WarningStringObject(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", ownerName),
                            GetInstanceID());
        return false;
    }
    if (m_Owner == nullptr || !m_Owner->IsReadable())
    {
        WarningStringObject(Format("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.",
                                   ownerName),
                            GetInstanceID());
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32) ||
        m_BakedData.size() < size_t(p.width) * p.height * 4)
        return false;
    ImageReference source(p.width, p.height, GetRowBytesFromWidthAndFormat(p.width, p.textureFormat), p.textureFormat,
                          m_BakedData.data());
    const size_t pixelCount = size_t(p.width) * p.height;
    // With more room than pixels only the first pixelCount colours are written, and the rest of
    // out stays as it was.
    if (count >= pixelCount)
    {
        ImageReference destination(p.width, p.height, p.width * 4, kTexFormatRGBA32, out);
        destination.BlitImage(source, ImageReference::kBlitCopy);
        return true;
    }
    // A smaller destination takes the first count colours of the converted image.
    dynamic_array<PackedColor32> converted(kMemTextureTemp);
    // The blit writes whole images, so it needs room for all of them: for a 4x4 texture and a
    // count of 10, 16 colours are converted and the first 10 copied.
    converted.resize_uninitialized(pixelCount);
    ImageReference destination(p.width, p.height, p.width * 4, kTexFormatRGBA32, converted.data());
    destination.BlitImage(source, ImageReference::kBlitCopy);
    std::memcpy(out, converted.data(), count * sizeof(PackedColor32));
    return true;
}
