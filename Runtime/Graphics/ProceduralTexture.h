#pragma once
// ProceduralTexture (class 186): one output of a ProceduralMaterial. Its pixels come from the
// procedural-texture engine (generated images integrated on the main thread), from baked pixels
// stored with the asset, or from a one-pixel placeholder. It keeps no other pixels than an
// optional CPU copy for GetPixels32. Main thread, except that the worker reads the output UIDs
// and the last upload width, and linking rewrites the output UIDs and flag kAltered.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/PackedColor32.h"

class ProceduralMaterial;

// The stored description of the baked pixels.
struct TextureParameters
{
    int width = 0, height = 0, mipLevels = 0, textureFormat = 41;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralTexture : public Texture
{
    REGISTER_DERIVED_CLASS(ProceduralTexture, Texture)
public:
    // Runtime flags.
    enum { kAltered = 0x1, kDeviceTextureExists = 0x2, kRebindClone = 0x4 };
    // What the device shows.
    enum { kStateNothing = 0, kStatePlaceholder = 1, kStateBaked = 3, kStateGenerated = 4 };
    // The stored Format.
    enum { kFormatCompressed = 0, kFormatRaw = 1 };

    ProceduralTexture(MemLabelId label, ObjectCreationMode mode);
    // Drops the owner's pending work (RemoveMaterial), deletes the device texture, frees the baked data.
    ~ProceduralTexture() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;

    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetStorageMemorySize() const override { return m_LastWidth * m_LastHeight; }
    int GetDataWidth() const override { return m_LastWidth; }
    int GetDataHeight() const override { return m_LastHeight; }
    bool HasMipMap() const override { return m_LastMipCount != 1; }
    int CountMipmaps() const override { return m_LastMipCount; }
    void ReloadToGfxDevice() override;

    // Uploads a generated image; a mipmap count of 0 (full chain) is written back into it.
    void UploadSubstanceData(SubstanceOutputImage& image);
    void UploadBakedData();
    void UploadPlaceholder();
    // The next upload recreates the device texture.
    void ResetUploadState();
    void SetOwner(ProceduralMaterial* owner);
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    // The owner's destruction: a texture that outlives its material forgets it.
    void ForgetOwner(const ProceduralMaterial* owner)
    {
        if (m_Owner == owner)
            m_Owner = nullptr;
    }
    void SetOutputUID(UInt32 uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    UInt32 GetOutputUID() const { return UInt32(m_SubstanceTextureUID); }
    UInt32 GetPackageUID() const { return UInt32(m_SubstanceTextureUID >> 32); }
    UInt64 GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(UInt64 uid) { m_SubstanceTextureUID = uid; }
    UInt32 GetShuffleSourceUID() const { return m_ShuffleSourceUID; }
    void SetShuffleSourceUID(UInt32 uid) { m_ShuffleSourceUID = uid; }
    ProceduralTexture* Clone(ProceduralMaterial* owner);
    void RebindMaterialProperties();
    // Copies the CPU copy, as RGBA32 row by row, into at most count colours; false (with a
    // warning where due) when not possible.
    bool GetPixels32(PackedColor32* out, size_t count);

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int source) { m_AlphaSource = source; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format) { m_Format = format; m_TextureFormat = format == kFormatRaw ? kTexFormatARGB32 : kTexFormatDXT5; }
    int GetTextureFormat() const { return m_TextureFormat; }
    UInt32 GetRuntimeFlags() const { return m_RuntimeFlags; }
    void SetRuntimeFlags(UInt32 flags) { m_RuntimeFlags = flags; }
    int GetUploadState() const { return m_State; }
    bool HasBeenGenerated() const { return m_State == kStateGenerated; }
    int GetLastUploadWidth() const { return m_LastWidth; }
    PPtr<ProceduralMaterial> GetMaterialPPtr() const { return m_SubstanceMaterial; }
    void SetMaterialPPtr(PPtr<ProceduralMaterial> material) { m_SubstanceMaterial = material; }
    dynamic_array<UInt8>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    GfxTextureId GetReplacedTextureID() const { return m_ReplacedTextureID; }

private:
    // Whether m_BakedData holds the whole chain m_BakedParameters describe, in a format that has bytes.
    bool HasUsableBakedData() const;
    void UploadWhole(const UInt8* data, int size, int width, int height, int format, int mipCount, int colorSpace);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner;
    UInt64 m_SubstanceTextureUID;
    UInt32 m_ShuffleSourceUID;
    int m_Type;
    int m_AlphaSource;
    UInt32 m_RuntimeFlags;
    int m_State;
    int m_Format;
    int m_TextureFormat;
    int m_LastWidth, m_LastHeight, m_LastMipCount, m_LastFormat;
    dynamic_array<UInt8> m_BakedData;
    TextureParameters m_BakedParameters;
    GfxTextureId m_ReplacedTextureID;
};
