/*
 * Keeps one input-method record per window in a map under a single lock and hands out the record's
 * address as the context handle. Calls that read or change a record through a handle first look
 * for it among the live entries, while the setters that take a window create the record on first
 * use. Association changes go through SetAssociated, which also switches the back end's text
 * input. A handle stays valid until ReleaseWindowInputContext erases the window's entry.
 */
#include "Platform/Win32/Imm.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include "Platform/Win32/Win32Backend.h"
#include "Runtime/Allocator/MemoryMacros.h"

struct Win32InputContext
{
    HWND window = nullptr;
    // Starts true so that a new record agrees with IsInputContextAssociated, which answers true
    // for a window without one.
    bool associated = true;
    bool open = true;
    DWORD conversion = 0;
    WideString composition;
    WideString result;
};

namespace
{
std::mutex s_ContextLock;

// The contexts live in the map's nodes (stable addresses): a context goes with its entry.
typedef std::map<HWND, Win32InputContext, std::less<HWND>,
                 stl_allocator<std::pair<const HWND, Win32InputContext>, kMemDefaultId> > ContextMap;

// The map is built on the first call, so it does not depend on the order of static initialisation.
// Callers hold s_ContextLock.
ContextMap& Contexts()
{
    static ContextMap contexts;
    return contexts;
}

// The window's record, made on first use; the caller holds the lock.
Win32InputContext& ContextOf(HWND window)
{
    Win32InputContext& context = Contexts()[window];
    context.window = window;
    return context;
}

// Compares addresses only and never reads through the handle, so one whose record is gone can be
// passed in. The caller holds the lock and keeps it while using the record.
bool IsLiveContext(HIMC context)
{
    for (const auto& entry : Contexts())
        if (&entry.second == context)
            return true;
    return false;
}

void SetAssociated(HWND window, bool associated)
{
    bool changed;
    {
        std::lock_guard<std::mutex> guard(s_ContextLock);
        Win32InputContext& context = ContextOf(window);
        changed = context.associated != associated;
        context.associated = associated;
    }
    // The back end is called after the guard's scope ends: the mutex is not recursive, so a call
    // back into this code under the lock would deadlock. An unchanged state is not reported again.
    if (changed)
        GetWin32Backend().SetNativeTextInput(window, associated);
}
} // namespace

HIMC ImmGetContext(HWND window)
{
    if (window == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(s_ContextLock);
    Win32InputContext& context = ContextOf(window);
    return context.associated ? &context : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC context) { return context != nullptr ? TRUE : FALSE; }

BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags)
{
    if (window == nullptr || context != nullptr || !(flags & IACE_DEFAULT))
        return FALSE;
    SetAssociated(window, true);
    return TRUE;
}

HIMC ImmAssociateContext(HWND window, HIMC context)
{
    if (window == nullptr)
        return nullptr;
    // Fetched before the change, since a detached window yields null. ImmGetContext takes the lock
    // itself, so it must not be held here.
    HIMC previous = ImmGetContext(window);
    // Only null or non-null counts: the window keeps its own record either way.
    SetAssociated(window, context != nullptr);
    return previous;
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    if (context == nullptr || !IsLiveContext(context) || (index != GCS_COMPSTR && index != GCS_RESULTSTR))
        return -1;
    const WideString& text = index == GCS_COMPSTR ? context->composition : context->result;
    const DWORD needed = DWORD(text.size() * sizeof(char16_t));
    if (bufferBytes == 0 || buffer == nullptr)
        return LONG(needed);
    // Rounds the buffer down to whole UTF-16 units: with 8 bytes needed and a 5-byte buffer, 4
    // bytes (two units) are copied.
    const DWORD copied = std::min(needed, bufferBytes - bufferBytes % DWORD(sizeof(char16_t)));
    std::memcpy(buffer, text.data(), copied);
    return LONG(copied);
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    if (context == nullptr || !IsLiveContext(context))
        return FALSE;
    context->open = open != FALSE;
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC context)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    return context != nullptr && IsLiveContext(context) && context->open ? TRUE : FALSE;
}

BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionBytes, const void*,
                              DWORD)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    if (context == nullptr || !IsLiveContext(context) || index != SCS_SETSTR)
        return FALSE;
    const char16_t* units = static_cast<const char16_t*>(composition);
    // A null pointer empties the string whatever the byte count says. An odd last byte is dropped:
    // 5 bytes give two units.
    context->composition.assign(units != nullptr ? units : u"", units != nullptr ? compositionBytes / sizeof(char16_t) : 0);
    return TRUE;
}

BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    if (context == nullptr || !IsLiveContext(context))
        return FALSE;
    if (conversion != nullptr)
        *conversion = context->conversion;
    if (sentence != nullptr)
        *sentence = 0;
    return TRUE;
}

void SetInputContextComposition(HWND window, const WideString& composition)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    ContextOf(window).composition = composition;
}

void SetInputContextResult(HWND window, const WideString& result)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    ContextOf(window).result = result;
}

void SetInputContextConversion(HWND window, DWORD conversion)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    ContextOf(window).conversion = conversion;
}

bool IsInputContextAssociated(HWND window)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    auto found = Contexts().find(window);
    // Uses find rather than ContextOf, so asking does not create a record.
    return found == Contexts().end() || found->second.associated;
}

void ReleaseWindowInputContext(HWND window)
{
    std::lock_guard<std::mutex> guard(s_ContextLock);
    // Does nothing when the window has no record. If the same window value is used again, it
    // starts from the defaults.
    Contexts().erase(window);
}
