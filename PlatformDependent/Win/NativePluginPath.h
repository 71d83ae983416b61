#pragma once
// Where a native plug-in library of the game lies: the data folder's "Plugins" folder (its "x86"
// subfolder when there is one). Main thread; the managed runtime asks through its plug-in callback.
#include "Runtime/Utilities/EngineString.h"

// The plug-in's path when the library exists there, else the name unchanged (the runtime then
// searches as usual). The text stays valid until the next call.
const char* FindNativePluginPath(const char* pluginName);
