/*
 * Fills the capabilities record by combining what the device reports with tables indexed by
 * feature level. FillD3D11Caps first reads the adapter's description, then reduces the device's
 * level to an index from 0 to 5 that selects limits, features and formats. Multisample counts and
 * timer queries are probed on the device itself, because the tables don't cover them. The device
 * must exist beforehand; without one the record is left untouched.
 */
#include "Runtime/GfxDevice/d3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3DVendorNames.h"
#include "Runtime/GfxDevice/d3d11/D3D11Context.h"
#include "Runtime/Misc/UTF8.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Per feature-level index 0-5.
const int kD3D11ShaderCaps[6] = {20, 20, 30, 40, 41, 50};
// This table and the ones below need exactly one entry per feature-level index, 9_1 first, since
// they are read without a range check.
const int kD3D11MaxTextureSize[6] = {2048, 2048, 4096, 8192, 8192, 16384};
const int kD3D11MaxCubeMapSize[6] = {512, 512, 4096, 8192, 8192, 16384};
const int kD3D11MaxAnisoLevel[6] = {2, 16, 16, 16, 16, 16};
const int kD3D11MaxMRTs[6] = {1, 1, 4, 8, 8, 8};
// The lowest feature-level index of each render-texture format (6: never); formats 7 and 9 keep
// their defaults.
const int kD3D11RenderTextureLevel[kRTFormatCount] = {0, 3, 2, 3, 6, 6, 6, -1, 3, -1, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3};

// The description starts zeroed, so if the adapter can't be reached the name is empty and the
// identifiers and memory are 0. The device is used without a null check, which FillD3D11Caps makes
// before calling.
void D3D11DescribeAdapter(GraphicsCaps& caps)
{
    DXGI_ADAPTER_DESC desc = {};
    void* dxgiObject = nullptr;
    // QueryInterface and GetAdapter each hand out a reference, which is released here once the
    // description has been copied.
    if (GetD3D11Device()->QueryInterface(IID_IDXGIDevice, &dxgiObject) == S_OK && dxgiObject != nullptr)
    {
        IDXGIDevice* dxgiDevice = static_cast<IDXGIDevice*>(dxgiObject);
        IDXGIAdapter* adapter = nullptr;
        if (dxgiDevice->GetAdapter(&adapter) == S_OK && adapter != nullptr)
        {
            adapter->GetDesc(&desc);
            adapter->Release();
        }
        dxgiDevice->Release();
    }
    int length = 0;
    // The description is a fixed array of 128 UTF-16 units, so the bound ends the scan even when
    // no terminator is found.
    while (length < 128 && desc.Description[length] != 0)
        ++length;
    char renderer[1024];
    int written = 0, read = 0;
    // One byte is held back for the terminator written below. 128 units need at most 384 bytes of
    // UTF-8, so the name fits.
    ConvertUTF16toUTF8Bytes(reinterpret_cast<const uint16_t*>(desc.Description), length, renderer,
                            int(sizeof(renderer)) - 1, &written, &read);
    renderer[written] = 0;
    caps.rendererString = renderer;
    caps.vendorString = GetD3DVendorString(int(desc.VendorId));
    caps.vendorID = int(desc.VendorId);
    caps.rendererID = int(desc.DeviceId);
    // Bytes to whole megabytes: 2147483648 >> 20 is 2048.
    caps.videoMemoryMB = float(int(desc.DedicatedVideoMemory >> 20));
}

// The bit number is the sample count itself: support for 2 and 4 samples gives 4 + 16 = 20, and 8
// samples would add 256. A count is supported when the device reports at least one quality level.
UInt32 D3D11MultisampleMask(ID3D11Device* device, DXGI_FORMAT format)
{
    UInt32 mask = 0;
    for (UINT samples : {2u, 4u, 8u})
    {
        UINT levels = 0;
        if (device->CheckMultisampleQualityLevels(format, samples, &levels) == S_OK && levels > 0)
            mask |= 1u << samples;
    }
    return mask;
}

// Tests support by creating a query of the kind and releasing it at once.
bool D3D11CanCreateQuery(ID3D11Device* device, D3D11_QUERY kind)
{
    const D3D11_QUERY_DESC desc = {kind, 0};
    ID3D11Query* query = nullptr;
    if (device->CreateQuery(&desc, &query) != S_OK || query == nullptr)
        return false;
    query->Release();
    return true;
}
}  // namespace

int GetD3D11FeatureLevelIndex(unsigned level)
{
    switch (level)
    {
    case D3D_FEATURE_LEVEL_9_2:
        return kDX11Level9_2;
    case D3D_FEATURE_LEVEL_9_3:
        return kDX11Level9_3;
    case D3D_FEATURE_LEVEL_10_0:
        return kDX11Level10_0;
    case D3D_FEATURE_LEVEL_10_1:
        return kDX11Level10_1;
    case D3D_FEATURE_LEVEL_11_0:
        return kDX11Level11_0;
    default:
        return kDX11Level9_1;
    }
}

void FillD3D11Caps(GraphicsCaps& caps)
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return;
    D3D11DescribeAdapter(caps);
    caps.driverLibraryString = "TODO.dll";
    caps.driverVersionString = "TODO.dll";
    const unsigned level = device->GetFeatureLevel();
    const int index = GetD3D11FeatureLevelIndex(level);
    caps.d3d11.featureLevel = index;
    // The level holds its major and minor numbers in two hexadecimal digits: 0xA100 gives 10 and
    // 1, printed as 10.1.
    caps.fixedVersionString = Format("Direct3D 11.0 [level %i.%i %s]", int((level >> 12) & 15), int((level >> 8) & 15),
                                     caps.driverVersionString.c_str());
    LogPrintf("Direct3D:\n");
    LogPrintf("    Version:  %s\n", caps.fixedVersionString.c_str());
    LogPrintf("    Renderer: %s\n", caps.rendererString.c_str());
    LogPrintf("    Vendor:   %s\n", caps.vendorString.c_str());
    LogPrintf("    VRAM:     %i MB\n", int(caps.videoMemoryMB));

    caps.needsToSwizzleVertexColors = false;
    caps.maxVSyncInterval = 4;
    caps.maxLights = 8;
    caps.maxTexCoords = 8;
    caps.maxTexUnits = 16;
    caps.maxTexImageUnits = 16;
    bool* const kAlwaysTrue[] = {
        &caps.hasVertexPrograms,     &caps.hasFragmentPrograms,     &caps.hasFixedFunction,
        &caps.hasCubeTextures,       &caps.has3DTextures,           &caps.hasMultiTexture,
        &caps.hasTexGenProjection,   &caps.hasAnisoFilter,          &caps.hasMipLevelBias,
        &caps.hasBlendSquare,        &caps.hasBlendSub,             &caps.hasBlendMinMax,
        &caps.hasTextureEdgeClamp,   &caps.hasS3TCCompression,      &caps.hasAutoMipMapGeneration,
        &caps.hasRenderToTexture,    &caps.hasRenderToCubemap,      &caps.hasTwoSidedStencil,
        &caps.hasRenderTargetStencil, &caps.hasNativeDepthTexture,  &caps.hasStencilInDepthTexture,
        &caps.hasNativeShadowMap,    &caps.hasSRGBReadWrite,        &caps.hasMultiSample,
    };
    for (bool* flag : kAlwaysTrue)
        *flag = true;
    caps.npot = caps.npotRT = 2;
    caps.hasNonFullscreenClear = false;

    caps.maxTextureSize = caps.maxRenderTextureSize = kD3D11MaxTextureSize[index];
    caps.maxCubeMapSize = kD3D11MaxCubeMapSize[index];
    caps.maxAnisoLevel = kD3D11MaxAnisoLevel[index];
    // The comparisons are strict, so each feature starts one level above the one named: separate
    // alpha blending from 9_2, instancing from 9_3, rendering to 3D textures and compute shaders
    // from 11_0.
    caps.hasSeparateAlphaBlend = index > kDX11Level9_1;
    caps.hasRenderTo3D = index > kDX11Level10_1;
    caps.hasComputeShader = index > kDX11Level10_1;
    caps.hasInstancing = index > kDX11Level9_2;

    for (int format = 0; format <= kTexFormatRGBA4444; ++format)
        caps.supportsTextureFormat[format] = true;
    // Must follow the loop above, which marks every format up to RGBA4444 as supported; levels 9_1
    // and 9_2 then lose these three.
    if (index <= kDX11Level9_2)
        for (int format : {kTexFormatARGBFloat, kTexFormatRGB565, kTexFormatAlpha16})
            caps.supportsTextureFormat[format] = false;
    // Entry 3 admits a format from 10_0 upwards, and entry 6 lies above the highest index, 5. The
    // check for negative entries is needed because any index is >= -1, which would turn those
    // formats on.
    for (int format = 0; format < kRTFormatCount; ++format)
        if (kD3D11RenderTextureLevel[format] >= 0)
            caps.supportsRenderTextureFormat[format] = index >= kD3D11RenderTextureLevel[format];

    caps.d3d11.msaaSampleMaskRGBA8 = D3D11MultisampleMask(device, DXGI_FORMAT_R8G8B8A8_UNORM);
    caps.d3d11.msaaSampleMaskRGBA8SRGB = D3D11MultisampleMask(device, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    const bool disjointQuery = D3D11CanCreateQuery(device, D3D11_QUERY_TIMESTAMP_DISJOINT);
    const bool timestampQuery = D3D11CanCreateQuery(device, D3D11_QUERY_TIMESTAMP);
    // Timing needs both kinds: the time stamps give ticks, and the disjoint query gives their
    // frequency and whether they can be compared.
    caps.hasTimerQuery = disjointQuery && timestampQuery;

    // Caps the count at 4, so the table's 8 becomes 4 while 1 and 4 pass unchanged.
    caps.maxMRTs = kD3D11MaxMRTs[index] < 5 ? kD3D11MaxMRTs[index] : 4;
    caps.shaderCaps = kD3D11ShaderCaps[index];
}
