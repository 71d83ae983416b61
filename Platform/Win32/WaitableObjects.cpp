/*
 * Implements events and semaphores as one heap object with a mutex and a condition variable, and
 * lets device files share the same handle type. Setting an event or releasing a semaphore changes
 * the state under the object's lock and wakes waiters; WaitForSingleObject sleeps until TryTake
 * lets it through. The creating calls hand the object to the caller, and CloseHandle frees it.
 */
#include "Platform/Win32/WaitableObjects.h"
#include <chrono>
#include <condition_variable>
#include <mutex>

struct Win32Object
{
    enum Kind { kEvent, kSemaphore, kDevice } kind;
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false; // events
    LONG count = 0;         // semaphores
    LONG maximum = 0;
    void* device = nullptr;                // device files
    void (*closeDevice)(void*) = nullptr;

    // Under lock: true when a waiter may pass now (and takes what it passes with).
    bool TryTake()
    {
        // A device carries no signal, so a wait on one with a timeout runs its full length and
        // gives WAIT_TIMEOUT.
        if (kind == kDevice)
            return false;
        if (kind == kSemaphore)
        {
            if (count == 0)
                return false;
            --count;
            return true;
        }
        if (!signalled)
            return false;
        // The waiter that sees an auto-reset signal clears it under the same lock, so a second
        // waiter cannot pass on it.
        if (!manualReset)
            signalled = false;
        return true;
    }
};

namespace
{
Win32Object* ObjectOf(HANDLE handle, Win32Object::Kind kind)
{
    if (handle == nullptr || handle->kind != kind)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return handle;
}
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*)
{
    Win32Object* event = new Win32Object();
    event->kind = Win32Object::kEvent;
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    return event;
}

BOOL SetEvent(HANDLE handle)
{
    Win32Object* event = ObjectOf(handle, Win32Object::kEvent);
    if (event == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = true;
    // A manual-reset signal stays, so the whole group of waiters may pass; an auto-reset one lets
    // a single waiter through.
    event->manualReset ? event->changed.notify_all() : event->changed.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    Win32Object* event = ObjectOf(handle, Win32Object::kEvent);
    if (event == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = false;
    return TRUE;
}

HANDLE CreateSemaphoreA(void*, LONG initialCount, LONG maximumCount, const char*)
{
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Win32Object* semaphore = new Win32Object();
    semaphore->kind = Win32Object::kSemaphore;
    semaphore->count = initialCount;
    semaphore->maximum = maximumCount;
    return semaphore;
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount)
{
    Win32Object* semaphore = ObjectOf(handle, Win32Object::kSemaphore);
    if (semaphore == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(semaphore->lock);
    // Comparing with the room left avoids an overflow in count + releaseCount. With maximum 5 and
    // count 3, a release of 2 fits and one of 3 is refused.
    if (releaseCount < 1 || releaseCount > semaphore->maximum - semaphore->count)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (previousCount != nullptr)
        *previousCount = semaphore->count;
    semaphore->count += releaseCount;
    // Several waiters may pass after one release; those that find the count at 0 again go back to
    // sleep.
    semaphore->changed.notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    if (handle == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> guard(handle->lock);
    if (timeoutMs == INFINITE)
    {
        handle->changed.wait(guard, [&] { return handle->TryTake(); });
        return WAIT_OBJECT_0;
    }
    // TryTake runs before the first sleep, so a timeout of 0 polls: it takes what is there or
    // gives WAIT_TIMEOUT at once.
    return handle->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return handle->TryTake(); })
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

HANDLE CreateDeviceHandle(void* device, void (*closeDevice)(void* device))
{
    Win32Object* object = new Win32Object();
    object->kind = Win32Object::kDevice;
    object->device = device;
    object->closeDevice = closeDevice;
    return object;
}

void* DeviceOfHandle(HANDLE handle, void (*closeDevice)(void* device))
{
    // The close function doubles as the device's type tag: only a caller naming the same one gets
    // the pointer back.
    if (handle == nullptr || handle == reinterpret_cast<HANDLE>(intptr_t(-1)) || handle->kind != Win32Object::kDevice ||
        handle->closeDevice != closeDevice)
        return nullptr;
    return handle->device;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == reinterpret_cast<HANDLE>(intptr_t(-1)))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The device is closed first, while the object still holds its pointer.
    if (handle->kind == Win32Object::kDevice && handle->closeDevice != nullptr)
        handle->closeDevice(handle->device);
    delete handle;
    return TRUE;
}
