/*
 * Ties a small heap record to a window: the record's address travels through the creation
 * parameter into the window's extra bytes, where the window procedure finds it again. Whichever
 * side destroys the window, WM_DESTROY clears the record's handle, so the record can outlive the
 * window and still be released later. The window class is shared through a count that each
 * successful creation raises and each release lowers.
 */
#include "PlatformDependent/WinPlayer/BatchModeWindow.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/WinPlayer/PlayerMainWndProc.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const WCHAR kBatchModeWindowClass[] = u"Vorna.BatchModeWindow";
int g_ClassCount = 0;

EngineString LastErrorText()
{
    return ErrorCodeToMessage(GetLastError());
}

LRESULT BatchModeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        BatchModeWindow* record = static_cast<BatchModeWindow*>(create->lpCreateParams);
        record->window = window;
        // SetWindowLongPtrW returns the previous value, which is 0 for a new window. Only a last
        // error cleared beforehand tells that 0 from a failure.
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(record)) == 0 && GetLastError() != ERROR_SUCCESS)
        {
            ErrorString(Format("Failed to initialize batch mode window: %s", LastErrorText().c_str()).c_str());
            // Returning -1 from WM_CREATE makes CreateWindowExW return null, so the creator frees
            // the record.
            return -1;
        }
        return 0;
    }
    if (message != WM_DESTROY && message != WM_CLOSE)
        return DefWindowProcW(window, message, wParam, lParam);

    SetLastError(ERROR_SUCCESS);
    BatchModeWindow* record = reinterpret_cast<BatchModeWindow*>(GetWindowLongPtrW(window, 0));
    // A null record without an error is accepted: it is what the slot holds before WM_CREATE fills
    // it.
    if (record == nullptr && GetLastError() != ERROR_SUCCESS)
    {
        PlayerQuit(true, true);
        ShowFatalErrorAndExit("Invalid batch mode window handle.");
    }
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        // Clearing the handle keeps DestroyBatchModeWindow from destroying the window a second
        // time after it was closed by message.
        if (record != nullptr)
            record->window = nullptr;
        SetWindowLongPtrW(window, 0, 0);
        return 0;
    }
    // The window goes away only when PlayerQuit agrees; otherwise WM_CLOSE is swallowed here and
    // the window stays.
    if (PlayerQuit(true, false) && !DestroyWindow(window))
        ErrorString(Format("Failed to destroy batch mode window: %s\n", LastErrorText().c_str()).c_str());
    return 0;
}

bool RegisterBatchModeWindowClass()
{
    // The platform's shell library has no version to check here: every supported system has it.
    if (g_ClassCount == 0)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = BatchModeWindowProc;
        windowClass.cbWndExtra = sizeof(void*); // the record's address (4 bytes in a 32-bit build)
        windowClass.hInstance = GetInstanceHandle();
        windowClass.lpszClassName = kBatchModeWindowClass;
        if (RegisterClassExW(&windowClass) == 0)
        {
            ErrorString(Format("Failed to register batch mode window class: %s", LastErrorText().c_str()).c_str());
            return false;
        }
    }
    ++g_ClassCount;
    return true;
}

void ReleaseBatchModeWindowClass()
{
    // From count 2 this only drops to 1; from 1 it reaches 0 and goes on to unregister.
    if (g_ClassCount <= 0 || --g_ClassCount > 0)
        return;
    if (!UnregisterClassW(kBatchModeWindowClass, GetInstanceHandle()))
        ErrorString(Format("Failed to unregister batch mode window class: %s\n", LastErrorText().c_str()).c_str());
}
}

BatchModeWindow* CreateBatchModeWindow(const WCHAR* title)
{
    if (!RegisterBatchModeWindowClass())
        return nullptr;
    BatchModeWindow* record = static_cast<BatchModeWindow*>(VORNA_MALLOC_NULL(kMemDefault, sizeof(BatchModeWindow)));
    if (record == nullptr)
    {
        ErrorString("Failed to create batch mode window: Out of memory.");
        ReleaseBatchModeWindowClass();
        return nullptr;
    }
    record->window = nullptr;
    HWND window = CreateWindowExW(0, kBatchModeWindowClass, title, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, GetInstanceHandle(), record);
    if (window == nullptr)
    {
        ErrorString(Format("Failed to create batch mode window: %s", LastErrorText().c_str()).c_str());
        VORNA_FREE(kMemDefault, record);
        ReleaseBatchModeWindowClass();
        return nullptr;
    }
    return record;
}

void DestroyBatchModeWindow(BatchModeWindow* record)
{
    if (record == nullptr)
        return;
    // DestroyWindow runs the WM_DESTROY branch before it returns, and that branch writes to the
    // record. The record must therefore be freed after it, and the class released last, once its
    // window is gone.
    if (record->window != nullptr && !DestroyWindow(record->window))
        ErrorString(Format("Failed to destroy batch mode window: %s\n", LastErrorText().c_str()).c_str());
    VORNA_FREE(kMemDefault, record);
    ReleaseBatchModeWindowClass();
}
