#pragma once
// The input-method calls of the stand-in: one input context per window (the default one,
// associated from the window's creation), its composition and result strings (UTF-16) and its
// open and conversion state. Associating the context starts the back end's text input for the
// window, detaching it stops it. The SDL back end fills the strings from its text-editing
// events; tests fill them through the same setters. The input method reports no conversion
// mode of its own: the conversion status stays what was set.
#include "Platform/Win32/Win32Types.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

struct Win32InputContext;
typedef Win32InputContext* HIMC;

enum : DWORD { IACE_DEFAULT = 0x0010 };
enum : DWORD { GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800 };
enum : DWORD { SCS_SETSTR = 0x0009 };
enum : DWORD { IME_CMODE_NATIVE = 0x0001 };
enum : WPARAM { IMN_CHANGECANDIDATE = 0x0003, IMN_CLOSECANDIDATE = 0x0004, IMN_OPENCANDIDATE = 0x0005,
                IMN_SETCONVERSIONMODE = 0x0006 };
enum : WPARAM { IMR_QUERYCHARPOSITION = 0x0006 };

struct IMECHARPOSITION
{
    DWORD dwSize;
    DWORD dwCharPos;
    POINT pt; // screen coordinates of the character
    UINT cLineHeight;
    RECT rcDocument;
};

// The window's context while it is associated, else null. Release it with ImmReleaseContext.
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// IACE_DEFAULT (context null): associates the window's default context again.
BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags);
// Associates the context (null: detaches the window's one); returns the previous one.
HIMC ImmAssociateContext(HWND window, HIMC context);
// GCS_COMPSTR or GCS_RESULTSTR: copies up to bufferBytes bytes of the string (no terminator)
// and returns the bytes copied; with bufferBytes 0, the bytes the string needs. Negative for
// a null context or another index.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetOpenStatus(HIMC context);
// SCS_SETSTR: replaces the composition string (bytes of UTF-16; null or 0: empty).
BOOL ImmSetCompositionStringW(HIMC context, DWORD index, const void* composition, DWORD compositionBytes,
                              const void* reading, DWORD readingBytes);
BOOL ImmGetConversionStatus(HIMC context, DWORD* conversion, DWORD* sentence);

// For the back end and tests: the window's composition and result strings and its conversion mode.
void SetInputContextComposition(HWND window, const WideString& composition);
void SetInputContextResult(HWND window, const WideString& result);
void SetInputContextConversion(HWND window, DWORD conversion);
// Whether the window's context is associated (a window without a record is).
bool IsInputContextAssociated(HWND window);
// Drops the window's context (the window is being destroyed).
void ReleaseWindowInputContext(HWND window);
