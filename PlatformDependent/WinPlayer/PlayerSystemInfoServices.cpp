/*
 * Answers the scripts' graphics queries through two functions, one copying the device's
 * capabilities into a plain record and one looking up an adapter's fill rate, which
 * InstallPlayerSystemInfoServices enters in the scripting services.
 */
#include "PlatformDependent/WinPlayer/PlayerSystemInfoServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingSystemInfoServices.h"

namespace
{
// GetGraphicsFacts copies the format flags by index with a single count for both arrays; with
// unequal counts it would leave formats out or read past the end.
static_assert(int(kSystemInfoRenderTextureFormatCount) == int(kRTFormatCount), "one flag per render-texture format");

void GetGraphicsFacts(SystemInfoGraphicsFacts& facts)
{
    // Read at each call and not at installation, which runs before the device exists.
    const GraphicsCaps& caps = gGraphicsCaps;
    facts.deviceName = caps.rendererString;
    facts.deviceVendor = caps.vendorString;
    facts.deviceVersion = caps.fixedVersionString;
    facts.vendorID = caps.vendorID;
    facts.deviceID = caps.rendererID;
    facts.shaderLevel = caps.shaderCaps;
    facts.videoMemoryMB = caps.videoMemoryMB;
    facts.maxTextureSize = caps.maxTextureSize;
    facts.maxRenderTargets = caps.maxMRTs;
    facts.npotSupport = caps.npot;
    facts.npotRenderTextureSupport = caps.npotRT;
    facts.renderToTexture = caps.hasRenderToTexture;
    facts.vertexPrograms = caps.hasVertexPrograms;
    facts.fragmentPrograms = caps.hasFragmentPrograms;
    facts.textures3D = caps.has3DTextures;
    facts.computeShaders = caps.hasComputeShader;
    facts.instancing = caps.hasInstancing;
    facts.renderTexturesEnabled = RenderTexture::IsEnabled();
    // Index i must mean the same format in both enumerations; the assertion above compares only
    // their counts.
    for (int i = 0; i < kSystemInfoRenderTextureFormatCount; ++i)
        facts.renderTextureFormats[i] = caps.supportsRenderTextureFormat[i];
}

int LookupPixelFillrate(int vendorID, int deviceID)
{
    return LookupGraphicsPixelFillrate(UInt32(vendorID), UInt32(deviceID));
}
}

void InstallPlayerSystemInfoServices()
{
    ScriptingSystemInfoServices services;
    services.getGraphicsFacts = &GetGraphicsFacts;
    services.lookupPixelFillrate = &LookupPixelFillrate;
    SetScriptingSystemInfoServices(services);
}
