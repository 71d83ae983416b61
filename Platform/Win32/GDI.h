#pragma once
// Device contexts, pixel formats and buffer swaps of the platform stand-in, backed by EGL
// (see WGL.h). A window has one device context (the class style CS_OWNDC): GetDC hands out
// the same one each time. A pixel format is an index (from 1) into the display's EGL
// configs and can be set once per window. Display devices are a list tests may replace;
// by default there is none.
#include "Platform/Win32/Win32Types.h"

struct Win32DeviceContext;
typedef Win32DeviceContext* HDC;
struct Win32Monitor;
typedef Win32Monitor* HMONITOR;

enum : DWORD
{
    PFD_DOUBLEBUFFER = 0x00000001,
    PFD_DRAW_TO_WINDOW = 0x00000004,
    PFD_SUPPORT_OPENGL = 0x00000020,
};
enum : BYTE { PFD_TYPE_RGBA = 0, PFD_MAIN_PLANE = 0 };
enum : DWORD { ERROR_INVALID_PIXEL_FORMAT = 2000, ERROR_INVALID_OPERATION = 4317 };

struct PIXELFORMATDESCRIPTOR
{
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask, dwVisibleMask, dwDamageMask;
};

// The window's device context (created on first use); null with ERROR_INVALID_WINDOW_HANDLE.
HDC GetDC(HWND window);
// 1 when released; the context stays until its window is destroyed (CS_OWNDC).
int ReleaseDC(HWND window, HDC dc);
// The window of a device context; null for an unknown one.
HWND WindowFromDC(HDC dc);
// The first format with at least the described colour, depth and stencil bits and no
// multisampling; 0 when none (or no display), with the EGL error in GetLastError.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// FALSE with ERROR_INVALID_PIXEL_FORMAT for an unknown index, or when the window has a format.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// The window's format; 0 before one is set.
int GetPixelFormat(HDC dc);
// Presents the back buffer of the window's surface (a pbuffer needs none: TRUE).
BOOL SwapBuffers(HDC dc);

// The desktop window: a pseudo handle that is no window of the stand-in.
HWND GetDesktopWindow();
enum : DWORD { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };
// The one monitor of the stand-in (a pseudo handle).
HMONITOR MonitorFromWindow(HWND window, DWORD flags);

enum : DWORD { DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1, DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4 };
struct DISPLAY_DEVICEA
{
    DWORD cb;
    char DeviceName[32];
    char DeviceString[128];
    DWORD StateFlags;
    char DeviceID[128];
    char DeviceKey[128];
};
// FALSE past the end of the list (which is empty unless tests set one).
BOOL EnumDisplayDevicesA(const char* device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);
// Replaces the list of display devices (null or 0: none).
void SetDisplayDevicesForTesting(const DISPLAY_DEVICEA* devices, int count);

// For the stand-in's own window and error code: drops a window's device context and its
// surface (the window is being destroyed), and the EGL error texts of GetLastError codes
// 0x3000-0x300E (null for other codes).
void ReleaseWindowDeviceContext(HWND window);
const char* GetEGLErrorText(DWORD code);
