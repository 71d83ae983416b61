/*
 * Carries text between wide-character memory blocks and the back end's UTF-8 clipboard. One
 * mutex-guarded state records whether the clipboard is open, for which thread, and which block was
 * last handed out. A caller opens it, then empties, sets or gets, then closes; those calls fail on
 * a thread that has not opened it. The block functions use no shared state.
 */
#include "Platform/Win32/Clipboard.h"
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include "Platform/Win32/Win32Backend.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

namespace
{
// A block: its size, then the bytes (kept 16-byte aligned).
struct BlockHeader
{
    size_t size;
    size_t padding;
};

struct ClipboardState
{
    std::mutex lock;
    bool open = false;
    std::thread::id owner;
    HGLOBAL handedOut = nullptr; // the block GetClipboardData returned last
};

// Never deleted, so the mutex stays usable for calls made while static objects are being
// destroyed.
ClipboardState& State()
{
    static ClipboardState* state = new ClipboardState();
    return *state;
}

// The caller must hold the lock, as for ReleaseHandedOut.
bool OpenHere(ClipboardState& s) { return s.open && s.owner == std::this_thread::get_id(); }

void ReleaseHandedOut(ClipboardState& s)
{
    if (s.handedOut != nullptr)
        GlobalFree(s.handedOut);
    // Reset so that a later empty, get or close does not free the block twice.
    s.handedOut = nullptr;
}
}

HGLOBAL GlobalAlloc(UINT, size_t bytes)
{
    BlockHeader* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
    if (header == nullptr)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    header->size = bytes;
    return header;
}

// Blocks never move, so locking only steps over the header. GlobalSize and GlobalFree need the
// handle itself, not this address.
void* GlobalLock(HGLOBAL block) { return block != nullptr ? static_cast<BlockHeader*>(block) + 1 : nullptr; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; } // FALSE: no lock remains, as for the last unlock

HGLOBAL GlobalFree(HGLOBAL block)
{
    std::free(block);
    return nullptr;
}

size_t GlobalSize(HGLOBAL block) { return block != nullptr ? static_cast<BlockHeader*>(block)->size : 0; }

BOOL OpenClipboard(HWND)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The owning thread may open again; openings are not counted, so a single close ends them all.
    if (s.open && s.owner != std::this_thread::get_id())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.open = true;
    s.owner = std::this_thread::get_id();
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenHere(s))
        return FALSE;
    ReleaseHandedOut(s);
    s.open = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenHere(s))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ReleaseHandedOut(s);
    GetWin32Backend().SetClipboardText(EngineString());
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Refused before the block is touched, which leaves it with the caller.
    if (!OpenHere(s) || format != CF_UNICODETEXT || block == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const WCHAR* text = static_cast<const WCHAR*>(GlobalLock(block));
    // Bounds the scan, so text without a terminating zero ends with the block.
    const size_t capacity = GlobalSize(block) / sizeof(WCHAR);
    size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    GetWin32Backend().SetClipboardText(ConvertWideToUTF8(WideString(text, length)));
    GlobalFree(block); // the clipboard owns it now; its text has been taken
    return block;
}

HGLOBAL GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!OpenHere(s) || format != CF_UNICODETEXT || !GetWin32Backend().HasClipboardText())
        return nullptr;
    const EngineString utf8 = GetWin32Backend().GetClipboardText();
    WideString wide;
    ConvertUTF8ToWideString(utf8.data(), int(utf8.size()), wide);
    // Each successful get ends the life of the block from the one before, so a caller must copy
    // the text before asking again.
    ReleaseHandedOut(s);
    // One character more for the terminator: "abc" takes 4.
    s.handedOut = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(WCHAR));
    if (s.handedOut != nullptr)
        std::memcpy(GlobalLock(s.handedOut), wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return s.handedOut;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    return format == CF_UNICODETEXT && GetWin32Backend().HasClipboardText() ? TRUE : FALSE;
}
