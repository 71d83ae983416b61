#pragma once
// Bounded reads of the system's own files (procfs, sysfs, /etc) below a root that tests replace.
#include <cstddef>
#include "Runtime/Utilities/EngineString.h"

// The folder system paths are read under; "/" by default. Not to be changed while other threads read.
void SetSystemFilesRoot(const EngineString& root);
EngineString GetSystemFilesRoot();

// Reads at most maxBytes of a regular file below the root ("proc/cpuinfo"); the text ends at its
// first NUL. False when the file is missing, unreadable, not a regular file or longer than maxBytes.
bool ReadSystemFile(const char* relativePath, EngineString& text, size_t maxBytes = 64 * 1024);
// The names in a folder below the root, unsorted; empty when it cannot be read.
void ListSystemFolder(const char* relativePath, void (*visit)(const char* name, void* context), void* context);
// Blanks, tabs and line ends trimmed from both ends.
EngineString TrimSystemValue(const EngineString& text);
