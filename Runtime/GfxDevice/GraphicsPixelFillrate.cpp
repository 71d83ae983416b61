/*
 * Finds a card's fill rate by scanning constant tables: first the vendor rows, then that vendor's
 * device list. The lists carry no length, so each must keep its closing row with device ID 0. For
 * example, vendor 0x10de with device 0x0638 gives 6600.
 */
#include "Runtime/GfxDevice/GraphicsPixelFillrate.h"

// Each list keeps its rows in the table's order (not sorted by device ID); where the table
// lists a card twice, both rows are kept.
namespace
{
const GraphicsDeviceEntry kATIDevices[] = {
    {0x3150, "Mobility Radeon X600 M24", 1600},
    {0x5653, "Mobility Radeon X700 M26", 140},
    {0x6799, "Radeon HD 7990", 40000},
    {0x9903, "Radeon HD 7640G", 4000},
    {0x9593, "Mobility Radeon HD 3670", 2720},
    {0x9593, "Mobility Radeon HD 3670", 2720},
    {0x9990, "Radeon HD 7520G", 3800},
    {0, nullptr, 0},
};

// A rate of -1 is returned as it stands, so a caller can't tell the 0x00fd row from a card that
// isn't listed.
const GraphicsDeviceEntry kNVIDIADevices[] = {
    {0x0020, "Riva TNT", 180},
    {0x00fd, "Quadro NVS 280 PCI-E", -1},
    {0x0644, "GeForce 9500 GS", 4000},
    {0x0638, "Quadro FX 1800", 6600},
    {0x0638, "Quadro FX 1800", 6600},
    {0x1188, "GeForce GTX 690", 45000},
    {0x1251, "GeForce GTX 560M", 18600},
    {0, nullptr, 0},
};

const GraphicsDeviceEntry kIntelDevices[] = {
    {0x0042, "GMA HD", 1466},
    {0x0162, "IvyBridge", 3600},
    {0x7121, "I810", 150},
    {0, nullptr, 0},
};

const GraphicsDeviceEntry kSiSDevices[] = {
    {0x6330, "Mirage", 268},
    {0x6351, "Mirage 3", 600},
    {0, nullptr, 0},
};

const GraphicsDeviceEntry kVIADevices[] = {
    {0x3371, "Chrome9", 502},
    {0, nullptr, 0},
};

const GraphicsDeviceEntry kVMwareDevices[] = {
    {0x0405, "Software", 1000},
    {0, nullptr, 0},
};

// Vendor IDs are unique here, so at most one device list is searched per lookup.
const GraphicsVendorEntry kVendors[] = {
    {0x1002, kATIDevices}, {0x10de, kNVIDIADevices}, {0x8086, kIntelDevices},
    {0x1039, kSiSDevices}, {0x1106, kVIADevices},    {0x15ad, kVMwareDevices},
};
}

SInt32 LookupGraphicsPixelFillrate(UInt32 vendorID, UInt32 deviceID)
{
    for (const GraphicsVendorEntry& vendor : kVendors)
    {
        if (vendor.vendorID != vendorID)
            continue;
        // The first matching row wins, so a repeated row has no effect while its figures agree.
        // Device ID 0 can't be found, since it stops the loop first.
        for (const GraphicsDeviceEntry* device = vendor.devices; device->deviceID != 0; ++device)
            if (device->deviceID == deviceID)
                return device->fillrate;
    }
    return -1;
}

const GraphicsVendorEntry* GetGraphicsVendorTable(int& outCount)
{
    // Counted from the array itself, so a new vendor row needs no change here.
    outCount = int(sizeof(kVendors) / sizeof(kVendors[0]));
    return kVendors;
}
