// The native plug-in table over two plug-in libraries built for the tests: resolving a
// plug-in by name, the rows with and without the device callback, device and render events.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <string>
#include <vector>
#include "Runtime/Misc/NativePlugins.h"

namespace
{
// The plug-in folders of the test: the two fixtures by their plain names.
const char* FindTestPlugin(const char* name)
{
    if (std::string(name) == "DevicePlugin")
        return VORNA_TEST_DEVICE_PLUGIN;
    if (std::string(name) == "RenderEventPlugin")
        return VORNA_TEST_RENDER_EVENT_PLUGIN;
    return name;
}

bool s_HasDevice = false;
std::vector<std::string> s_Calls;
int s_NativeDevice = 0;

NativePluginServices TestServices()
{
    NativePluginServices services;
    services.findNativePluginPath = &FindTestPlugin;
    services.isGfxDevice = [] { return s_HasDevice; };
    services.getNativeGfxDevice = []() -> void* { return &s_NativeDevice; };
    services.getGfxDeviceKind = [] { return 2; };
    services.invalidateGfxDeviceState = [] { s_Calls.push_back("invalidate"); };
    return services;
}

// A variable of a loaded fixture.
template<class T>
T& PluginVariable(const char* path, const char* name)
{
    void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr) << path;
    T* variable = static_cast<T*>(dlsym(module, name));
    EXPECT_NE(variable, nullptr) << name;
    dlclose(module);
    return *variable;
}

class NativePluginsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_HasDevice = true;
        s_Calls.clear();
        SetNativePluginServices(TestServices());
    }
    void TearDown() override { SetNativePluginServices(NativePluginServices()); }
};
}

// One sequence: the table belongs to the process and only grows, so each fixture is added once.
TEST_F(NativePluginsTest, PluginsAreEnteredOnceWithTheirCallbacksAndReceiveDeviceAndRenderEvents)
{
    // The plug-ins stay in the process's table, so the sequence can only run once per process
    // (a repeated run would find every row already there).
    static bool s_Ran = false;
    if (s_Ran)
        GTEST_SKIP() << "the plug-in table belongs to the process: this sequence runs once in it";
    s_Ran = true;
    // A plug-in without the device callback still gets a row, for its render events.
    const int before = GetNativePluginCount();
    s_HasDevice = false;
    EXPECT_STREQ(FindAndLoadPlugin("RenderEventPlugin"), VORNA_TEST_RENDER_EVENT_PLUGIN);
    EXPECT_EQ(GetNativePluginCount(), before + 1);

    // With a device, a plug-in's device callback runs at once: initialise, with the device and its kind.
    s_HasDevice = true;
    EXPECT_STREQ(FindAndLoadPlugin("DevicePlugin"), VORNA_TEST_DEVICE_PLUGIN);
    EXPECT_EQ(GetNativePluginCount(), before + 2);
    int& deviceCalls = PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_DeviceCalls");
    EXPECT_EQ(deviceCalls, 1);
    EXPECT_EQ(PluginVariable<void*>(VORNA_TEST_DEVICE_PLUGIN, "g_LastDevice"), &s_NativeDevice);
    EXPECT_EQ(PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_LastDeviceKind"), 2);
    EXPECT_EQ(PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_LastDeviceEvent"), kGfxDeviceEventInitialize);

    // Resolving again finds the row; a name outside the plug-in folders is left to the runtime.
    EXPECT_STREQ(FindAndLoadPlugin("DevicePlugin"), VORNA_TEST_DEVICE_PLUGIN);
    EXPECT_EQ(FindAndLoadPlugin("libm.so.6"), nullptr);
    EXPECT_EQ(GetNativePluginCount(), before + 2);
    EXPECT_EQ(deviceCalls, 1);
    EXPECT_EQ(LoadPluginGraphicsCallbacks(nullptr), -1);

    // Render events: none without a device; with one, every row's callback in table order,
    // the device's state forgotten around each.
    int& deviceRenders = PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_RenderEventCount");
    int* deviceEvents = &PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_RenderEvents");
    int& renderOnly = PluginVariable<int>(VORNA_TEST_RENDER_EVENT_PLUGIN, "g_RenderEventCount");
    s_HasDevice = false;
    PluginRenderEvent(7);
    EXPECT_EQ(deviceRenders, 0);
    EXPECT_EQ(renderOnly, 0);
    s_HasDevice = true;
    PluginRenderEvent(9);
    EXPECT_EQ(deviceRenders, 1);
    EXPECT_EQ(deviceEvents[0], 9);
    EXPECT_EQ(renderOnly, 1);
    EXPECT_EQ(PluginVariable<int>(VORNA_TEST_RENDER_EVENT_PLUGIN, "g_LastRenderEvent"), 9);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"invalidate", "invalidate", "invalidate", "invalidate"}));

    // Device events reach every row that has the callback.
    NotifyPluginsDeviceEvent(&s_NativeDevice, 2, kGfxDeviceEventShutdown);
    EXPECT_EQ(deviceCalls, 2);
    EXPECT_EQ(PluginVariable<int>(VORNA_TEST_DEVICE_PLUGIN, "g_LastDeviceEvent"), kGfxDeviceEventShutdown);
}
