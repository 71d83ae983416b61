#pragma once
// The management-instrumentation service of the stand-in: the classes the device identifier asks
// for, answered from system files below the system-files root. Serial files are often readable
// by root only; an unreadable file gives an instance whose value is null.
#include <vector>
#include "Platform/Win32/SystemQueries.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

struct WbemServices;

// One instance's value of the asked property; isNull when the system did not give it.
struct WbemPropertyValue
{
    bool isNull;
    EngineString text;
};
typedef std::vector<WbemPropertyValue, stl_allocator<WbemPropertyValue, kMemStringId> > WbemPropertyValues;

// Connects to the namespace ("root\\cimv2" only). CO_E_NOTINITIALIZED on a thread without
// CoInitialize, E_FAIL for another namespace.
HRESULT WbemConnectServer(const char* nameSpace, WbemServices** services);
void WbemReleaseServices(WbemServices* services);
// The property of every instance of the class: "Win32_BaseBoard", "Win32_BIOS", "Win32_Processor",
// "Win32_DiskDrive" and "Win32_OperatingSystem" with "SerialNumber" or "UniqueId". E_FAIL for an
// unknown class (the enumeration cannot start).
HRESULT WbemEnumerateProperty(WbemServices* services, const char* className, const char* property,
                              WbemPropertyValues& values);
