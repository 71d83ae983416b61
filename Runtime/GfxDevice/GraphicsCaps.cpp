/*
 * Holds the process-wide capability record and gives it cautious values until a backend's probe
 * overwrites them. Fields missing from the initializer list, such as the per-API sections, take
 * the defaults written in the header. The one computation here picks a sample count from the
 * probed hasMultiSample and videoMemoryMB, so it gives a useful answer only after the probe.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include <algorithm>

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
    : vendorID(0), rendererID(0), shaderCaps(5), videoMemoryMB(16.0f), maxVSyncInterval(0), maxLights(8),
      maxAnisoLevel(1), maxTexImageUnits(1), maxTexCoords(1), maxTexUnits(1), maxTextureSize(256),
      maxCubeMapSize(64), maxRenderTextureSize(128), maxMRTs(1), hasAnisoFilter(false), hasMipLevelBias(false),
      hasMipMaxLevel(false), hasFixedFunction(true), hasVertexPrograms(false), hasFragmentPrograms(false),
      hasMultiSample(false), hasBlendSquare(false), hasSeparateAlphaBlend(false), hasBlendSub(false),
      hasBlendMinMax(false), hasTextureEdgeClamp(false), hasS3TCCompression(false), hasTexGenProjection(false),
      hasVertexTextures(false), hasTimerQuery(false), timerQueryDisjoint(false), hasAutoMipMapGeneration(false),
      hasMultiTexture(false), hasCubeTextures(false), has3DTextures(false), npot(0), npotRT(0),
      hasSRGBReadWrite(false), hasComputeShader(false), hasInstancing(false), hasNonFullscreenClear(true),
      hasRenderToTexture(false), hasRenderToCubemap(false), hasRenderTo3D(false), hasMipMappedRenderTextures(false),
      hasSampleableDepthSurface(false), hasRenderTargetStencil(false),
      hasNativeDepthTexture(false), hasStencilInDepthTexture(false), hasNativeShadowMap(false),
      noNativeShadowKeyword(true), hasTwoSidedStencil(false), threeUnitRenderPath(true), hasHalfFloatVertices(false),
      needsToSwizzleVertexColors(false), acceptsCompressedVertexChannels(false), disableSoftShadows(false), hasShaderLevelFallback(true), hasRGBMLightmaps(false),
      noFullscreen(false), needsSoftwareVPForProjectiveTexGen(false), noSoftShadows(false), noRenderToCubemap(false),
      noFullscreenAA(false), deviceUnusable(false)
{
    // Relies on the enum order: formats up to and including kTexFormatRGBA4444 start as supported,
    // later ones as unsupported.
    for (int i = 0; i < kTexFormatTotalCount; ++i)
        supportsTextureFormat[i] = i <= kTexFormatRGBA4444;
    // 7 is kRTFormatDefault and 9 is kRTFormatDefaultHDR.
    for (int i = 0; i < kRTFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
}

int GraphicsCaps::ClampAntiAliasingToVRAM(int width, int height, int colorBytes, int depthBytes, int backBytes,
                                          int requestedSamples) const
{
    if (!hasMultiSample)
        return 0;
    const int vramKB = int(videoMemoryMB * 1024.0f);
    const int halfKB = int(vramKB * 0.5);
    // In KB: the smallest of memory less 16 MB, 256 MB and half the memory. With 16 MB or less it
    // is zero or negative, so nothing fits and the result is 0.
    const SInt64 budget = std::min<SInt64>(std::min<SInt64>(SInt64(vramKB) - 16384, 262144), halfKB);
    int samples = requestedSamples;
    // Halves the count until the surfaces fit. With 128 MB the budget is 65536 KB; 1920x1080 at 4
    // bytes for each of the three sizes needs 137700 KB at 8 samples, 72900 at 4 and 40500 at 2,
    // so a request for 8 returns 2.
    do
    {
        const SInt64 s = std::max(samples, 1);
        const SInt64 need = (s * (colorBytes + depthBytes) + backBytes) * SInt64(width) * SInt64(height) / 1024;
        if (need < budget)
            break;
        samples /= 2;
    } while (samples > 1);
    return samples == 1 ? 0 : samples;
}
