#pragma once
// Cursors of the stand-in: the shared system arrow, cursors made from a 32-bit colour bitmap
// (CreateIconIndirect), the cursor set over the player's windows (SetCursor) and their
// destruction. A cursor keeps its picture (top row first, 0xAARRGGBB) and hot spot; the back
// end in use turns it into a native cursor (SDL2) or keeps only the record (headless).
#include <vector>
#include "Platform/Win32/Bitmap.h"
#include "Runtime/Allocator/STLAllocator.h"

struct Win32Cursor
{
    int width = 0, height = 0;
    int hotspotX = 0, hotspotY = 0;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemDefaultId> > pixels; // top row first; empty for the arrow
    bool systemArrow = false;
    void* native = nullptr; // the back end's cursor
};

enum : int { SM_CXCURSOR = 13, SM_CYCURSOR = 14 };
// The system cursor size that SM_CXCURSOR and SM_CYCURSOR answer.
enum : int { kSystemCursorSize = 32 };

#define IDC_ARROW (reinterpret_cast<const char*>(32512))
// IDC_ARROW: the shared system arrow (the same handle on every call, never destroyed); null for
// any other name or a module's own resources.
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot, yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
// A cursor (fIcon FALSE) or icon from the colour bitmap's pixels and alpha (the monochrome mask
// is not used); the bitmaps stay the caller's. Null without a 32-bit colour bitmap or for a
// hot spot outside it.
HICON CreateIconIndirect(const ICONINFO* info);
// Destroys a cursor made by CreateIconIndirect (the current one is then no longer set); TRUE
// for the shared arrow without destroying it, FALSE for null or an unknown handle.
BOOL DestroyCursor(HCURSOR cursor);
// Shows the cursor over the player's windows (null: no cursor) and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// For tests of the cursor's users: the record of a live cursor (null for an unknown or
// destroyed handle), the number of cursors CreateIconIndirect has made and not destroyed, and
// the number it has made in the process's life.
const Win32Cursor* GetWin32Cursor(HCURSOR cursor);
int GetLiveCursorCount();
int GetMadeCursorCount();
