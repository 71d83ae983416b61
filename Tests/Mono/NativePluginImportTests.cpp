// A script's import of a native plug-in by its plain name resolves through the player's
// plug-in resolver (handed to the runtime by the Mono manager), which enters it in the table.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Mono/MonoTestEnvironment.h"

TEST(NativePluginImport, AScriptsImportOfAPluginResolvesThroughThePluginFolders)
{
    ScriptWorld world;
    NativePluginServices services;
    services.findNativePluginPath = [](const char* name) -> const char* {
        return std::string(name) == "DevicePlugin" ? VORNA_TEST_DEVICE_PLUGIN : name;
    };
    SetNativePluginServices(services);
    const int before = GetNativePluginCount();

    MonoImage* scripts = world.manager->GetAssemblyImage(2);
    ASSERT_NE(scripts, nullptr);
    MonoClass* klass = mono_class_from_name(scripts, "VornaTests", "PluginImport");
    ASSERT_NE(klass, nullptr);
    MonoMethod* answer = mono_class_get_method_from_name(klass, "Answer", 1);
    ASSERT_NE(answer, nullptr);
    int question = 20;
    void* args[] = {&question};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(answer, nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int*>(mono_object_unbox(result)), 41);
    // The runtime resolves an import once per process: a repeated run finds the row already there.
    EXPECT_GE(GetNativePluginCount(), 1) << "the plug-in has its row";
    EXPECT_LE(GetNativePluginCount(), before + 1) << "one row at most for one plug-in";
    SetNativePluginServices(NativePluginServices());
}
