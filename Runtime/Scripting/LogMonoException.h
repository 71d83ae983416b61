#pragma once
// Managed exceptions in the log.
#include "PlatformDependent/Win/MonoFunctions.h"

// Logs a managed exception as an exception entry (mode 0x20104): prefix + the exception's
// message, its managed stack trace, and the file and line of its first project frame.
// When the engine's text extraction itself throws, logs that instead.
void LogMonoException(MonoObject* exception, int contextInstanceID, const char* prefix);
