#pragma once
// Managed exceptions raised from internal calls. Each formats its text (printf) into a
// per-thread buffer of 5120 bytes (longer texts are cut), creates the exception and
// raises it; none returns. Raising unwinds past native frames without running C++
// destructors: call these only where no object with a destructor and no held lock is in
// scope (generated bindings raise from their outer frame only).
#include "PlatformDependent/Win/MonoFunctions.h"

enum { kScriptingExceptionBufferSize = 5120 };

[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.NullReferenceException with an empty message; the object is not used.
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
// VornaEngine.VornaException of the engine image.
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The common body: the corlib exception nameSpace.name with the formatted text.
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The formatted text as the raise functions store it (cut to the buffer); for tests.
int FormatScriptingExceptionText(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
