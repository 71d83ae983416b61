// RenderTexture: description and setters, Create and Release, the render-target switch,
// pixel grabbing, the list of every render texture and the serialized form.
#include "Runtime/Graphics/RenderTexture.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTextureServices.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/LevelLoadingServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(RenderTexture)

namespace
{
ProfilerInformation gRenderTextureSetActive("RenderTexture.SetActive", kProfilerRender);
ProfilerInformation gRenderTextureGrabPixels("RenderTexture.GrabPixels", kProfilerRender);
// Bits for three separate device calls: colour surface creation, depth surface creation and
// SetSurfaceFlags. Equal values, such as the two 2s, do not clash because they go to different
// calls.
enum
{
    kColorSurfaceMipMaps = 2,
    kColorSurfaceSRGB = 4,
    kColorSurfaceRandomWrite = 0x10,
    kDepthSurfaceShadowMap = 8,
    kDepthSurfaceOption = 0x20,
    kSurfaceContentsDisposable = 2,
};
// Indexed directly by colour format, so a new format needs its entry at the same position; check
// with IsValidColorFormat before reading.
const int kColorBytesPerPixel[kRTFormatCount] = { 4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4 };
const int kDepthBytesPerPixel[3] = { 0, 2, 4 };
const int kWrapRepeat = 0;
const int kRenderTextureWrapClamp = 1;

// Holds the textures that have passed AwakeFromLoad, created or not; ReleaseAll and the two
// statistics functions walk it.
List s_RenderTextures;
bool s_Enabled = true;

bool IsValidColorFormat(int format) { return format >= 0 && format < kRTFormatCount; }
bool IsValidDepthFormat(int format) { return format >= 0 && format <= kDepthFormat24; }

// Formats whose colour part the device keeps in the depth surface itself.
bool IsColorInDepthSurface(int colorFormat)
{
    return (colorFormat == kRTFormatDepth && gGraphicsCaps.hasNativeDepthTexture) ||
           (colorFormat == kRTFormatShadowMap && gGraphicsCaps.hasNativeShadowMap);
}

RenderTextureServices s_RenderTextureServices;
}

RenderTextureServices& GetRenderTextureServices() { return s_RenderTextureServices; }

// Adds colour, an optional mip chain and depth. A 2D 256 x 256 texture at 4 bytes per colour pixel
// takes 262144 bytes, mipmaps add a third (87381), and a 4-byte depth buffer adds 262144 more:
// 611669 in all.
int CalcRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension,
                                bool mipMap)
{
    // 64 bits inside: a damaged description may not wrap the counter.
    const long long pixels = (long long)std::max(width, 0) * std::max(height, 0);
    long long colorBytes = 0;
    // Colour that lives in the depth surface is counted once, through the depth bytes below.
    if (IsValidColorFormat(colorFormat) && !IsColorInDepthSurface(colorFormat))
        colorBytes = pixels * kColorBytesPerPixel[colorFormat];
    if (dimension == kTexDim3D)
        colorBytes *= std::max(volumeDepth, 1);
    else if (dimension == kTexDimCUBE)
        colorBytes *= 6;
    if (mipMap && gGraphicsCaps.hasMipMappedRenderTextures)
        colorBytes += colorBytes / 3;
    const long long depthBytes = IsValidDepthFormat(depthFormat) ? pixels * kDepthBytesPerPixel[depthFormat] : 0;
    // The sum is capped at the largest int, so an enormous description reports 2147483647 rather
    // than a negative size.
    return int(std::min<long long>(colorBytes + depthBytes, 0x7fffffff));
}

// Takes a second texture ID beside the one of the base class, so that depth can be sampled
// separately from colour. Without a device it is 0, which the destructor takes as nothing to free.
RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(256), m_Height(256), m_VolumeDepth(1), m_ColorFormat(0),
      m_DepthFormat(kDepthFormat24), m_Dimension(kTexDim2D), m_MipMap(false), m_SRGB(false),
      m_EnableRandomWrite(false), m_ContentsDisposable(false), m_DepthSurfaceOption(false), m_DepthSampleable(false),
      m_SecondaryTexID(IsGfxDevice() ? GetGfxDevice().CreateTextureID() : 0), m_ColorHandle(nullptr),
      m_DepthHandle(nullptr)
{
    m_ListLink.owner = this;
    m_TextureSettings.m_WrapMode = kRenderTextureWrapClamp;
}

// Surfaces go first, while the texture IDs they were created with are still reserved; then the
// list link, so that no later walk reaches a dead owner.
RenderTexture::~RenderTexture()
{
    Release();
    m_ListLink.RemoveFromList();
    if (m_SecondaryTexID != 0 && IsGfxDevice())
        GetGfxDevice().FreeTextureID(m_SecondaryTexID);
    m_SecondaryTexID = 0;
}

// Releases the surfaces here, ahead of the destructor, whose own Release then finds nothing left
// to destroy.
bool RenderTexture::MainThreadCleanup()
{
    Release();
    return Super::MainThreadCleanup();
}

// Dimension, volume depth, random write and the depth surface option are not stored, so a loaded
// texture has the constructor's values for them until a setter runs.
template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The two bools before it take a byte each; the alignment keeps the following settings at the
    // position the stored layout expects.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

INSTANTIATE_TEMPLATE_TRANSFER(RenderTexture)

int RenderTexture::GetRuntimeMemorySize() const
{
    return CalcRenderTextureMemorySize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension,
                                       m_MipMap);
}

// Derives the texel size from the current size: 256 pixels give 0.00390625. The setters accept 0,
// hence the test before dividing.
void RenderTexture::DescriptionChanged()
{
    SetUVScale(1.0f, 1.0f);
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / m_Width, 1.0f / m_Height);
}

// Brings a loaded or freshly described texture into a consistent state before it can be created:
// sizes of at least 1, no mipmaps on depth formats, square cubes and a usable wrap mode.
void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // Height follows width, so a cube described as 128 x 64 becomes 128 x 128.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // Repeat is not kept for a size such as 640 x 480; other wrap modes are left as they are.
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == kWrapRepeat)
        m_TextureSettings.m_WrapMode = kRenderTextureWrapClamp;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kRenderTextureWrapClamp;
    s_RenderTextures.push_front(m_ListLink);
    DescriptionChanged();
}

// Relies on m_DepthSampleable, which Create sets before calling this; only then is the second
// texture ID backed by a depth surface that needs the settings as well.
void RenderTexture::ApplySettings()
{
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthSampleable)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, m_Dimension, HasMipMap(), colorSpace);
    if (m_DepthSampleable)
        m_TextureSettings.Apply(m_SecondaryTexID, m_Dimension, HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

// ---------------------------------------------------------------- setters

bool RenderTexture::RefuseWhenCreated(const char* message)
{
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Width = width;
    DescriptionChanged();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Resizing of render texture that is loaded not supported!"))
        return;
    m_Height = height;
    DescriptionChanged();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhenCreated("Setting depth of render texture that is loaded not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhenCreated("Changing format of render texture that is loaded not supported!"))
        return;
    // The default is resolved when set, so the stored format can index the size table and be
    // compared by the temporary pool.
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dim)
{
    // Setting the present value is accepted silently, even on a created texture; only a real
    // change is refused.
    if (dim == m_Dimension)
        return;
    if (RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dim;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The device's ability is applied before the comparison, so asking for mipmaps where there are
    // none counts as no change and logs nothing.
    if (!gGraphicsCaps.hasMipMappedRenderTextures)
        mipMap = false;
    if (mipMap == m_MipMap)
        return;
    if (RefuseWhenCreated("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    m_MipMap = mipMap;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (RefuseWhenCreated("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    // The request is only granted in colour space 1 and for formats other than the default HDR
    // one, so set the colour format before calling this.
    m_SRGB = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != GetGfxDevice().GetDefaultHDRRTFormat();
}

void RenderTexture::SetEnableRandomWrite(bool randomWrite)
{
    if (randomWrite == m_EnableRandomWrite)
        return;
    if (RefuseWhenCreated("Can't change random write mode of already created render texture!"))
        return;
    m_EnableRandomWrite = randomWrite;
}

// ---------------------------------------------------------------- creation

void RenderTexture::DestroySurfaces()
{
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GetFrameStats().renderTextureBytes -= GetRuntimeMemorySize();
    device.DestroyRenderSurface(m_ColorHandle);
    device.DestroyRenderSurface(m_DepthHandle);
    m_ColorHandle = m_DepthHandle = nullptr;
}

// Checks the description against the device, creates the colour and depth surfaces, then applies
// the sampling settings. Failures return false with a logged error, except when render textures
// are unavailable, which is silent.
bool RenderTexture::Create()
{
    if (!IsAvailable())
        return false;
    // Must come before the size can be halved below, or the statistics would be reduced by the new
    // size instead of the old. It also means that a failed call leaves the earlier surfaces gone.
    DestroySurfaces();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = gGraphicsCaps;

    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    // The size tables are indexed by the formats: a stored format outside them is refused
    // before anything reads them.
    if (!IsValidColorFormat(m_ColorFormat) || !IsValidDepthFormat(m_DepthFormat))
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    // A size the device refuses is fatal only when it is not a power of two; otherwise the texture
    // shrinks, and the smaller size stays in m_Width and m_Height.
    if (!device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        if (caps.maxRenderTextureSize < 4)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // Halve down to 4 x 4 at the least; a device refusing even that fails the call
        // instead of halving forever.
        do
        {
            if (m_Width <= 4 && m_Height <= 4)
            {
                ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
                return false;
            }
            // Each side stops at 4: a refused 8192 x 16 is tried as 4096 x 8, then 2048 x 4, then
            // 1024 x 4. A side below 4 is raised to 4.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device.IsRenderTextureSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat));
    }
    // The index is in range because the format was validated above.
    if (!caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    // Computed after the shrinking, so it describes the size that will really be created.
    const bool powerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    if (!powerOfTwo && caps.npotRT == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDimCUBE &&
        (!caps.hasCubeTextures || !caps.hasRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", GetInstanceID());
        return false;
    }
    if (m_Dimension == kTexDim3D && (!caps.has3DTextures || !caps.hasRenderTo3D))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", GetInstanceID());
        return false;
    }

    GfxTextureId colorID = 0, depthID = 0;
    // The main texture ID goes to the surface that shaders should sample: depth when the format's
    // content lives there, colour otherwise.
    if (IsColorInDepthSurface(m_ColorFormat))
    {
        depthID = m_TexID;
        m_DepthSampleable = false;
    }
    else
    {
        colorID = m_TexID;
        // A colour texture exposes its depth through the second ID only if it is 2D, has a depth
        // buffer and the device allows sampling it; otherwise the depth surface gets ID 0.
        m_DepthSampleable = m_Dimension == kTexDim2D && m_DepthFormat != kDepthFormatNone &&
                            caps.hasSampleableDepthSurface;
        depthID = m_DepthSampleable ? m_SecondaryTexID : 0;
    }

    UInt32 colorFlags = 0;
    // Needs all three conditions, so a non-power-of-two size is created without the mipmap flag
    // even when m_MipMap is set.
    if (m_MipMap && caps.hasMipMappedRenderTextures && powerOfTwo)
        colorFlags |= kColorSurfaceMipMaps;
    if (m_SRGB)
        colorFlags |= kColorSurfaceSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= kColorSurfaceRandomWrite;
    m_ColorHandle =
        device.CreateRenderColorSurface(colorID, m_Width, m_Height, m_VolumeDepth, m_Dimension, m_ColorFormat, colorFlags);

    UInt32 depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kDepthSurfaceShadowMap;
    if (m_DepthSurfaceOption)
        depthFlags |= kDepthSurfaceOption;
    m_DepthHandle = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, m_Dimension, m_DepthFormat, depthFlags);

    if (!IsCreated())
    {
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }
    // Counted only after success and with the final size, the same figure DestroySurfaces will
    // subtract.
    device.GetFrameStats().renderTextureBytes += GetRuntimeMemorySize();
    if (m_ContentsDisposable)
    {
        device.SetSurfaceFlags(m_ColorHandle, kSurfaceContentsDisposable, ~3u);
        device.SetSurfaceFlags(m_DepthHandle, kSurfaceContentsDisposable, ~3u);
    }
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySettings();
    // The size may have been halved since the last setter call, so the texel size is worked out
    // again.
    DescriptionChanged();
    return true;
}

// Frees the surfaces but keeps the description, so the texture can be created again later. Calling
// it twice is harmless, as DestroySurfaces does nothing without surfaces.
void RenderTexture::Release()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The device must not go on naming a texture whose surfaces are about to disappear, so the
    // active entry is cleared first.
    if (device.GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device.SetActiveRenderTexture(nullptr);
    }
    DestroySurfaces();
}

// ---------------------------------------------------------------- pixels

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (m_ColorHandle == nullptr && m_DepthHandle == nullptr)
        Create();
    if (m_ColorHandle == nullptr)
        return;
    PROFILER_AUTO(gRenderTextureGrabPixels, this);
    // A negative origin is cut off and the extent shortened to match: x -10 with width 100 becomes
    // x 0 with width 90. The same goes for y below.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    GfxDevice& device = GetGfxDevice();
    // The extent is also limited to the texture's own size, so a larger request does not exceed
    // the destination.
    device.GrabIntoRenderTexture(m_ColorHandle, m_DepthHandle, x, y, std::min(width, m_Width),
                                 std::min(height, m_Height));
    profiler_add_gpu_sample();
    GfxFrameStatistics& stats = device.GetFrameStats();
    if (stats.active)
        ++stats.renderTextureGrabs;
}

void RenderTexture::FlipTexelSizeY(bool positive)
{
    if (GetGfxDevice().RendersIntoTexturesWithoutFlip())
        return;
    // Starts from the absolute value so that the sign depends only on the argument; repeated calls
    // with the same argument change nothing.
    const float magnitude = GetTexelSizeY() < 0.0f ? -GetTexelSizeY() : GetTexelSizeY();
    SetTexelSize(GetTexelSizeX(), positive ? magnitude : -magnitude);
}

// ---------------------------------------------------------------- target switching

bool RenderTexture::IsAvailable() { return gGraphicsCaps.hasRenderToTexture && s_Enabled; }

// Gives back a texture ready to be a target, creating it only when it has neither surface. Null
// covers no texture, unavailable support and failed creation alike.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (texture == nullptr || !IsAvailable())
        return nullptr;
    if (texture->m_ColorHandle != nullptr)
        return texture;
    if (texture->m_DepthHandle == nullptr)
        texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

// A texture that is null or cannot be created falls through to null surfaces, which selects the
// window instead of failing.
bool RenderTexture::SetActive(RenderTexture* texture, int cubeFace, UInt32 flags)
{
    RenderTexture* created = EnsureCreated(texture);
    if (created != nullptr)
    {
        RenderSurfaceRef color = created->m_ColorHandle;
        return SetActiveSurfaces(1, &color, created->m_DepthHandle, created, created->m_Width, created->m_Height,
                                 cubeFace, flags);
    }
    RenderSurfaceRef none = nullptr;
    return SetActiveSurfaces(1, &none, nullptr, nullptr, 0, 0, cubeFace, flags);
}

// The single path for switching targets: binds the surfaces, then updates the active texture, the
// viewport and the projection flip. Returns false when the target was already bound and those
// steps were skipped.
bool RenderTexture::SetActiveSurfaces(int count, RenderSurfaceRef* colorSurfaces, RenderSurfaceRef depthSurface,
                                      RenderTexture* texture, int width, int height, int cubeFace, UInt32 flags)
{
    // Clears the caller's own array, not a copy, so the caller sees null surfaces afterwards and
    // the window is bound instead.
    if (!IsAvailable())
    {
        for (int i = 0; i < count; ++i)
            colorSurfaces[i] = nullptr;
        depthSurface = nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    // Read before the switch, since afterwards the device would report the new surfaces and the
    // comparison below would mean nothing.
    const RenderSurfaceRef previousColor = device.GetActiveRenderColorSurface(0);
    const RenderSurfaceRef previousDepth = device.GetActiveRenderDepthSurface();
    {
        PROFILER_AUTO(gRenderTextureSetActive, texture);
        // Bits 1 and 2 of flags move down to bits 0 and 1, bit 3 keeps its place, and bit 0 is not
        // passed on: 10 becomes 9.
        device.SetRenderTargetsWithFlags(count, colorSurfaces, depthSurface, cubeFace, ((flags >> 1) & 3) | (flags & 8));
        profiler_add_gpu_sample();
    }
    // Compares the first colour surface and the depth only. Null colour never counts as unchanged,
    // so a switch to the window refreshes the viewport and flip each time.
    if (colorSurfaces[0] == previousColor && depthSurface == previousDepth && colorSurfaces[0] != nullptr)
        return false;
    device.SetActiveRenderTexture(texture);
    const bool toSurface = colorSurfaces[0] != nullptr || depthSurface != nullptr;
    // Bit 0 of flags leaves the viewport as it is. For the window the rectangle comes from an
    // installed service, and without one nothing is set.
    if ((flags & 1) == 0)
    {
        int rect[4];
        if (toSurface)
            device.SetViewport(0, 0, width, height);
        else if (GetRenderTextureServices().getWindowViewport && GetRenderTextureServices().getWindowViewport(rect))
            device.SetViewport(rect[0], rect[1], rect[2], rect[3]);
    }
    // Only rendering into a surface needs the flip, and only on devices that do not handle the
    // orientation themselves.
    device.SetInvertProjectionMatrix(toSurface && !device.RendersIntoTexturesWithoutFlip());
    return true;
}

RenderTexture* RenderTexture::GetActive() { return GetGfxDevice().GetActiveRenderTexture(); }

// Switches to the window first, so no texture is still active when its turn comes and Release logs
// no error. Release leaves the list links alone, which keeps the walk valid; textures stay listed
// and can be created again.
void RenderTexture::ReleaseAll()
{
    if (!IsGfxDevice())
        return;
    RenderSurfaceRef none = nullptr;
    SetActiveSurfaces(1, &none, nullptr, nullptr, 0, 0, -1, 0);
    for (ListNode* node = s_RenderTextures.front(); node != s_RenderTextures.end(); node = node->GetNext())
        static_cast<ListLink*>(node)->owner->Release();
}

void RenderTexture::SetEnabled(bool enable)
{
    // Releases while the flag is still true and changes it last. From then on IsAvailable is false
    // and Create refuses; enabling again creates nothing until a texture is next needed.
    if (!enable && s_Enabled)
    {
        SetActive(nullptr);
        ReleaseAll();
    }
    s_Enabled = enable;
}

bool RenderTexture::IsEnabled() { return s_Enabled; }

int RenderTexture::GetCreatedCount()
{
    int count = 0;
    for (ListNode* node = s_RenderTextures.front(); node != s_RenderTextures.end(); node = node->GetNext())
        count += static_cast<ListLink*>(node)->owner->IsCreated() ? 1 : 0;
    return count;
}

// Sums the computed sizes of created textures only, the same estimate that the frame statistics
// use.
int RenderTexture::GetCreatedMemory()
{
    int bytes = 0;
    for (ListNode* node = s_RenderTextures.front(); node != s_RenderTextures.end(); node = node->GetNext())
    {
        const RenderTexture* texture = static_cast<ListLink*>(node)->owner;
        if (texture->IsCreated())
            bytes += texture->GetRuntimeMemorySize();
    }
    return bytes;
}

// A null texture stands for the window, which gets sRGB writes whenever colour space 1 is active;
// a texture gets them only if it was set up as sRGB.
void RenderTexture::SetSRGBWriteForActive(RenderTexture* texture)
{
    GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == 1 && (texture == nullptr || texture->m_SRGB));
}

// Reads the whole service table, changes one entry and writes it back, so callbacks installed by
// others survive.
void InstallRenderTextureLevelLoadingServices()
{
    LevelLoadingServices services = GetLevelLoadingServices();
    services.releaseRenderTextureSurfaces = &RenderTexture::ReleaseAll;
    SetLevelLoadingServices(services);
}
