#pragma once
// Included by the main file of each executable that starts the managed runtime and its window
// system (the player, the data-folder tool). The managed runtime and the desktop bus SDL opens
// keep their own allocations until the process ends; the leak checker of sanitizer builds is
// told so, naming those system libraries only (nothing of the engine is suppressed). The
// runtime's debugger agent keeps strings formatted by the C library's vasprintf, whose frame
// ends the leak checker's stack walk before the runtime's frames; the engine never calls it. The
// function is unused in other builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:__vasprintf_internal\n";
}
