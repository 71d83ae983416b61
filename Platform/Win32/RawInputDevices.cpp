// Raw input of the stand-in: the device list over SDL's joysticks, the raw mouse packets and
// the device notifications.
#include "Platform/Win32/RawInputDevices.h"
#include <SDL.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32State.h"
#include "Platform/Win32/Window.h"

namespace
{
// A joystick seen by the layer: its path stays while it is attached (its ordinal tells apart
// devices of the same kind, so the same device plugged in again gets the same path).
struct KnownJoystick
{
    SDL_JoystickID id;
    WideString path;
    uint32_t kind; // a hash of SDL's GUID
    int ordinal;
    USHORT usage;  // 4 joystick, 5 game pad
    DWORD vendor, product;
};
std::vector<KnownJoystick> s_Joysticks;

const char16_t kMousePath[] = u"\\\\?\\HID#VID_0000&PID_0001#7&00000000&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char16_t kKeyboardPath[] =
    u"\\\\?\\HID#VID_0000&PID_0002#7&00000000&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}";
HANDLE const kMouseDevice = reinterpret_cast<HANDLE>(intptr_t(1));
HANDLE const kKeyboardDevice = reinterpret_cast<HANDLE>(intptr_t(2));
const intptr_t kJoystickDeviceBase = 0x10000;

HWND s_MouseTarget = nullptr;

const int kKeptPackets = 256;
std::vector<BYTE> s_Packets[kKeptPackets];
uintptr_t s_NextPacket = 1;

struct Notification
{
    uintptr_t id;
    HWND window;
};
std::vector<Notification> s_Notifications;
uintptr_t s_NextNotification = 1;

const Win32ClassGuid kHidClass = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

bool SamePathIgnoringCase(const WCHAR* a, const WCHAR* b)
{
    for (;; ++a, ++b)
    {
        WCHAR x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = WCHAR(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = WCHAR(y - 'a' + 'A');
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

uint32_t HashGUID(const SDL_JoystickGUID& guid)
{
    uint32_t hash = 2166136261u;
    for (Uint8 byte : guid.data)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

WideString Widen(const char* ascii)
{
    WideString wide;
    for (const char* p = ascii; *p != 0; ++p)
        wide.push_back(char16_t(*p));
    return wide;
}

KnownJoystick* FindKnown(SDL_JoystickID id)
{
    for (KnownJoystick& known : s_Joysticks)
    {
        if (known.id == id)
            return &known;
    }
    return nullptr;
}

// Gives a newly seen device (by SDL's device index) its path.
KnownJoystick& Remember(int device, SDL_JoystickID id)
{
    KnownJoystick known;
    known.id = id;
    known.kind = HashGUID(SDL_JoystickGetDeviceGUID(device));
    known.vendor = SDL_JoystickGetDeviceVendor(device);
    known.product = SDL_JoystickGetDeviceProduct(device);
    known.usage = SDL_JoystickGetDeviceType(device) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 5 : 4;
    known.ordinal = 0;
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const KnownJoystick& other : s_Joysticks)
        {
            if (other.kind == known.kind && other.ordinal == known.ordinal)
            {
                ++known.ordinal;
                taken = true;
            }
        }
    }
    char text[160];
    SDL_snprintf(text, sizeof(text), "\\\\?\\HID#VID_%04X&PID_%04X%s#7&%08x&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                 unsigned(known.vendor), unsigned(known.product), SDL_IsGameController(device) ? "&IG_00" : "",
                 unsigned(known.kind), known.ordinal);
    known.path = Widen(text);
    s_Joysticks.push_back(known);
    return s_Joysticks.back();
}

// The attached joysticks in SDL's device order, each remembered.
std::vector<SDL_JoystickID> ListJoysticks()
{
    std::vector<SDL_JoystickID> ids;
    if (!EnsureSDLJoysticks())
        return ids;
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device)
    {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id < 0)
            continue;
        if (FindKnown(id) == nullptr)
            Remember(device, id);
        ids.push_back(id);
    }
    return ids;
}

bool IsAttached(SDL_JoystickID id)
{
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device)
    {
        if (SDL_JoystickGetDeviceInstanceID(device) == id)
            return true;
    }
    return false;
}

const KnownJoystick* JoystickOfDevice(HANDLE device)
{
    const intptr_t value = reinterpret_cast<intptr_t>(device) - kJoystickDeviceBase;
    if (value < 0 || value > INT32_MAX)
        return nullptr;
    const KnownJoystick* known = FindKnown(SDL_JoystickID(value));
    return known != nullptr && IsAttached(known->id) ? known : nullptr;
}

void Broadcast(WPARAM event, const WideString& path)
{
    const size_t bytes = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (path.size() + 1) * sizeof(WCHAR);
    std::vector<unsigned char> record(std::max(bytes, sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)), 0);
    DEV_BROADCAST_DEVICEINTERFACE_W* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
    header->dbcc_size = DWORD(bytes);
    header->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header->dbcc_classguid = kHidClass;
    memcpy(header->dbcc_name, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    const std::vector<Notification> targets = s_Notifications; // a window may unregister while it handles it
    for (const Notification& target : targets)
    {
        if (IsWindow(target.window))
            SendMessage(target.window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(header));
    }
}
}

bool EnsureSDLJoysticks()
{
    static bool started = false;
    if (!started)
    {
        // Device files report whatever window has the focus (the engine decides what to keep).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return started;
}

int32_t FindSDLJoystickByPath(const WCHAR* path, bool& mouseOrKeyboard)
{
    mouseOrKeyboard = path != nullptr && (SamePathIgnoringCase(path, kMousePath) || SamePathIgnoringCase(path, kKeyboardPath));
    if (path == nullptr || mouseOrKeyboard)
        return -1;
    ListJoysticks();
    for (const KnownJoystick& known : s_Joysticks)
    {
        if (SamePathIgnoringCase(path, known.path.c_str()))
            return known.id;
    }
    return -1;
}

UINT GetRawInputDeviceList(RAWINPUTDEVICELIST* list, UINT* count, UINT size)
{
    if (count == nullptr || size != sizeof(RAWINPUTDEVICELIST))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    const std::vector<SDL_JoystickID> ids = ListJoysticks();
    const UINT needed = UINT(ids.size() + 2);
    if (list == nullptr)
    {
        *count = needed;
        return 0;
    }
    if (*count < needed)
    {
        *count = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    list[0] = {kMouseDevice, RIM_TYPEMOUSE};
    list[1] = {kKeyboardDevice, RIM_TYPEKEYBOARD};
    for (size_t i = 0; i < ids.size(); ++i)
        list[i + 2] = {reinterpret_cast<HANDLE>(kJoystickDeviceBase + intptr_t(ids[i])), RIM_TYPEHID};
    return needed;
}

UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data, UINT* size)
{
    if (size == nullptr || (command != RIDI_DEVICEINFO && command != RIDI_DEVICENAME))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    const KnownJoystick* joystick = nullptr;
    if (device != kMouseDevice && device != kKeyboardDevice && (joystick = JoystickOfDevice(device)) == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return UINT(-1);
    }
    if (command == RIDI_DEVICENAME)
    {
        const WCHAR* path = joystick != nullptr ? joystick->path.c_str() : device == kMouseDevice ? kMousePath : kKeyboardPath;
        const UINT needed = UINT(std::char_traits<char16_t>::length(path) + 1);
        if (data == nullptr)
        {
            *size = needed;
            return 0;
        }
        if (*size < needed)
        {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return UINT(-1);
        }
        memcpy(data, path, needed * sizeof(WCHAR));
        return needed;
    }
    if (data == nullptr)
    {
        *size = sizeof(RID_DEVICE_INFO);
        return 0;
    }
    if (*size < sizeof(RID_DEVICE_INFO))
    {
        *size = sizeof(RID_DEVICE_INFO);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    RID_DEVICE_INFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    info.dwType = joystick != nullptr ? RIM_TYPEHID : device == kMouseDevice ? RIM_TYPEMOUSE : RIM_TYPEKEYBOARD;
    if (joystick != nullptr)
        info.hid = {joystick->vendor, joystick->product, 0x100, 1, joystick->usage};
    memcpy(data, &info, sizeof(info));
    return sizeof(info);
}

BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (devices == nullptr || count == 0 || size != sizeof(RAWINPUTDEVICE))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (UINT i = 0; i < count; ++i)
    {
        const RAWINPUTDEVICE& device = devices[i];
        const bool remove = (device.dwFlags & RIDEV_REMOVE) != 0;
        if (!remove && device.hwndTarget != nullptr && !IsWindow(device.hwndTarget))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (device.usUsagePage == 1 && device.usUsage == 2)
            s_MouseTarget = remove ? nullptr : device.hwndTarget;
    }
    return TRUE;
}

void PostRawInput(DWORD type, const void* data, UINT dataSize)
{
    if (s_MouseTarget == nullptr || !IsWindow(s_MouseTarget))
        return;
    std::vector<BYTE>& packet = s_Packets[s_NextPacket % kKeptPackets];
    const size_t headerSize = offsetof(RAWINPUT, data);
    packet.assign(headerSize + dataSize, 0);
    RAWINPUTHEADER header;
    header.dwType = type;
    header.dwSize = DWORD(packet.size());
    header.hDevice = type == RIM_TYPEMOUSE ? kMouseDevice : nullptr;
    header.wParam = 0;
    memcpy(packet.data(), &header, sizeof(header));
    if (dataSize != 0)
        memcpy(packet.data() + headerSize, data, dataSize);
    PostMessage(s_MouseTarget, WM_INPUT, 0, LPARAM(s_NextPacket));
    ++s_NextPacket;
}

UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size, UINT headerSize)
{
    if (size == nullptr || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return UINT(-1);
    }
    const uintptr_t sequence = reinterpret_cast<uintptr_t>(input);
    if (sequence == 0 || sequence >= s_NextPacket || s_NextPacket - sequence > uintptr_t(kKeptPackets))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return UINT(-1);
    }
    const std::vector<BYTE>& packet = s_Packets[sequence % kKeptPackets];
    const UINT needed = command == RID_INPUT ? UINT(packet.size()) : UINT(sizeof(RAWINPUTHEADER));
    if (data == nullptr)
    {
        *size = needed;
        return 0;
    }
    if (*size < needed)
    {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return UINT(-1);
    }
    memcpy(data, packet.data(), needed);
    return needed;
}

HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, void* filter, DWORD flags)
{
    const DEV_BROADCAST_HDR* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (header == nullptr || flags != DEVICE_NOTIFY_WINDOW_HANDLE || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) || !IsWindow(recipient))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    s_Notifications.push_back({s_NextNotification, recipient});
    return reinterpret_cast<HDEVNOTIFY>(s_NextNotification++);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY notification)
{
    const uintptr_t id = reinterpret_cast<uintptr_t>(notification);
    for (size_t i = 0; i < s_Notifications.size(); ++i)
    {
        if (s_Notifications[i].id == id)
        {
            s_Notifications.erase(s_Notifications.begin() + std::ptrdiff_t(i));
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void HidD_GetHidGuid(Win32ClassGuid* guid)
{
    if (guid != nullptr)
        *guid = kHidClass;
}

void HandleSDLJoystickDeviceEvent(bool added, int which)
{
    if (added)
    {
        // Every device not seen yet arrives (SDL's index may be stale by the time it is read).
        const int count = SDL_NumJoysticks();
        for (int device = 0; device < count; ++device)
        {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
            if (id < 0 || FindKnown(id) != nullptr)
                continue;
            const WideString path = Remember(device, id).path;
            Broadcast(DBT_DEVICEARRIVAL, path);
        }
        return;
    }
    for (size_t i = 0; i < s_Joysticks.size(); ++i)
    {
        if (s_Joysticks[i].id == SDL_JoystickID(which))
        {
            const WideString path = s_Joysticks[i].path;
            s_Joysticks.erase(s_Joysticks.begin() + std::ptrdiff_t(i));
            Broadcast(DBT_DEVICEREMOVECOMPLETE, path);
            return;
        }
    }
}

void PumpSDLJoystickEvents()
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0)
        return;
    SDL_JoystickUpdate();
    SDL_Event events[16];
    int count;
    while ((count = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED)) > 0)
    {
        for (int i = 0; i < count; ++i)
            HandleSDLJoystickDeviceEvent(events[i].type == SDL_JOYDEVICEADDED, events[i].jdevice.which);
    }
    // Nobody reads the value events without SDL's event loop.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}
