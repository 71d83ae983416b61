/*
 * Passes text between the engine's UTF-8 strings and the Windows clipboard's UTF-16 memory blocks,
 * closing the clipboard on each path that opened it.
 */
#include "PlatformDependent/Win/Clipboard.h"
#include <cstring>
#include "Platform/Win32/Clipboard.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

void SetClipboardText(const EngineString& text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    WideString wide;
    ConvertUTF8ToWideString(text.data(), int(text.size()), wide);
    // One extra unit holds the terminating NUL, so "abc" takes 8 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(WCHAR));
    if (block != nullptr)
    {
        std::memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        GlobalUnlock(block);
        // On success the system owns the block; only a refused block is still ours to free.
        if (SetClipboardData(CF_UNICODETEXT, block) == nullptr)
            GlobalFree(block);
    }
    CloseClipboard();
}

EngineString GetClipboardText()
{
    EngineString text;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr))
        return text;
    if (HGLOBAL block = GetClipboardData(CF_UNICODETEXT))
    {
        const WCHAR* wide = static_cast<const WCHAR*>(GlobalLock(block));
        text = ConvertWideToUTF8(WideString(wide));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}
