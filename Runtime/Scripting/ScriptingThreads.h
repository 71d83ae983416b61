#pragma once
// The table of threads other than the main thread that are attached to the runtime while
// they call managed code (the audio mixer's script filters): at most 4 threads, nestable.
#include <cstdint>
#include "PlatformDependent/Win/MonoFunctions.h"

enum { kMaxScriptingThreads = 4 };

// Attaches the calling thread to `domain` on its first entry and counts nested entries.
// Returns a non-zero thread key, or 0 when all entries are taken (nothing attached: the
// caller must not run managed code; the first refusal is logged).
uintptr_t ScriptingThreadEnter(MonoDomain* domain);
// Counts one entry down and detaches the thread at 0. False when the thread is not in the table.
bool ScriptingThreadLeave();
