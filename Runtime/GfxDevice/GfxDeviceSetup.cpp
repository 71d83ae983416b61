/*
 * Selects a graphics backend from the command-line switches, the player settings and the machine,
 * then creates and registers the device. The switches are kept in file-level variables, so they
 * must be parsed before InitializeGfxDevice reads them, and backends must have put their creators
 * in the table by then. Creation passes through the client factory, which by default calls
 * CreateRealGfxDevice and so the creator for that kind. A null result means that kind failed, and
 * selection moves on or reports a fatal error.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int s_ForcedGfxDeviceKind = -1;
int s_ThreadingOverride = kGfxThreadingNoOverride;
bool s_ForceRef = false;

enum { kCreatorSlots = kGfxDeviceKindGLES20 + 1 };

GfxDevice* CreateNullDeviceCreator(bool) { return CreateNullGfxDevice(); }

GfxDeviceCreatorFn s_Creators[kCreatorSlots] = {
    nullptr, nullptr, nullptr, nullptr, CreateNullDeviceCreator, nullptr, nullptr, nullptr, nullptr,
};

GfxDevice* CreateDirectly(int kind, UInt32 flags)
{
    return CreateRealGfxDevice(kind, (flags & kGfxCreateDeviceUseRef) != 0);
}
GfxClientDeviceFactoryFn s_ClientFactory = CreateDirectly;

void LogFatalError(const char* message) { ErrorString(message); }
GfxFatalErrorFn s_FatalError = LogFatalError;
}

void ParseGfxDeviceCommandLine(GfxHasArgumentFn hasArgument)
{
    // One chain, so a single override results: direct beats st, and st beats mt, whatever their
    // order on the command line.
    if (hasArgument("force-gfx-direct"))
        s_ThreadingOverride = kGfxThreadingForceDirect;
    else if (hasArgument("force-gfx-st"))
        s_ThreadingOverride = kGfxThreadingForceST;
    else if (hasArgument("force-gfx-mt"))
        s_ThreadingOverride = kGfxThreadingForceMT;

    // Separate tests, so the last match wins: force-d3d9 together with force-d3d11 leaves 2.
    if (hasArgument("force-d3d9"))
        s_ForcedGfxDeviceKind = kGfxDeviceKindD3D9;
    if (hasArgument("force-opengl"))
        s_ForcedGfxDeviceKind = kGfxDeviceKindOpenGL;
    if (hasArgument("force-d3d11"))
        s_ForcedGfxDeviceKind = kGfxDeviceKindD3D11;
    if (hasArgument("force-gles11"))
        s_ForcedGfxDeviceKind = kGfxDeviceKindGLES11;
    if (hasArgument("force-gles20"))
        s_ForcedGfxDeviceKind = kGfxDeviceKindGLES20;

    // Leaves the forced kind alone, so by itself this does not rule out Direct3D 11.
    if (hasArgument("force-d3d9-ref"))
        s_ForceRef = true;
}

int GetForcedGfxDeviceKind() { return s_ForcedGfxDeviceKind; }
void SetForcedGfxDeviceKind(int kind) { s_ForcedGfxDeviceKind = kind; }
int GetGfxThreadingOverride() { return s_ThreadingOverride; }
bool GetForceD3D9RefDevice() { return s_ForceRef; }
void SetForceD3D9RefDevice() { s_ForceRef = true; }

void ResetGfxDeviceSelection()
{
    s_ForcedGfxDeviceKind = -1;
    s_ThreadingOverride = kGfxThreadingNoOverride;
    s_ForceRef = false;
}

GfxDevice* CreateRealGfxDevice(int kind, bool useRef)
{
    switch (kind)
    {
    case kGfxDeviceKindOpenGL:
    case kGfxDeviceKindD3D9:
    case kGfxDeviceKindD3D11:
    case kGfxDeviceKindNull:
    case kGfxDeviceKindGLES11:
    case kGfxDeviceKindGLES20:
        // An empty slot gives null just like a failed API, so callers fall back the same way.
        // Kinds other than Direct3D 9 are never asked for a reference device.
        return s_Creators[kind] ? s_Creators[kind](kind == kGfxDeviceKindD3D9 && useRef) : nullptr;
    default:
        return nullptr;
    }
}

void SetRealGfxDeviceCreator(int kind, GfxDeviceCreatorFn creator)
{
    if (kind >= 0 && kind < kCreatorSlots)
        s_Creators[kind] = creator;
}

void SetClientGfxDeviceFactory(GfxClientDeviceFactoryFn factory) { s_ClientFactory = factory ? factory : CreateDirectly; }
GfxDevice* CreateClientGfxDevice(int kind, UInt32 flags) { return s_ClientFactory(kind, flags); }
void SetGfxFatalErrorHandler(GfxFatalErrorFn handler) { s_FatalError = handler ? handler : LogFatalError; }

bool InitializeGfxDevice(const GfxDeviceSetupInput& input)
{
    const GfxPlayerSettingsInput* settings = input.playerSettings;
    // Threading needs more than one processor and an interactive run; missing settings do not
    // prevent it. The mt and st overrides replace this result.
    bool threaded = input.processorCount > 1 && !input.batchMode && !input.automated &&
                    (settings == nullptr || settings->mtRendering);
    if (s_ThreadingOverride == kGfxThreadingForceMT)
        threaded = true;
    else if (s_ThreadingOverride == kGfxThreadingForceST)
        threaded = false;
    // Force-direct adds its bit without clearing the threaded one: four processors, an interactive
    // run and mtRendering on give 1 | 4 = 5.
    const UInt32 flags = (threaded ? kGfxCreateDeviceThreaded : 0) |
                         (s_ThreadingOverride == kGfxThreadingForceDirect ? kGfxCreateDeviceDirect : 0) |
                         (s_ForceRef ? kGfxCreateDeviceUseRef : 0);

    GfxDevice* device = nullptr;
    const int forced = s_ForcedGfxDeviceKind;
    if (forced >= 0)
    {
        LogPrintf("Forcing GfxDevice: %d\n", forced);
        // Only Direct3D 9 and 11 may run behind the client.
        const UInt32 forcedFlags = forced == kGfxDeviceKindD3D9 || forced == kGfxDeviceKindD3D11 || forced == 6
                                       ? flags : flags | kGfxCreateDeviceDirect;
        device = CreateClientGfxDevice(forced, forcedFlags);
    }
    // Reached without a forced kind or after it failed, so forcing is a preference and not a
    // guarantee. If forced OpenGL fails, Direct3D is tried and then OpenGL once more.
    if (device == nullptr)
    {
        if (settings != nullptr && settings->useDX11)
            device = CreateClientGfxDevice(kGfxDeviceKindD3D11, flags);
        if (device == nullptr)
            device = CreateClientGfxDevice(kGfxDeviceKindD3D9, flags);
        if (device == nullptr)
        {
            // A request for the reference rasterizer ends here, since OpenGL could not honour it.
            // The early return skips the registration below.
            if (s_ForceRef)
            {
                s_FatalError("Failed to initialize Direct3D 9 REF device.\r\nMake sure you have DX9 SDK installed.");
                return false;
            }
            LogPrintf("D3D9 initialization failed, trying OpenGL\n");
            device = CreateClientGfxDevice(kGfxDeviceKindOpenGL, flags);
            if (device == nullptr)
                s_FatalError("Failed to initialize Direct3D 9.\r\nMake sure you have DirectX 9.0c installed, have drivers "
                             "for your\r\ngraphics card and have not disabled 3D acceleration\r\nin display settings.");
        }
    }
    SetGfxDevice(device);
    // Plug-ins loaded before the device learn of it now; later ones when they are loaded.
    if (device != nullptr)
        NotifyPluginsDeviceEvent(device->GetNativeGfxDevice(), int(device->GetRenderer()), kGfxDeviceEventInitialize);
    // Comes after creation because the creators fill the capabilities. Linear (1) becomes gamma
    // (0) when sRGB reads and writes are unsupported.
    if (settings != nullptr)
        SetActiveColorSpace(gGraphicsCaps.hasSRGBReadWrite ? settings->colorSpace : 0);
    return device != nullptr;
}
