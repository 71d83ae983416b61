#pragma once
// The hidden window batch mode runs on instead of the main window: never shown, it closes
// through the quit protocol and ends the message loop when destroyed. Main thread only.
#include "Platform/Win32/Win32Types.h"

struct BatchModeWindow
{
    HWND window;
};

// Registers (or counts) the class "Vorna.BatchModeWindow" and creates a window of it; null on
// failure (logged; the caller reports "Failed to create batch mode window.").
BatchModeWindow* CreateBatchModeWindow(const WCHAR* title);
// Destroys the window when it still exists, frees the record, unregisters the class at count 0.
void DestroyBatchModeWindow(BatchModeWindow* window);
