#pragma once
#include <vector>
// Reads a pixel of a native X window from the X server (what the display shows), apart from
// every other file so that Xlib's macros stay here.
// False when there is no display or the window cannot be read.
bool ReadXWindowPixel(unsigned long window, int x, int y, unsigned char rgb[3]);
// Asks the mapped top-level window of a process (its _NET_WM_PID) to close, as a window manager
// does (WM_DELETE_WINDOW); false while the process shows no such window.
bool CloseXWindowOfProcess(int pid);
// The size of the mapped top-level window of a process; false while it shows none.
bool GetXWindowSizeOfProcess(int pid, int* width, int* height);
// Reads the whole client area of the mapped top-level window of a process (top row first, 3 bytes a
// pixel) with its size; false while it shows none or it cannot be read.
bool GrabXWindowOfProcess(int pid, int* width, int* height, std::vector<unsigned char>& rgb);
// The same rectangle as the screen shows it (read from the root window: a window above it counts).
bool GrabXScreenOverWindowOfProcess(int pid, int* width, int* height, std::vector<unsigned char>& rgb);
// The mapped top-level window of a process on an open connection (an Xlib Display*), or 0.
unsigned long FindXWindowOfProcess(void* display, int pid);
