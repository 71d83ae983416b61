#pragma once
// The adapter vendors both Direct3D backends name in the capabilities record.
#include "Runtime/Utilities/EngineString.h"

// The vendor's name by PCI vendor ID; "Unknown (ID=<hex id>)" for an ID not in the table.
EngineString GetD3DVendorString(int vendorID);
