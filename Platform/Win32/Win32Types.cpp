/*
 * Keeps the last error code, turns codes into text and supplies the millisecond clock. The error
 * code is thread-local, so a failure on one thread does not disturb what another reads. A code
 * stays until the same thread sets another, which is why it means something only after a call has
 * reported failure.
 */
#include "Platform/Win32/Win32Types.h"
#include <chrono>
#include "Platform/Win32/GDI.h"

namespace
{
thread_local DWORD t_LastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_LastError; }

void SetLastError(DWORD code) { t_LastError = code; }

const char* GetSystemErrorText(DWORD code)
{
    switch (code)
    {
    case ERROR_SUCCESS: return "The operation completed.";
    case ERROR_FILE_NOT_FOUND: return "No such file or registry entry.";
    case ERROR_ACCESS_DENIED: return "Access is refused.";
    case ERROR_INVALID_HANDLE: return "The handle is not valid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Out of memory.";
    case ERROR_NO_MORE_FILES: return "No more entries.";
    case ERROR_INVALID_PARAMETER: return "A parameter is not valid.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area is too small.";
    case ERROR_MOD_NOT_FOUND: return "The library was not found.";
    case ERROR_PROC_NOT_FOUND: return "The library has no entry point of that name.";
    case ERROR_BAD_ARGUMENTS: return "An argument is out of range.";
    case ERROR_ALREADY_EXISTS: return "The object exists already.";
    case ERROR_MORE_DATA: return "The buffer is too small for the data.";
    case ERROR_CANNOT_FIND_WND_CLASS: return "No window class of that name.";
    case ERROR_CLASS_ALREADY_EXISTS: return "A window class of that name exists already.";
    case ERROR_CLASS_DOES_NOT_EXIST: return "The window class does not exist.";
    case ERROR_CLASS_HAS_WINDOWS: return "Windows of the class still exist.";
    case ERROR_INVALID_INDEX: return "The window-memory index is out of range.";
    case ERROR_INVALID_WINDOW_HANDLE: return "The window handle is not valid.";
    case ERROR_DLL_INIT_FAILED: return "A library failed to initialise.";
    case ERROR_REGISTRY_CORRUPT: return "The registry store is damaged.";
    case ERROR_DEVICE_NOT_CONNECTED: return "The device is not connected.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The file has no version resource.";
    // Codes outside this table are passed on to the EGL error texts.
    default: return GetEGLErrorText(code);
    }
}

DWORD GetTickCount()
{
    // The clock starts at the first call, which therefore gives about 0. It is steady, so changes
    // of the system time do not move it. The 32-bit result wraps after about 49.7 days; unsigned
    // differences survive that: from 4294967290 to 10 is 16 ms.
    static const auto start = std::chrono::steady_clock::now();
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                     .count());
}
