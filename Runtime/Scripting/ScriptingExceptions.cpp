#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Plain storage: nothing here has a destructor that the raise would skip.
thread_local char tExceptionText[kScriptingExceptionBufferSize];

[[noreturn]] void RaiseFromImage(MonoImage* image, const char* nameSpace, const char* name)
{
    MonoException* exception = mono_exception_from_name_msg(image, nameSpace, name, tExceptionText);
    mono_raise_exception(exception);
    __builtin_unreachable();
}

void FormatText(const char* format, va_list args)
{
    std::vsnprintf(tExceptionText, sizeof(tExceptionText), format, args);
}
}

int FormatScriptingExceptionText(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, kScriptingExceptionBufferSize, format, args);
    va_end(args);
    return length;
}

#define VORNA_DEFINE_RAISE(function, nameSpace, name) \
    void function(const char* format, ...)           \
    {                                                 \
        va_list args;                                 \
        va_start(args, format);                       \
        FormatText(format, args);                     \
        va_end(args);                                 \
        RaiseFromImage(mono_get_corlib(), nameSpace, name); \
    }

VORNA_DEFINE_RAISE(RaiseNullException, "System", "NullReferenceException")
VORNA_DEFINE_RAISE(RaiseArgumentException, "System", "ArgumentException")
VORNA_DEFINE_RAISE(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
VORNA_DEFINE_RAISE(RaiseSecurityException, "System.Security", "SecurityException")
#undef VORNA_DEFINE_RAISE

void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatText(format, args);
    va_end(args);
    RaiseFromImage(mono_get_corlib(), nameSpace, name);
}

void RaiseNullExceptionObject(MonoObject*)
{
    tExceptionText[0] = '\0';
    RaiseFromImage(mono_get_corlib(), "System", "NullReferenceException");
}

void RaiseEngineException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatText(format, args);
    va_end(args);
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager != nullptr ? manager->GetAssemblyImage(MonoManager::kEngineAssembly) : nullptr;
    if (engine == nullptr)
        RaiseFromImage(mono_get_corlib(), "System", "Exception");
    RaiseFromImage(engine, "VornaEngine", "VornaException");
}
