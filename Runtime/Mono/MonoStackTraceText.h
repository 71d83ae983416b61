#pragma once
// Managed stack-trace text: locations and engine post-processing.
#include "Runtime/Utilities/EngineString.h"

// The file and line of the first location written as "(at <file>:<line>)". When that file
// lies outside the current directory and is absolute ("/" or "\" first, or ":" second), the
// first later location whose file is relative is taken instead. Leaves file and line
// unchanged when the text holds no location.
void ExtractFileAndLineFromStackTrace(const EngineString& stackTrace, EngineString& file, int& line);

// The engine's managed post-processing of a stack trace (StackTraceUtility.PostprocessStacktrace);
// the text unchanged when the engine assembly is not loaded; empty when the call throws
// (logged as "Failed to postprocess stacktrace\n").
EngineString PostprocessStackTraceText(const EngineString& stackTrace);
