/*
 * Keeps a process-wide table of loaded plug-in modules and their two optional callbacks, and
 * forwards device and render events to them. FindAndLoadPlugin opens a library and hands its
 * module to LoadPluginGraphicsCallbacks, which adds a row once per module. The event functions
 * then walk the rows in load order. The service table has to be installed first, since without it
 * no plug-in is found and no graphics device is seen.
 */
#include "Runtime/Misc/NativePlugins.h"
#include <dlfcn.h>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"

namespace
{
typedef void (*SetGraphicsDeviceFunction)(void* device, int deviceKind, int eventKind);
typedef void (*RenderEventFunction)(int eventID);

struct PluginRow
{
    // The dlopen handle, which identifies the row. It is not closed here, so the two function
    // pointers below stay valid.
    void* module;
    SetGraphicsDeviceFunction setGraphicsDevice;
    RenderEventFunction renderEvent;
};
typedef std::vector<PluginRow, stl_allocator<PluginRow, kMemManagerId> > PluginTable;

PluginTable& Table()
{
    // Built on first use, so the table does not depend on the order in which static objects of
    // other source files are constructed.
    static PluginTable s_Table;
    return s_Table;
}

NativePluginServices s_NativePluginServices;

bool HasGfxDevice() { return s_NativePluginServices.isGfxDevice != nullptr && s_NativePluginServices.isGfxDevice(); }

void InvalidateDeviceState()
{
    if (s_NativePluginServices.invalidateGfxDeviceState != nullptr)
        s_NativePluginServices.invalidateGfxDeviceState();
}

// dlsym hands back an object pointer; the plug-in's entry points are functions.
template<class Function>
Function LookUp(void* module, const char* name)
{
    // A missing symbol gives null, which is copied through as a null function pointer; callers
    // test for that before calling.
    void* symbol = dlsym(module, name);
    Function function = nullptr;
    static_assert(sizeof(function) == sizeof(symbol), "function and object pointers differ in size");
    std::memcpy(&function, &symbol, sizeof(function));
    return function;
}
}

void SetNativePluginServices(const NativePluginServices& services) { s_NativePluginServices = services; }
const NativePluginServices& GetNativePluginServices() { return s_NativePluginServices; }

const char* FindAndLoadPlugin(const char* name)
{
    if (name == nullptr || s_NativePluginServices.findNativePluginPath == nullptr)
        return nullptr;
    const char* path = s_NativePluginServices.findNativePluginPath(name);
    // The path finder answers with the name itself when it finds nothing, so equal text means "not
    // in the plug-in folders", not a usable path.
    if (path == nullptr || std::strcmp(path, name) == 0)
        return nullptr;
    // Opening the same library again yields the same handle, so a repeated import finds its
    // existing row and the device callback is not called a second time. When dlopen fails, no row
    // is added but the path is still returned.
    if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL))
        LoadPluginGraphicsCallbacks(module);
    return path;
}

int LoadPluginGraphicsCallbacks(void* module)
{
    if (module == nullptr)
        return -1;
    PluginTable& table = Table();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].module == module)
            return int(i);
    const PluginRow row = {module, LookUp<SetGraphicsDeviceFunction>(module, "VornaSetGraphicsDevice"),
                           LookUp<RenderEventFunction>(module, "VornaRenderEvent")};
    table.push_back(row);
    // Without a device at this point the initialize event is not sent; such a plug-in hears of a
    // device through NotifyPluginsDeviceEvent.
    if (row.setGraphicsDevice != nullptr && HasGfxDevice())
        row.setGraphicsDevice(s_NativePluginServices.getNativeGfxDevice ? s_NativePluginServices.getNativeGfxDevice() : nullptr,
                              s_NativePluginServices.getGfxDeviceKind ? s_NativePluginServices.getGfxDeviceKind() : 0, kGfxDeviceEventInitialize);
    return int(table.size() - 1);
}

void NotifyPluginsDeviceEvent(void* device, int deviceKind, int eventKind)
{
    // By index: a callback may load another plug-in and grow the table.
    for (size_t i = 0; i < Table().size(); ++i)
        if (SetGraphicsDeviceFunction function = Table()[i].setGraphicsDevice)
            function(device, deviceKind, eventKind);
}

void PluginRenderEvent(int eventID)
{
    if (!HasGfxDevice())
        return;
    for (size_t i = 0; i < Table().size(); ++i)
        if (RenderEventFunction function = Table()[i].renderEvent)
        {
            InvalidateDeviceState();
            function(eventID);
            InvalidateDeviceState();
        }
}

int GetNativePluginCount() { return int(Table().size()); }
