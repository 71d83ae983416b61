#pragma once
// Texture2D (class 28): a texture whose pixels stay in memory: one or more frames of
// the same size and format in one block, each frame with its optional mip chain. It
// loads from its serialized form, uploads to the device (scaled and padded where the
// device cannot take the size) and drops its pixels after upload when not readable.
// Main thread only, but for the pixel reads of a shared texture (see ShareWithOtherThreads).
#include <atomic>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mutex;

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
public:
    // Init flags of InitTexture.
    enum { kMipmapMask = 1, kKeepPreviousData = 4, kUploadFlagFromInit = 8 };

    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    // The serialized "Texture2D": sizes, format and flags, frame count, dimension, settings,
    // lightmap format, colour space, then the "image data" bytes. Pixel words travel in the
    // file's byte order. What was read is checked; a block that does not fit its sizes and
    // format is refused (logged) and the texture loads without data.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool MainThreadCleanup() override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // ---------------------------------------------------------------- Texture
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageReference* dst, int frame = 0) const override { return ExtractImageInternal(dst, true, frame); }
    int GetStorageMemorySize() const override { return m_CompleteImageSize * m_ImageCount; }
    GfxTextureId GetUnscaledTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    // Levels of the device size with mips, else 1.
    int CountMipmaps() const override;
    void ApplySettings() override;
    void ReloadToGfxDevice() override;

    // ---------------------------------------------------------------- Texture2D
    // Sends every frame and mip level to the device (re-creating it when forced or new).
    virtual void UploadTexture(bool force);
    // A fresh block for count frames of w x h in the format (flags: kMipmapMask, ...); false on
    // a side below 0 or above 10000 and on an invalid format (logged), and on a size overflow.
    // A failed call keeps the previous data.
    virtual bool InitTexture(int width, int height, int format, int flags = kMipmapMask, int imageCount = 1);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    // Levels 1..n-1 of every frame from level 0 (not for compressed formats).
    virtual void RebuildMipMap();

    // View of one level of one frame; false without data, for compressed formats or out of range.
    bool GetImageReference(ImageReference* image, int frame = 0, int mipLevel = 0) const;
    bool GetWriteImageReference(ImageReference* image, int frame = 0, int mipLevel = 0);
    // Levels of the data size with mips, else 1.
    int CountDataMipmaps() const;

    // ---------------------------------------------------------------- pixel access and editing
    // They work on the CPU copy (the device copy changes at the next Apply); a Cubemap passes its
    // face as the frame. Refusals are logged with the texture's name and leave it as it was.
    // True when the data block exists; else logs why it cannot be accessed.
    bool CheckReadable() const;
    // Level 0 of the frame; white when refused.
    ColorRGBAf GetPixel(int frame, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int frame, float u, float v) const;
    void SetPixel(int frame, int x, int y, const ColorRGBAf& color);
    // The w x h rectangle of the level into out (w x h colours); true for an empty rectangle.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int frame = 0) const;
    void SetPixels(int x, int y, int width, int height, int count, const ColorRGBAf* colors, int mipLevel,
                   int frame = 0);
    // The whole level of frame 0 into out, resized to the level (compressed levels are decoded
    // at least one block in size).
    bool GetPixels32(int mipLevel, dynamic_array<PackedColor32>& out) const;
    // Replaces the level of frame 0; a count that is not the level's pixel count does nothing.
    void SetPixels32(int mipLevel, const PackedColor32* colors, int count);
    // Reads back the rectangle of the current render target into the frame at (dx, dy).
    void ReadPixels(int frame, int x, int y, int width, int height, int dx, int dy, bool flip, bool rebuildMips);
    bool ResizeWithFormat(int width, int height, int format, bool mipMap);
    void Apply(bool updateMips, bool makeNoLongerReadable);
    // Uncompressed into DXT1 (DXT5 with alpha); only frame 0 survives.
    void Compress(bool dither);
    bool EncodeToPNG(dynamic_array<UInt8>& output) const;
    // Frame into dst: scaled (bilinear) or copied to its corner and padded with the border.
    bool ExtractImageInternal(ImageReference* dst, bool scaleToSize, int frame) const;

    // ---------------------------------------------------------------- reads from other threads
    // A texture whose pixels another thread reads while this one may destroy or change it (an
    // image input of a procedural material) is shared first, by a thread that holds it. Holding
    // GetSharedTextureLock, the reader gets the shared texture of an instance ID from
    // FindSharedTexture, or null once its destruction began: a shared texture leaves the table
    // under that lock first thing in its destruction, and frees or replaces its pixel block
    // under it, so both wait for a reader that holds the lock. The reader keeps to
    // ExtractImageInternal and the plain accessors (no virtual call, no instance ID: the
    // object may already be unregistered).
    void ShareWithOtherThreads();
    static Mutex& GetSharedTextureLock();
    static const Texture2D* FindSharedTexture(int instanceID);

    // The device side for a data side: a multiple of the block, then a power of two unless the
    // device takes non-power-of-two sides with (or without) mips.
    static int GetNextAllowedTextureSize(int format, int size, bool mipMap);
    static bool HasNPOTSupport(bool mipMap);

    UInt8* GetRawImageData(int frame = 0) { return m_ImageData != nullptr ? m_ImageData + frame * m_CompleteImageSize : nullptr; }
    const UInt8* GetRawImageData(int frame = 0) const { return m_ImageData != nullptr ? m_ImageData + frame * m_CompleteImageSize : nullptr; }
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool GetIsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsUnscaledUploaded() const { return m_UnscaledTextureUploaded; }
    GfxTextureId GetUnscaledTextureIDRaw() const { return m_UnscaledTexID; }

    // One upload source: data with its size, format and the byte size of one frame.
    struct UploadImage
    {
        const UInt8* data = nullptr;
        int width = 0, height = 0, format = 0, frameSize = 0;
    };
    // The scaled (main id) and padded (unscaled id) sources of an upload: the own data when the
    // device takes the size as it is, else temporary images of the device size that the caller
    // frees with FreeUploadImages.
    void PrepareUploadImages(UploadImage& scaled, UploadImage& padded, UInt8*& scaledBuffer, UInt8*& paddedBuffer);
    static void FreeUploadImages(UInt8* scaledBuffer, UInt8* paddedBuffer);

protected:
    // Leaves the shared table (waiting for a reader); run first by the destructors.
    void StopSharing();
    // Frees the block (no device work).
    void FreeImageData();
    // Deletes the device textures that exist and clears their flags.
    void DestroyTextures();
    // Device size and texel size from the data size; UV scale from the ratio.
    void UpdateDeviceSize();
    // Power-of-two flag, and clamp wrap for a non-power-of-two texture without mips on a
    // device with restricted support.
    void UpdatePOTStatus();
    // False (and logged with the texture's name) when sizes, format, frame count and block
    // size do not agree.
    bool IsStoredDataConsistent(unsigned byteCount) const;
    MemLabelId GetImageDataLabel() const;

    UInt8* m_ImageData;
    int m_Width, m_Height;
    int m_TextureFormat;
    int m_CompleteImageSize;
    GfxTextureId m_UnscaledTexID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_GLWidth, m_GLHeight;
    int m_InitFlags;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
    // Set once the texture is in the shared table, under its lock; then its instance ID there.
    std::atomic<bool> m_Shared;
    int m_SharedInstanceID;
};

bool IsPowerOfTwo(int value);
// The smallest power of two at least value (1 for values below 2).
int NextPowerOfTwo(int value);
