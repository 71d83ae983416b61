/*
 * Keeps the set of live cursors and the current one, and passes changes on to the back end.
 * Handles are plain pointers, so SetCursor, DestroyCursor and GetWin32Cursor look them up before
 * using them. One mutex guards the records, while the back end is called outside it. Cursors come
 * from CreateIconIndirect and go through DestroyCursor; the arrow is a static object outside the
 * set.
 */
#include "Platform/Win32/Cursor.h"
#include "Platform/Win32/Win32Backend.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include <algorithm>
#include <mutex>
#include <set>

namespace
{
std::mutex s_CursorLock;
Win32Cursor s_Arrow;
std::set<Win32Cursor*, std::less<Win32Cursor*>, stl_allocator<Win32Cursor*, kMemDefaultId> > s_LiveCursors;
Win32Cursor* s_Current = nullptr;
int s_MadeCursors = 0;

Win32Cursor* ArrowCursor()
{
    s_Arrow.systemArrow = true;
    return &s_Arrow;
}

// Compares addresses without reading through them, so a destroyed handle can be tested too. The
// caller holds s_CursorLock.
bool IsKnownCursor(Win32Cursor* cursor)
{
    return cursor == &s_Arrow || s_LiveCursors.count(cursor) != 0;
}
} // namespace

HCURSOR LoadCursorA(HINSTANCE instance, const char* name)
{
    if (instance != nullptr || name != IDC_ARROW)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(s_CursorLock);
    return ArrowCursor();
}

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (info == nullptr || info->hbmColor == nullptr || info->hbmColor->bitsPerPixel != 32)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const Win32Bitmap& color = *info->hbmColor;
    // The hot spot must lie on a pixel: a width of 32 allows 0 to 31.
    if (info->xHotspot >= DWORD(color.width) || info->yHotspot >= DWORD(color.height))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Win32Cursor* cursor = VORNA_NEW(Win32Cursor, kMemDefault)();
    cursor->width = color.width;
    cursor->height = color.height;
    cursor->hotspotX = int(info->xHotspot);
    cursor->hotspotY = int(info->yHotspot);
    cursor->pixels.resize(color.pixels.size());
    for (int row = 0; row < color.height; ++row)
    {
        // The cursor's rows run top-down. For a bottom-up bitmap of 32 rows, row 0 is taken from
        // source row 31.
        const int sourceRow = color.bottomUp ? color.height - 1 - row : row;
        std::copy_n(color.pixels.data() + size_t(sourceRow) * size_t(color.width), color.width,
                    cursor->pixels.data() + size_t(row) * size_t(color.width));
    }
    GetWin32Backend().CreateNativeCursor(*cursor);
    // Registered only now, with picture and native cursor in place, so a lookup never finds a
    // half-made one.
    std::lock_guard<std::mutex> guard(s_CursorLock);
    s_LiveCursors.insert(cursor);
    ++s_MadeCursors;
    return cursor;
}

BOOL DestroyCursor(HCURSOR handle)
{
    Win32Cursor* cursor = static_cast<Win32Cursor*>(handle);
    {
        std::lock_guard<std::mutex> guard(s_CursorLock);
        if (cursor == nullptr || !IsKnownCursor(cursor))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The arrow is static storage shared by its users and must not reach the delete below.
        if (cursor == &s_Arrow)
            return TRUE;
        // Once erased, the handle is refused by later lookups, so the cursor can be torn down
        // after the lock is released.
        s_LiveCursors.erase(cursor);
        if (s_Current == cursor)
            s_Current = nullptr;
    }
    GetWin32Backend().DestroyNativeCursor(*cursor);
    VORNA_DELETE(cursor, kMemDefault);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR handle)
{
    Win32Cursor* cursor = static_cast<Win32Cursor*>(handle);
    Win32Cursor* previous;
    {
        std::lock_guard<std::mutex> guard(s_CursorLock);
        // An unknown handle changes nothing and gets the current cursor back, not null.
        if (cursor != nullptr && !IsKnownCursor(cursor))
            return s_Current;
        previous = s_Current;
        s_Current = cursor;
    }
    GetWin32Backend().SetNativeCursor(cursor);
    return previous;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> guard(s_CursorLock);
    return s_Current;
}

// The lock ends with the call, so the record may be read only until the cursor is destroyed.
const Win32Cursor* GetWin32Cursor(HCURSOR handle)
{
    Win32Cursor* cursor = static_cast<Win32Cursor*>(handle);
    std::lock_guard<std::mutex> guard(s_CursorLock);
    return cursor != nullptr && IsKnownCursor(cursor) ? cursor : nullptr;
}

// The arrow is never in the set and so is not counted.
int GetLiveCursorCount()
{
    std::lock_guard<std::mutex> guard(s_CursorLock);
    return int(s_LiveCursors.size());
}

int GetMadeCursorCount()
{
    std::lock_guard<std::mutex> guard(s_CursorLock);
    // Destroying a cursor does not lower this number: after two made and one destroyed it is 2,
    // while the live count is 1.
    return s_MadeCursors;
}
