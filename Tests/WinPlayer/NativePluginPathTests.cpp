// Plug-in search in the data folder's "Plugins" folder and its "x86" subfolder.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include "PlatformDependent/Win/NativePluginPath.h"
#include "PlayerProcess.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"

namespace
{
// Builds a data folder step by step and checks which path the plug-in search returns after each
// step. The folder reaches the search through a callback that returns this global, so it is set
// before the callback is registered.
EngineString g_DataFolder;
EngineString DataFolder() { return g_DataFolder; }
}

TEST(NativePluginPath, PluginsFolderAndItsX86Subfolder)
{
    TempFolder temp;
    const std::string data = temp.Path().c_str();
    g_DataFolder = data.c_str();
    SetDataPathCallbacks(&DataFolder, nullptr);
    mkdir((data + "/Plugins").c_str(), 0755);
    WriteTextFile(data + "/Plugins/Foo.dll", "");
    EXPECT_EQ(data + "/Plugins/Foo.dll", FindNativePluginPath("Foo"));
    // A plug-in that is not found gives back the name as it was passed.
    EXPECT_STREQ("Missing", FindNativePluginPath("Missing"));

    // Plugins/Foo.dll still exists, but the empty subfolder alone hides it.
    mkdir((data + "/Plugins/x86").c_str(), 0755);
    EXPECT_STREQ("Foo", FindNativePluginPath("Foo")) << "with x86 only that folder is searched";
    WriteTextFile(data + "/Plugins/x86/Foo.dll", "");
    const char* first = FindNativePluginPath("Foo");
    EXPECT_EQ(data + "/Plugins/x86/Foo.dll", first);
    SetDataPathCallbacks(nullptr, nullptr);
}
