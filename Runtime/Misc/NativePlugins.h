#pragma once
// Native plug-ins: the libraries in the data folder's "Plugins" that scripts import. The
// managed runtime resolves an imported library through FindAndLoadPlugin; every plug-in
// loaded that way gets a row in the process-wide table (which only grows) with its
// graphics-device callback "VornaSetGraphicsDevice" (device, device kind, event kind) and
// its render-event callback "VornaRenderEvent" (event ID), either of which may be missing.
// Main thread only.

// What the plug-in table needs from the shell and the graphics device; installed by the
// player at start-up. Null entries: no plug-in folder is searched, there is no device.
struct NativePluginServices
{
    // The plug-in's path in the plug-in folders, or the name unchanged when it is not there.
    const char* (*findNativePluginPath)(const char* name) = nullptr;
    bool (*isGfxDevice)() = nullptr;
    void* (*getNativeGfxDevice)() = nullptr;
    int (*getGfxDeviceKind)() = nullptr;
    // Forgets the device's cached render state (a plug-in may have changed it).
    void (*invalidateGfxDeviceState)() = nullptr;
};
void SetNativePluginServices(const NativePluginServices& services);
const NativePluginServices& GetNativePluginServices();

// Event kinds of VornaSetGraphicsDevice.
enum { kGfxDeviceEventInitialize = 0, kGfxDeviceEventShutdown = 1, kGfxDeviceEventBeforeReset = 2,
       kGfxDeviceEventAfterReset = 3 };

// The runtime's plug-in resolver: the plug-in's path when it lies in the plug-in folders
// (then loaded and entered in the table), null otherwise. The text stays valid until the
// next call.
const char* FindAndLoadPlugin(const char* name);
// The row of a loaded module (added when new: its two callbacks looked up, and the device
// callback called at once with event 0 when a graphics device exists). -1 for no module.
int LoadPluginGraphicsCallbacks(void* module);
// Calls every row's device callback, in table order.
void NotifyPluginsDeviceEvent(void* device, int deviceKind, int eventKind);
// With a graphics device: every row's render-event callback, the device's cached state
// forgotten before and after each.
void PluginRenderEvent(int eventID);
// Rows in the table (tests).
int GetNativePluginCount();
