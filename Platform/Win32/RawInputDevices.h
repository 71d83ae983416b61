#pragma once
// Raw input of the stand-in: the device list (one mouse, one keyboard and every SDL joystick as
// a HID device), device information and names, the raw mouse registration with its WM_INPUT
// packets (relative motion and the wheel), and device-interface notifications (WM_DEVICECHANGE)
// from SDL's joystick arrivals and removals. Main thread only (the thread that pumps events).
#include <cstdint>
#include "Platform/Win32/Win32Types.h"

typedef uint16_t USHORT;
typedef uint32_t ULONG;

enum : DWORD { RIM_TYPEMOUSE = 0, RIM_TYPEKEYBOARD = 1, RIM_TYPEHID = 2 };
enum : UINT { RIDI_DEVICENAME = 0x20000007, RIDI_DEVICEINFO = 0x2000000b };
enum : UINT { RID_INPUT = 0x10000003, RID_HEADER = 0x10000005 };
enum : DWORD { RIDEV_REMOVE = 0x00000001, RIDEV_INPUTSINK = 0x00000100 };
enum : USHORT { MOUSE_MOVE_RELATIVE = 0, MOUSE_MOVE_ABSOLUTE = 1 };
enum : USHORT { RI_MOUSE_WHEEL = 0x0400 };
enum : WPARAM { DBT_DEVICEARRIVAL = 0x8000, DBT_DEVICEREMOVECOMPLETE = 0x8004 };
enum : DWORD { DBT_DEVTYP_DEVICEINTERFACE = 5, DEVICE_NOTIFY_WINDOW_HANDLE = 0 };

// A device-interface class (laid out as the system's GUIDs; its own name, since the engine has
// a GUID type of its own).
struct Win32ClassGuid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

struct RAWINPUTDEVICELIST
{
    HANDLE hDevice;
    DWORD dwType;
};

struct RID_DEVICE_INFO_HID
{
    DWORD dwVendorId;
    DWORD dwProductId;
    DWORD dwVersionNumber;
    USHORT usUsagePage;
    USHORT usUsage;
};

struct RID_DEVICE_INFO
{
    DWORD cbSize; // sizeof(RID_DEVICE_INFO) on input
    DWORD dwType;
    union
    {
        RID_DEVICE_INFO_HID hid;
        DWORD reserved[6]; // the mouse and keyboard records are not filled
    };
};
static_assert(sizeof(RID_DEVICE_INFO) == 32, "the device information record is 32 bytes");

struct RAWINPUTDEVICE
{
    USHORT usUsagePage;
    USHORT usUsage;
    DWORD dwFlags;
    HWND hwndTarget;
};

struct RAWINPUTHEADER
{
    DWORD dwType;
    DWORD dwSize; // the whole packet
    HANDLE hDevice;
    WPARAM wParam;
};

struct RAWMOUSE
{
    USHORT usFlags;
    USHORT usButtonFlags;
    USHORT usButtonData; // the wheel: signed notches × 120
    ULONG ulRawButtons;
    LONG lLastX;
    LONG lLastY;
    ULONG ulExtraInformation;
};

struct RAWHID
{
    DWORD dwSizeHid;
    DWORD dwCount;
    BYTE bRawData[1];
};

struct RAWINPUT
{
    RAWINPUTHEADER header;
    union
    {
        RAWMOUSE mouse;
        RAWHID hid;
    } data;
};

struct Win32RawPacket;
typedef Win32RawPacket* HRAWINPUT;

struct DEV_BROADCAST_HDR
{
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE_W
{
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    Win32ClassGuid dbcc_classguid;
    WCHAR dbcc_name[1]; // the device path, terminated; the record is as long as it needs
};
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32, "the interface filter is 32 bytes");

struct Win32DeviceNotification;
typedef Win32DeviceNotification* HDEVNOTIFY;

// The devices: with list null, *count = how many; otherwise at most *count entries (size must be
// sizeof(RAWINPUTDEVICELIST)); (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and *count = the number
// needed when the array is too small. Returns the entries written.
UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size);
// RIDI_DEVICEINFO fills a RID_DEVICE_INFO (size in bytes); RIDI_DEVICENAME writes the device
// path (size in characters, with its terminator). (UINT)-1 with ERROR_INSUFFICIENT_BUFFER and
// *size = what is needed when too small, ERROR_INVALID_HANDLE for a device that went away.
UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data, UINT* size);
// Usage page 1, usage 2 (the mouse) with a target window: WM_INPUT packets go to it; RIDEV_REMOVE
// forgets the registration. Other usages are accepted and receive nothing.
BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// The packet of a WM_INPUT lParam. data null: *size = the packet's size, returns 0. Otherwise
// copies it (RID_INPUT) or its header (RID_HEADER) and returns the bytes copied; (UINT)-1 with
// ERROR_INSUFFICIENT_BUFFER (and *size = the size) when it does not fit, ERROR_INVALID_HANDLE
// for a packet no longer kept (the last 256 are).
UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize);

// The window receives WM_DEVICECHANGE (sent) for joystick arrivals and removals. The filter must
// be a DEV_BROADCAST_DEVICEINTERFACE_W of device type 5.
HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY notification);
// The HID device-interface class.
void HidD_GetHidGuid(Win32ClassGuid* guid);

// Back ends: a raw packet of the type (RIM_TYPEMOUSE: a RAWMOUSE) posted as WM_INPUT to every
// window registered for the raw mouse. dataSize bytes follow the header.
void PostRawInput(DWORD type, const void* data, UINT dataSize);
// Back ends: SDL's joystick arrival (which: SDL's device index; every attached device not listed
// or announced before arrives) or removal (which: the instance ID).
void HandleSDLJoystickDeviceEvent(bool added, int which);
// Back ends without SDL's event loop: updates SDL's joysticks and handles their device events.
void PumpSDLJoystickEvents();
