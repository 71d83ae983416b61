#pragma once
// The built-in table of known graphics cards and their pixel fill rates, keyed by PCI vendor
// and device ID (the IDs the graphics capabilities record for the current device).
#include "Runtime/Utilities/BaseTypes.h"

// One card: device ID 0 ends a vendor's list; a fill rate of -1 means the table gives no figure.
struct GraphicsDeviceEntry
{
    UInt32 deviceID;
    const char* name;  // kept with the row, not used by the lookup
    SInt32 fillrate;
};

struct GraphicsVendorEntry
{
    UInt32 vendorID;
    const GraphicsDeviceEntry* devices;  // 0-terminated
};

// The fill rate of the card, or -1 when the table has no row (or no figure) for it. A linear
// search of constant data: any thread.
SInt32 LookupGraphicsPixelFillrate(UInt32 vendorID, UInt32 deviceID);

// The vendor table (six rows), for tools and tests.
const GraphicsVendorEntry* GetGraphicsVendorTable(int& outCount);
