#pragma once
// Types and constants of the Direct3D 9 interfaces as the engine's Direct3D 9 backend uses them.
// The numbering is this layer's own, except the values the engine relies on: the five colour
// formats 21-25, D3DFMT_D16 (80), the four-character format codes, the result codes, the
// creation flags, the vertex samplers and the depth-resolve point size.
#include <cstdint>
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/HResult.h"
#include "Platform/Win32/Win32Types.h"
#include "Platform/D3D9/D3D9DeviceCaps.h"

constexpr DWORD MakeD3D9FourCC(char a, char b, char c, char d)
{
    return DWORD(uint8_t(a)) | (DWORD(uint8_t(b)) << 8) | (DWORD(uint8_t(c)) << 16) | (DWORD(uint8_t(d)) << 24);
}

enum D3DFORMAT : DWORD
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_D16 = 80,
    // The layer's own numbers from here on.
    D3DFMT_R8G8B8 = 1001,
    D3DFMT_A4R4G4B4,
    D3DFMT_X4R4G4B4,
    D3DFMT_A8R3G3B2,
    D3DFMT_A2B10G10R10,
    D3DFMT_A8B8G8R8,
    D3DFMT_A2R10G10B10,
    D3DFMT_A16B16G16R16,
    D3DFMT_A8,
    D3DFMT_L8,
    D3DFMT_A8L8,
    D3DFMT_L16,
    D3DFMT_D16_LOCKABLE,
    D3DFMT_D15S1,
    D3DFMT_D24S8,
    D3DFMT_D24X8,
    D3DFMT_D24X4S4,
    D3DFMT_D32,
    D3DFMT_R16F,
    D3DFMT_G16R16F,
    D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,
    D3DFMT_G32R32F,
    D3DFMT_A32B32G32R32F,
    D3DFMT_DXT1 = MakeD3D9FourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT3 = MakeD3D9FourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT5 = MakeD3D9FourCC('D', 'X', 'T', '5'),
};
// Vendor formats the driver may accept (four-character codes).
enum : DWORD
{
    kD3D9FourCC_NULL = MakeD3D9FourCC('N', 'U', 'L', 'L'),
    kD3D9FourCC_DF16 = MakeD3D9FourCC('D', 'F', '1', '6'),
    kD3D9FourCC_DF24 = MakeD3D9FourCC('D', 'F', '2', '4'),
    kD3D9FourCC_INTZ = MakeD3D9FourCC('I', 'N', 'T', 'Z'),
    kD3D9FourCC_RAWZ = MakeD3D9FourCC('R', 'A', 'W', 'Z'),
    kD3D9FourCC_RESZ = MakeD3D9FourCC('R', 'E', 'S', 'Z'),
};

// Result codes.
enum : HRESULT
{
    D3DOK_NOAUTOGEN = HRESULT(0x0876086Fu),
    D3DERR_WRONGTEXTUREFORMAT = HRESULT(0x88760818u),
    D3DERR_UNSUPPORTEDCOLOROPERATION = HRESULT(0x88760819u),
    D3DERR_UNSUPPORTEDCOLORARG = HRESULT(0x8876081Au),
    D3DERR_UNSUPPORTEDALPHAOPERATION = HRESULT(0x8876081Bu),
    D3DERR_UNSUPPORTEDALPHAARG = HRESULT(0x8876081Cu),
    D3DERR_TOOMANYOPERATIONS = HRESULT(0x8876081Du),
    D3DERR_CONFLICTINGTEXTUREFILTER = HRESULT(0x8876081Eu),
    D3DERR_UNSUPPORTEDFACTORVALUE = HRESULT(0x8876081Fu),
    D3DERR_CONFLICTINGRENDERSTATE = HRESULT(0x88760821u),
    D3DERR_UNSUPPORTEDTEXTUREFILTER = HRESULT(0x88760822u),
    D3DERR_CONFLICTINGTEXTUREPALETTE = HRESULT(0x88760826u),
    D3DERR_DRIVERINTERNALERROR = HRESULT(0x88760827u),
    D3DERR_NOTFOUND = HRESULT(0x88760866u),
    D3DERR_MOREDATA = HRESULT(0x88760867u),
    D3DERR_DEVICELOST = HRESULT(0x88760868u),
    D3DERR_DEVICENOTRESET = HRESULT(0x88760869u),
    D3DERR_NOTAVAILABLE = HRESULT(0x8876086Au),
    D3DERR_OUTOFVIDEOMEMORY = HRESULT(0x8876017Cu),
    D3DERR_INVALIDDEVICE = HRESULT(0x8876086Bu),
    D3DERR_INVALIDCALL = HRESULT(0x8876086Cu),
    D3DERR_DRIVERINVALIDCALL = HRESULT(0x8876086Du),
    D3DERR_WASSTILLDRAWING = HRESULT(0x8876021Cu),
    E_INVALIDARG = HRESULT(0x80070057u),
    E_OUTOFMEMORY = HRESULT(0x8007000Eu),
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

// Behaviour flags of CreateDevice.
enum : DWORD
{
    D3DCREATE_FPU_PRESERVE = 0x2,
    D3DCREATE_MULTITHREADED = 0x4,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};

// The runtime version Direct3DCreate9 is asked for.
enum : UINT { D3D_SDK_VERSION = 32 };

enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };  // 2-16: sample counts
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DRESOURCETYPE : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_CUBETEXTURE = 5 };

// Presentation intervals (a bit set in the caps; one value in the parameters).
enum : DWORD
{
    D3DPRESENT_INTERVAL_DEFAULT = 0,
    D3DPRESENT_INTERVAL_ONE = 0x1,
    D3DPRESENT_INTERVAL_TWO = 0x2,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x100,
};

// Usages of CheckDeviceFormat and resource creation.
enum : DWORD
{
    D3DUSAGE_RENDERTARGET = 0x1,
    D3DUSAGE_DEPTHSTENCIL = 0x2,
    D3DUSAGE_QUERY_VERTEXTEXTURE = 0x100,
    D3DUSAGE_QUERY_SRGBREAD = 0x200,
    D3DUSAGE_QUERY_SRGBWRITE = 0x400,
};

enum D3DQUERYTYPE : DWORD { D3DQUERYTYPE_EVENT = 1, D3DQUERYTYPE_TIMESTAMP = 2, D3DQUERYTYPE_TIMESTAMPFREQ = 3 };
enum : DWORD { D3DISSUE_END = 0x1, D3DISSUE_BEGIN = 0x2 };
enum : DWORD { D3DGETDATA_FLUSH = 0x1 };

enum D3DRENDERSTATETYPE : DWORD { D3DRS_ZENABLE = 1, D3DRS_POINTSIZE = 2 };
enum : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
// The point size that resolves the bound depth-stencil surface into sampler 0's texture.
enum : DWORD { kD3D9ResolveDepthPointSize = 0x7FA05000u };
// Vertex-texture samplers: the vertex stage's units 0-3.
enum : DWORD { D3DVERTEXTEXTURESAMPLER0 = 257, D3DVERTEXTEXTURESAMPLER1, D3DVERTEXTEXTURESAMPLER2,
               D3DVERTEXTEXTURESAMPLER3 };

// Capability bits (D3DCAPS9 fields).
enum : DWORD
{
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x1,
    D3DPTEXTURECAPS_POW2 = 0x1,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x2,
    D3DPTEXTURECAPS_CUBEMAP = 0x4,
    D3DPTEXTURECAPS_VOLUMEMAP = 0x8,
    D3DPTEXTURECAPS_PROJECTED = 0x10,
    D3DPRASTERCAPS_ANISOTROPY = 0x1,
    D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2,
    D3DPTADDRESSCAPS_CLAMP = 0x1,
    D3DPBLENDCAPS_SRCCOLOR = 0x1,
    D3DPBLENDCAPS_DESTCOLOR = 0x2,
    D3DPMISCCAPS_BLENDOP = 0x1,
    D3DPMISCCAPS_SEPARATEALPHABLEND = 0x2,
    D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x4,
    D3DCAPS2_CANAUTOGENMIPMAP = 0x1,
    D3DSTENCILCAPS_TWOSIDED = 0x1,
    D3DTEXOPCAPS_DOTPRODUCT3 = 0x1,
    D3DDTCAPS_FLOAT16_2 = 0x1,
    D3DDTCAPS_FLOAT16_4 = 0x2,
};

// A shader version word: major and minor in the low 16 bits.
constexpr DWORD D3D9ShaderVersion(int major, int minor) { return DWORD(major << 8 | minor); }

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};


struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    DWORD DriverVersionHigh;  // major << 16 | minor
    DWORD DriverVersionLow;   // build << 16 | revision
    DWORD VendorId;
    DWORD DeviceId;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    UINT Width;
    UINT Height;
    D3DMULTISAMPLE_TYPE MultiSampleType;
};
