#pragma once
// RawInput: the input backend. It gathers relative mouse movement and the wheel from WM_INPUT,
// keyboard key events from the key messages and joysticks and game pads from HID devices read
// with overlapped I/O, and hands all of it to the input manager once per frame. Joysticks keep
// their numbers over unplugging and replugging (by device path); game pads served by the
// game-pad library get their two triggers as axes 8 and 9. Main thread only.
#include <map>
#include <vector>
#include "Platform/Win32/HidDevices.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

// A counted reference to an object with AddRef and Release.
template<class T>
class RawInputRef
{
public:
    RawInputRef() {}
    explicit RawInputRef(T* object) : m_Object(object) { if (m_Object) m_Object->AddRef(); }
    RawInputRef(const RawInputRef& other) : RawInputRef(other.m_Object) {}
    RawInputRef& operator=(const RawInputRef& other)
    {
        if (other.m_Object != nullptr)
            other.m_Object->AddRef();
        Reset();
        m_Object = other.m_Object;
        return *this;
    }
    ~RawInputRef() { Reset(); }
    void Reset()
    {
        T* object = m_Object;
        m_Object = nullptr;
        if (object != nullptr)
            object->Release();
    }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};

enum { kRawInputButtonCount = 20, kRawInputAxisCount = 20 };

// The values one joystick number hands to the input manager.
class JoystickState
{
public:
    struct ButtonEvent
    {
        int32_t button;
        bool down;
    };

    explicit JoystickState(int number);
    virtual ~JoystickState() {}
    virtual void AddRef() { ++m_RefCount; }
    virtual void Release();

    int m_RefCount = 0;
    int m_Number;
    bool m_XInputPaired = false;
    DWORD m_XInputUserIndex = 0;
    // "joystick <number + 1> button <b>": 350 + 20 × number + b for numbers 0-10, 0 beyond.
    int m_ButtonCodes[kRawInputButtonCount];
    dynamic_array<ButtonEvent> m_ButtonEvents;
    float m_Axes[kRawInputAxisCount];
};

// What one data index of a report feeds.
struct HidDataHandler
{
    enum Kind { kButton, kAxis, kHat };
    Kind kind;
    int slot;
    LONG minimum, maximum;
};

// A value of the report as the device describes it, before slots are given.
struct HidAxisDescriptor
{
    enum Kind : uint16_t { kAxis = 0, kSlider = 1, kHat = 2 };
    uint16_t kind;
    uint16_t index;
    uint16_t dataIndex;
    int32_t minimum, maximum;
};

// A HID joystick or game pad, open while plugged in; its number stays for its life.
class HidDevice
{
public:
    explicit HidDevice(int number);
    virtual ~HidDevice();
    virtual void AddRef() { ++m_RefCount; }
    virtual void Release();

    // Opens the device at the path (its handle, report description, joystick state and first
    // read); false (closed) when it cannot be used. usedXInputMask: game-pad user indices taken.
    bool Open(const WideString& path, unsigned usedXInputMask);
    void Close();
    // Collects every finished report (at most 1000); false when reading failed (the device may
    // have gone: then it is closed and "Joystick disconnected" is logged).
    bool ReadReports();
    // Parses one input report of the report length into the joystick state.
    bool ParseReport(char* report, ULONG length);
    bool SetActive(bool active);

    // Steps of Open that need no device: the data handlers of the report's buttons and values,
    // with the buttons' bit count and the hat keys.
    void SetButtonCaps(const HIDP_BUTTON_CAPS* caps, USHORT count);
    void SetValueCaps(USAGE topLevelUsagePage, const HIDP_VALUE_CAPS* caps, USHORT count);
    // Steps 2-6 of parsing, over the data items HidP_GetData gave.
    void ApplyReportData(const HIDP_DATA* items, ULONG count);
    // Makes the joystick state this device feeds (no device needed; tests).
    bool CreateJoystickState(const WideString& path, unsigned usedXInputMask);

    bool IsOpen() const { return m_Handle != INVALID_HANDLE_VALUE; }
    int GetNumber() const { return m_Number; }
    const WideString& GetPath() const { return m_Path; }
    const EngineString& GetProductName() const { return m_ProductName; }
    JoystickState* GetJoystickState() const { return m_Joystick.Get(); }
    typedef std::map<uint16_t, HidDataHandler, std::less<uint16_t>,
                     stl_allocator<std::pair<const uint16_t, HidDataHandler>, kMemDefaultId> >
        DataHandlers;
    const DataHandlers& GetDataHandlers() const { return m_Handlers; }
    size_t GetButtonBitCount() const { return m_Buttons.size(); }

    // The axis value of a raw report value: (2 × (raw − m) − (M − m)) / (M − m) in 64-bit
    // integers; 0 when the range is empty.
    static float AxisValue(ULONG raw, LONG minimum, LONG maximum);
    // The slot order of a device's values: a descriptor or none (ignored) for one value.
    static bool ClassifyHidValue(USAGE page, USAGE usage, uint16_t dataIndex, LONG minimum, LONG maximum,
                                 int& sliders, int& hats, HidAxisDescriptor& descriptor);

    int m_RefCount = 0;

private:
    void AddHandler(uint16_t dataIndex, const HidDataHandler& handler);
    // 1: the read finished at once; 0: it is pending; -1: it could not start.
    int StartRead();

    int m_Number;
    HANDLE m_Handle = INVALID_HANDLE_VALUE;
    PHIDP_PREPARSED_DATA m_PreparsedData = nullptr;
    WideString m_Path;
    EngineString m_ProductName;
    dynamic_array<char> m_Report;
    HANDLE m_ReadEvent = nullptr;
    OVERLAPPED m_Overlapped;
    bool m_ReadPending = false;
    DataHandlers m_Handlers;
    dynamic_array<HIDP_DATA> m_DataList;
    dynamic_array<bool> m_Buttons, m_PreviousButtons;
    typedef std::map<uint16_t, int, std::less<uint16_t>, stl_allocator<std::pair<const uint16_t, int>, kMemDefaultId> >
        HatValues;
    HatValues m_Hats, m_PreviousHats;
    RawInputRef<JoystickState> m_Joystick;
};

typedef std::vector<EngineString, stl_allocator<EngineString, kMemDefaultId> > JoystickNameList;

class RawInput
{
public:
    struct KeyEvent
    {
        int code;
        bool down;
    };

    RawInput();
    virtual ~RawInput();

    // Lists the HID joysticks and game pads and opens them, then registers the raw mouse for
    // the window. Prints "<RI> Input initialized.\r\n"; false (shut down) on failure.
    virtual bool Initialize(HWND window);
    virtual void Shutdown();
    // The open devices' product names, by joystick number.
    virtual bool GetJoystickNames(JoystickNameList& names);
    // Activation: false releases every key, mouse button and joystick button and sets every
    // joystick axis to 0.
    virtual bool SetActive(bool active);
    virtual bool SetWindow(bool fullscreen, HWND window);
    // Once per message-loop turn. Not paused: refreshes the cursor position and, while active,
    // applies the mouse movement, the queued key events (unless a focused text field eats
    // them) and the joysticks. Always empties the queues.
    virtual bool Update(bool paused);
    // Queues the key events of WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP. Returns 0.
    virtual int ProcessKeyboardMessage(HWND window, UINT message, WPARAM virtualKey, LPARAM lParam);
    // A WM_INPUT packet: relative mouse movement and the wheel. Returns 0.
    virtual int ProcessRawInput(HWND window, UINT message, WPARAM wParam, HRAWINPUT input);
    // A HID device interface arrived or was removed. Returns 1.
    virtual int OnDeviceChange(const WCHAR* devicePath, bool arrived);
    virtual bool ReadHidDevices();

    // Opens the device at the path under a new number, or (announce) under its old number when
    // the same path was seen before.
    bool AddHidDevice(const WCHAR* devicePath, bool announce);
    void ProcessMouseData(const RAWMOUSE& mouse);

    bool IsActive() const { return m_Active; }
    HWND GetWindow() const { return m_Window; }
    const dynamic_array<KeyEvent>& GetQueuedKeyEvents() const { return m_KeyEvents; }
    size_t GetHidDeviceCount() const { return m_Devices.size(); }
    HidDevice* GetHidDevice(size_t i) const { return m_Devices[i].Get(); }

private:
    void QueueKey(int code, bool down) { m_KeyEvents.push_back(KeyEvent{code, down}); }
    bool ResetState(bool active);
    bool RegisterMouse(HWND window, int line);
    HidDevice* FindDevice(const WideString& path) const;

    float m_MouseDX = 0.0f;
    float m_MouseDY = 0.0f;
    float m_MouseWheel = 0.0f;
    dynamic_array<KeyEvent> m_KeyEvents;
    std::map<int, RawInputRef<JoystickState>, std::less<int>,
             stl_allocator<std::pair<const int, RawInputRef<JoystickState> >, kMemDefaultId> >
        m_Joysticks;
    HWND m_Window = nullptr;
    int m_AnyJoystickButtonCodes[kRawInputButtonCount];
    bool m_Active = false;
    std::vector<RawInputRef<HidDevice>, stl_allocator<RawInputRef<HidDevice>, kMemDefaultId> > m_Devices;
    int m_DeviceCount = 0;
};
