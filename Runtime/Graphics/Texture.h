#pragma once
// Texture (class 27): the abstract base of every texture asset. It owns the texture's
// device id, its sampling settings, colour space and lightmap encoding, the UV scale and
// texel size that shaders see, and the list of texture environments showing it. The
// engine-wide anisotropy mode and the master texture limit live here too. Main thread only.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/dynamic_array.h"

class ImageReference;

class Texture : public NamedObject, public Prismel::TexEnvTexture
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Texture, NamedObject)
public:
    // Takes a device id from the current device.
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // Only NamedObject's fields; the subclasses store the settings where their formats put them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Frees the device id and unlinks every texture environment.
    bool MainThreadCleanup() override;
    // Clamps the stored filter and wrap modes into range.
    void CheckConsistency() override;
    // Lightmap format and colour space 0.
    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // ---------------------------------------------------------------- virtual texture operations
    virtual int GetDimension() const = 0;
    // Converts one frame into dst; false when there is nothing to extract.
    virtual bool ExtractImage(ImageReference* dst, int frame = 0) const = 0;
    virtual int GetStorageMemorySize() const = 0;
    virtual GfxTextureId GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual int CountMipmaps() const = 0;
    // Sends the settings to the device for m_TexID, then the mip bias to the users.
    virtual void ApplySettings();
    // Re-creates the device texture after a device reset.
    virtual void ReloadToGfxDevice() = 0;

    // ---------------------------------------------------------------- settings
    // Each stores the value and calls ApplySettings only when it changed.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetLightmapFormat(int format);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // m_ColorSpace when the active colour space is linear, else 0 (what uploads pass).
    int GetActiveTextureColorSpace() const;

    GfxTextureId GetTextureID() const { return m_TexID; }
    void* GetNativeTexturePointer() const;
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // ---------------------------------------------------------------- texture environment users
    void AddTexEnvUser(Prismel::TexEnv* user) override;
    void RemoveTexEnvUser(Prismel::TexEnv* user, int index) override;
    GfxTextureId GetTexEnvTextureID() const override { return m_TexID; }
    int GetTexEnvDimension() const override { return GetDimension(); }
    float GetTexEnvMipBias() const override { return m_TextureSettings.m_MipBias; }
    void GetTexEnvUVScale(float& u, float& v) const override { u = m_UVScaleX; v = m_UVScaleY; }
    void GetTexEnvTexelSize(float out[4]) const override;
    int GetTexEnvUserCount() const { return int(m_TexEnvUsers.size()); }
    Prismel::TexEnv* GetTexEnvUser(int index) const { return m_TexEnvUsers[index]; }
    void NotifyMipBiasChanged();
    // Binds this texture to the named texture property of the global shader sheet and resets that
    // property's texture matrix; nothing before the global sheet exists.
    void SetGlobalProperty(FastPropertyName name);
    void NotifyUVScaleChanged();

    // ---------------------------------------------------------------- engine-wide settings
    // Mode 0 off, 1 per texture, 2 forced on. Unchanged without force: nothing. Otherwise the
    // effective limits become (1, 1), (user min, user max) or (1, user max) and every loaded
    // texture re-applies its settings.
    static void SetAnisotropicFilteringMode(int mode, bool force = false);
    static int GetAnisotropicFilteringMode();
    // -1 stands for the defaults 9 and 16. Unchanged: nothing; else stores them and re-runs the
    // current mode, forced.
    static void SetGlobalAnisoLimits(int minAniso, int maxAniso);
    static void GetGlobalAnisoLimits(int& minAniso, int& maxAniso);
    // The number of top mip levels uploads skip. Unchanged: nothing; with reload every texture
    // is reloaded to the device as ReloadAll does.
    static void SetMasterTextureLimit(int limit, bool reload = true);
    static int GetMasterTextureLimit();
    // ReloadToGfxDevice on every texture, loading those not in memory (after a device reset).
    static void ReloadAll();
    // Runs after every texture was reloaded to the device (ReloadAll and a master texture limit
    // change): the procedural materials bring their generated textures back. Null: nothing.
    static void SetAfterReloadAllCallback(void (*callback)());

protected:
    // Sets the UV scale and tells the users when it changed.
    void SetUVScale(float u, float v);
    void SetTexelSize(float x, float y) { m_TexelSizeX = x; m_TexelSizeY = y; }

    GLTextureSettings m_TextureSettings;
    GfxTextureId m_TexID;
    int m_LightmapFormat;
    int m_ColorSpace;

private:
    void ReleaseTextureIDAndUsers();

    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;
    dynamic_array<Prismel::TexEnv*> m_TexEnvUsers;
};
