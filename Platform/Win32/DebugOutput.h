#pragma once
// The debugger output of the platform layer: text for a developer watching the process, written
// to the standard error stream on this platform.

void OutputDebugStringA(const char* text);
