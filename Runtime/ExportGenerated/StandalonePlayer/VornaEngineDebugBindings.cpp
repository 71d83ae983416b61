// The bodies of VornaEngine.Debug's internal calls.
#include "VornaEngineDebugBindings.gen.h"

#include "Platform/Win32/Shell.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// Lines are drawn only in an editor's scene view; the player has none.
void Debug_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&, const ColorRGBAf&, float, mono_byte) {}
// Pausing is an editor's; in the player the calls only check the thread.
void Debug_Break() {}
void Debug_DebugBreak() {}

// Script levels 0 (log) and 1 (warning); every other level is an error. The mode carries
// kDontExtractStacktrace, so the log's hook takes file and line from the calling script.
void Debug_Internal_Log(int32_t level, ICallString message, MonoObject* context)
{
    const int kind = level == 0 ? kScriptingLog : level == 1 ? kScriptingWarning : kScriptingError;
    DebugStringToFile(message.AsUTF8(), 0, __FILE__, __LINE__, kind | kDontExtractStacktrace,
                      GetScriptingObjectInstanceID(context));
}

void Debug_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    LogMonoException(exception, GetScriptingObjectInstanceID(context), "");
}

void Debug_ClearDeveloperConsole()
{
    if (GetDeveloperConsoleServices().clear != nullptr)
        GetDeveloperConsoleServices().clear();
}

mono_byte Debug_get_developerConsoleVisible()
{
    return GetDeveloperConsoleServices().isVisible != nullptr && GetDeveloperConsoleServices().isVisible();
}

void Debug_set_developerConsoleVisible(mono_byte visible)
{
    if (GetDeveloperConsoleServices().setHidden != nullptr)
        GetDeveloperConsoleServices().setHidden(!visible);
}

// False before the build settings are loaded.
mono_byte Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->m_IsDebugBuild;
}

// The player's log in the desktop's handler: "open" first, "edit" when that fails. The path
// is the handler's only argument, never part of a command line.
void Debug_OpenConsoleFile()
{
    const EngineString path = GetLogFilePath();
    WideString widePath;
    ConvertUTF8ToWideString(path.c_str(), int(path.size()), widePath);
    const intptr_t opened = reinterpret_cast<intptr_t>(
        ShellExecuteW(nullptr, u"open", widePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32)
        ShellExecuteW(nullptr, u"edit", widePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
