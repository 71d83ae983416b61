#include "Platform/Win32/Wmi.h"
#include <cstring>
#include "Platform/Win32/SystemFiles.h"

struct WbemServices
{
    int marker;
};

namespace
{
// A serial is one short line; a longer file is not a serial.
const size_t kMaxSerialBytes = 4096;

WbemPropertyValue ValueOfFile(const EngineString& path)
{
    EngineString text;
    if (!ReadSystemFile(path.c_str(), text, kMaxSerialBytes))
        return WbemPropertyValue{true, EngineString()};
    return WbemPropertyValue{false, TrimSystemValue(text)};
}

bool IsVirtualDisk(const char* name)
{
    return strncmp(name, "loop", 4) == 0 || strncmp(name, "ram", 3) == 0 || strncmp(name, "zram", 4) == 0;
}

void AddDiskSerial(const char* name, void* context)
{
    if (name[0] == '.' || IsVirtualDisk(name))
        return;
    WbemPropertyValues& values = *static_cast<WbemPropertyValues*>(context);
    // Disks name their serial "device/serial" (SCSI, SATA, USB) or "serial" (NVMe, virtio).
    const EngineString base = EngineString("sys/block/") + name;
    WbemPropertyValue value = ValueOfFile(base + "/device/serial");
    if (value.isNull)
        value = ValueOfFile(base + "/serial");
    values.push_back(value);
}
}

HRESULT WbemConnectServer(const char* nameSpace, WbemServices** services)
{
    *services = nullptr;
    if (!IsCoInitializedOnThisThread())
        return CO_E_NOTINITIALIZED;
    if (nameSpace == nullptr || strcmp(nameSpace, "root\\cimv2") != 0)
        return E_FAIL;
    static WbemServices s_Services = {1};
    *services = &s_Services;
    return S_OK;
}

void WbemReleaseServices(WbemServices*) {}

HRESULT WbemEnumerateProperty(WbemServices* services, const char* className, const char* property,
                              WbemPropertyValues& values)
{
    values.clear();
    if (services == nullptr || className == nullptr || property == nullptr)
        return E_FAIL;
    const bool serial = strcmp(property, "SerialNumber") == 0;
    if (strcmp(className, "Win32_BaseBoard") == 0)
        values.push_back(serial ? ValueOfFile("sys/class/dmi/id/board_serial") : WbemPropertyValue{true, ""});
    else if (strcmp(className, "Win32_BIOS") == 0)
        values.push_back(serial ? ValueOfFile("sys/class/dmi/id/product_serial") : WbemPropertyValue{true, ""});
    else if (strcmp(className, "Win32_Processor") == 0)
        // No processor here reports a unique ID: one instance with an empty value.
        values.push_back(WbemPropertyValue{strcmp(property, "UniqueId") != 0, ""});
    else if (strcmp(className, "Win32_DiskDrive") == 0)
    {
        if (serial)
            ListSystemFolder("sys/block", AddDiskSerial, &values);
    }
    else if (strcmp(className, "Win32_OperatingSystem") == 0)
        values.push_back(serial ? ValueOfFile("etc/machine-id") : WbemPropertyValue{true, ""});
    else
        return E_FAIL;
    return S_OK;
}
