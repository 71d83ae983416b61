#pragma once
// The clipboard and the movable memory blocks its data travels in. One thread at a time has
// the clipboard open; text reaches the back end's clipboard (SDL's, or the headless one's own).
#include <cstddef>
#include "Platform/Win32/Win32Types.h"

enum : UINT { CF_TEXT = 1, CF_UNICODETEXT = 13 };
enum : UINT { GMEM_MOVEABLE = 0x0002 };
typedef void* HGLOBAL;

// Null when out of memory. The block is zero-filled.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// Null on success.
HGLOBAL GlobalFree(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);

// FALSE while another thread has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Clears the clipboard; only while this thread has it open.
BOOL EmptyClipboard();
// Takes ownership of a CF_UNICODETEXT block (text up to its first zero) and publishes the text;
// non-null on success (the block is then the clipboard's: never touch it again). Null (the
// block stays the caller's) when the clipboard is not open here or the format is another.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// A CF_UNICODETEXT block owned by the clipboard, valid until the clipboard is emptied or
// closed; null when there is no text or the clipboard is not open here.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
