#pragma once
// Texture3D (class 117): a volume of width x height x depth texels of one uncompressed
// format with an optional 3D mip chain, kept in memory (the CPU copy stays after upload).
// Main thread only.
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorRGBAf.h"

class Texture3D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture3D, Texture)
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    // The serialized "Texture3D": sides, format, mip flag, m_DataSize, settings, "image data"
    // (texel bytes as stored, in either byte order). A block whose size disagrees with
    // m_DataSize or with the sides, format and mip flag is refused (logged); no data then.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool MainThreadCleanup() override;

    int GetDimension() const override { return kTexDim3D; }
    // Level 0's first slice blitted (bilinear) into dst; false without data.
    bool ExtractImage(ImageReference* dst, int frame = 0) const override;
    int GetStorageMemorySize() const override { return int(m_DataSize); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    // Not re-uploaded after a device reset.
    void ReloadToGfxDevice() override {}

    // Checks, in order: power-of-two sides, format 1-9, sides up to 1024 (each logged, false).
    bool InitTexture(int width, int height, int depth, int format, bool mipMap);
    // Only on devices with 3D textures.
    void UploadTexture(bool force);
    void RebuildMipMap();
    void Apply(bool updateMipmaps);
    // A level as a width x (height x depth) image, written or read whole.
    void SetPixels(const ColorRGBAf* colors, int count, int mipLevel = 0);
    bool GetPixels(ColorRGBAf* out, int mipLevel = 0) const;
    void DestroyTextureData();

    int GetDepth() const { return m_Depth; }
    int GetTextureFormat() const { return m_Format; }
    UInt32 GetDataSize() const { return m_DataSize; }
    const UInt8* GetData() const { return m_Data; }
    UInt8* GetWritableData() { return m_Data; }

private:
    // Byte offset of a level (the sum of the levels before it).
    UInt32 LevelOffset(int level) const;
    void FreeData();
    void DeleteGfxTexture();

    int m_Width, m_Height, m_Depth;
    int m_Format;
    UInt8* m_Data;
    UInt32 m_DataSize;
    bool m_MipMap;
    bool m_TextureUploaded;
};
