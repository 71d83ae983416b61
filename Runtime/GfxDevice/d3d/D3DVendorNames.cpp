/*
 * Looks a PCI vendor ID up in a small static table by linear search and formats a hex fallback for
 * the rest, so 0x1234 gives "Unknown (ID=1234)".
 */
#include "Runtime/GfxDevice/d3d/D3DVendorNames.h"
#include "Runtime/Utilities/Format.h"

EngineString GetD3DVendorString(int vendorID)
{
    static const struct
    {
        int id;
        const char* name;
    } kVendors[] = {
        {0x0000, "REFERENCE"}, {0x3D3D, "3dLabs"}, {0x102B, "Matrox"},  {0x5333, "S3"},
        {0x1039, "SIS"},       {0x18CA, "XGI"},    {0x8086, "Intel"},   {0x1002, "ATI"},
        {0x10DE, "NVIDIA"},    {0x1023, "Trident"}, {0x104A, "Imagination Technologies"},
        {0x1106, "VIA/S3"},    {0x121A, "3dfx"},   {0x1AB8, "Parallels"}, {0x1414, "Microsoft"},
        {0x15AD, "VMWare"},
    };
    for (const auto& vendor : kVendors)
        if (vendor.id == vendorID)
            return vendor.name;
    // %x reads an unsigned argument, hence the cast.
    return Format("Unknown (ID=%x)", unsigned(vendorID));
}
