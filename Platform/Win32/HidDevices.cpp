// HID device files over SDL joysticks: the report layout, overlapped reads and the report
// description calls.
#include "Platform/Win32/HidDevices.h"
#include <SDL.h>
#include <cstring>
#include <vector>
#include "Platform/Win32/WaitableObjects.h"
#include "Platform/Win32/Win32State.h"

// Describes one report: byte 0 is the report number, then one bit per button, two bytes per axis
// and one byte per hat. With 10 buttons, 6 axes and 1 hat the buttons take bytes 1 and 2, the axes
// start at 3, the hat is at 15 and the report is 16 bytes long. BuildReport writes by these
// offsets and HidP_GetData reads by them, so they must change together.
struct Win32HidLayout
{
    // Marks a live layout; LayoutOf checks it before the description calls use the data.
    uint32_t magic;
    USAGE usagePage, usage;
    USHORT buttons, axes, hats;
    USHORT reportLength;

    USHORT ButtonBytes() const { return USHORT((buttons + 7) / 8); }
    USHORT AxisOffset() const { return USHORT(1 + ButtonBytes()); }
    USHORT HatOffset() const { return USHORT(AxisOffset() + 2 * axes); }
    ULONG DataCount() const { return ULONG(buttons) + axes + hats; }
};

namespace
{
const uint32_t kLayoutMagic = 0x48494444; // "HIDD"

// The state behind one open handle, freed by CloseHidFile. It holds at most one outstanding
// overlapped read.
struct HidFile
{
    SDL_Joystick* joystick;
    Win32HidLayout layout;
    WideString product;
    bool overlapped;
    // The report handed out last by an overlapped read; TryRead compares against it to see whether
    // anything changed.
    std::vector<BYTE> last;
    std::vector<BYTE> scratch; // the report being built (kept: no allocation per read)
    bool delivered = false;
    // The outstanding overlapped read.
    bool pending = false;
    // True when ReadFile already filled the buffer, so GetOverlappedResult only has to collect the
    // result.
    bool completed = false;
    // The caller's memory, written by a later GetOverlappedResult; it must stay valid until the
    // read is collected or cancelled.
    void* buffer = nullptr;
    OVERLAPPED* overlappedRecord = nullptr;
};

void CloseHidFile(void* device)
{
    HidFile* file = static_cast<HidFile*>(device);
    SDL_JoystickClose(file->joystick);
    delete file;
}

// Passes the same CloseHidFile that CreateFileW gave to CreateDeviceHandle. The error is set here,
// so callers can just return FALSE.
HidFile* FileOf(HANDLE handle)
{
    HidFile* file = static_cast<HidFile*>(DeviceOfHandle(handle, &CloseHidFile));
    if (file == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

const Win32HidLayout* LayoutOf(PHIDP_PREPARSED_DATA data)
{
    return data != nullptr && data->magic == kLayoutMagic ? data : nullptr;
}

// Axes 0 to 7 get 0x30 to 0x37, and every later axis gets 0x38. Axes that share a usage can still
// be told apart by their data index.
USAGE AxisUsage(int axis) { return USAGE(axis < 6 ? 0x30 + axis : axis == 6 ? 0x36 : axis == 7 ? 0x37 : 0x38); }

// Counts clockwise from up in steps of 45 degrees, so right is 2 and down is 4.
BYTE HatValue(Uint8 hat)
{
    switch (hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 1;
    case SDL_HAT_RIGHT: return 2;
    case SDL_HAT_RIGHTDOWN: return 3;
    case SDL_HAT_DOWN: return 4;
    case SDL_HAT_LEFTDOWN: return 5;
    case SDL_HAT_LEFT: return 6;
    case SDL_HAT_LEFTUP: return 7;
    default: return 8; // centred: outside the logical range
    }
}

// The joystick's state now as a report; false when the joystick is gone.
bool BuildReport(const HidFile& file, std::vector<BYTE>& report)
{
    if (!SDL_JoystickGetAttached(file.joystick))
        return false;
    const Win32HidLayout& layout = file.layout;
    // Zeroes the whole report, which also leaves the report number in byte 0 at 0, the value
    // HidP_GetData insists on.
    report.assign(layout.reportLength, 0);
    for (int b = 0; b < layout.buttons; ++b)
    {
        // Button 9 goes to byte 1 + 9 / 8 = 2 as bit 9 % 8 = 1, so it sets 0x02 there.
        if (SDL_JoystickGetButton(file.joystick, b))
            report[size_t(1 + b / 8)] = BYTE(report[size_t(1 + b / 8)] | (1 << (b % 8)));
    }
    for (int a = 0; a < layout.axes; ++a)
    {
        // Shifts SDL's range of -32768 to 32767 to 0 to 65535 and stores the low byte first. A
        // centred axis of 0 becomes 32768, stored as 0x00 and 0x80.
        const unsigned value = unsigned(int(SDL_JoystickGetAxis(file.joystick, a)) + 32768);
        report[size_t(layout.AxisOffset() + 2 * a)] = BYTE(value & 0xFF);
        report[size_t(layout.AxisOffset() + 2 * a + 1)] = BYTE(value >> 8);
    }
    for (int h = 0; h < layout.hats; ++h)
        report[size_t(layout.HatOffset() + h)] = HatValue(SDL_JoystickGetHat(file.joystick, h));
    return true;
}

// Reads the next report into buffer when one is there: 1 read, 0 nothing new, -1 gone.
int TryRead(HidFile& file, void* buffer)
{
    std::vector<BYTE>& report = file.scratch;
    if (!BuildReport(file, report))
        return -1;
    // The first read of a file always delivers; later ones only when the state differs from the
    // last report. A change that is undone between two reads goes unseen.
    if (file.delivered && report == file.last)
        return 0;
    memcpy(buffer, report.data(), report.size());
    // The swap keeps the new report for the next comparison and hands the old one's storage back
    // to scratch.
    file.last.swap(report);
    file.delivered = true;
    return 1;
}

// Call it only after the buffer is filled, since the event tells a waiting caller that the data is
// there.
void Complete(HidFile& file, OVERLAPPED* overlapped)
{
    overlapped->Internal = 0;
    overlapped->InternalHigh = file.layout.reportLength;
    if (overlapped->hEvent != nullptr)
        SetEvent(overlapped->hEvent);
}
}

// Opens only existing joystick paths; any other path or disposition ends as not found, or as
// access denied when the search sets the system flag.
HANDLE CreateFileW(const WCHAR* path, DWORD, DWORD, void*, DWORD disposition, DWORD flags, HANDLE)
{
    bool system = false;
    const int32_t id = path != nullptr && disposition == OPEN_EXISTING ? FindSDLJoystickByPath(path, system) : -1;
    if (id < 0)
    {
        SetLastError(system ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int device = -1;
    // SDL opens by device index, but the path search gives an instance id, so the current index is
    // looked up first. It stays -1 if the joystick has left in the meantime.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            device = i;
    }
    SDL_Joystick* joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    if (joystick == nullptr)
    {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return INVALID_HANDLE_VALUE;
    }
    const int buttons = SDL_JoystickNumButtons(joystick), axes = SDL_JoystickNumAxes(joystick),
              hats = SDL_JoystickNumHats(joystick);
    // Computed in long before anything is narrowed: the layout keeps the length and HidP_GetCaps
    // the number of data items in 16 bits, so larger values are refused below. Negative counts are
    // SDL's failure results.
    const long reportLength = 1 + (long(buttons) + 7) / 8 + 2L * axes + hats;
    if (buttons < 0 || axes < 0 || hats < 0 || reportLength > 0xFFFF || long(buttons) + axes + hats > 0xFFFF)
    {
        SDL_JoystickClose(joystick);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // From here on the file owns the joystick, and closing the handle closes both.
    HidFile* file = new HidFile();
    file->joystick = joystick;
    file->layout = {kLayoutMagic,
                    1,
                    USAGE(SDL_JoystickGetType(joystick) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 5 : 4),
                    USHORT(buttons),
                    USHORT(axes),
                    USHORT(hats),
                    USHORT(reportLength)};
    const char* name = SDL_JoystickName(joystick);
    // A joystick without a name keeps an empty product string.
    if (name != nullptr)
        ConvertUTF8ToWideString(name, int(strlen(name)), file->product);
    file->overlapped = (flags & FILE_FLAG_OVERLAPPED) != 0;
    return CreateDeviceHandle(file, &CloseHidFile);
}

// Overlapped files deliver a report only when it differs from the last one; plain files always
// give the current state. No thread works in the background: an overlapped read that finds nothing
// new is finished by a later GetOverlappedResult.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped)
{
    HidFile* file = FileOf(handle);
    if (file == nullptr)
        return FALSE;
    // The length must be exactly one report, and a second read is refused until the first is
    // collected or cancelled.
    if (buffer == nullptr || bytesToRead != file->layout.reportLength || (file->overlapped && overlapped == nullptr) ||
        file->pending)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (!file->overlapped)
    {
        // A plain read gives the state as it is now.
        std::vector<BYTE> report;
        // Uses its own report and leaves the last delivered one alone, so a plain read never waits
        // for a change.
        if (!BuildReport(*file, report))
        {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        memcpy(buffer, report.data(), report.size());
        if (bytesRead != nullptr)
            *bytesRead = bytesToRead;
        return TRUE;
    }
    const int outcome = TryRead(*file, buffer);
    if (outcome < 0)
    {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // Set even when the data is already there: the caller still has to collect it with
    // GetOverlappedResult before the next read.
    file->pending = true;
    file->completed = outcome > 0;
    file->buffer = buffer;
    file->overlappedRecord = overlapped;
    if (file->completed)
    {
        Complete(*file, overlapped);
        if (bytesRead != nullptr)
            *bytesRead = bytesToRead;
        return TRUE;
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Polls the joystick once for the outstanding read and never blocks, which is why a request to
// wait is refused.
BOOL GetOverlappedResult(HANDLE handle, OVERLAPPED* overlapped, DWORD* bytes, BOOL wait)
{
    HidFile* file = FileOf(handle);
    if (file == nullptr)
        return FALSE;
    if (overlapped == nullptr || bytes == nullptr || wait || !file->pending || overlapped != file->overlappedRecord)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *bytes = 0;
    if (!file->completed)
    {
        // Writes straight into the buffer given to ReadFile. When nothing is new the read stays
        // pending and the caller may ask again.
        const int outcome = TryRead(*file, file->buffer);
        if (outcome == 0)
        {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        if (outcome < 0)
        {
            // A vanished joystick ends the read, so no request is left holding the caller's
            // buffer.
            file->pending = false;
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        Complete(*file, overlapped);
    }
    file->pending = file->completed = false;
    *bytes = file->layout.reportLength;
    return TRUE;
}

BOOL CancelIo(HANDLE handle)
{
    HidFile* file = FileOf(handle);
    if (file == nullptr)
        return FALSE;
    // Forgets the caller's buffer and record, so neither is written afterwards. Succeeds as well
    // when no read was outstanding.
    file->pending = file->completed = false;
    file->buffer = nullptr;
    file->overlappedRecord = nullptr;
    return TRUE;
}

// Hands out a copy that does not depend on the handle and stays usable after it is closed. The
// caller owns it and returns it through HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HANDLE handle, PHIDP_PREPARSED_DATA* data)
{
    HidFile* file = FileOf(handle);
    if (file == nullptr || data == nullptr)
        return FALSE;
    *data = new Win32HidLayout(file->layout);
    return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data)
{
    if (LayoutOf(data) == nullptr)
        return FALSE;
    data->magic = 0;
    delete data;
    return TRUE;
}

BOOLEAN HidD_GetProductString(HANDLE handle, void* buffer, ULONG length)
{
    HidFile* file = FileOf(handle);
    if (file == nullptr || buffer == nullptr)
        return FALSE;
    // Length is in bytes and must cover the terminator: a name of 3 characters needs 4 *
    // sizeof(WCHAR). A shorter buffer gets nothing, not a cut-off name.
    const size_t bytes = (file->product.size() + 1) * sizeof(WCHAR);
    if (bytes > length)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(buffer, file->product.c_str(), bytes);
    return TRUE;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps)
{
    const Win32HidLayout* layout = LayoutOf(data);
    if (layout == nullptr || caps == nullptr)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    memset(caps, 0, sizeof(*caps));
    caps->Usage = layout->usage;
    caps->UsagePage = layout->usagePage;
    caps->InputReportByteLength = layout->reportLength;
    caps->NumberLinkCollectionNodes = 1;
    // All buttons share one range entry, while each axis and each hat has a value entry of its
    // own.
    caps->NumberInputButtonCaps = layout->buttons > 0 ? 1 : 0;
    caps->NumberInputValueCaps = USHORT(layout->axes + layout->hats);
    caps->NumberInputDataIndices = USHORT(layout->DataCount());
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA data)
{
    const Win32HidLayout* layout = LayoutOf(data);
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (layout == nullptr || length == nullptr)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    // The count is what HidP_GetCaps announces. Length goes in as the room in entries and comes
    // back as the number written or needed; without buttons the call succeeds with 0 and a null
    // array is allowed.
    const USHORT count = layout->buttons > 0 ? 1 : 0;
    if (*length < count || (count > 0 && caps == nullptr))
    {
        *length = count;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    if (count > 0)
    {
        memset(caps, 0, sizeof(*caps));
        caps->UsagePage = 9;
        caps->LinkCollection = 0;
        caps->IsRange = 1;
        caps->IsAbsolute = 1;
        caps->Range.UsageMin = 1;
        // With 10 buttons the usages run from 1 to 10 and the data indices from 0 to 9.
        caps->Range.UsageMax = layout->buttons;
        caps->Range.DataIndexMin = 0;
        caps->Range.DataIndexMax = USHORT(layout->buttons - 1);
    }
    *length = count;
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA data)
{
    const Win32HidLayout* layout = LayoutOf(data);
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (layout == nullptr || length == nullptr)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const USHORT count = USHORT(layout->axes + layout->hats);
    if (*length < count || (count > 0 && caps == nullptr))
    {
        *length = count;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    // Axes come first and hats after them, the same order as in the report and in the data
    // indices.
    for (USHORT i = 0; i < count; ++i)
    {
        HIDP_VALUE_CAPS& cap = caps[i];
        memset(&cap, 0, sizeof(cap));
        const bool hat = i >= layout->axes;
        cap.UsagePage = 1;
        cap.IsAbsolute = 1;
        // A centred hat reports 8, outside its logical range of 0 to 7, and this flag tells the
        // reader to expect such a value.
        cap.HasNull = hat ? 1 : 0;
        cap.BitSize = hat ? 8 : 16;
        cap.ReportCount = 1;
        cap.LogicalMin = 0;
        cap.LogicalMax = hat ? 7 : 65535;
        cap.NotRange.Usage = hat ? USAGE(0x39) : AxisUsage(i);
        // Indices continue after the buttons: with 10 buttons and 6 axes, axis 0 has index 10 and
        // the first hat 16. HidP_GetData uses the same numbers.
        cap.NotRange.DataIndex = USHORT(layout->buttons + i);
    }
    *length = count;
    return HIDP_STATUS_SUCCESS;
}

// The longest list HidP_GetData can give, reached when every button is pressed.
ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data)
{
    const Win32HidLayout* layout = LayoutOf(data);
    return type == HidP_Input && layout != nullptr ? layout->DataCount() : 0;
}

// Turns a raw report back into a list: one entry per pressed button, then one for each axis and
// hat. A released button has no entry, so the reader takes a missing index as up.
NTSTATUS HidP_GetData(HIDP_REPORT_TYPE type, HIDP_DATA* list, ULONG* length, PHIDP_PREPARSED_DATA data, char* report,
                      ULONG reportLength)
{
    const Win32HidLayout* layout = LayoutOf(data);
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (layout == nullptr || length == nullptr)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (report == nullptr || reportLength != layout->reportLength)
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(report);
    if (bytes[0] != 0)
        return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    // Counts the pressed buttons first, so a list that is too short is refused before anything is
    // written. With 2 of 10 buttons down, 6 axes and 1 hat, 2 + 6 + 1 = 9 entries are needed.
    ULONG pressed = 0;
    for (int b = 0; b < layout->buttons; ++b)
        pressed += (bytes[1 + b / 8] >> (b % 8)) & 1;
    const ULONG needed = pressed + layout->axes + layout->hats;
    if (*length < needed || (needed > 0 && list == nullptr))
    {
        *length = needed;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    ULONG n = 0;
    for (int b = 0; b < layout->buttons; ++b)
    {
        if ((bytes[1 + b / 8] >> (b % 8)) & 1)
        {
            list[n] = HIDP_DATA();
            list[n].DataIndex = USHORT(b);
            list[n++].On = 1;
        }
    }
    for (int a = 0; a < layout->axes; ++a)
    {
        list[n] = HIDP_DATA();
        list[n].DataIndex = USHORT(layout->buttons + a);
        // Joins the two bytes as BuildReport split them: 0x00 and 0x80 give 32768, the centre.
        list[n++].RawValue = ULONG(bytes[layout->AxisOffset() + 2 * a]) | (ULONG(bytes[layout->AxisOffset() + 2 * a + 1]) << 8);
    }
    for (int h = 0; h < layout->hats; ++h)
    {
        list[n] = HIDP_DATA();
        list[n].DataIndex = USHORT(layout->buttons + layout->axes + h);
        list[n++].RawValue = bytes[layout->HatOffset() + h];
    }
    *length = n;
    return HIDP_STATUS_SUCCESS;
}
