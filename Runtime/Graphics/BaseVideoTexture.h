#pragma once
// BaseVideoTexture: the base of textures whose pixels come from a running video source
// (movie textures, webcam textures). It keeps a CPU image of 32-bit ARGB pixels, stored
// bottom row first with one spare row before it, turns decoded YUV frames into it,
// uploads it to the device, and keeps the registry of live video textures that the
// player loop drives. Main thread only.
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorRGBAf.h"

// One decoded frame: three planes with the picture inside them.
struct YuvFrame
{
    const UInt8* y;
    const UInt8* u;
    const UInt8* v;
    int width, height;       // picture size
    int yStride, uvStride;   // bytes per row of the luma and chroma planes
    int offsetX, offsetY;    // picture origin inside the planes
    int uvStep;              // bytes between chroma samples of neighbouring pixel pairs
    // Size of the luma plane in pixels and rows, bounding what is read next to the picture's
    // last column and row (0: unbounded, the planes extend past the picture).
    int yPlaneWidth, yPlaneRows;
};

// Not a class of the class table: its kinds register under Texture (class 27) directly.
class BaseVideoTexture : public Texture
{
public:
    // Joins the registry (building the conversion tables on first use).
    BaseVideoTexture(MemLabelId label, ObjectCreationMode mode);
    // Frees the buffer, leaves the registry, deletes the device texture.
    ~BaseVideoTexture() override;
    // Frees the buffer and deletes the device texture before the base gives up the id.
    bool MainThreadCleanup() override;

    // ---------------------------------------------------------------- video operations
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    // Answers 0 for every video texture kind.
    virtual int GetVideoTextureQuery() const { return 0; }
    virtual int GetBufferTextureFormat(int /*colorSpace*/) const { return kTexFormatARGB32; }

    // ---------------------------------------------------------------- texture operations
    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    int GetDimension() const override { return kTexDim2D; }
    // The picture (videoWidth x videoHeight) copied into dst; false without buffer.
    bool ExtractImage(ImageReference* dst, int frame = 0) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void ReloadToGfxDevice() override {}

    // Sizes the texture and buffer for a width x height picture, uploads a black texture and
    // sets the UV scale. A size whose buffer would overflow logs and leaves no buffer.
    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    // Converts one frame into the buffer (BT.601 studio range); nothing without buffer or U plane.
    void YUVToRGB(const YuvFrame& frame);
    // Replicates the last picture column and row into the spare ones, then uploads the buffer.
    void UploadTextureData();

    // The buffer's pixels (bytes A, R, G, B), bufferWidth x bufferHeight, bottom row first; null until set up.
    const UInt32* GetImageBuffer() const { return m_ImageBuffer; }
    UInt32* GetImageBuffer() { return m_ImageBuffer; }
    int GetVideoWidth() const { return m_VideoWidth; }
    int GetVideoHeight() const { return m_VideoHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }
    bool IsUpdatedThisFrame() const { return m_UpdatedThisFrame; }

    // ---------------------------------------------------------------- pixel reads of the picture
    // (videoWidth x videoHeight, bottom row first); each answers false without buffer.
    // One pixel with the texture's wrap mode (clamped or repeated into the picture), as bytes / 255.
    bool GetPixel(int x, int y, ColorRGBAf& out) const;
    // The blockWidth x blockHeight rectangle at (x, y), row-major from row y up, with the bounds
    // rules of the 2D texture's pixel reads.
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBAf* out) const;
    // The picture as RGBA32 into `out` of `bytes` bytes; a buffer below the picture's size logs
    // "Buffer is too small to get image data" and is left alone.
    bool GetPixels32(UInt8* out, size_t bytes) const;

    // ---------------------------------------------------------------- registry (player shell)
    // Once per frame: clears every texture's updated flag and updates the playing ones.
    static void UpdateAllVideoTextures();
    // When a level replaces the scene.
    static void PauseAllVideoTextures();
    // When the player quits: Stop, then ReloadToGfxDevice, on each.
    static void StopAllVideoTextures();
    static int GetVideoTextureCount();

protected:
    bool m_IsPlaying;

private:
    int m_VideoWidth, m_VideoHeight;
    int m_TextureWidth, m_TextureHeight;
    int m_BufferWidth, m_BufferHeight;
    UInt32* m_ImageBuffer;
    bool m_UpdatedThisFrame;
};
