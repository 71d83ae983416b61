#pragma once
// Draws a dialog and every visible control inside it into a 32-bit pixel buffer, the way the
// SDL back end shows it: frames, text in "MS Shell Dlg" 8 (DejaVu Sans through FreeType), the
// banner bitmap, check marks, tabs, the list view with its selection and open drop-down lists
// (on top of everything). Main thread only.
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Allocator/STLAllocator.h"

struct DialogCanvas
{
    int width = 0, height = 0;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemDefaultId> > pixels; // 0xAARRGGBB, top row first
};

// Colours of the drawing (tests look for them).
enum : uint32_t
{
    kDialogFaceColor = 0xFFF0F0F0,
    kDialogFrameColor = 0xFF7A7A7A,
    kDialogDefaultFrameColor = 0xFF0078D7,
    kDialogWindowColor = 0xFFFFFFFF,
    kDialogTextColor = 0xFF000000,
    kDialogSelectionColor = 0xFF0078D7,
    kDialogSelectedTextColor = 0xFFFFFFFF,
};

// Resizes the canvas to the window's client size and draws it. False for a window that is gone.
bool RenderDialog(HWND dialog, DialogCanvas& canvas);
// Width in pixels of a one-line text in the dialog font (0 without the font).
int MeasureDialogText(const char* text);
// False when the font file could not be loaded (text is then left out of the drawing).
bool IsDialogFontLoaded();
