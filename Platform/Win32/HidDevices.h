#pragma once
// HID device files of the stand-in: a joystick path of the raw-input list opens as a device
// file (CreateFileW), reads input reports with overlapped I/O, and describes its reports
// through HidD_ and HidP_ calls. Every SDL joystick gets a report layout of our own:
//   byte 0: report ID 0; then one bit per button (usage page 9, usages 1..n, data indices
//   0..n-1), padded to a byte; then one 16-bit little-endian value per axis, logical 0-65535
//   (usages X, Y, Z, Rx, Ry, Rz, then slider, dial, wheel...); then one byte per hat (usage
//   0x39, logical 0-7 clockwise from up, 8 when centred). Values take the data indices after
//   the buttons, in that order.
// A report completes a read when it differs from the last one delivered (the first read always
// completes). Main thread only.
#include "Platform/Win32/RawInputDevices.h"

typedef LONG NTSTATUS;
typedef unsigned char BOOLEAN;
typedef uintptr_t ULONG_PTR;
typedef uint16_t USAGE;

struct Win32HidLayout;
typedef Win32HidLayout* PHIDP_PREPARSED_DATA;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
enum : DWORD { GENERIC_READ = 0x80000000u };
enum : DWORD { FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2, FILE_SHARE_DELETE = 4 };
enum : DWORD { OPEN_EXISTING = 3 };
enum : DWORD { FILE_FLAG_OVERLAPPED = 0x40000000u };
enum : DWORD { ERROR_IO_INCOMPLETE = 996, ERROR_IO_PENDING = 997 };

struct OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh; // bytes transferred
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent; // set when the read completes
};

// A joystick path opens (share and access as asked; devices are read only); the mouse and
// keyboard paths fail with ERROR_ACCESS_DENIED (the system holds them), other paths with
// ERROR_FILE_NOT_FOUND, a joystick gone with ERROR_DEVICE_NOT_CONNECTED. CloseHandle closes it.
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
// Reads one input report of exactly the report length. Without FILE_FLAG_OVERLAPPED it gives the
// joystick's state as it is now. Overlapped: TRUE when a new report completed it at once, else
// FALSE with ERROR_IO_PENDING; the buffer must stay until the read is collected or cancelled
// (one read at a time). ERROR_DEVICE_NOT_CONNECTED once the joystick is gone.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, OVERLAPPED* overlapped);
// The outcome of the overlapped read (wait must be FALSE): TRUE with the bytes, or FALSE with
// ERROR_IO_INCOMPLETE while no new report is there, ERROR_DEVICE_NOT_CONNECTED when the joystick
// went away, ERROR_INVALID_PARAMETER when no read is outstanding.
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytes, BOOL wait);
BOOL CancelIo(HANDLE file);

enum : NTSTATUS
{
    HIDP_STATUS_SUCCESS = 0x00110000,
    HIDP_STATUS_INVALID_REPORT_TYPE = NTSTATUS(0xC0110002u),
    HIDP_STATUS_INVALID_REPORT_LENGTH = NTSTATUS(0xC0110003u),
    HIDP_STATUS_INVALID_PREPARSED_DATA = NTSTATUS(0xC0110001u),
    HIDP_STATUS_BUFFER_TOO_SMALL = NTSTATUS(0xC0110007u),
    HIDP_STATUS_INCOMPATIBLE_REPORT_ID = NTSTATUS(0xC011000Au),
};
enum HIDP_REPORT_TYPE { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };

struct HIDP_CAPS
{
    USAGE Usage;
    USAGE UsagePage;
    USHORT InputReportByteLength;
    USHORT OutputReportByteLength;
    USHORT FeatureReportByteLength;
    USHORT Reserved[17];
    USHORT NumberLinkCollectionNodes;
    USHORT NumberInputButtonCaps;
    USHORT NumberInputValueCaps;
    USHORT NumberInputDataIndices;
    USHORT NumberOutputButtonCaps;
    USHORT NumberOutputValueCaps;
    USHORT NumberOutputDataIndices;
    USHORT NumberFeatureButtonCaps;
    USHORT NumberFeatureValueCaps;
    USHORT NumberFeatureDataIndices;
};

struct HIDP_RANGE
{
    USAGE UsageMin, UsageMax;
    USHORT StringMin, StringMax;
    USHORT DesignatorMin, DesignatorMax;
    USHORT DataIndexMin, DataIndexMax;
};
struct HIDP_NOT_RANGE
{
    USAGE Usage, Reserved1;
    USHORT StringIndex, Reserved2;
    USHORT DesignatorIndex, Reserved3;
    USHORT DataIndex, Reserved4;
};

struct HIDP_BUTTON_CAPS
{
    USAGE UsagePage;
    BYTE ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    ULONG Reserved[10];
    union
    {
        HIDP_RANGE Range;
        HIDP_NOT_RANGE NotRange;
    };
};

struct HIDP_VALUE_CAPS
{
    USAGE UsagePage;
    BYTE ReportID;
    BOOLEAN IsAlias;
    USHORT BitField;
    USHORT LinkCollection;
    USAGE LinkUsage;
    USAGE LinkUsagePage;
    BOOLEAN IsRange;
    BOOLEAN IsStringRange;
    BOOLEAN IsDesignatorRange;
    BOOLEAN IsAbsolute;
    BOOLEAN HasNull;
    BYTE Reserved;
    USHORT BitSize;
    USHORT ReportCount;
    USHORT Reserved2[5];
    ULONG UnitsExp;
    ULONG Units;
    LONG LogicalMin, LogicalMax;
    LONG PhysicalMin, PhysicalMax;
    union
    {
        HIDP_RANGE Range;
        HIDP_NOT_RANGE NotRange;
    };
};

struct HIDP_DATA
{
    USHORT DataIndex;
    USHORT Reserved;
    union
    {
        ULONG RawValue;
        BOOLEAN On;
    };
};

// The report description of an open device file (freed with HidD_FreePreparsedData).
BOOLEAN HidD_GetPreparsedData(HANDLE file, PHIDP_PREPARSED_DATA* data);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data);
// The product name (UTF-16, terminated) into a buffer of length bytes; FALSE when it does not fit.
BOOLEAN HidD_GetProductString(HANDLE file, void* buffer, ULONG length);
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps);
// At most *length capabilities; *length = how many were written.
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA data);
NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length, PHIDP_PREPARSED_DATA data);
// The most data items one input report gives (every button and value); 0 for bad data.
ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE type, PHIDP_PREPARSED_DATA data);
// The pressed buttons, then every value, of a report of exactly the input report length;
// HIDP_STATUS_BUFFER_TOO_SMALL when *length cannot hold them (*length = the count needed).
NTSTATUS HidP_GetData(HIDP_REPORT_TYPE type, HIDP_DATA* list, ULONG* length, PHIDP_PREPARSED_DATA data, char* report,
                      ULONG reportLength);
