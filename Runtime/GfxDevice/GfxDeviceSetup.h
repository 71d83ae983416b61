#pragma once
// Choosing and creating the graphics device at start-up: the device switches of
// the command line, the fallback order, and the seams through which the player
// shell passes its state and the backends install their creators.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Creation flags of the client factory.
enum GfxCreateDeviceFlags
{
    kGfxCreateDeviceThreaded = 1,  // run the real device on a worker thread
    kGfxCreateDeviceUseRef = 2,    // Direct3D 9 reference rasterizer
    kGfxCreateDeviceDirect = 4,    // no client in front of the real device
};

// Threading overrides of the command line.
enum GfxThreadingOverride
{
    kGfxThreadingForceDirect = 0,  // "force-gfx-direct"
    kGfxThreadingForceMT = 1,      // "force-gfx-mt"
    kGfxThreadingForceST = 2,      // "force-gfx-st"
    kGfxThreadingNoOverride = 3,
};

// The three player-settings fields the device layer reads.
struct GfxPlayerSettingsInput
{
    bool mtRendering;
    bool useDX11;
    int colorSpace;   // 0 gamma, 1 linear
};

// What the player shell knows at selection time.
struct GfxDeviceSetupInput
{
    int processorCount;                            // 1 when unknown
    bool batchMode;                                // "batchmode"
    bool automated;                                // "automated"
    const GfxPlayerSettingsInput* playerSettings;  // null before the settings are loaded
};

// True when "-" + name is one of the stored command-line arguments (ASCII case-insensitive).
typedef bool (*GfxHasArgumentFn)(const char* name);

// Reads the device switches; later options win where they set the same variable.
void ParseGfxDeviceCommandLine(GfxHasArgumentFn hasArgument);

int GetForcedGfxDeviceKind();              // -1 = none
void SetForcedGfxDeviceKind(int kind);     // batch mode forces 4
int GetGfxThreadingOverride();
bool GetForceD3D9RefDevice();
// Sets the flag as "force-d3d9-ref" does (the reproduction log's instruction of that name).
void SetForceD3D9RefDevice();
// Back to the initial values (-1, 3, false).
void ResetGfxDeviceSelection();

// Creates and registers the device; true when one exists afterwards.
bool InitializeGfxDevice(const GfxDeviceSetupInput& input);

// The backend of a kind, or null when the kind names none or its API fails.
GfxDevice* CreateRealGfxDevice(int kind, bool useRef);

// A backend creator: returns null when its API cannot be initialised; fills GraphicsCaps first.
typedef GfxDevice* (*GfxDeviceCreatorFn)(bool useRef);
// Installed by each backend; the null device's is installed from the start, the others are null.
void SetRealGfxDeviceCreator(int kind, GfxDeviceCreatorFn creator);

// The client factory (threaded device); the default creates the real device directly.
typedef GfxDevice* (*GfxClientDeviceFactoryFn)(int kind, UInt32 flags);
void SetClientGfxDeviceFactory(GfxClientDeviceFactoryFn factory);
GfxDevice* CreateClientGfxDevice(int kind, UInt32 flags);

// The fatal-error dialog of the shell; the default logs the message as an error.
typedef void (*GfxFatalErrorFn)(const char* message);
void SetGfxFatalErrorHandler(GfxFatalErrorFn handler);
