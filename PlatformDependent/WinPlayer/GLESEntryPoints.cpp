/*
 * Fills the shared entry-point table from the emulation libraries and keeps their handles. The
 * name table and the log-line tables expand from one macro list, as the slot enum does, so one
 * index fits them all. Either loader must succeed before a device looks up its functions in the
 * table.
 */
#include "PlatformDependent/WinPlayer/GLESEntryPoints.h"
#include "Runtime/Utilities/LogAssert.h"

GLESEntryPoints gGLESEntryPoints;

namespace
{
HMODULE s_GLESLibrary = nullptr;
HMODULE s_EGLLibrary = nullptr;

#define VORNA_GLES_NAME(name) #name,
const char* const kNames[kGLESEntryPointCount] = {VORNA_GLES_ENTRY_POINTS(VORNA_GLES_NAME)};
#undef VORNA_GLES_NAME
// One fixed log line per name and library.
#define VORNA_GLES_LINE(name) "  loaded GLES: " #name "\n",
const char* const kGLESLines[kGLESEntryPointCount] = {VORNA_GLES_ENTRY_POINTS(VORNA_GLES_LINE)};
#undef VORNA_GLES_LINE
#define VORNA_EGL_LINE(name) "  loaded EGL: " #name "\n",
const char* const kEGLLines[kGLESEntryPointCount] = {VORNA_GLES_ENTRY_POINTS(VORNA_EGL_LINE)};
#undef VORNA_EGL_LINE
#define VORNA_GLES2_LINE(name) "  loaded GLES2: " #name "\n",
const char* const kGLES2Lines[kGLESEntryPointCount] = {VORNA_GLES_ENTRY_POINTS(VORNA_GLES2_LINE)};
#undef VORNA_GLES2_LINE

// Looks every name up in slot order; each one found is logged, then stored.
void LoadEntryPoints(HMODULE library, const char* const* lines)
{
    for (int slot = 0; slot < kGLESEntryPointCount; ++slot)
    {
        // A name the library does not export leaves its slot as it was, so a second pass over
        // another library adds to the first.
        if (FARPROC address = GetProcAddress(library, kNames[slot]))
        {
            LogPrintf("%s", lines[slot]);
            gGLESEntryPoints.slots[slot] = address;
        }
    }
}
}

const char* GetGLESEntryPointName(int slot)
{
    // Slot 0 gives "eglGetError"; -1 and kGLESEntryPointCount both give null.
    return slot >= 0 && slot < kGLESEntryPointCount ? kNames[slot] : nullptr;
}

bool LoadGLESLibrary()
{
    s_GLESLibrary = LoadLibraryW(u"libGLES_CM.dll");
    if (s_GLESLibrary == nullptr)
    {
        LogPrintf("Can't find libGLES_CM.dll\n");
        return false;
    }
    LoadEntryPoints(s_GLESLibrary, kGLESLines);
    return true;
}

bool LoadGLES2Libraries()
{
    s_GLESLibrary = LoadLibraryW(u"libGLESv2.dll");
    if (s_GLESLibrary == nullptr)
    {
        LogPrintf("Can't find libGLESv2.dll\n");
        return false;
    }
    // No slot is written until both libraries are open, so a failure here leaves the table
    // unchanged.
    s_EGLLibrary = LoadLibraryW(u"libEGL.dll");
    if (s_EGLLibrary == nullptr)
    {
        LogPrintf("Can't find libEGL.dll\n");
        return false;
    }
    // The later pass overwrites, so libGLESv2 must come second to win a name that both libraries
    // export.
    LoadEntryPoints(s_EGLLibrary, kEGLLines);
    LoadEntryPoints(s_GLESLibrary, kGLES2Lines);
    return true;
}

void ResetGLESEntryPointsForTesting()
{
    for (FARPROC& slot : gGLESEntryPoints.slots)
        slot = nullptr;
    // The slots are cleared first because their addresses point into the libraries released here.
    HMODULE* handles[2] = {&s_GLESLibrary, &s_EGLLibrary};
    for (HMODULE* handle : handles)
    {
        if (*handle != nullptr)
            FreeLibrary(*handle);
        *handle = nullptr;
    }
}
