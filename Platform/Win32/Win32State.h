#pragma once
// Internal state shared by the stand-in's window and message files (not for other layers).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

struct PendingSend
{
    MSG message;
    LRESULT result;
    bool done;
};

// One per thread that touched messages or created a window.
struct ThreadQueue
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<PendingSend*> sent; // from other threads, waiting for this thread
    bool quitPosted = false;
    int quitCode = 0;
    HWND active = nullptr; // owned by this thread; touched only by it
    HWND focus = nullptr;
    // The backend's native events were pumped in this turn of the thread's message loop (since
    // its last PeekMessage that found nothing); owned by this thread.
    bool pumpedThisTurn = false;
};

struct Win32Class
{
    WideString name;
    UINT style;
    WNDPROC proc;
    int extraBytes;
    int windows;
};

struct Win32Window
{
    std::shared_ptr<Win32Class> windowClass;
    std::shared_ptr<ThreadQueue> queue;
    WNDPROC proc;
    DWORD style;
    bool visible;
    RECT rect;
    WideString title;
    std::vector<unsigned char> extra;
    LONG_PTR userData;
    // A child window's parent (its rect is in the parent's client coordinates); a top-level
    // window's owner. Null for none.
    HWND parent = nullptr;
    bool enabled = true;
    int controlId = 0; // a child's ID (the menu argument of CreateWindowExW)
};

// Guards the class and window tables (never held while a window procedure runs). Lock order:
// the table lock before any queue lock; no table call is made while a queue lock is held.
std::recursive_mutex& Win32TableLock();
// The calling thread's queue, created on first use.
const std::shared_ptr<ThreadQueue>& CurrentThreadQueue();
// The queue of a living window; null otherwise.
std::shared_ptr<ThreadQueue> QueueOfWindow(HWND window);
// The procedure of a living window; null otherwise.
WNDPROC ProcOfWindow(HWND window);
// Drops the window's posted messages from its queue (it is being destroyed).
void DropMessagesFor(HWND window);
EngineString WideToUTF8(const WCHAR* text);
// The living children (children true) or owned top-level windows of a window, oldest first.
typedef std::vector<HWND, stl_allocator<HWND, kMemDefaultId> > WindowList;
WindowList GetRelatedWindows(HWND window, bool children);
// Called by MsgWaitForMultipleObjects before it waits: draws what changed in the layer's own
// dialogs (installed by the dialog layer; null: nothing to draw).
void SetPendingPaintHandler(void (*handler)());

// Device files behind HANDLEs: CloseHandle calls closeDevice (which also tells the kinds of
// device apart). DeviceOfHandle gives null for any other handle.
HANDLE CreateDeviceHandle(void* device, void (*closeDevice)(void* device));
void* DeviceOfHandle(HANDLE handle, void (*closeDevice)(void* device));
// The SDL joystick (instance ID) behind a joystick path of the raw-input list, compared without
// regard to case; -1 for none. mouseOrKeyboard tells the system's own devices.
int32_t FindSDLJoystickByPath(const WCHAR* path, bool& mouseOrKeyboard);
// Starts SDL's joystick subsystem once (it stays for the process).
bool EnsureSDLJoysticks();
