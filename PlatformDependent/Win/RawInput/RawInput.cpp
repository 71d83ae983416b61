// The input backend.
//   JoystickState, HidDevice: opening, report description, reading and parsing of one device.
//   RawInput: initialisation, the raw mouse, device arrival and removal, the per-frame
//   transfer to the input manager, activation, and the keyboard messages.
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/WaitableObjects.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "PlatformDependent/Win/XInputLoader.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// These codes are passed to InputManager::SetKeyState, so they have to keep that function's
// numbering. The two kLast values are inclusive ends of the loops in ResetState.
enum
{
    kKeyReturn = 13,
    kKeyKeypadEnter = 271,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightCtrl = 305,
    kKeyLeftCtrl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
    kKeyAltGr = 313,
    kLastKeyboardKey = 322,
    kLastMouseButton = 329,
};

const char kRawInputFile[] = "PlatformDependent/Win/RawInput";
// Device paths are copied into buffers of this many characters (terminator included).
const size_t kDevicePathCapacity = 1024;
// The most data items a report may give; a device asking for more is refused.
const ULONG kMaxDataListLength = 4096;
// The largest WM_INPUT packet read.
const UINT kMaxRawInputPacket = 64 * 1024;
// The most button or value slots a device's capabilities may spell out.
const size_t kMaxReportSlots = 65536;
// The most reads one ReadReports call collects from a device. It keeps a device whose reads always
// finish at once from holding up the frame.
const int kMaxReadRounds = 1000;

void RawInputLog(int mode, int line, const EngineString& message)
{
    DebugStringToFile(message, 0, kRawInputFile, line, mode);
}

// Call this before any other system call, which could replace the error code it reads.
EngineString LastErrorText() { return ErrorCodeToMessage(GetLastError()); }

// Objects whose allocation failure is reported rather than fatal.
template<class T, class... Args>
T* NewOrNull(Args... args)
{
    void* memory = malloc_internal(sizeof(T), int(alignof(T) < 16 ? 16 : alignof(T)), kMemDefault,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T(args...) : nullptr;
}

// Counterpart of NewOrNull: the object is destroyed by hand and its memory goes back under the
// same kMemDefault label, so plain delete must not be used on these objects.
template<class T>
void DeleteObject(T* object)
{
    object->~T();
    free_alloc_internal(object, kMemDefault);
}

// Unit vectors as x (right) and y (up), clockwise from up in steps of 45 degrees. Hat position 2
// is (1, 0), position 5 is down and left. Diagonals are scaled to length 1.
const float kHatDirections[8][2] = {
    {0.0f, 1.0f},         {0.70710677f, 0.70710677f},   {1.0f, 0.0f},  {0.70710677f, -0.70710677f},
    {0.0f, -1.0f},        {-0.70710677f, -0.70710677f}, {-1.0f, 0.0f}, {-0.70710677f, 0.70710677f},
};

// Checked twice: by Initialize on the device list's information, before a path is even asked for,
// and by Open on the capabilities of the device itself, which also covers devices that arrive
// later.
bool IsSupportedHidUsage(USAGE page, USAGE usage) { return (page == 1 && (usage == 4 || usage == 5)) || page == 2; }
// Open closes these without the "not supported" log entry that other refused devices get.
bool IsIgnoredHidUsage(USAGE page, USAGE usage) { return (page == 1 && usage == 128) || (page == 12 && usage == 1); }

// Folds ASCII letters only; other characters have to match exactly.
WCHAR FoldCase(WCHAR c) { return c >= 'a' && c <= 'z' ? WCHAR(c - 'a' + 'A') : c; }

// Ignores ASCII case, so a removal or arrival notice that spells a path differently from the
// device list still finds its device.
bool SamePath(const WideString& a, const WideString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

// The path as the device list names it ("\\?\" instead of "\??\"); false when it does not fit
// the path buffer (it is refused whole rather than cut into another device's path).
bool NormalizeDevicePath(const WCHAR* path, WideString& normalized)
{
    if (path == nullptr)
        return false;
    // The length leaves out the terminator, so 1023 characters are accepted and 1024 are refused.
    const size_t length = std::char_traits<char16_t>::length(path);
    if (length >= kDevicePathCapacity)
    {
        RawInputLog(kScriptingWarning, __LINE__, "<RI> Device path is too long; the device is ignored.");
        return false;
    }
    normalized.assign(path, length);
    if (length >= 3 && normalized[0] == '\\' && normalized[1] == '?' && normalized[2] == '?')
        normalized[1] = '\\';
    return true;
}
}

// ---------------------------------------------------------------------------------------------
// JoystickState

JoystickState::JoystickState(int number) : m_Number(number), m_ButtonEvents(kMemDefault)
{
    // Devices count from 0 and key names from 1: device 0 looks up "joystick 1 button 0". Where
    // the lookup gives -1, Update and ResetState skip the code.
    for (int b = 0; b < kRawInputButtonCount; ++b)
    {
        m_ButtonCodes[b] = StringToKey(Format("joystick %d button %d", number + 1, b));
        m_Axes[b] = 0.0f;
    }
}

// Dropping the last reference destroys the object through DeleteObject, so the caller must not
// touch it afterwards.
void JoystickState::Release()
{
    if (--m_RefCount == 0)
        DeleteObject(this);
}

// ---------------------------------------------------------------------------------------------
// HidDevice

HidDevice::HidDevice(int number)
    : m_Number(number), m_Report(kMemDefault), m_DataList(kMemDefault), m_Buttons(kMemDefault),
      m_PreviousButtons(kMemDefault)
{
    memset(&m_Overlapped, 0, sizeof(m_Overlapped));
}

HidDevice::~HidDevice() { Close(); }

void HidDevice::Release()
{
    if (--m_RefCount == 0)
        DeleteObject(this);
}

// Returns the device to its unopened state and may be called repeatedly, since the handles and the
// preparsed data are tested and then reset. The number and m_Path stay, which lets RawInput find a
// closed device by path and reopen it under its old number.
void HidDevice::Close()
{
    if (m_Handle != INVALID_HANDLE_VALUE)
        CancelIo(m_Handle);
    m_ReadPending = false;
    if (m_ReadEvent != nullptr)
        CloseHandle(m_ReadEvent);
    m_ReadEvent = nullptr;
    memset(&m_Overlapped, 0, sizeof(m_Overlapped));
    m_Buttons.clear_dealloc();
    m_PreviousButtons.clear_dealloc();
    m_Hats.clear();
    m_PreviousHats.clear();
    // Drops only this device's reference; RawInput keeps its own in m_Joysticks.
    m_Joystick.Reset();
    m_ProductName.clear();
    m_Handlers.clear();
    m_DataList.clear_dealloc();
    if (m_PreparsedData != nullptr)
        HidD_FreePreparsedData(m_PreparsedData);
    m_PreparsedData = nullptr;
    if (m_Handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_Handle);
    m_Handle = INVALID_HANDLE_VALUE;
}

// Open registers buttons before values, so a data index claimed by both remains a button.
void HidDevice::AddHandler(uint16_t dataIndex, const HidDataHandler& handler)
{
    // The first handler of a data index stays.
    m_Handlers.insert(std::make_pair(dataIndex, handler));
}

// Hands out button slots in the order of the capabilities; a slot is the button number seen by the
// input manager. A range with data indices 0 to 9 takes slots 0 to 9, and a single button after it
// takes slot 10.
void HidDevice::SetButtonCaps(const HIDP_BUTTON_CAPS* caps, USHORT count)
{
    size_t slot = 0;
    for (USHORT i = 0; i < count && slot < kMaxReportSlots; ++i)
    {
        const HIDP_BUTTON_CAPS& cap = caps[i];
        if (cap.IsRange)
        {
            // The counter is wider than 16 bits, so a range that ends at 0xFFFF still finishes
            // instead of wrapping to 0.
            for (unsigned index = cap.Range.DataIndexMin; index <= cap.Range.DataIndexMax && slot < kMaxReportSlots; ++index)
                AddHandler(uint16_t(index), HidDataHandler{HidDataHandler::kButton, int(slot++), 0, 0});
        }
        else
            AddHandler(cap.NotRange.DataIndex, HidDataHandler{HidDataHandler::kButton, int(slot++), 0, 0});
    }
    // Both arrays get the same size because ApplyReportData and SetActive walk them with one
    // index.
    const size_t bits = std::max<size_t>(slot, kRawInputButtonCount);
    m_Buttons.resize_initialized(bits);
    m_PreviousButtons.resize_initialized(bits);
}

// Decides whether a value is an axis, a slider or a hat and fills the descriptor. The page is the
// top-level page of the device. The slider and hat counters belong to the caller and grow only
// when a value is accepted, so numbers follow the order of appearance. On false the descriptor is
// not to be used.
bool HidDevice::ClassifyHidValue(USAGE page, USAGE usage, uint16_t dataIndex, LONG minimum, LONG maximum,
                                 int& sliders, int& hats, HidAxisDescriptor& descriptor)
{
    // A 16-bit maximum of 65535 can arrive sign-extended as -1; keeping the low 16 bits turns it
    // back into 65535. Axes and sliders are then scaled from 0 to this value.
    const int32_t max16 = int32_t(uint32_t(maximum) & 0xFFFF);
    descriptor.dataIndex = dataIndex;
    if (page == 1)
    {
        if (usage >= 0x30 && usage <= 0x35)
        {
            // The usage sets the index directly: 0x30 gives axis 0 and 0x35 gives axis 5.
            descriptor = {HidAxisDescriptor::kAxis, uint16_t(usage - 0x30), dataIndex, 0, max16};
            return true;
        }
        if (usage >= 0x36 && usage <= 0x38)
        {
            if (sliders >= 2)
                return false;
            descriptor = {HidAxisDescriptor::kSlider, uint16_t(sliders++), dataIndex, 0, max16};
            return true;
        }
        if (usage == 0x39)
        {
            // Only hats with exactly eight positions fit kHatDirections. Limits 0 to 7 or 1 to 8
            // pass, 0 to 3 does not. The sum is done in 64 bits because extreme limits would
            // overflow a LONG.
            if (hats >= 4 || int64_t(maximum) - int64_t(minimum) + 1 != 8)
                return false;
            descriptor = {HidAxisDescriptor::kHat, uint16_t(hats++), dataIndex, minimum, maximum};
            return true;
        }
        return false;
    }
    if (page == 2)
    {
        // On this page usage 0xBA takes axis index 2 and 0xBB takes the next free slider, out of
        // the same two that page 1 may use.
        if (usage == 0xBA)
        {
            descriptor = {HidAxisDescriptor::kAxis, 2, dataIndex, 0, max16};
            return true;
        }
        if (usage == 0xBB)
        {
            if (sliders >= 2)
                return false;
            descriptor = {HidAxisDescriptor::kSlider, uint16_t(sliders++), dataIndex, 0, max16};
            return true;
        }
    }
    return false;
}

// Collects the usable values, sorts them and only then gives out slots, so the axis numbers depend
// on what the values are and not on their order in the capabilities. Slots are packed: a device
// with only usages 0x30 and 0x32 gets slots 0 and 1.
void HidDevice::SetValueCaps(USAGE topLevelUsagePage, const HIDP_VALUE_CAPS* caps, USHORT count)
{
    std::vector<HidAxisDescriptor, stl_allocator<HidAxisDescriptor, kMemDefaultId> > descriptors;
    int sliders = 0, hats = 0;
    // Counts refused values too, so the limit bounds the work as well as the size of the list.
    size_t values = 0;
    for (USHORT i = 0; i < count && values < kMaxReportSlots; ++i)
    {
        const HIDP_VALUE_CAPS& cap = caps[i];
        HidAxisDescriptor descriptor;
        if (cap.IsRange)
        {
            unsigned usage = cap.Range.UsageMin;
            for (unsigned index = cap.Range.DataIndexMin; index <= cap.Range.DataIndexMax && values < kMaxReportSlots;
                 ++index, ++values)
            {
                if (ClassifyHidValue(topLevelUsagePage, USAGE(usage), uint16_t(index), cap.LogicalMin, cap.LogicalMax,
                                     sliders, hats, descriptor))
                    descriptors.push_back(descriptor);
                // The usage stops at the end of its range while data indices go on. Usages 0x30 to
                // 0x31 over data indices 4 to 6 give 0x30, 0x31 and 0x31.
                if (usage < cap.Range.UsageMax)
                    ++usage;
            }
        }
        else
        {
            ++values;
            if (ClassifyHidValue(topLevelUsagePage, cap.NotRange.Usage, cap.NotRange.DataIndex, cap.LogicalMin,
                                 cap.LogicalMax, sliders, hats, descriptor))
                descriptors.push_back(descriptor);
        }
    }
    // Sorts by kind, then by index within the kind. The sort is stable, so two values with the
    // same kind and index keep the order of the capabilities and the slots come out the same each
    // time.
    std::stable_sort(descriptors.begin(), descriptors.end(), [](const HidAxisDescriptor& a, const HidAxisDescriptor& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
    });
    int slot = 0;
    for (const HidAxisDescriptor& descriptor : descriptors)
    {
        const bool hat = descriptor.kind == HidAxisDescriptor::kHat;
        AddHandler(descriptor.dataIndex, HidDataHandler{hat ? HidDataHandler::kHat : HidDataHandler::kAxis, slot,
                                                        descriptor.minimum, descriptor.maximum});
        if (hat && slot <= 0xFFFF)
        {
            // -1 means centred. Both maps start there, so a first report with a centred hat counts
            // as no change.
            m_Hats[uint16_t(slot)] = -1;
            m_PreviousHats[uint16_t(slot)] = -1;
        }
        // A hat needs two neighbouring slots, x and then y; ApplyReportData writes to the slot and
        // to the one after it.
        slot += hat ? 2 : 1;
    }
}

// Fails only when memory runs out. Without a free XInput user index the state is still created,
// just unpaired, and its axes 8 and 9 then come from the report alone.
bool HidDevice::CreateJoystickState(const WideString& path, unsigned usedXInputMask)
{
    JoystickState* state = NewOrNull<JoystickState>(m_Number);
    if (state == nullptr)
        return false;
    m_Joystick = RawInputRef<JoystickState>(state);
    DWORD user = 0;
    if (IsXInputDevicePath(path.c_str()) && FindFreeXInputUserIndex(usedXInputMask, user))
    {
        state->m_XInputPaired = true;
        state->m_XInputUserIndex = user;
    }
    return true;
}

// Opens the device twice: first with a plain handle to ask for its description, then with an
// overlapped handle for reading without waiting. Each failure after the first open goes through
// Close, so a false result leaves the device closed.
bool HidDevice::Open(const WideString& path, unsigned usedXInputMask)
{
    Close();
    // Set before the device is opened, so the path is remembered even if the open fails.
    m_Path = path;
    // Sharing is wide open because the system or another program may hold the same device.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    m_Handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE)
    {
        // Keyboards and mice are held by the system: not an error.
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED)
            RawInputLog(kError, 54, Format("<RI.Hid> Failed to create device file:\r\n %x %s", unsigned(error),
                                           ErrorCodeToMessage(error).c_str()));
        return false;
    }
    if (!HidD_GetPreparsedData(m_Handle, &m_PreparsedData))
    {
        m_PreparsedData = nullptr;
        RawInputLog(kError, 73, "<RI.Hid> Failed to get preparsed data.");
        Close();
        return false;
    }
    WCHAR product[256] = {};
    // The name is optional: if the device gives none, it stays empty and opening goes on.
    if (HidD_GetProductString(m_Handle, product, sizeof(product)))
    {
        product[255] = 0;
        m_ProductName = ConvertWideToUTF8(WideString(product));
    }
    HIDP_CAPS caps;
    NTSTATUS status = HidP_GetCaps(m_PreparsedData, &caps);
    // A device without input reports gives nothing to read.
    if (status == HIDP_STATUS_SUCCESS && caps.InputReportByteLength == 0)
        status = HIDP_STATUS_INVALID_REPORT_LENGTH;
    if (status != HIDP_STATUS_SUCCESS)
    {
        RawInputLog(kError, 90, Format("<RI.Hid> Failed to get device caps (0x%.8x) for %s.", unsigned(status),
                                       m_ProductName.c_str()));
        Close();
        return false;
    }
    if (IsIgnoredHidUsage(caps.UsagePage, caps.Usage))
    {
        Close();
        return false;
    }
    if (!IsSupportedHidUsage(caps.UsagePage, caps.Usage))
    {
        RawInputLog(kLog, 111, Format("<RI.Hid> Device is not supported: %s (%.4d, 0x%.4x).", m_ProductName.c_str(),
                                      int(caps.UsagePage), unsigned(caps.Usage)));
        Close();
        return false;
    }
    // Sized to exactly one input report. ReadReports compares the bytes received with this size to
    // tell a complete report from a partial one.
    m_Report.resize_initialized(caps.InputReportByteLength);

    dynamic_array<HIDP_BUTTON_CAPS> buttonCaps(kMemDefault);
    buttonCaps.resize_initialized(caps.NumberInputButtonCaps);
    // In: the room in the array. Out: the entries filled. The std::min below keeps the count
    // within the array; the value capabilities are handled the same way.
    USHORT buttonCount = caps.NumberInputButtonCaps;
    status = HidP_GetButtonCaps(HidP_Input, buttonCaps.data(), &buttonCount, m_PreparsedData);
    if (status != HIDP_STATUS_SUCCESS)
    {
        RawInputLog(kError, 135, Format("<RI.Hid> Failed to get button caps (0x%.8x) for %s.", unsigned(status),
                                        m_ProductName.c_str()));
        Close();
        return false;
    }
    // Must come before SetValueCaps, because AddHandler lets the first owner of a data index win.
    SetButtonCaps(buttonCaps.data(), std::min(buttonCount, caps.NumberInputButtonCaps));

    dynamic_array<HIDP_VALUE_CAPS> valueCaps(kMemDefault);
    valueCaps.resize_initialized(caps.NumberInputValueCaps);
    USHORT valueCount = caps.NumberInputValueCaps;
    status = HidP_GetValueCaps(HidP_Input, valueCaps.data(), &valueCount, m_PreparsedData);
    if (status != HIDP_STATUS_SUCCESS)
    {
        RawInputLog(kError, 189, Format("<RI.Hid> Failed to get value caps (0x%.8x) for %s.", unsigned(status),
                                        m_ProductName.c_str()));
        Close();
        return false;
    }
    SetValueCaps(caps.UsagePage, valueCaps.data(), std::min(valueCount, caps.NumberInputValueCaps));

    // A result of 0 means the call failed. The list is allocated once here and reused by
    // ParseReport for each report.
    const ULONG dataCount = HidP_MaxDataListLength(HidP_Input, m_PreparsedData);
    if (dataCount == 0 || dataCount > kMaxDataListLength)
    {
        RawInputLog(kError, 253, "<RI.Hid> Failed to get maximum data list length.");
        Close();
        return false;
    }
    m_DataList.resize_initialized(dataCount);

    if (!CreateJoystickState(path, usedXInputMask))
    {
        RawInputLog(kError, 264, "<RI.Hid> Out of memory.");
        Close();
        return false;
    }

    // The description is complete and the preparsed data does not depend on this handle. m_Handle
    // is overwritten at once, so a failed reopen leaves the invalid value and Close does not close
    // the old handle again.
    CloseHandle(m_Handle);
    m_Handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE)
    {
        RawInputLog(kError, 288, "<RI.Hid> Failed to open asynchronous device handle:\r\n" + LastErrorText());
        Close();
        return false;
    }
    // Auto-reset and not signalled at first. It is passed to each read through m_Overlapped.
    m_ReadEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_ReadEvent == nullptr)
    {
        RawInputLog(kError, 298, Format("<RI.Hid> Failed to create input event for %s:\r\n%s", m_ProductName.c_str(),
                                        LastErrorText().c_str()));
        Close();
        return false;
    }
    // The first read is started here, so the first ReadReports call already has one to collect.
    if (StartRead() < 0)
    {
        RawInputLog(kError, 311, Format("<RI.Hid> Failed to start reading input report for %s:\r\n%s",
                                        m_ProductName.c_str(), LastErrorText().c_str()));
        Close();
        return false;
    }
    return true;
}

// Returns 1 when the read finished at once, 0 when it is under way and -1 on failure, with the
// error left for the caller's GetLastError. No read may be pending on entry, since m_Overlapped is
// wiped and m_Report is handed over again.
int HidDevice::StartRead()
{
    memset(&m_Overlapped, 0, sizeof(m_Overlapped));
    m_Overlapped.hEvent = m_ReadEvent;
    if (ReadFile(m_Handle, m_Report.data(), DWORD(m_Report.size()), nullptr, &m_Overlapped))
    {
        // Pending even though the data is there: the byte count is fetched by GetOverlappedResult
        // in ReadReports, so both outcomes take the same path.
        m_ReadPending = true;
        return 1;
    }
    if (GetLastError() != ERROR_IO_PENDING)
        return -1;
    m_ReadPending = true;
    return 0;
}

// Drains the reports that have arrived, without waiting: collect the finished read, parse it,
// start the next. True means nothing more for now or a closed device; false means the device went
// away or no new read could be started.
bool HidDevice::ReadReports()
{
    if (!IsOpen())
        return true;
    for (int round = 0; round < kMaxReadRounds; ++round)
    {
        DWORD bytes = 0;
        if (m_ReadPending)
        {
            // FALSE means do not wait. ERROR_IO_INCOMPLETE then says that the read is still
            // running, and it is left for the next frame.
            if (!GetOverlappedResult(m_Handle, &m_Overlapped, &bytes, FALSE))
            {
                const DWORD error = GetLastError();
                if (error == ERROR_IO_INCOMPLETE)
                    return true;
                // A lost device is not logged here. With no bytes to parse, control goes on to
                // StartRead, whose own failure leads to the disconnect handling below.
                if (error != ERROR_DEVICE_NOT_CONNECTED)
                    RawInputLog(kError, 669, "<RI.Hid> Failed to read input report:\r\n" + ErrorCodeToMessage(error));
                bytes = 0;
            }
            m_ReadPending = false;
        }
        // A short (or long) report is never parsed.
        if (bytes != 0 && bytes == m_Report.size())
            ParseReport(m_Report.data(), bytes);

        // Has to follow the parsing, because the new read writes into the same m_Report buffer.
        const int started = StartRead();
        if (started > 0)
            continue;
        if (started == 0)
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_DEVICE_NOT_CONNECTED)
        {
            // Copied first because Close clears m_ProductName and the message still needs it.
            const EngineString name = m_ProductName;
            Close();
            RawInputLog(kScriptingWarning, 698, Format("Joystick disconnected (\"%s\").", name.c_str()));
            return false;
        }
        // The device stays open with no read pending, so the next call skips the collecting step
        // and tries StartRead again.
        RawInputLog(kError, 703, "<RI.Hid> Failed to start reading input report:\r\n" + ErrorCodeToMessage(error));
        return false;
    }
    // The round limit was reached with a read still outstanding; the next call picks it up.
    return true;
}

// Maps the range linearly to -1 through 1. With limits 0 and 255, raw 0 gives -1, raw 255 gives 1
// and raw 128 gives (256 - 255) / 255, about 0.004. Values outside the limits are not clamped.
float HidDevice::AxisValue(ULONG raw, LONG minimum, LONG maximum)
{
    const int64_t range = int64_t(maximum) - int64_t(minimum);
    // An empty range would divide by zero, so such an axis rests at 0.
    if (range == 0)
        return 0.0f;
    const uint32_t offset = uint32_t(raw) - uint32_t(minimum);
    const int64_t numerator = 2 * int64_t(offset) - range;
    return float(numerator) / float(range);
}

// Turns raw report bytes into data items and passes them on. If the report cannot be decoded,
// buttons, hats and axes keep their previous values.
bool HidDevice::ParseReport(char* report, ULONG length)
{
    // In: the capacity of the list. Out: the items found, which differs from report to report, so
    // it is set afresh each time.
    ULONG count = ULONG(m_DataList.size());
    const NTSTATUS status = HidP_GetData(HidP_Input, m_DataList.data(), &count, m_PreparsedData, report, length);
    if (status != HIDP_STATUS_SUCCESS)
    {
        RawInputLog(kError, 540, Format("<RI.Hid> Failed to get report data (0x%.8x).", unsigned(status)));
        return false;
    }
    ApplyReportData(m_DataList.data(), std::min(count, ULONG(m_DataList.size())));
    return true;
}

// Applies one decoded report. Axes are written straight to the joystick state, where the latest
// value wins; buttons become events, so a press and a release between two frames both survive
// until Update.
void HidDevice::ApplyReportData(const HIDP_DATA* items, ULONG count)
{
    JoystickState* joystick = m_Joystick.Get();
    if (joystick == nullptr)
        return;
    // A report lists only the buttons that are on. Each one is therefore taken as released first,
    // and the items below switch the held ones back on.
    for (size_t i = 0; i < m_Buttons.size(); ++i)
    {
        m_PreviousButtons[i] = m_Buttons[i];
        m_Buttons[i] = false;
    }
    // In the same way, a hat that the report does not mention counts as centred.
    for (auto& hat : m_Hats)
    {
        m_PreviousHats[hat.first] = hat.second;
        hat.second = -1;
    }
    for (ULONG i = 0; i < count; ++i)
    {
        const auto found = m_Handlers.find(items[i].DataIndex);
        if (found == m_Handlers.end())
            continue;
        const HidDataHandler& handler = found->second;
        switch (handler.kind)
        {
        case HidDataHandler::kButton:
            if (size_t(handler.slot) < m_Buttons.size())
                m_Buttons[size_t(handler.slot)] = items[i].On != 0;
            break;
        case HidDataHandler::kAxis:
            // A slot past the last axis has no place in the state, so its value is dropped.
            if (handler.slot < kRawInputAxisCount)
                joystick->m_Axes[handler.slot] = AxisValue(items[i].RawValue, handler.minimum, handler.maximum);
            break;
        case HidDataHandler::kHat:
        {
            // The position is counted from the minimum: with limits 1 to 8, raw 1 becomes 0 (up)
            // and raw 0 becomes -1 (centred). The clamp keeps large raw values within an int, and
            // these then count as centred too.
            const auto hat = handler.slot <= 0xFFFF ? m_Hats.find(uint16_t(handler.slot)) : m_Hats.end();
            if (hat != m_Hats.end())
                hat->second = int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, int64_t(items[i].RawValue) -
                                                                                               handler.minimum)));
            break;
        }
        }
    }
    // The triggers replace whatever the report put in axes 8 and 9. They run from 0 to 1, not from
    // -1: 255 gives 1. If the pad does not answer, both go to 0 instead of sticking.
    if (joystick->m_XInputPaired)
    {
        XINPUT_STATE state;
        if (XInputGetStateSafe(joystick->m_XInputUserIndex, &state) != ERROR_SUCCESS)
            joystick->m_Axes[8] = joystick->m_Axes[9] = 0.0f;
        else
        {
            joystick->m_Axes[8] = float(state.Gamepad.bLeftTrigger) / 255.0f;
            joystick->m_Axes[9] = float(state.Gamepad.bRightTrigger) / 255.0f;
        }
    }
    // Only changes are queued, so a held button gives one event and not one for each report.
    for (size_t i = 0; i < m_Buttons.size(); ++i)
    {
        if (m_Buttons[i] != m_PreviousButtons[i])
            joystick->m_ButtonEvents.push_back(JoystickState::ButtonEvent{int32_t(i), m_Buttons[i]});
    }
    // Hat axes are written only when the position changes. Positions outside 0 to 7 give (0, 0).
    for (const auto& hat : m_Hats)
    {
        if (hat.second == m_PreviousHats[hat.first])
            continue;
        const bool known = hat.second >= 0 && hat.second < 8;
        const float x = known ? kHatDirections[hat.second][0] : 0.0f;
        const float y = known ? kHatDirections[hat.second][1] : 0.0f;
        if (hat.first < kRawInputAxisCount)
            joystick->m_Axes[hat.first] = x;
        if (hat.first < kRawInputAxisCount - 1)
            joystick->m_Axes[hat.first + 1] = y;
    }
}

// Deactivation forgets held buttons and hats. One still held on return then differs from this
// cleared state, so the next report sends it again.
bool HidDevice::SetActive(bool active)
{
    if (active)
        return true;
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        m_Buttons[i] = m_PreviousButtons[i] = false;
    for (auto& hat : m_Hats)
        hat.second = -1;
    for (auto& hat : m_PreviousHats)
        hat.second = -1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// RawInput

RawInput::RawInput() : m_KeyEvents(kMemDefault)
{
    for (int b = 0; b < kRawInputButtonCount; ++b)
        m_AnyJoystickButtonCodes[b] = StringToKey(Format("joystick button %d", b));
}

RawInput::~RawInput() { Shutdown(); }

// RIDEV_INPUTSINK delivers mouse packets even when the window is not in front and needs a window
// to deliver them to. The line argument tells in the log which caller failed.
bool RawInput::RegisterMouse(HWND window, int line)
{
    RAWINPUTDEVICE mouse = {1, 2, RIDEV_INPUTSINK, window};
    if (RegisterRawInputDevices(&mouse, 1, sizeof(mouse)))
        return true;
    RawInputLog(kError, line, "<RI> Failed to register devices:\r\n" + LastErrorText());
    return false;
}

// Starts from a clean state, opens the game devices already present and registers the mouse last.
// A device that cannot be queried or opened is skipped; only a failed device list or mouse
// registration fails the whole call.
bool RawInput::Initialize(HWND window)
{
    Shutdown();
    m_Window = window;
    UINT count = 0;
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) == UINT(-1))
    {
        RawInputLog(kError, 821, "<RI> Failed to get device count:\r\n" + LastErrorText());
        Shutdown();
        return false;
    }
    // Must come before AddHidDevice, since opening a device may pair it with an XInput user.
    LoadXInput();
    std::vector<RAWINPUTDEVICELIST, stl_allocator<RAWINPUTDEVICELIST, kMemDefaultId> > devices(count);
    // The list can grow between the count and the call. If 5 were counted and 6 are present, the
    // call fails and sets capacity to 6, and the loop retries with that size. An error without a
    // larger capacity ends it, so it cannot spin.
    for (;;)
    {
        UINT capacity = UINT(devices.size());
        const UINT listed = GetRawInputDeviceList(devices.data(), &capacity, sizeof(RAWINPUTDEVICELIST));
        if (listed != UINT(-1))
        {
            devices.resize(std::min<size_t>(listed, devices.size()));
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || capacity <= devices.size())
        {
            RawInputLog(kError, 841, "<RI> Failed to get devices:\r\n" + LastErrorText());
            Shutdown();
            return false;
        }
        devices.resize(capacity);
    }
    for (const RAWINPUTDEVICELIST& device : devices)
    {
        if (device.dwType != RIM_TYPEHID)
            continue;
        RID_DEVICE_INFO info;
        memset(&info, 0, sizeof(info));
        info.cbSize = sizeof(info);
        UINT size = sizeof(info);
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_DEVICEINFO, &info, &size) == UINT(-1))
        {
            RawInputLog(kScriptingWarning, 886, "<RI> Failed to get device info:\r\n" + LastErrorText());
            continue;
        }
        if (!IsSupportedHidUsage(info.hid.usUsagePage, info.hid.usUsage))
            continue;
        WCHAR name[kDevicePathCapacity] = {};
        // Counted in characters for a name, unlike the byte size used for the device information
        // above. A name that does not fit makes the call fail, and the device is skipped.
        size = kDevicePathCapacity;
        if (GetRawInputDeviceInfoW(device.hDevice, RIDI_DEVICENAME, name, &size) == UINT(-1))
        {
            RawInputLog(kScriptingWarning, 880, "<RI> Failed to get device name:\r\n" + LastErrorText());
            continue;
        }
        name[kDevicePathCapacity - 1] = 0;
        AddHidDevice(name, false);
    }
    if (!RegisterMouse(window, 966))
    {
        Shutdown();
        return false;
    }
    LogPrintf("<RI> Input initialized.\r\n");
    return true;
}

// Clearing the lists drops their references, and a device that loses its last one is closed by its
// destructor.
void RawInput::Shutdown()
{
    UnloadXInput();
    m_Joysticks.clear();
    m_Devices.clear();
    m_Window = nullptr;
}

// The flag is not used. Registering again with the new window sends the mouse packets there.
bool RawInput::SetWindow(bool, HWND window)
{
    m_Window = window;
    return RegisterMouse(window, 1080);
}

bool RawInput::GetJoystickNames(JoystickNameList& names)
{
    names.clear();
    // The list is in creation order, which is number order.
    for (const RawInputRef<HidDevice>& device : m_Devices)
    {
        if (device->IsOpen())
            names.push_back(device->GetProductName());
    }
    return true;
}

// Searches closed devices too, which is how a returning device is recognised. The pointer is
// borrowed from the list; null means the path is new.
HidDevice* RawInput::FindDevice(const WideString& path) const
{
    for (const RawInputRef<HidDevice>& device : m_Devices)
    {
        if (SamePath(device->GetPath(), path))
            return device.Get();
    }
    return nullptr;
}

// Opens a device by path, reusing the entry of a known one when announce is set. False means the
// path was refused or a known device did not reopen; a new device that fails to open is dropped
// and the result is still true.
bool RawInput::AddHidDevice(const WCHAR* devicePath, bool announce)
{
    WideString path;
    if (!NormalizeDevicePath(devicePath, path))
        return false;
    // One bit for each XInput user index in use: index 2 sets the value 4. Pairing then picks an
    // index outside the mask.
    unsigned usedMask = 0;
    for (const auto& entry : m_Joysticks)
    {
        if (!entry.second || !entry.second->m_XInputPaired)
            continue;
        const HidDevice* owner = nullptr;
        for (const RawInputRef<HidDevice>& device : m_Devices)
        {
            if (device->GetNumber() == entry.first)
                owner = device.Get();
        }
        // A closed device gives its index back, although its old state is still in the map.
        if (owner == nullptr || owner->IsOpen())
            usedMask |= 1u << (entry.second->m_XInputUserIndex & 31);
    }
    if (announce)
    {
        if (HidDevice* known = FindDevice(path))
        {
            if (!known->Open(path, usedMask))
                return false;
            // Open made a new state, so the map entry has to be replaced; Update would otherwise
            // go on reading the old one.
            m_Joysticks[known->GetNumber()] = RawInputRef<JoystickState>(known->GetJoystickState());
            RawInputLog(kLog, 1275, Format("Joystick reconnected (\"%s\").", known->GetProductName().c_str()));
            return true;
        }
    }
    HidDevice* created = NewOrNull<HidDevice>(m_DeviceCount);
    if (created == nullptr)
    {
        RawInputLog(kScriptingWarning, 1309, "<RI> Out of memory.");
        return true;
    }
    RawInputRef<HidDevice> device(created);
    if (device->Open(path, usedMask))
    {
        // The number is used up only after a successful open, so failed devices leave no gaps.
        m_Devices.push_back(device);
        m_Joysticks[m_DeviceCount] = RawInputRef<JoystickState>(device->GetJoystickState());
        ++m_DeviceCount;
        if (announce)
            RawInputLog(kLog, 1303, Format("Joystick connected (\"%s\").", device->GetProductName().c_str()));
    }
    return true;
}

// A removed device is closed but stays in m_Devices, so it gets its old number back when it
// returns. The result is 1 in each case.
int RawInput::OnDeviceChange(const WCHAR* devicePath, bool arrived)
{
    if (arrived)
    {
        AddHidDevice(devicePath, true);
        return 1;
    }
    WideString path;
    if (!NormalizeDevicePath(devicePath, path))
        return 1;
    HidDevice* device = FindDevice(path);
    // ReadReports may have noticed the unplugging first and closed the device; this check avoids a
    // second log entry.
    if (device == nullptr || !device->IsOpen())
        return 1;
    const EngineString name = device->GetProductName();
    device->Close();
    RawInputLog(kScriptingWarning, 1210, Format("Joystick disconnected (\"%s\").", name.c_str()));
    return 1;
}

bool RawInput::ReadHidDevices()
{
    bool all = true;
    // The call stands before the &&, so the remaining devices are still read after one has failed.
    for (const RawInputRef<HidDevice>& device : m_Devices)
        all = device->ReadReports() && all;
    return all;
}

// Tries the stack buffer first and moves to the heap only when the packet is larger. Packets other
// than mouse packets are ignored here, because game devices are read through their own handles.
int RawInput::ProcessRawInput(HWND, UINT, WPARAM, HRAWINPUT input)
{
    alignas(8) BYTE stackBuffer[1024];
    BYTE* buffer = stackBuffer;
    void* heap = nullptr;
    UINT size = sizeof(stackBuffer);
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        // When the buffer is too small the call fails and leaves the needed size in size, which is
        // then used for the allocation and the retry.
        const UINT read = GetRawInputData(input, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
        if (read == UINT(-1))
        {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            {
                RawInputLog(kError, 1128, "<RI> Failed to get input data:\r\n" + LastErrorText());
                break;
            }
            if (heap != nullptr)
                VORNA_FREE(kMemDefault, heap);
            // A packet too large to be a mouse packet is dropped like one that cannot be held.
            heap = size <= kMaxRawInputPacket ? VORNA_MALLOC_NULL(kMemDefault, size) : nullptr;
            if (heap == nullptr)
            {
                RawInputLog(kError, 1134, "<RI> Out of memory.");
                break;
            }
            buffer = static_cast<BYTE*>(heap);
            continue;
        }
        const RAWINPUT* packet = reinterpret_cast<const RAWINPUT*>(buffer);
        // The length is checked before the mouse fields are read, so a truncated packet is not
        // interpreted.
        if (read >= offsetof(RAWINPUT, data) + sizeof(RAWMOUSE) && packet->header.dwType == RIM_TYPEMOUSE)
            ProcessMouseData(packet->data.mouse);
        break;
    }
    if (heap != nullptr)
        VORNA_FREE(kMemDefault, heap);
    return 0;
}

void RawInput::ProcessMouseData(const RAWMOUSE& mouse)
{
    // Packets with absolute positions add no movement, since their values are not distances.
    if (mouse.usFlags == MOUSE_MOVE_RELATIVE)
    {
        m_MouseDX += float(mouse.lLastX);
        m_MouseDY += float(mouse.lLastY);
    }
    if ((mouse.usButtonFlags & RI_MOUSE_WHEEL) != 0)
    {
        // The wheel amount is a signed number in an unsigned field: 0xFF88 is -120. Each packet
        // adds at most one step either way, so -120 counts as -1, and several packets in a frame
        // add up.
        const int wheel = int16_t(mouse.usButtonData);
        m_MouseWheel += wheel > 1 ? 1.0f : wheel < -1 ? -1.0f : float(wheel);
    }
}

// Going active discards mouse movement gathered in the background, so the view does not jump.
// Going inactive clears the devices first, then the shared input state through ResetState.
bool RawInput::SetActive(bool active)
{
    if (active)
    {
        m_Active = true;
        m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
        bool all = true;
        for (const RawInputRef<HidDevice>& device : m_Devices)
            all = device->SetActive(true) && all;
        return all;
    }
    bool all = true;
    for (const RawInputRef<HidDevice>& device : m_Devices)
        all = device->SetActive(false) && all;
    return ResetState(false) && all;
}

// Releases everything at once, because the releases of held keys and buttons may never be seen
// while inactive. The local queues and axes are cleared even when there is no input manager.
bool RawInput::ResetState(bool active)
{
    m_Active = active;
    m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
    {
        input->SetMouseDelta(Vector3f());
        // Held keys show as released this frame.
        for (int code = kMouseButtonKeyCode; code <= kLastMouseButton; ++code)
            input->SetKeyState(code, false);
        for (int code = 0; code <= kLastKeyboardKey; ++code)
            input->SetKeyState(code, false);
    }
    m_KeyEvents.clear();
    for (auto& entry : m_Joysticks)
    {
        JoystickState* joystick = entry.second.Get();
        if (joystick == nullptr)
            continue;
        joystick->m_ButtonEvents.clear();
        for (float& axis : joystick->m_Axes)
            axis = 0.0f;
        if (input == nullptr)
            continue;
        // The input manager counts joysticks from 1, so device 0 is joystick 1, as in the key
        // names.
        for (int i = 0; i < kRawInputAxisCount; ++i)
            input->SetJoystickAxis(unsigned(entry.first + 1), unsigned(i), 0.0f);
        for (int b = 0; b < kRawInputButtonCount; ++b)
        {
            if (m_AnyJoystickButtonCodes[b] != -1)
                input->SetKeyState(m_AnyJoystickButtonCodes[b], false);
            if (joystick->m_ButtonCodes[b] != -1)
                input->SetKeyState(joystick->m_ButtonCodes[b], false);
        }
    }
    return true;
}

// Hands one frame of gathered input to the input manager and then empties the queues. The cursor
// position is updated even while inactive, unless paused.
bool RawInput::Update(bool paused)
{
    if (!paused)
        UpdateCursorPosition(m_Window);
    if (!m_Active)
        return true;
    // On a failed read nothing is handed over or cleared, so mouse movement and queued events wait
    // for the next frame.
    if (!ReadHidDevices())
        return false;
    InputManager* input = GetInputManagerPtr();
    if (!paused && input != nullptr)
    {
        // Raw y grows downwards, so its sign is flipped, and movement is halved: a raw (10, 4)
        // becomes (5, -2). The wheel is passed on unscaled.
        input->SetMouseDelta(Vector3f(m_MouseDX * 0.5f, m_MouseDY * -0.5f, m_MouseWheel));
        // While a text field takes the input, queued key events are not applied and are cleared
        // below. Mouse and joysticks are not affected.
        const bool eat = input->GetEatKeyPressOnTextFieldFocus() && input->GetTextFieldInput();
        if (!eat)
        {
            for (const KeyEvent& event : m_KeyEvents)
                input->SetKeyState(event.code, event.down);
        }
        for (const auto& entry : m_Joysticks)
        {
            const JoystickState* joystick = entry.second.Get();
            if (joystick == nullptr)
                continue;
            for (int i = 0; i < kRawInputAxisCount; ++i)
                input->SetJoystickAxis(unsigned(entry.first + 1), unsigned(i), joystick->m_Axes[i]);
            // Replayed in the order they occurred, so a quick press and release both reach
            // SetKeyState.
            for (const JoystickState::ButtonEvent& event : joystick->m_ButtonEvents)
            {
                // A device may have more buttons than there are key codes; the surplus is skipped,
                // as the code arrays end here.
                if (event.button < 0 || event.button >= kRawInputButtonCount)
                    continue;
                if (m_AnyJoystickButtonCodes[event.button] != -1)
                    input->SetKeyState(m_AnyJoystickButtonCodes[event.button], event.down);
                if (joystick->m_ButtonCodes[event.button] != -1)
                    input->SetKeyState(joystick->m_ButtonCodes[event.button], event.down);
            }
        }
    }
    // Runs when paused as well, so input gathered during a pause is discarded and does not arrive
    // in one burst afterwards.
    m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
    m_KeyEvents.clear();
    for (auto& entry : m_Joysticks)
    {
        if (entry.second)
            entry.second->m_ButtonEvents.clear();
    }
    return true;
}

// Translates a key message into queued key events, which Update applies later. The extended bit
// separates keys that share a virtual key, such as the two Enter keys or left and right Ctrl.
int RawInput::ProcessKeyboardMessage(HWND, UINT, WPARAM virtualKey, LPARAM lParam)
{
    // The transition bit is set on release, so a clear bit means the key went down.
    const bool down = (lParam & kKeyTransitionBit) == 0;
    const bool extended = (lParam & kKeyExtendedBit) != 0;
    switch (virtualKey)
    {
    case VK_RETURN: QueueKey(extended ? kKeyKeypadEnter : kKeyReturn, down); break;
    // The extended bit does not tell the two Shift keys apart, so both are queried and queued on
    // each Shift message.
    case VK_SHIFT:
        // Both sides from the actual key state, whatever the message says.
        QueueKey(kKeyLeftShift, GetAsyncKeyState(int(VK_LSHIFT)) < 0);
        QueueKey(kKeyRightShift, GetAsyncKeyState(int(VK_RSHIFT)) < 0);
        break;
    case VK_CONTROL:
        if (extended)
            QueueKey(kKeyRightCtrl, down);
        else
        {
            // Alt gr arrives as a left control with the alt bit.
            if ((lParam & kKeyAltHeldBit) != 0)
                QueueKey(kKeyAltGr, down);
            QueueKey(kKeyLeftCtrl, down);
        }
        break;
    case VK_MENU:
        if (extended)
        {
            QueueKey(kKeyAltGr, down);
            QueueKey(kKeyRightAlt, down);
        }
        else
            QueueKey(kKeyLeftAlt, down);
        break;
    default:
        // Virtual keys from 256 up are not looked up, and a code of 0 queues nothing.
        if (virtualKey < 256)
            if (const int code = VirtualKeyToKeyCode(int(virtualKey)))
                QueueKey(code, down);
        break;
    }
    return 0;
}
