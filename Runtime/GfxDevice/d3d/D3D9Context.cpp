// The Direct3D 9 context. Sections: process-wide values / error texts / loading / device
// combinations / create and reset / loss / frame operations / the device creator.
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9VBO.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include <cstdio>
#include <cstring>
#include "Platform/Win32/Modules.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxThreadOwnershipScope.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Utils.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kD3D9ContextSource[] = "Runtime/GfxDevice/d3d/D3D9Context.cpp";

// Everything the context knows, in one object, so that ResetD3D9Context can restore the starting
// values by assignment. The COM pointers and the module handle are plain values without a
// destructor to release them; each must be released by the matching function.
struct D3D9ContextState
{
    HMODULE library = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND deviceWindow = nullptr;
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DPERF_BeginEventFn beginEvent = nullptr;
    D3DPERF_EndEventFn endEvent = nullptr;
    D3DDISPLAYMODE desktopMode = {};
    D3DPRESENT_PARAMETERS params = {};
    bool mixedVertexProcessing = false;
    // Starts true so that the first InitializeOrResetD3D9Device call reads the desktop mode before
    // a device exists.
    bool windowed = true;
    std::vector<D3D9DeviceCombination> combinations;
    // Written by BuildDeviceCombinations and used by the capability probe as the display format
    // for its format checks.
    D3DFORMAT firstAdapterFormat = D3DFMT_X8R8G8B8;
    D3D9RenderSurface backBufferColor;
    D3D9RenderSurface backBufferDepth;
    bool targetHasDepth = true;
    // Depth format that SetupD3D9BackBuffer creates the back buffer's depth surface with, so it
    // must be set before that runs.
    D3DFORMAT currentDepthFormat = D3DFMT_D16;
    // Event queries of presented frames, oldest first; each entry owns one reference.
    std::vector<IDirect3DQuery9*> frameFences;
    D3D9GfxDevice* gfxDevice = nullptr;  // the device object the context was created for
};
D3D9ContextState s_D3D9;
// Kept outside s_D3D9, so the callbacks survive ResetD3D9Context.
D3D9ContextServices s_D3D9Services;

void NotifyD3D9Plugins(int event) { NotifyPluginsDeviceEvent(s_D3D9.device, kGfxDeviceKindD3D9, event); }

// A texture is taken out of the allocation records before its reference is dropped, while the
// pointer still identifies it. Records without a texture go straight to the surface.
void ReleaseD3D9SurfaceRecord(D3D9RenderSurface& record)
{
    if (record.texture != nullptr)
    {
        UnregisterExternalAllocation(record.texture, kD3D9ContextSource, __LINE__);
        record.texture->Release();
        record.texture = nullptr;
    }
    ReleaseD3D9Surface(record.surface);
}

void ReleaseD3D9BackBufferRecords()
{
    ReleaseD3D9SurfaceRecord(s_D3D9.backBufferColor);
    ReleaseD3D9SurfaceRecord(s_D3D9.backBufferDepth);
}

// The back buffer as the colour record (the device's own surface, not in the memory statistics).
void FetchD3D9BackBufferColor()
{
    D3D9RenderSurface& color = s_D3D9.backBufferColor;
    // After a create or reset, target 0 is the swap chain's back buffer. GetRenderTarget adds a
    // reference, which must be given back through ReleaseD3D9SurfaceRecord before the next reset,
    // or Direct3D refuses it.
    s_D3D9.device->GetRenderTarget(0, &color.surface);
    color.width = int(s_D3D9.params.BackBufferWidth);
    color.height = int(s_D3D9.params.BackBufferHeight);
    color.colorSurface = 1;
    color.backBuffer = 1;
}

// Steps that follow a create or a successful reset: the back-buffer records, bound as targets.
void SetupD3D9BackBuffer(D3D9GfxDevice& gfxDevice)
{
    FetchD3D9BackBufferColor();
    const int width = int(s_D3D9.params.BackBufferWidth), height = int(s_D3D9.params.BackBufferHeight);
    // The depth buffer is made by hand because the present parameters switch the automatic one
    // off. It uses the back buffer's size and multisampling, since Direct3D 9 needs a depth
    // surface to match the colour target's sampling.
    D3D9SurfacePair depth = CreateD3D9DepthStencilSurface(s_D3D9.device, width, height, s_D3D9.currentDepthFormat,
                                                          s_D3D9.params.MultiSampleType,
                                                          s_D3D9.params.MultiSampleQuality, true);
    if (depth.surface != nullptr)
    {
        D3D9RenderSurface& record = s_D3D9.backBufferDepth;
        record.surface = depth.surface;
        record.width = width;
        record.height = height;
        record.format = 1;
        record.colorSurface = 0;
        record.backBuffer = 1;
    }
    RenderSurfaceRef color = ToSurfaceRef(&s_D3D9.backBufferColor);
    gfxDevice.SetRenderTargets(1, &color, ToSurfaceRef(&s_D3D9.backBufferDepth), -1);
    // Without an automatic depth buffer, Direct3D starts with depth testing disabled, so it is
    // switched on explicitly after each create or reset.
    s_D3D9.device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

// Used by ChooseDeviceSettings to give one point to back buffers that store alpha.
bool IsAlphaFormat(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8R3G3B2 || format == D3DFMT_A2B10G10R10 || format == D3DFMT_A2R10G10B10;
}

// Maps a display format to the back-buffer format with the same colour bits plus alpha, as
// X8R8G8B8 to A8R8G8B8. Formats without such a partner, like R5G6B5, come back unchanged and so
// match themselves in the scoring.
D3DFORMAT AlphaVariantOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_X8R8G8B8:
        return D3DFMT_A8R8G8B8;
    case D3DFMT_X4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case D3DFMT_X1R5G5B5:
        return D3DFMT_A1R5G5B5;
    default:
        return format;
    }
}

// The object goes before the library, because its code lives in that library; the two event entry
// points would dangle after the unload and are cleared. The null tests let it clean up after a
// partial initialization and make a second call harmless.
void ReleaseD3D9Context()
{
    if (s_D3D9.d3d != nullptr)
        s_D3D9.d3d->Release();
    s_D3D9.d3d = nullptr;
    if (s_D3D9.library != nullptr)
        FreeLibrary(s_D3D9.library);
    s_D3D9.library = nullptr;
    s_D3D9.beginEvent = nullptr;
    s_D3D9.endEvent = nullptr;
}

// One buffer shared by all calls: the text of an unknown error is overwritten by the next unknown
// error.
char s_UnknownD3D9ErrorText[64];
}

void SetD3D9ContextServices(const D3D9ContextServices& services) { s_D3D9Services = services; }
const D3D9ContextServices& GetD3D9ContextServices() { return s_D3D9Services; }

IDirect3DDevice9* GetD3D9Device() { return s_D3D9.device; }
IDirect3D9* GetD3D9Object() { return s_D3D9.d3d; }
UINT GetD3D9AdapterIndex() { return s_D3D9.adapter; }
D3DDEVTYPE GetD3D9DeviceType() { return s_D3D9.deviceType; }
void SetD3D9AdapterIndex(UINT adapter) { s_D3D9.adapter = adapter; }
bool IsD3D9MixedVertexProcessing() { return s_D3D9.mixedVertexProcessing; }
bool IsD3D9Windowed() { return s_D3D9.windowed; }
const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters() { return s_D3D9.params; }
const std::vector<D3D9DeviceCombination>& GetD3D9DeviceCombinations() { return s_D3D9.combinations; }
HWND GetD3D9DeviceWindow() { return s_D3D9.deviceWindow; }
bool D3D9TargetHasDepth() { return s_D3D9.targetHasDepth; }
D3DFORMAT GetD3D9CurrentDepthFormat() { return s_D3D9.currentDepthFormat; }
// Records what depth the current target has. The format is also the one a following
// SetupD3D9BackBuffer will use.
void SetD3D9TargetDepth(bool hasDepth, D3DFORMAT format)
{
    s_D3D9.targetHasDepth = hasDepth;
    s_D3D9.currentDepthFormat = format;
}
D3D9RenderSurface& GetD3D9BackBufferColor() { return s_D3D9.backBufferColor; }
D3D9RenderSurface& GetD3D9BackBufferDepth() { return s_D3D9.backBufferDepth; }
D3DPERF_BeginEventFn GetD3D9BeginEventEntry() { return s_D3D9.beginEvent; }
D3DPERF_EndEventFn GetD3D9EndEventEntry() { return s_D3D9.endEvent; }
D3DFORMAT GetFirstAdapterFormat() { return s_D3D9.firstAdapterFormat; }

// Error texts ----------------------------------------------------------------------------------

const char* D3D9ErrorText(HRESULT result)
{
    static const struct
    {
        HRESULT code;
        const char* text;
    } kTexts[] = {
        {D3DOK_NOAUTOGEN, "no mipmap autogen"},
        {D3DERR_WRONGTEXTUREFORMAT, "wrong texture format"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "unsupported color op"},
        {D3DERR_UNSUPPORTEDCOLORARG, "unsupported color arg"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "unsupported alpha op"},
        {D3DERR_UNSUPPORTEDALPHAARG, "unsupported alpha arg"},
        {D3DERR_TOOMANYOPERATIONS, "too many texture operations"},
        {D3DERR_CONFLICTINGTEXTUREFILTER, "conflicting texture filters"},
        {D3DERR_UNSUPPORTEDFACTORVALUE, "unsupported factor value"},
        {D3DERR_CONFLICTINGRENDERSTATE, "conflicting render states"},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, "unsupported texture filter"},
        {D3DERR_CONFLICTINGTEXTUREPALETTE, "conflicting texture palettes"},
        {D3DERR_DRIVERINTERNALERROR, "internal driver error"},
        {D3DERR_NOTFOUND, "requested item not found"},
        {D3DERR_MOREDATA, "more data than fits into buffer"},
        {D3DERR_DEVICELOST, "device lost"},
        {D3DERR_DEVICENOTRESET, "device not reset"},
        {D3DERR_NOTAVAILABLE, "queried technique not available"},
        {D3DERR_OUTOFVIDEOMEMORY, "out of VRAM"},
        {D3DERR_INVALIDDEVICE, "invalid device"},
        {D3DERR_INVALIDCALL, "invalid call"},
        {D3DERR_DRIVERINVALIDCALL, "driver invalid call"},
        {D3DERR_WASSTILLDRAWING, "was still drawing"},
        {S_OK, "S_OK"},
        {E_FAIL, "E_FAIL"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_OUTOFMEMORY, "out of memory"},
    };
    for (const auto& entry : kTexts)
        if (entry.code == result)
            return entry.text;
    // The fallback keeps the raw code readable: a result of 0x1234 becomes "unknown error, code
    // 0x1234". The pointer returned here is to the shared buffer, so use the text before the next
    // call.
    snprintf(s_UnknownD3D9ErrorText, sizeof(s_UnknownD3D9ErrorText), "unknown error, code 0x%X", unsigned(result));
    return s_UnknownD3D9ErrorText;
}

// Loading --------------------------------------------------------------------------------------

bool InitializeD3D9(D3DDEVTYPE deviceType)
{
    // Stored before anything else because BuildDeviceCombinations and the capability probe read
    // the type from the state, not from a parameter.
    s_D3D9.deviceType = deviceType;
    s_D3D9.library = LoadLibraryA("d3d9.dll");
    if (s_D3D9.library == nullptr)
    {
        LogPrintf("d3d: no D3D9 installed\n");
        return false;
    }
    // Each failure below logs its own reason and leaves this false, so a single exit releases
    // whatever was already loaded.
    bool ok = false;
    Direct3DCreate9Fn create = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(s_D3D9.library, "Direct3DCreate9"));
    // The two event markers are optional: a missing one stays null and does not fail the
    // initialization, unlike Direct3DCreate9.
    s_D3D9.beginEvent = reinterpret_cast<D3DPERF_BeginEventFn>(GetProcAddress(s_D3D9.library, "D3DPERF_BeginEvent"));
    s_D3D9.endEvent = reinterpret_cast<D3DPERF_EndEventFn>(GetProcAddress(s_D3D9.library, "D3DPERF_EndEvent"));
    if (create == nullptr)
        LogPrintf("d3d: Direct3DCreate9 not found\n");
    else if ((s_D3D9.d3d = create(D3D_SDK_VERSION)) == nullptr)
        LogPrintf("d3d: no 9.0c available\n");
    else
    {
        // An adapter index from the command line may exceed the installed adapters; with two
        // adapters, index 2 falls back to 0.
        if (s_D3D9.adapter >= s_D3D9.d3d->GetAdapterCount())
            s_D3D9.adapter = 0;
        // The current display mode supplies the format for a first windowed check. If the device
        // type cannot even present to the desktop, the longer enumeration is not started.
        D3DDISPLAYMODE mode;
        const HRESULT modeResult = s_D3D9.d3d->GetAdapterDisplayMode(s_D3D9.adapter, &mode);
        if (modeResult != S_OK)
            LogPrintf("d3d: failed to get adapter mode (adapter %d error 0x%08x)\n", int(s_D3D9.adapter),
                      unsigned(modeResult));
        else if (s_D3D9.d3d->CheckDeviceType(s_D3D9.adapter, deviceType, mode.Format, mode.Format, TRUE) != S_OK)
            LogPrintf("d3d: no support for this device type (accelerated/ref)\n");
        else if (!BuildDeviceCombinations(s_D3D9.d3d))
            LogPrintf("d3d: no video modes available\n");
        else
            ok = true;
    }
    if (!ok)
        ReleaseD3D9Context();
    return ok;
}

// Frees the list and its memory, then the Direct3D object and the library. The device is not
// touched here, so ReleaseD3D9Device has to come first.
void CleanupD3D9()
{
    s_D3D9.combinations.clear();
    s_D3D9.combinations.shrink_to_fit();
    ReleaseD3D9Context();
}

// Device combinations ------------------------------------------------------------------------

bool BuildDeviceCombinations(IDirect3D9* d3d)
{
    // Rebuilt from nothing on each call. The result is every pairing of display format,
    // back-buffer format and window mode that the adapter accepts with at least one depth format
    // and one multisample type.
    s_D3D9.combinations.clear();
    const UINT adapter = s_D3D9.adapter;
    const D3DDEVTYPE type = s_D3D9.deviceType;
    static const D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
    std::vector<D3DFORMAT> adapterFormats;
    for (D3DFORMAT format : kAdapterFormats)
    {
        const UINT count = d3d->GetAdapterModeCount(adapter, format);
        for (UINT i = 0; i < count; ++i)
        {
            D3DDISPLAYMODE mode;
            if (d3d->EnumAdapterModes(adapter, format, i, &mode) != S_OK)
                continue;
            // Display formats that exist only in modes narrower than 512 or lower than 384 are
            // left out of the list.
            if (mode.Width < 512 || mode.Height < 384)
                continue;
            // Many modes share a format, so each format is stored once, in order of first
            // appearance.
            bool known = false;
            for (D3DFORMAT listed : adapterFormats)
                known = known || listed == mode.Format;
            if (!known)
                adapterFormats.push_back(mode.Format);
        }
    }
    // If no mode qualifies, the default keeps the format checks usable, though this function then
    // returns false because no combination can be built.
    s_D3D9.firstAdapterFormat = adapterFormats.empty() ? D3DFMT_X8R8G8B8 : adapterFormats[0];

    D3DCAPS9 caps;
    if (d3d->GetDeviceCaps(adapter, type, &caps) != S_OK)
        return false;
    static const D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                                   D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
    // The order is the preference: ChooseDeviceSettings takes the first accepted entry, so D24S8
    // wins wherever it works.
    static const D3DFORMAT kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4,
                                              D3DFMT_D16,   D3DFMT_D15S1, D3DFMT_D32};
    for (D3DFORMAT adapterFormat : adapterFormats)
        for (D3DFORMAT backBufferFormat : kBackBufferFormats)
            for (BOOL windowed : {FALSE, TRUE})
            {
                if (d3d->CheckDeviceType(adapter, type, adapterFormat, backBufferFormat, windowed) != S_OK)
                    continue;
                D3D9DeviceCombination combination;
                combination.adapterFormat = adapterFormat;
                combination.backBufferFormat = backBufferFormat;
                combination.windowed = UInt8(windowed ? 1 : 0);
                combination.presentationIntervals = caps.PresentationIntervals;
                // A depth format must exist for this display format and also be usable together
                // with this back buffer; passing the first test does not imply the second.
                for (D3DFORMAT depth : kDepthFormats)
                    if (d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                               depth) == S_OK &&
                        d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, backBufferFormat, depth) == S_OK)
                        combination.depthFormats.push_back(depth);
                // Skipping such entries here is what lets ChooseDeviceSettings read element 0 of
                // both lists without testing for emptiness.
                if (combination.depthFormats.empty())
                    continue;
                // Values 0 and 1 stand for no multisampling and the non-maskable kind; from 2 on
                // the value is the sample count. Rising order matters to the search in
                // ChooseDeviceSettings.
                for (int samples = 0; samples <= 16; ++samples)
                    if (d3d->CheckDeviceMultiSampleType(adapter, type, backBufferFormat, windowed,
                                                        D3DMULTISAMPLE_TYPE(samples), nullptr) == S_OK)
                        combination.multiSampleTypes.push_back(D3DMULTISAMPLE_TYPE(samples));
                if (combination.multiSampleTypes.empty())
                    continue;
                s_D3D9.combinations.push_back(combination);
            }
    return !s_D3D9.combinations.empty();
}

// Fills the format, interval and multisample fields of params by scoring the combinations; size,
// window and swap fields are left to the caller. The caps must have been probed, as the
// anti-aliasing clamp uses them.
void ChooseDeviceSettings(int width, int height, D3DFORMAT desktopFormat, bool windowed, int vSyncCount,
                          int antiAliasing, D3DPRESENT_PARAMETERS& params)
{
    const D3D9DeviceCombination* winner = nullptr;
    int bestScore = -1;
    for (const D3D9DeviceCombination& candidate : s_D3D9.combinations)
    {
        if ((candidate.windowed != 0) != windowed)
            continue;
        // A window shares the desktop, so its display format must be the current one. Fullscreen
        // may switch format and accepts others at a lower score.
        if (windowed && candidate.adapterFormat != desktopFormat)
            continue;
        // One point each for the desktop's format, for the alpha partner of the display format and
        // for having alpha. On an X8R8G8B8 desktop, an A8R8G8B8 back buffer scores 3, an X8R8G8B8
        // one 1.
        int score = candidate.adapterFormat == desktopFormat ? 1 : 0;
        if (candidate.backBufferFormat == AlphaVariantOf(candidate.adapterFormat))
            ++score;
        if (IsAlphaFormat(candidate.backBufferFormat))
            ++score;
        // The strict comparison keeps the earlier combination on a tie, so the order of the format
        // tables decides between equals.
        if (score > bestScore)
        {
            bestScore = score;
            winner = &candidate;
        }
    }
    // With no usable combination, plain defaults are filled in and the decision is left to device
    // creation, which reports the failure if they do not work.
    if (winner == nullptr)
    {
        params.BackBufferFormat = desktopFormat;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        params.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        params.MultiSampleType = D3DMULTISAMPLE_NONE;
        params.MultiSampleQuality = 0;
        return;
    }
    params.BackBufferFormat = winner->backBufferFormat;
    params.AutoDepthStencilFormat = winner->depthFormats[0];

    // Direct3D 9 offers an interval of two in fullscreen only, so a window waits for one refresh
    // at most.
    if (windowed && vSyncCount > 1)
        vSyncCount = 1;
    const DWORD intervals = winner->presentationIntervals;
    // A request falls to the next lower interval the device has: 2 without support for two becomes
    // one. A count of 0 without immediate presentation ends at the default, which waits for the
    // refresh.
    if (vSyncCount >= 2 && (intervals & D3DPRESENT_INTERVAL_TWO))
        params.PresentationInterval = D3DPRESENT_INTERVAL_TWO;
    else if (vSyncCount >= 1 && (intervals & D3DPRESENT_INTERVAL_ONE))
        params.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    else if (vSyncCount == 0 && (intervals & D3DPRESENT_INTERVAL_IMMEDIATE))
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    else
        params.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    // The requested sample count is cut to what the video memory can hold, from the frame size and
    // the bytes per pixel of back buffer, front buffer and depth.
    const int allowed = gGraphicsCaps.ClampAntiAliasingToVRAM(
        width, height, GetD3D9FormatBits(winner->backBufferFormat) / 8, GetD3D9FormatBits(desktopFormat) / 8,
        GetD3D9FormatBits(winner->depthFormats[0]) / 8, antiAliasing);
    D3DMULTISAMPLE_TYPE type = winner->multiSampleTypes[0];
    // The list rises, so the last type not above the allowance wins: with types 0, 2, 4 and 8 and
    // an allowance of 6, the result is 4. Below 2 the first listed type stays.
    if (allowed >= 2)
        for (D3DMULTISAMPLE_TYPE candidate : winner->multiSampleTypes)
            if (int(candidate) <= allowed)
                type = candidate;
    params.MultiSampleType = type;
    params.MultiSampleQuality = 0;
}

// Create and reset ---------------------------------------------------------------------------

bool InitializeOrResetD3D9Device(GfxDevice* device, HWND window, int width, int height, int refreshRate,
                                 bool fullscreen, int vSyncCount, int antiAliasing, int& outBackBufferBPP,
                                 int& outFrontBufferBPP, int& outDepthBPP, int& outAntiAliasing)
{
    // The outputs get plausible values before any early return, so callers have something defined
    // even on failure.
    outBackBufferBPP = 4;
    outFrontBufferBPP = 4;
    outDepthBPP = 4;
    outAntiAliasing = 0;
    // Direct3D treats a zero size in a window as "use the client area"; at least 1 by 1 keeps the
    // stored size equal to what was requested.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    if (s_D3D9.d3d == nullptr || device == nullptr)
        return false;
    D3D9GfxDevice& gfxDevice = static_cast<D3D9GfxDevice&>(*device);

    // The desktop mode is read only while windowed: during fullscreen the adapter would report the
    // game's own mode. The last desktop value is kept and used when going back to a window.
    if (s_D3D9.windowed)
    {
        D3DDISPLAYMODE mode;
        const HRESULT result = s_D3D9.d3d->GetAdapterDisplayMode(s_D3D9.adapter, &mode);
        if (result != S_OK)
        {
            LogPrintf("d3d initialize: failed to get adapter display mode [%s]\n", D3D9ErrorText(result));
            return false;
        }
        s_D3D9.desktopMode = mode;
    }

    D3DPRESENT_PARAMETERS& params = s_D3D9.params;
    // The block is rebuilt in s_D3D9 itself, because ResetD3DDevice later repeats the reset from
    // these stored values.
    std::memset(&params, 0, sizeof(params));
    params.BackBufferWidth = UINT(width);
    params.BackBufferHeight = UINT(height);
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = fullscreen ? FALSE : TRUE;
    params.EnableAutoDepthStencil = FALSE;
    params.Flags = 0;
    // Direct3D requires a refresh rate of 0 for windowed presentation.
    params.FullScreen_RefreshRateInHz = fullscreen ? UINT(refreshRate) : 0;
    s_D3D9.targetHasDepth = true;

    // A request of 1 lies below the two samples at which ChooseDeviceSettings starts to look for a
    // multisample type.
    const int antiAliasingRequest = fullscreen && gGraphicsCaps.noFullscreenAA ? 1 : antiAliasing;
    const D3DFORMAT desktopFormat = s_D3D9.desktopMode.Format;
    ChooseDeviceSettings(width, height, desktopFormat, !fullscreen, vSyncCount, antiAliasingRequest, params);
    outBackBufferBPP = GetD3D9FormatBits(params.BackBufferFormat) / 8;
    outFrontBufferBPP = GetD3D9FormatBits(desktopFormat) / 8;
    outDepthBPP = GetD3D9FormatBits(params.AutoDepthStencilFormat) / 8;
    // For ordinary types the enumeration value is the sample count, so four samples give 4. The
    // non-maskable type has the value 1, which is no count, so its quality level is returned
    // instead.
    outAntiAliasing = params.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? int(params.MultiSampleQuality)
                                                                          : int(params.MultiSampleType);
    // Must precede SetupD3D9BackBuffer, which creates the depth surface from this field.
    s_D3D9.currentDepthFormat = params.AutoDepthStencilFormat;
    gfxDevice.SetCurrentTargetSize(width, height);

    bool lost = false;
    if (s_D3D9.device != nullptr)
    {
        // A reset is not allowed inside a scene, so an open one is closed here and reopened after
        // success; the flag on the device object follows each step.
        const bool wasInsideFrame = gfxDevice.IsInsideFrame();
        if (wasInsideFrame)
        {
            s_D3D9.device->EndScene();
            gfxDevice.SetInsideFrame(false);
        }
        // Reset fails while default-pool resources are still referenced. The back-buffer records,
        // the timer queries and, through the event, the plugins' resources have to be let go
        // before it.
        ReleaseD3D9BackBufferRecords();
        gfxDevice.GetTimerQueries().ReleaseTimerQueries();
        NotifyD3D9Plugins(kGfxDeviceEventBeforeReset);
        // Reset may write to its argument, so it works on a copy and the stored request stays as
        // built.
        D3DPRESENT_PARAMETERS copy = params;
        const HRESULT result = s_D3D9.device->Reset(&copy);
        // Being lost again is not treated as failure: the new settings stay in s_D3D9.params, the
        // function returns true, and HandleD3DDeviceLost completes the reset once the device
        // allows it.
        if (result == D3DERR_DEVICELOST)
        {
            lost = true;
            SetD3DDeviceLost(true);
        }
        else if (result != S_OK)
        {
            DebugStringToFile(Format("D3D device reset failed [%s]", D3D9ErrorText(result)), 0, kD3D9ContextSource,
                              __LINE__, kError);
            return false;
        }
        NotifyD3D9Plugins(kGfxDeviceEventAfterReset);
        if (!lost)
            gfxDevice.GetTimerQueries().RecreateTimerQueries();
        s_D3D9.windowed = copy.Windowed != 0;
        // After a loss the frame stays closed, so the device object does not claim a scene that
        // was never begun.
        if (wasInsideFrame && !lost)
        {
            s_D3D9.device->BeginScene();
            gfxDevice.SetInsideFrame(true);
        }
    }
    else
    {
        UINT adapter = s_D3D9.adapter;
        D3DDEVTYPE type = s_D3D9.deviceType;
        const UINT count = s_D3D9.d3d->GetAdapterCount();
        D3DADAPTER_IDENTIFIER9 identifier;
        // The last adapter is inspected for a profiling tool that registers an adapter of its own
        // and expects a reference-type device. The choice affects this CreateDevice call only; the
        // stored adapter and type remain.
        if (count > 0 && s_D3D9.d3d->GetAdapterIdentifier(count - 1, 0, &identifier) == S_OK)
        {
            identifier.Description[sizeof(identifier.Description) - 1] = 0;
            if (std::strstr(identifier.Description, "PerfHUD") != nullptr)
            {
                adapter = count - 1;
                type = D3DDEVTYPE_REF;
            }
        }
        const D3DCAPS9& caps = gGraphicsCaps.d3d.d3dcaps;
        DWORD flags;
        s_D3D9.mixedVertexProcessing = false;
        // Software processing without hardware transform, full hardware with vertex shader 1.1 or
        // later, and mixed in between. The version comes from the stored caps, where a driver
        // workaround may have set it to 0 to force the mixed mode.
        if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
            flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        else if ((caps.VertexShaderVersion & 0xFFFF) >= D3D9ShaderVersion(1, 1))
            flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        else
        {
            flags = D3DCREATE_MIXED_VERTEXPROCESSING;
            s_D3D9.mixedVertexProcessing = true;
        }
        // With a separate graphics thread the device can be entered from more than one thread, so
        // Direct3D's own locking is requested.
        if (GetGfxThreadingMode() == kGfxThreadingModeThreaded)
            flags |= D3DCREATE_MULTITHREADED;
        // Without this flag, Direct3D 9 switches the calling thread's floating-point unit to
        // single precision, which would change the results of double arithmetic elsewhere.
        flags |= D3DCREATE_FPU_PRESERVE;
        const HRESULT result = s_D3D9.d3d->CreateDevice(adapter, type, window, flags, &params, &s_D3D9.device);
        if (result != S_OK || s_D3D9.device == nullptr)
        {
            // Keeps the pointer null after a failure, so that later calls take the creation path
            // again and do not try to reset.
            s_D3D9.device = nullptr;
            LogPrintf("d3d: creation params: flags=%x swap=%i vsync=%x w=%i h=%i fmt=%i bbcount=%i dsformat=%i "
                      "pflags=%x\n",
                      unsigned(flags & ~DWORD(D3DCREATE_FPU_PRESERVE)), int(params.SwapEffect),
                      unsigned(params.PresentationInterval), int(params.BackBufferWidth), int(params.BackBufferHeight),
                      int(params.BackBufferFormat), int(params.BackBufferCount), int(params.AutoDepthStencilFormat),
                      unsigned(params.Flags));
            LogPrintf("d3d: failed to create device [%s]\n", D3D9ErrorText(result));
            // An explicitly requested reference device has no fallback, so its absence ends the
            // program; other failures return false to the caller.
            if (s_D3D9.deviceType == D3DDEVTYPE_REF)
            {
                AppendErrorDetails("Reference Rasterizer was requested but is not available.\nPlease make sure you "
                                   "have DirectX SDK installed.");
                ShowFatalErrorAndExit("REFRAST not available");
            }
            return false;
        }
        s_D3D9.windowed = params.Windowed != 0;
        // From here on SetD3DDeviceLost and ResetD3DDevice can reach the device object; until now
        // they had no effect on it.
        s_D3D9.gfxDevice = &gfxDevice;
        // A null output pointer asks Direct3D merely whether the query type exists and creates
        // nothing. Both the timestamp and its frequency are needed to turn ticks into time.
        gGraphicsCaps.hasTimerQuery =
            s_D3D9.device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, nullptr) != D3DERR_NOTAVAILABLE &&
            s_D3D9.device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr) != D3DERR_NOTAVAILABLE;
    }

    s_D3D9.deviceWindow = window;
    // A lost device has no usable back buffer, so the records stay empty until a later reset
    // succeeds.
    if (lost)
        return true;
    SetupD3D9BackBuffer(gfxDevice);
    return true;
}

// Repeats the last reset with the stored parameters, used when a lost device can be recovered. It
// returns true only when the back buffer and timer queries are rebuilt; the caller clears the lost
// flag.
bool ResetD3DDevice()
{
    if (s_D3D9.device == nullptr || s_D3D9.gfxDevice == nullptr)
        return false;
    LogPrintf("ResetD3DDevice\n");
    // The same releases as in InitializeOrResetD3D9Device, and for the same reason: remaining
    // default-pool references would make Reset fail.
    ReleaseD3D9BackBufferRecords();
    s_D3D9.gfxDevice->GetTimerQueries().ReleaseTimerQueries();
    LogPrintf("dev->Reset\n");
    NotifyD3D9Plugins(kGfxDeviceEventBeforeReset);
    D3DPRESENT_PARAMETERS copy = s_D3D9.params;
    const HRESULT result = s_D3D9.device->Reset(&copy);
    // The device can be lost again between the cooperative-level test and this call. The flag
    // stays set, so recovery can be tried again later.
    if (result == D3DERR_DEVICELOST)
    {
        LogPrintf("set device to lost\n");
        SetD3DDeviceLost(true);
        s_D3D9.windowed = copy.Windowed != 0;
        return false;
    }
    if (result != S_OK)
    {
        DebugStringToFile(Format("D3D device reset failed [%s]", D3D9ErrorText(result)), 0, kD3D9ContextSource,
                          __LINE__, kError);
        return false;
    }
    NotifyD3D9Plugins(kGfxDeviceEventAfterReset);
    // Queries and targets are rebuilt only now, because they can be created solely on a device
    // that has been reset.
    s_D3D9.gfxDevice->GetTimerQueries().RecreateTimerQueries();
    SetupD3D9BackBuffer(*s_D3D9.gfxDevice);
    s_D3D9.windowed = copy.Windowed != 0;
    return true;
}

void ReleaseD3D9Device()
{
    // A device made without a window (none here when headless) is released as well.
    if (s_D3D9.device == nullptr)
        return;
    // The surfaces belong to the device and hold references to it, so they go first; otherwise the
    // Release below could not be the last one.
    ReleaseD3D9BackBufferRecords();
    ResetD3D9RenderTargetState();
    s_D3D9.device->Release();
    s_D3D9.device = nullptr;
    s_D3D9.deviceWindow = nullptr;
    // Cleared with the device, so a later SetD3DDeviceLost does not reach an object that may be
    // gone.
    s_D3D9.gfxDevice = nullptr;
}

// Forwards to the device object that the context was created for; before a successful creation, or
// after release, it does nothing.
void SetD3DDeviceLost(bool lost)
{
    if (s_D3D9.gfxDevice != nullptr)
        s_D3D9.gfxDevice->SetDeviceLost(lost);
}

// Loss ---------------------------------------------------------------------------------------

bool HandleD3DDeviceLost()
{
    if (s_D3D9.device == nullptr)
        return false;
    LogPrintf("HandleD3DDeviceLost\n");
    // Three outcomes matter: still lost means wait and try later, "not reset" means recovery is
    // possible now, and S_OK means the device works already. Other errors return false and leave
    // the lost flag alone.
    const HRESULT result = s_D3D9.device->TestCooperativeLevel();
    if (result == D3DERR_DEVICELOST)
    {
        LogPrintf("  HandleD3DDeviceLost: still lost\n");
        return false;
    }
    if (result == D3DERR_DEVICENOTRESET)
    {
        LogPrintf("  HandleD3DDeviceLost: needs reset, doing it\n");
        LogPrintf("FullResetD3DDevice\n");
        bool reset;
        {
            // The ownership scope covers both the release of dynamic resources and the reset, and
            // ends before the result is examined.
            GfxThreadOwnershipScope ownership;
            // Dynamic buffers and queries live in the default pool, so they have to be dropped
            // before ResetD3DDevice calls Reset.
            if (s_D3D9.gfxDevice != nullptr)
                s_D3D9.gfxDevice->ResetDynamicResources();
            reset = ResetD3DDevice();
        }
        if (!reset)
            return false;
        SetD3DDeviceLost(false);
    }
    else if (result != S_OK)
        return false;
    LogPrintf("D3Dwindow device not lost anymore\n");
    // The old reference to the colour surface is given back before a new one is fetched; without
    // the release each recovery would leak a reference, and the next reset would fail.
    ReleaseD3D9SurfaceRecord(s_D3D9.backBufferColor);
    FetchD3D9BackBufferColor();
    SetD3DDeviceLost(false);
    return true;
}

// Frame operations ---------------------------------------------------------------------------

void BeginD3D9Frame(D3D9GfxDevice& device)
{
    // On a lost device no scene is opened and the inside-frame flag stays false, which makes the
    // matching EndD3D9Frame do nothing.
    if (device.IsDeviceLost() || s_D3D9.device == nullptr)
        return;
    s_D3D9.device->BeginScene();
    device.SetInsideFrame(true);
}

void EndD3D9Frame(D3D9GfxDevice& device)
{
    // Keeps BeginScene and EndScene paired: a frame that was not opened is not closed. Loss is not
    // tested, so a frame during which the device was lost still ends and clears its flag.
    if (!device.IsInsideFrame())
        return;
    if (s_D3D9.device != nullptr)
        s_D3D9.device->EndScene();
    device.SetInsideFrame(false);
}

void PresentD3D9Frame(D3D9GfxDevice& device)
{
    if (device.IsDeviceLost() || s_D3D9.device == nullptr)
        return;
    // The result is kept and judged at the end, after the fences have been handled.
    const HRESULT result = s_D3D9.device->Present(nullptr, nullptr, nullptr, nullptr);
    const int maximum = device.GetMaxBufferedFrames();
    // A negative maximum switches the limit off, and no fences are created.
    if (maximum >= 0)
    {
        IDirect3DQuery9* query = nullptr;
        if (s_D3D9.device->CreateQuery(D3DQUERYTYPE_EVENT, &query) == S_OK && query != nullptr)
        {
            // The event is reached once the GPU has worked through everything up to this point, so
            // it marks the end of the presented frame. A query that could not be issued would not
            // signal and is released at once.
            if (query->Issue(D3DISSUE_END) == S_OK)
                s_D3D9.frameFences.push_back(query);
            else
                query->Release();
        }
        // Let the CPU run at most the maximum number of frames ahead of the GPU.
        while (!s_D3D9.frameFences.empty() && int(s_D3D9.frameFences.size()) > maximum)
        {
            // With a maximum of 2, the third fence makes the count 3, so the call waits for the
            // oldest frame and leaves two. A maximum of 0 waits for the frame just presented.
            IDirect3DQuery9* oldest = s_D3D9.frameFences.front();
            // The flush flag pushes pending commands to the GPU, without which the event might not
            // arrive. Only S_FALSE means "not yet"; an error such as a lost device ends the wait
            // too.
            while (oldest->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
                Thread::Sleep(0.001);
            oldest->Release();
            s_D3D9.frameFences.erase(s_D3D9.frameFences.begin());
        }
    }
    // Only the flag is set here; recovery is left to HandleD3DDeviceLost, and until then further
    // frames are skipped.
    if (result == D3DERR_DEVICELOST || result == D3DERR_DRIVERINTERNALERROR)
        device.SetDeviceLost(true);
}

// Drops the fences without waiting for them, as needed before a reset, when their events may not
// arrive any more. The cleared list makes repeated calls harmless.
void ReleaseD3D9FrameFences()
{
    for (IDirect3DQuery9* query : s_D3D9.frameFences)
        query->Release();
    s_D3D9.frameFences.clear();
}

int GetD3D9FrameFenceCount() { return int(s_D3D9.frameFences.size()); }

void ResetD3D9DynamicResources(D3D9GfxDevice& device)
{
    // All of these live in the default pool, which a reset gives up.
    device.DeleteDynamicVBO();
    ReleaseD3D9FrameFences();
    device.GetTimerQueries().ReleaseTimerQueries();
    device.ResetAllDynamicVBOStreams();
    ReleaseSharedIndexBuffer();
}

bool HandleD3D9InvalidState(D3D9GfxDevice& device)
{
    // Reloading render textures is limited to the main thread; on other threads recovery continues
    // without it.
    if (Thread::CurrentThreadIsMainThread())
        device.ReloadResources(GfxDevice::kReloadRenderTextures);
    {
        // The scope ends before HandleD3DDeviceLost, which takes its own for the reset.
        GfxThreadOwnershipScope ownership;
        device.ResetDynamicResources();
    }
    const bool restored = HandleD3DDeviceLost();
    // A reset returns Direct3D's states to their defaults, so the device object's cached state
    // must be forgotten. This is done even when recovery failed.
    device.InvalidateState();
    return restored;
}

// Overwrites the pointers and releases nothing, so the device, frame fences, Direct3D object and
// library must have been released before.
void ResetD3D9Context()
{
    s_D3D9 = D3D9ContextState();
    ResetD3D9RenderTargetState();
}

// The device creator ---------------------------------------------------------------------------

GfxDevice* CreateD3D9GfxDevice(bool forceReference)
{
    // Set before InitializeD3D9, which checks the index against the adapter count. A negative
    // answer means no choice was made and selects adapter 0.
    if (s_D3D9Services.getCommandLineAdapterIndex != nullptr)
    {
        const int adapter = s_D3D9Services.getCommandLineAdapterIndex();
        s_D3D9.adapter = adapter < 0 ? 0 : UINT(adapter);
    }
    if (!InitializeD3D9(forceReference ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL))
        return nullptr;
    // Needs the Direct3D object from the line above, and must come before device creation, which
    // reads the probed caps for its flags and anti-aliasing limit.
    ProbeD3D9Capabilities();
    SetGpuProgramCreator(kGfxDeviceKindD3D9, &CreateGpuProgramD3D9);
    // The object is constructed in memory tagged as an allocation root, so it must be freed with
    // the same label, as the failure path does.
    void* memory = operator new(sizeof(D3D9GfxDevice), kMemGfxDevice, true, __FILE__, __LINE__);
    D3D9GfxDevice* device = new (memory) D3D9GfxDevice();
    PopAndRegisterAllocationRoot(device, kMemGfxDevice, "D3D9GfxDevice", nullptr);
    HWND window = s_D3D9Services.getMainWindow != nullptr ? s_D3D9Services.getMainWindow() : nullptr;
    // Missing callbacks give a size of 0, which InitializeOrResetD3D9Device raises to 1 by 1.
    const int width = s_D3D9Services.getScreenWidth != nullptr ? s_D3D9Services.getScreenWidth() : 0;
    const int height = s_D3D9Services.getScreenHeight != nullptr ? s_D3D9Services.getScreenHeight() : 0;
    int backBytes, frontBytes, depthBytes, samples;
    // The first device is always windowed, without vertical sync or anti-aliasing; a later call
    // with other settings resets it. The returned byte and sample counts are not used here.
    if (!InitializeOrResetD3D9Device(device, window, width, height, 0, false, 0, 0, backBytes, frontBytes, depthBytes,
                                     samples))
    {
        VORNA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}
