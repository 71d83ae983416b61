#pragma once
// Events and semaphores behind HANDLEs, with the platform's wait and close calls.
// Handles may be used from any thread; CloseHandle frees the object (no waiter may remain).
#include "Platform/Win32/Win32Types.h"

enum : DWORD { INFINITE = 0xFFFFFFFFu, WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFFu };

// A manual-reset event stays set until ResetEvent; an auto-reset one releases one waiter and
// clears itself. The name is ignored (events are not shared between processes here).
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Null with ERROR_INVALID_PARAMETER when initial is negative or above maximum, or maximum < 1.
HANDLE CreateSemaphoreA(void* security, LONG initialCount, LONG maximumCount, const char* name);
// FALSE (count unchanged) when the release would pass the maximum; previousCount may be null.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);
// WAIT_OBJECT_0 when signalled (taking a count or an auto-reset signal), WAIT_TIMEOUT after
// timeoutMs (INFINITE: no limit), WAIT_FAILED for an invalid handle.
DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
BOOL CloseHandle(HANDLE object);
