/*
 * Builds a typical adapter description and sets the recording layer up to answer from it.
 * MakeTypicalD3D9Adapter fills one record by value: identity, display modes, capabilities and
 * monitor handle. ConfigureTypicalD3D9Layer appends that record and then the answers to the
 * format, depth-match and multisample queries. It appends to the layer's lists without clearing
 * them, so a caller resets the layer first or the entries add up.
 */
#include "Tests/GfxDevice/d3d/D3D9TypicalAdapter.h"
#include <cstring>
#include <utility>

D3D9AdapterSetup MakeTypicalD3D9Adapter()
{
    D3D9AdapterSetup adapter;
    std::strcpy(adapter.identifier.Driver, "testdrv.dll");
    std::strcpy(adapter.identifier.Description, "Test Adapter 9000");
    // Four 16-bit parts packed in two words: 0x00070001 and 0x00020003 read as version 7.1.2.3.
    adapter.identifier.DriverVersionHigh = 0x00070001;
    adapter.identifier.DriverVersionLow = 0x00020003;
    adapter.identifier.VendorId = 0x1002;
    adapter.identifier.DeviceId = 0x4242;
    for (auto size : {std::make_pair(640u, 480u), std::make_pair(800u, 600u), std::make_pair(1024u, 768u)})
        adapter.modes.push_back({size.first, size.second, 60, D3DFMT_X8R8G8B8});
    adapter.displayMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    D3DCAPS9& caps = adapter.caps;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.VertexShaderVersion = D3D9ShaderVersion(2, 0);
    caps.PixelShaderVersion = D3D9ShaderVersion(2, 0);
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.NumSimultaneousRTs = 4;
    caps.TextureCaps = D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_PROJECTED;
    caps.TextureOpCaps = D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_MODULATE |
                         D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADDSIGNED |
                         D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_LERP |
                         D3DTEXOPCAPS_MULTIPLYADD;
    // A made-up handle value, not one obtained from the system.
    adapter.monitor = reinterpret_cast<HMONITOR>(uintptr_t(0x7000));
    return adapter;
}

void ConfigureTypicalD3D9Layer(D3D9Layer& layer)
{
    layer.adapters.push_back(MakeTypicalD3D9Adapter());
    // The unknown formats and the -1 act as wildcards here, so one entry covers the back-buffer
    // formats.
    layer.deviceTypes.push_back({D3DFMT_UNKNOWN, D3DFMT_UNKNOWN, -1});
    // A depth format needs both entries, because Direct3D 9 asks separately whether the surface
    // format exists and whether it matches the render target.
    for (D3DFORMAT depth : {D3DFMT_D24S8, D3DFMT_D16})
    {
        layer.formats.push_back({D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth});
        layer.depthStencilMatches.push_back(depth);
    }
    layer.multiSamples.push_back({D3DFMT_UNKNOWN, -1, D3DMULTISAMPLE_NONE});
}
