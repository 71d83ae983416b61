#include "PlatformDependent/Win/NativePluginPath.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
EngineString& LastPluginPath()
{
    static EngineString* path = new EngineString(); // returned text must outlive exit handlers
    return *path;
}
}

const char* FindNativePluginPath(const char* pluginName)
{
    if (pluginName == nullptr)
        return nullptr;
    EngineString folder = AppendPathName(GetAppDataPath(), "Plugins");
    if (IsDirectoryCreated(folder + "/x86"))
        folder += "/x86";
    const EngineString path = AppendPathNameExtension(AppendPathName(folder, pluginName), "dll");
    if (IsFileCreated(path))
        LastPluginPath() = path;
    else
        LastPluginPath() = pluginName;
    return LastPluginPath().c_str();
}
