#pragma once
// Shared fixture of the texture tests: a recording device that also keeps the bytes of
// each 2D upload, the device capabilities and colour space set per case and restored,
// and the engine-wide texture settings put back to their initial values.
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

class UploadCapturingDevice : public RecordingGfxDevice
{
public:
    struct Upload
    {
        std::vector<UInt8> bytes;
        int width = 0, height = 0, format = 0;
    };
    std::map<GfxTextureId, Upload> uploads2D;

    void UploadTexture2D(GfxTextureId texture, int dimension, const UInt8* srcData, int srcSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override
    {
        Upload& upload = uploads2D[texture];
        upload.bytes.assign(srcData, srcData + srcSize);
        upload.width = width;
        upload.height = height;
        upload.format = format;
        RecordingGfxDevice::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                            uploadFlags, skipMipLevels, usageMode, colorSpace);
    }
};

class TextureTest : public testing::Test
{
protected:
    TextureTest() : m_Scope(&device), m_SavedCaps(gGraphicsCaps), m_SavedColorSpace(GetActiveColorSpace())
    {
        SetActiveColorSpace(0);
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetGlobalAnisoLimits(-1, -1);
        Texture::SetMasterTextureLimit(0, false);
    }
    ~TextureTest() override
    {
        Texture::SetGlobalAnisoLimits(-1, -1);
        Texture::SetAnisotropicFilteringMode(1, true);
        Texture::SetMasterTextureLimit(0, false);
        gGraphicsCaps = m_SavedCaps;
        SetActiveColorSpace(m_SavedColorSpace);
    }

    UploadCapturingDevice device;

private:
    ScopedGfxDevice m_Scope;
    GraphicsCaps m_SavedCaps;
    int m_SavedColorSpace;
};

// A texture made from code (instance ID, reset, awake), destroyed by the caller.
template<class T>
T* NewTexture()
{
    return CreateObjectFromCode<T>();
}
