#pragma once
// The basic types, constants and packing macros of the platform stand-in, as the engine's
// window, message, registry and synchronisation code uses them. 64-bit: WPARAM, LPARAM,
// LRESULT and LONG_PTR are pointer-sized.
#include <cstdint>

typedef int BOOL;
typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint16_t ATOM;
typedef int32_t LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t LONG_PTR;
typedef char16_t WCHAR;
typedef unsigned char BYTE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct Win32Window;
struct Win32Object;
struct Win32Key;
typedef Win32Window* HWND;
typedef Win32Object* HANDLE;
typedef Win32Key* HKEY;
typedef void* HINSTANCE;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HBRUSH;
typedef void* HMENU;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT { LONG x, y; };
struct RECT { LONG left, top, right, bottom; };

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // milliseconds since the layer started
    POINT pt;
};

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xFFFF))
// Two 16-bit halves; the 32-bit result is zero-extended into the pointer-sized parameters.
inline LONG MAKELONG(intptr_t low, intptr_t high)
{
    return LONG(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
inline LPARAM MAKELPARAM(intptr_t low, intptr_t high) { return LPARAM(DWORD(MAKELONG(low, high))); }
inline WPARAM MAKEWPARAM(intptr_t low, intptr_t high) { return WPARAM(DWORD(MAKELONG(low, high))); }
// Signed client coordinates (negative when the mouse is left of or above the window).
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define GET_XBUTTON_WPARAM(wp) (HIWORD(wp))

// Error codes of GetLastError (the numbering the engine's messages report).
enum : DWORD
{
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NO_MORE_FILES = 18,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_BAD_ARGUMENTS = 160,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_MORE_DATA = 234,
    ERROR_CANNOT_FIND_WND_CLASS = 1407,
    ERROR_CLASS_ALREADY_EXISTS = 1410,
    ERROR_CLASS_DOES_NOT_EXIST = 1411,
    ERROR_CLASS_HAS_WINDOWS = 1412,
    ERROR_INVALID_INDEX = 1413,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_DLL_INIT_FAILED = 1114,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
    ERROR_DEVICE_NOT_CONNECTED = 1167,
};

DWORD GetLastError();
void SetLastError(DWORD code);
// The layer's own text for an error code it sets; null for codes it does not know.
const char* GetSystemErrorText(DWORD code);
// Milliseconds since the layer was first used.
DWORD GetTickCount();
