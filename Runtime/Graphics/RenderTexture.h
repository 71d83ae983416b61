#pragma once
// RenderTexture (class 84): a texture the device renders into. It owns a colour and a depth
// surface, made lazily from its description; setters refuse once the surfaces exist. The
// class also keeps the list of every render texture and switches the device's render target.
// Main thread only.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/LinkedList.h"

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool MainThreadCleanup() override;
    int GetRuntimeMemorySize() const override;

    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetStorageMemorySize() const override { return 0; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override;
    // Surfaces are made again on next use.
    void ReloadToGfxDevice() override {}

    // Makes both surfaces from the description; false (logged) when the device refuses it.
    bool Create();
    // Destroys both surfaces (clearing the active texture first when it is this one).
    void Release();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }

    // Description setters: each refuses (logged, value kept) once the texture is created.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dim);
    void SetVolumeDepth(int depth);
    void SetMipMap(bool mipMap);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool randomWrite);
    void SetContentsDisposable(bool disposable) { m_ContentsDisposable = disposable; }
    void SetDepthSurfaceOption(bool option) { m_DepthSurfaceOption = option; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetDepthFormat() const { return m_DepthFormat; }
    int GetColorFormat() const { return m_ColorFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_EnableRandomWrite; }
    bool GetContentsDisposable() const { return m_ContentsDisposable; }
    bool GetDepthSurfaceOption() const { return m_DepthSurfaceOption; }
    bool IsDepthSampleable() const { return m_DepthSampleable; }
    GfxTextureId GetSecondaryTextureID() const { return m_SecondaryTexID; }
    RenderSurfaceRef GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceRef GetDepthSurfaceHandle() const { return m_DepthHandle; }

    // Copies a rectangle of the current render target into this texture (creating it first).
    void GrabPixels(int x, int y, int width, int height);
    // Texel height positive (true) or negative (false); nothing on a device that renders
    // into textures without flipping.
    void FlipTexelSizeY(bool positive);

    // ---------------------------------------------------------------- target switching
    // The texture when it has (or could now make) a surface, else null; null without render textures.
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    // The device can render into textures and the global flag is on.
    static bool IsAvailable();
    // Binds the texture's surfaces, or the back buffer for null; true when the target changed.
    // cubeFace -1 is none; flags bit 0 keeps the viewport.
    static bool SetActive(RenderTexture* texture, int cubeFace = -1, UInt32 flags = 0);
    static bool SetActiveSurfaces(int count, RenderSurfaceRef* colorSurfaces, RenderSurfaceRef depthSurface,
                                  RenderTexture* texture, int width, int height, int cubeFace, UInt32 flags);
    static RenderTexture* GetActive();
    // Back buffer active, then every render texture released (device reset, screen change).
    static void ReleaseAll();
    static void SetEnabled(bool enable);
    static bool IsEnabled();
    // Profiler statistics over the created textures of the list.
    static int GetCreatedCount();
    static int GetCreatedMemory();
    // Device sRGB write on in linear colour space for null or an sRGB texture, else off.
    static void SetSRGBWriteForActive(RenderTexture* texture);

private:
    void DestroySurfaces();
    void DescriptionChanged();
    // True (after logging message) when the texture is created and the setter must refuse.
    bool RefuseWhenCreated(const char* message);

    int m_Width, m_Height, m_VolumeDepth;
    int m_ColorFormat;
    int m_DepthFormat;
    int m_Dimension;
    bool m_MipMap;
    bool m_SRGB;
    bool m_EnableRandomWrite;
    bool m_ContentsDisposable;
    bool m_DepthSurfaceOption;
    bool m_DepthSampleable;
    GfxTextureId m_SecondaryTexID;
    RenderSurfaceRef m_ColorHandle;
    RenderSurfaceRef m_DepthHandle;
    // Link in the list of every render texture (joined in AwakeFromLoad).
    struct ListLink : ListNode
    {
        RenderTexture* owner;
    } m_ListLink;
};

// Device bytes of a render texture of that description (colour, mip chain, depth). Formats
// outside the tables count 0 bytes for their part.
int CalcRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                                bool mipMap);

// A single level load releases every render texture's device surfaces; each is made again on
// its next use.
void InstallRenderTextureLevelLoadingServices();
