/*
 * Turns the answers of the Direct3D 9 object into gGraphicsCaps, the shared record that later
 * device creation and rendering code reads. ProbeD3D9Capabilities copies the adapter's raw caps
 * and identifier, derives the generic fields from them, and asks CheckD3D9Format about each
 * texture, render-target and depth format. It then hands over to ApplyD3D9DriverWorkarounds, which
 * edits the same record by vendor, driver version and video memory. The size clamps and the shader
 * level are computed last, so that they see those edits. The context must be initialized first,
 * because the queries use its object, adapter, device type and first adapter format.
 */
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include <algorithm>
#include "PlatformDependent/Win/VideoMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3DVendorNames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by the engine's texture format number. D3DFMT_UNKNOWN at 0 and 6 marks formats without a
// Direct3D 9 equivalent, which CheckD3D9Format then reports as unsupported.
const D3DFORMAT kD3D9TextureFormats[14] = {
    D3DFMT_UNKNOWN,  D3DFMT_A8,       D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
    D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN,  D3DFMT_R5G6B5,   D3DFMT_X8R8G8B8, D3DFMT_L16,
    D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5,     D3DFMT_A4R4G4B4,
};
// Indexed by render-texture format number, so the order must follow that enumeration. Entries 3, 7
// and 9 are skipped by the probe's loop: 3 and 7 are decided separately after it.
const D3DFORMAT kD3D9RenderTextureFormats[kRTFormatCount] = {
    D3DFMT_A8R8G8B8,     D3DFMT_R32F,          D3DFMT_A16B16G16R16F, D3DFMT_D16,     D3DFMT_R5G6B5,
    D3DFMT_A4R4G4B4,     D3DFMT_A1R5G5B5,      D3DFMT_UNKNOWN,       D3DFMT_A2R10G10B10, D3DFMT_UNKNOWN,
    D3DFMT_A16B16G16R16, D3DFMT_A32B32G32R32F, D3DFMT_G32R32F,       D3DFMT_G16R16F, D3DFMT_R32F,
    D3DFMT_R16F,         D3DFMT_L8,            D3DFMT_UNKNOWN,       D3DFMT_UNKNOWN, D3DFMT_UNKNOWN,
};

}  // namespace

D3DFORMAT GetD3D9RenderTextureFormat(int format)
{
    // The range test covers both ends, so -1 and kRTFormatCount both give D3DFMT_UNKNOWN instead
    // of reading outside the table.
    return format >= 0 && format < kRTFormatCount ? kD3D9RenderTextureFormats[format] : D3DFMT_UNKNOWN;
}

namespace
{
bool CheckD3D9Format(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    // Lets the tables use D3DFMT_UNKNOWN as "not available" without asking the driver about it.
    if (format == D3DFMT_UNKNOWN)
        return false;
    IDirect3D9* d3d = GetD3D9Object();
    // Support is judged relative to a display format, here the first one that
    // BuildDeviceCombinations found, so the answer depends on that list having been built.
    return d3d->CheckDeviceFormat(GetD3D9AdapterIndex(), GetD3D9DeviceType(), GetFirstAdapterFormat(), usage, type,
                                  format) == S_OK;
}

// Joins both words so that versions compare as one number: a difference in the high word outweighs
// whatever is in the low word.
UInt64 D3D9DriverVersion(UInt32 high, UInt32 low) { return (UInt64(high) << 32) | low; }
}

// Rewrites the global caps from the adapter; no device is needed, just the Direct3D object.
// InitializeOrResetD3D9Device later picks its vertex-processing flags from the d3dcaps stored
// here, so this has to run before the device is created.
void ProbeD3D9Capabilities()
{
    GraphicsCaps& caps = gGraphicsCaps;
    GraphicsCaps::D3D9Caps& d3d = caps.d3d;
    IDirect3D9* object = GetD3D9Object();
    const UINT adapter = GetD3D9AdapterIndex();
    const bool reference = GetD3D9DeviceType() == D3DDEVTYPE_REF;
    // Zeroed first, so a failed GetDeviceCaps leaves every capability at zero instead of values
    // from an earlier probe. The reference dc below sees later edits to the stored caps as well.
    d3d.d3dcaps = D3DCAPS9();
    object->GetDeviceCaps(adapter, GetD3D9DeviceType(), &d3d.d3dcaps);
    const D3DCAPS9& dc = d3d.d3dcaps;
    D3DADAPTER_IDENTIFIER9 identifier = {};
    object->GetAdapterIdentifier(adapter, 0, &identifier);
    // The three driver-supplied strings are terminated by force, because they are formatted with
    // %s below.
    identifier.Driver[sizeof(identifier.Driver) - 1] = 0;
    identifier.Description[sizeof(identifier.Description) - 1] = 0;
    identifier.DeviceName[sizeof(identifier.DeviceName) - 1] = 0;

    caps.rendererString = reference ? Format("REF on %s", identifier.Description) : EngineString(identifier.Description);
    // The reference rasterizer reports vendor 0, which matches no case in
    // ApplyD3D9DriverWorkarounds, so hardware-specific limits are not applied to it.
    const int vendorID = reference ? 0 : int(identifier.VendorId);
    caps.vendorString = GetD3DVendorString(vendorID);
    const UInt32 high = identifier.DriverVersionHigh, low = identifier.DriverVersionLow;
    // Each word packs two 16-bit parts. High 0x0006000E with low 0x000A23BB prints as
    // 6.14.10.9147.
    caps.driverVersionString = Format("%s %i.%i.%i.%i", identifier.Driver, int(high >> 16), int(high & 0xFFFF),
                                      int(low >> 16), int(low & 0xFFFF));
    caps.driverLibraryString = caps.driverVersionString;
    caps.fixedVersionString = Format("Direct3D 9.0c [%s]", caps.driverVersionString.c_str());
    caps.vendorID = vendorID;
    caps.rendererID = int(identifier.DeviceId);

    const char* method = "";
    // The software reference device gets a fixed amount instead of the size of the card behind it;
    // the value also feeds the memory-based limits of the workarounds.
    if (reference)
        caps.videoMemoryMB = 128.0f;
    else
        caps.videoMemoryMB = float(GetVideoMemorySizeMB(object->GetAdapterMonitor(adapter), &method));
    LogPrintf("Direct3D:\n");
    LogPrintf("    Version:  %s\n", caps.fixedVersionString.c_str());
    LogPrintf("    Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("    Vendor:   %s\n", caps.vendorString.c_str());
    LogPrintf("    VRAM:     %i MB (via %s)\n", int(caps.videoMemoryMB), reference ? "" : method);

    caps.maxVSyncInterval = 0;
    if (dc.PresentationIntervals & D3DPRESENT_INTERVAL_ONE)
    {
        // An interval of two counts only when one is supported too, so the maximum means that
        // every smaller interval works.
        caps.maxVSyncInterval = 1;
        if (dc.PresentationIntervals & D3DPRESENT_INTERVAL_TWO)
            caps.maxVSyncInterval = 2;
    }
    caps.hasHalfFloatVertices = (dc.DeclTypes & D3DDTCAPS_FLOAT16_2) && (dc.DeclTypes & D3DDTCAPS_FLOAT16_4);
    caps.needsToSwizzleVertexColors = true;
    const bool hardwareTnL = (dc.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Without hardware transform and lighting the vertex work runs on the CPU, so the device's own
    // light count is ignored and 8 is used. With it, the count is capped at 8.
    caps.maxLights = hardwareTnL ? int(std::min<DWORD>(dc.MaxActiveLights, 8)) : 8;
    caps.maxTextureSize = int(std::min(dc.MaxTextureWidth, dc.MaxTextureHeight));
    caps.maxRenderTextureSize = caps.maxTextureSize;
    caps.maxCubeMapSize = caps.maxTextureSize;
    caps.hasVertexPrograms = true;
    // The version sits in the low 16 bits as major and minor bytes beneath a type marker: pixel
    // shader 2.0 arrives as 0xFFFF0200 and compares as 0x0200.
    const DWORD pixelShader = dc.PixelShaderVersion & 0xFFFF, vertexShader = dc.VertexShaderVersion & 0xFFFF;
    caps.hasFragmentPrograms = pixelShader >= D3D9ShaderVersion(2, 0);
    d3d.hasPixelShader11 = pixelShader >= D3D9ShaderVersion(1, 1);
    d3d.emulateFixedFunction = !hardwareTnL || vertexShader >= D3D9ShaderVersion(2, 0);
    caps.hasCubeTextures = (dc.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) != 0;
    caps.has3DTextures = (dc.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) != 0;
    caps.hasMultiTexture = dc.MaxSimultaneousTextures > 1;
    if (caps.hasMultiTexture)
    {
        caps.maxTexUnits = int(dc.MaxSimultaneousTextures);
        // Pixel shader 2.0 can address 16 samplers, more than the fixed-function stage count in
        // MaxSimultaneousTextures tells. Coordinate sets stay limited to 8.
        caps.maxTexImageUnits = caps.hasFragmentPrograms ? 16 : caps.maxTexUnits;
        caps.maxTexCoords = std::min(caps.maxTexUnits, 8);
    }
    else
        caps.maxTexUnits = caps.maxTexImageUnits = caps.maxTexCoords = 1;
    caps.hasTexGenProjection = (dc.TextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0;
    // Shader model 3.0 alone is not enough: the driver must also accept a format, here R16F, for
    // vertex texture reads.
    caps.hasVertexTextures = vertexShader >= D3D9ShaderVersion(3, 0) &&
                             CheckD3D9Format(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R16F);
    caps.hasAnisoFilter = (dc.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0;
    caps.maxAnisoLevel = caps.hasAnisoFilter ? int(dc.MaxAnisotropy) : 1;
    caps.hasMipLevelBias = (dc.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0;

    for (int format = 0; format < 14; ++format)
    {
        const bool supported = CheckD3D9Format(0, D3DRTYPE_TEXTURE, kD3D9TextureFormats[format]);
        caps.supportsTextureFormat[format] = supported;
        d3d.hasTextureFormat[format] = supported;
    }
    // Takes the first supported of the 32-bit and 4444 formats. RGB565 is the last resort and is
    // chosen without looking at its support flag.
    d3d.defaultTextureFormat = d3d.hasTextureFormat[kTexFormatARGB32]     ? kTexFormatARGB32
                               : d3d.hasTextureFormat[kTexFormatARGB4444] ? kTexFormatARGB4444
                                                                          : kTexFormatRGB565;
    caps.hasS3TCCompression = d3d.hasTextureFormat[kTexFormatDXT1] && d3d.hasTextureFormat[kTexFormatDXT3] &&
                              d3d.hasTextureFormat[kTexFormatDXT5];
    d3d.hasTextureFormatA8 = CheckD3D9Format(0, D3DRTYPE_TEXTURE, D3DFMT_A8);
    d3d.hasTextureFormatL8 = CheckD3D9Format(0, D3DRTYPE_TEXTURE, D3DFMT_L8);
    d3d.hasTextureFormatA8L8 = CheckD3D9Format(0, D3DRTYPE_TEXTURE, D3DFMT_A8L8);
    d3d.hasTextureFormatL16 = CheckD3D9Format(0, D3DRTYPE_TEXTURE, D3DFMT_L16);
    // Three levels: 2 for unrestricted sizes, 1 for non-power-of-two textures under Direct3D's
    // conditional rules, 0 when sizes must be powers of two.
    if (!(dc.TextureCaps & D3DPTEXTURECAPS_POW2))
        caps.npot = 2;
    else
        caps.npot = (dc.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) ? 1 : 0;
    caps.npotRT = caps.npot;
    // One failing format turns the feature off. The list holds the 8-bit-per-channel and DXT
    // entries of kD3D9TextureFormats, and writing is checked on A8R8G8B8 only.
    bool srgb = true;
    for (int format : {3, 4, 5, 8, 10, 11, 12})
        srgb = srgb && CheckD3D9Format(D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, kD3D9TextureFormats[format]);
    caps.hasSRGBReadWrite = srgb && CheckD3D9Format(D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8);
    caps.hasInstancing = false;
    caps.hasTextureEdgeClamp = (dc.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) != 0;
    caps.hasBlendSquare = (dc.SrcBlendCaps & D3DPBLENDCAPS_SRCCOLOR) && (dc.DestBlendCaps & D3DPBLENDCAPS_DESTCOLOR);
    caps.hasBlendSub = caps.hasBlendMinMax = (dc.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    caps.hasSeparateAlphaBlend = (dc.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) != 0;
    caps.hasAutoMipMapGeneration = (dc.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) != 0;

    // Format 3 is a depth format and 7 has no fixed Direct3D format, so a colour-target query
    // would say nothing useful about them; both are filled in below from other results.
    for (int format = 0; format < kRTFormatCount; ++format)
        if (format != 3 && format != 7 && format != 9)
            caps.supportsRenderTextureFormat[format] =
                CheckD3D9Format(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, kD3D9RenderTextureFormats[format]);
    caps.hasRenderToTexture = caps.supportsRenderTextureFormat[0];
    // Entry 7 is D3DFMT_UNKNOWN in the table, so it follows the support of format 0 instead of a
    // query of its own.
    caps.supportsRenderTextureFormat[7] = caps.hasRenderToTexture;
    caps.hasRenderToCubemap = caps.hasRenderToTexture && caps.hasCubeTextures;
    caps.hasRenderTargetStencil = true;
    caps.hasTwoSidedStencil = (dc.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0;
    // Several targets are offered only if blending after the pixel shader works with them. The
    // count is held to 1-4, so a reported 0 still gives 1.
    caps.maxMRTs = (dc.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING)
                       ? std::clamp(int(dc.NumSimultaneousRTs), 1, 4)
                       : 1;

    // These four-character formats are driver extensions for depth buffers that can be sampled as
    // textures, so they are asked for as depth-stencil textures, not surfaces.
    d3d.hasDepthDF16 = CheckD3D9Format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(kD3D9FourCC_DF16));
    d3d.hasDepthINTZ = CheckD3D9Format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(kD3D9FourCC_INTZ));
    d3d.hasDepthDF24 = CheckD3D9Format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(kD3D9FourCC_DF24));
    d3d.hasDepthRAWZ = CheckD3D9Format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFORMAT(kD3D9FourCC_RAWZ));
    // Format 1 maps to R32F, but a readable depth texture can serve it too, so either of these two
    // formats enables it even where R32F cannot be rendered to.
    if (d3d.hasDepthDF16 || d3d.hasDepthINTZ)
        caps.supportsRenderTextureFormat[1] = true;
    // Asked as render-target surfaces, since neither is meant to be sampled.
    d3d.hasNULLRenderTarget = CheckD3D9Format(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFORMAT(kD3D9FourCC_NULL));
    d3d.hasRESZ = CheckD3D9Format(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFORMAT(kD3D9FourCC_RESZ));
    caps.hasNativeDepthTexture = d3d.hasDepthDF16 || d3d.hasDepthINTZ;
    caps.hasStencilInDepthTexture = d3d.hasDepthINTZ;
    // Being able to create D16 as a texture is taken as the sign of hardware shadow maps; format 3
    // then needs render-to-texture as well.
    caps.hasNativeShadowMap = CheckD3D9Format(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16);
    caps.supportsRenderTextureFormat[3] = caps.hasRenderToTexture && caps.hasNativeShadowMap;
    caps.hasMultiSample = true;

    // Placed after the fields have been filled, so the limits are not overwritten, and before the
    // clamps and shader level, which must reflect them.
    ApplyD3D9DriverWorkarounds(vendorID, high, low);

    // The workarounds may lower maxTextureSize without touching the cube map size. A cut from 2048
    // to 1024 reaches cube maps through these two lines.
    caps.maxRenderTextureSize = std::min(caps.maxRenderTextureSize, caps.maxTextureSize);
    caps.maxCubeMapSize = std::min(caps.maxCubeMapSize, caps.maxTextureSize);
    // Climbs the levels and stops at the first missing requirement. Four units, cube and volume
    // textures, projection, dot3 and pixel shader 1.1 without 2.0 give 10; with 2.0 the result is
    // 20, with 3.0 it is 30.
    if (!caps.hasMultiTexture || caps.maxTexUnits <= 1)
        caps.shaderCaps = 5;
    else if (!caps.hasCubeTextures || !(dc.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3))
        caps.shaderCaps = 6;
    else if (!(caps.hasVertexPrograms && caps.maxTexUnits >= 4 && caps.has3DTextures && caps.hasTexGenProjection &&
               d3d.hasPixelShader11))
        caps.shaderCaps = 7;
    else if (!caps.hasFragmentPrograms)
        caps.shaderCaps = 10;
    else
        caps.shaderCaps = pixelShader < D3D9ShaderVersion(3, 0) ? 20 : 30;
    LogPrintf("    Caps:     Shader=%i DepthRT=%i NativeDepth=%i NativeShadow=%i DF16=%i DF24=%i INTZ=%i RAWZ=%i "
              "NULL=%i RESZ=%i SlowINTZ=%i\n",
              caps.shaderCaps, int(caps.supportsRenderTextureFormat[1]), int(caps.hasNativeDepthTexture),
              int(caps.hasNativeShadowMap), int(d3d.hasDepthDF16), int(d3d.hasDepthDF24), int(d3d.hasDepthINTZ),
              int(d3d.hasDepthRAWZ), int(d3d.hasNULLRenderTarget), int(d3d.hasRESZ), int(d3d.slowINTZ));
}

// Edits the already probed values in gGraphicsCaps, so it depends on the probe's results for caps,
// formats and memory. Vendor rules run first, then the memory rules, which apply to every vendor.
void ApplyD3D9DriverWorkarounds(int vendorID, UInt32 driverVersionHigh, UInt32 driverVersionLow)
{
    GraphicsCaps& caps = gGraphicsCaps;
    GraphicsCaps::D3D9Caps& d3d = caps.d3d;
    // The workaround flags start from false on each call, so flags set for a previously probed
    // adapter do not linger.
    d3d.noProjectedTextureTransforms = false;
    d3d.slowINTZ = false;
    caps.noFullscreen = caps.needsSoftwareVPForProjectiveTexGen = caps.noSoftShadows = false;
    caps.noRenderToCubemap = caps.noFullscreenAA = caps.deviceUnusable = false;
    const D3DCAPS9& dc = d3d.d3dcaps;
    const bool hardwareTnL = (dc.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    const UInt64 driver = D3D9DriverVersion(driverVersionHigh, driverVersionLow);

    switch (vendorID)
    {
    case 0x10DE:
        // Writing 0 into the stored caps reaches device creation: with hardware transform and
        // lighting, InitializeOrResetD3D9Device then finds no vertex shader 1.1 and asks for mixed
        // vertex processing.
        if (!d3d.hasPixelShader11)
            d3d.d3dcaps.VertexShaderVersion = 0;
        if (dc.MaxSimultaneousTextures == 2 && hardwareTnL)
            caps.needsSoftwareVPForProjectiveTexGen = true;
        if ((dc.PixelShaderVersion & 0xFFFF) < D3D9ShaderVersion(3, 0))
        {
            LogPrintf("D3D: disabling render to cubemap on pre-GeForce6\n");
            caps.noRenderToCubemap = true;
            LogPrintf("D3D: disabling shadows on pre-GeForce6\n");
            caps.hasNativeShadowMap = false;
            caps.hasNativeDepthTexture = false;
            caps.supportsRenderTextureFormat[1] = false;
            // Inclusive bound: driver 6.14.10.9147 still loses fullscreen anti-aliasing,
            // 6.14.10.9148 keeps it. InitializeOrResetD3D9Device reads the flag for fullscreen
            // requests.
            if (driver <= D3D9DriverVersion(0x6000E, 0xA23BB))
            {
                LogPrintf("D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n");
                caps.noFullscreenAA = true;
            }
        }
        break;
    case 0x1002:
        if (dc.MaxSimultaneousTextures <= 3 && hardwareTnL)
            d3d.noProjectedTextureTransforms = true;
        if (d3d.hasRESZ)
            d3d.slowINTZ = true;
        break;
    case 0x1039:
        // Clearing this flag also lowers the shader level, which the probe computes afterwards, to
        // at most 10.
        if (caps.hasFragmentPrograms)
        {
            LogPrintf("D3D: disabling ps2.0 due to SiS bugs\n");
            caps.hasFragmentPrograms = false;
        }
        break;
    case 0x8086:
        if (!caps.hasFragmentPrograms)
        {
            if (caps.maxTextureSize > 1024)
            {
                LogPrintf("D3D: forcing max. texture size of 1024 on old Intel cards\n");
                caps.maxRenderTextureSize = 1024;
                caps.maxTextureSize = 1024;
            }
            // Strict bound: 6.14.10.3750 is limited, 6.14.10.3751 is not. It comes after the 1024
            // limit so that the smaller 512 is what remains for render textures.
            if (driver < D3D9DriverVersion(0x6000E, 0xA0EA7))
            {
                LogPrintf("D3D: forcing max. render texture size of 512 on buggy Intel driver\n");
                caps.maxRenderTextureSize = 512;
            }
        }
        break;
    case 0x5333:
        if (caps.maxTexUnits <= 2)
        {
            LogPrintf("D3D: disable render textures on old S3 card\n");
            // Format 0 and hasRenderToTexture are cleared together because the probe derived one
            // from the other; without render textures a single target is left.
            caps.supportsRenderTextureFormat[0] = false;
            caps.hasRenderToTexture = false;
            caps.maxMRTs = 1;
        }
        break;
    default:
        break;
    }

    // Implausibly small memory readings are raised to a floor that depends on the shader level.
    // This precedes the tests below, so they work with the corrected amount.
    if (caps.hasFragmentPrograms)
    {
        if (caps.videoMemoryMB < 32.0f)
        {
            LogPrintf("D3D: VRAM amount suspiciously low (less than 32MB for PS2.0 card)\n");
            caps.videoMemoryMB = 32.0f;
        }
    }
    else if (caps.videoMemoryMB < 8.0f)
    {
        LogPrintf("D3D: VRAM amount suspiciously low (less than 8MB)\n");
        caps.videoMemoryMB = 8.0f;
    }
    // Both bounds are inclusive and use the raised value: a reading of 4 MB becomes 8 and takes
    // the first branch, 16 MB does too, and 32 MB takes the second. Devices with pixel shader 2.0
    // are exempt.
    if (!caps.hasFragmentPrograms)
    {
        if (caps.videoMemoryMB <= 16.0f)
        {
            LogPrintf("D3D: forcing max. texture size of 1024, turning off render textures (16MB card)\n");
            caps.maxTextureSize = 1024;
            caps.supportsRenderTextureFormat[0] = false;
            caps.hasRenderToTexture = false;
            caps.hasMultiSample = false;
            caps.maxMRTs = 1;
        }
        else if (caps.videoMemoryMB <= 32.0f)
        {
            LogPrintf("D3D: forcing max. texture size of 1024 and RT size of 512 (32MB card)\n");
            caps.maxRenderTextureSize = 512;
            caps.maxTextureSize = 1024;
        }
    }
}
