/*
 * Holds the plain data of the Direct3D 11 layer: flag words, enumerations and description structs,
 * with no functions. An enumeration's type is usually a UINT typedef beside an unnamed enum built
 * on it, so constants go into struct fields without a cast and the compiler accepts other numbers
 * there too. Callers fill a description and pass it to a creation call, and GetDesc hands it back
 * for later checks, such as those made on random-write views. The structs own nothing: the memory
 * behind their pointers belongs to someone else.
 */
#pragma once
// Types and constants of the Direct3D 11 interfaces as the engine's Direct3D 11 backend uses them.
// The numbering is this layer's own, except the values the engine relies on: the feature levels,
// the DXGI formats (Platform/Win32/DXGI.h), the bind, usage, CPU-access and misc flags, the view
// dimensions the context writes, the query kinds and the result codes.
#include <cstdint>
#include "Platform/Win32/DXGI.h"
#include "Platform/Win32/HResult.h"
#include "Platform/Win32/Win32Types.h"

typedef UINT D3D_FEATURE_LEVEL;
// The values rise with capability, so levels can be compared with < and >=: 9_3 (0x9300) is below
// 10_0 (0xA000).
enum : D3D_FEATURE_LEVEL
{
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

enum : UINT { D3D_DRIVER_TYPE_HARDWARE = 1 };
enum : UINT { D3D11_CREATE_DEVICE_SINGLETHREADED = 1 };
enum : UINT { D3D11_SDK_VERSION = 7 };

// Result codes of the device's calls.
enum : HRESULT { DXGI_ERROR_WAS_STILL_DRAWING = HRESULT(0x887A000Au) };

typedef UINT D3D11_USAGE;
// Plain numbers, not bits: 3 is staging, not immutable combined with dynamic.
enum : D3D11_USAGE { D3D11_USAGE_DEFAULT = 0, D3D11_USAGE_IMMUTABLE = 1, D3D11_USAGE_DYNAMIC = 2, D3D11_USAGE_STAGING = 3 };

// One bit per kind of binding, combined with OR: a vertex buffer that shaders also write is 0x1 |
// 0x80 = 0x81. CreateUnorderedAccessView refuses a resource without the 0x80 bit.
enum : UINT
{
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};
enum : UINT { D3D11_CPU_ACCESS_WRITE = 0x10000, D3D11_CPU_ACCESS_READ = 0x20000 };
enum : UINT
{
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
    D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10,
    D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20,
    D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
    D3D11_RESOURCE_MISC_GDI_COMPATIBLE = 0x200,
};
typedef UINT D3D11_RESOURCE_DIMENSION;
// What a resource is, numbered apart from the view dimensions below: a volume texture is 4 here
// but 8 as a view, so the two must not be compared with each other.
enum : D3D11_RESOURCE_DIMENSION
{
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

typedef UINT D3D11_MAP;
// Compare these for equality, not by bit: 3 happens to be 1 | 2, but WRITE_NO_OVERWRITE (5) shares
// a bit with READ without reading anything.
enum : D3D11_MAP
{
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// View dimensions.
enum : UINT
{
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};
// Buffer shader views (D3D11_SRV_DIMENSION_BUFFER) keep their first element in MostDetailedMip
// and their element count in MipLevels, where the interface's union places them.
enum : UINT
{
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
};
// Depth views have their own numbering: a plain 2D view is 3 here and 4 for target and shader
// views, a multisampled one 5 instead of 6.
enum : UINT { D3D11_DSV_DIMENSION_TEXTURE2D = 3, D3D11_DSV_DIMENSION_TEXTURE2DMS = 5 };

typedef UINT D3D11_QUERY;
enum : D3D11_QUERY { D3D11_QUERY_EVENT = 0, D3D11_QUERY_OCCLUSION = 1, D3D11_QUERY_TIMESTAMP = 2, D3D11_QUERY_TIMESTAMP_DISJOINT = 3 };
enum : UINT { D3D11_ASYNC_GETDATA_DONOTFLUSH = 1 };

typedef UINT D3D11_COMPARISON_FUNC;
// Counts up from 1 to 8, so a zero-filled description names no function. The value minus 1 is a
// set of accepted outcomes, less (1), equal (2) and greater (4): LESS_EQUAL is 4, and 4 - 1 = 3 =
// 1 | 2.
enum : D3D11_COMPARISON_FUNC
{
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS,
    D3D11_COMPARISON_EQUAL,
    D3D11_COMPARISON_LESS_EQUAL,
    D3D11_COMPARISON_GREATER,
    D3D11_COMPARISON_NOT_EQUAL,
    D3D11_COMPARISON_GREATER_EQUAL,
    D3D11_COMPARISON_ALWAYS,
};

typedef UINT D3D11_STENCIL_OP;
// The SAT forms clamp and the plain ones wrap: on an 8-bit stencil value of 255, INCR_SAT stays at
// 255 and INCR gives 0.
enum : D3D11_STENCIL_OP
{
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO,
    D3D11_STENCIL_OP_REPLACE,
    D3D11_STENCIL_OP_INCR_SAT,
    D3D11_STENCIL_OP_DECR_SAT,
    D3D11_STENCIL_OP_INVERT,
    D3D11_STENCIL_OP_INCR,
    D3D11_STENCIL_OP_DECR,
};

typedef UINT D3D11_BLEND;
// Numbered by position from 1 to 11, so an entry inserted in the middle would shift those after
// it.
enum : D3D11_BLEND
{
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE,
    D3D11_BLEND_SRC_COLOR,
    D3D11_BLEND_INV_SRC_COLOR,
    D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_SRC_ALPHA,
    D3D11_BLEND_DEST_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA,
    D3D11_BLEND_DEST_COLOR,
    D3D11_BLEND_INV_DEST_COLOR,
    D3D11_BLEND_SRC_ALPHA_SAT,
};

typedef UINT D3D11_BLEND_OP;
// SUBTRACT takes the destination from the source and REV_SUBTRACT the source from the destination.
// MIN and MAX ignore the blend factors.
enum : D3D11_BLEND_OP
{
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT,
    D3D11_BLEND_OP_REV_SUBTRACT,
    D3D11_BLEND_OP_MIN,
    D3D11_BLEND_OP_MAX,
};

// Based on uint8_t to match RenderTargetWriteMask; all four channels together make 15.
enum : uint8_t
{
    D3D11_COLOR_WRITE_ENABLE_RED = 1,
    D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
};

typedef UINT D3D11_CULL_MODE;
enum : D3D11_CULL_MODE { D3D11_CULL_NONE = 1, D3D11_CULL_FRONT = 2, D3D11_CULL_BACK = 3 };
typedef UINT D3D11_FILL_MODE;
enum : D3D11_FILL_MODE { D3D11_FILL_WIREFRAME = 2, D3D11_FILL_SOLID = 3 };
typedef UINT D3D11_DEPTH_WRITE_MASK;
enum : D3D11_DEPTH_WRITE_MASK { D3D11_DEPTH_WRITE_MASK_ZERO = 0, D3D11_DEPTH_WRITE_MASK_ALL = 1 };

struct D3D11_BUFFER_DESC
{
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    // Used as the element size when MiscFlags has the STRUCTURED bit: 1024 bytes with a stride of
    // 16 hold 64 elements.
    UINT StructureByteStride;
};

struct D3D11_TEXTURE2D_DESC
{
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Volume textures: every level holds depth slices of rows.
struct D3D11_TEXTURE3D_DESC
{
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_SUBRESOURCE_DATA
{
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

// RowPitch can be larger than the row's own bytes, so copy row by row: 100 texels of 4 bytes fill
// 400, but with a pitch of 512 row 3 starts at byte 1536.
struct D3D11_MAPPED_SUBRESOURCE
{
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

// The right, bottom and back edges are exclusive: left 4 and right 8 cover four texels. A box on a
// 2D texture needs front 0 and back 1, as equal edges make it empty.
struct D3D11_BOX
{
    UINT left, top, front, right, bottom, back;
};

// Views: a format, a dimension and the first mip level (and level count for shader views).
// Target views of array and volume textures name their first slice and slice count (a count of
// UINT(-1) takes every slice from the first).
struct D3D11_RENDER_TARGET_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
// For a buffer view of 100 elements from element 20, MostDetailedMip is 20 and MipLevels is 100.
struct D3D11_SHADER_RESOURCE_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT Flags;
    UINT MipSlice;
};

struct D3D11_RENDER_TARGET_BLEND_DESC
{
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    uint8_t RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC
{
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    // With IndependentBlendEnable off, entry 0 applies to every target and the other entries are
    // ignored.
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

// One of the three operations runs per sample: StencilFailOp if the stencil test fails,
// StencilDepthFailOp if it passes but depth fails, StencilPassOp if both pass.
struct D3D11_DEPTH_STENCILOP_DESC
{
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};
struct D3D11_DEPTH_STENCIL_DESC
{
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    uint8_t StencilReadMask;
    uint8_t StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

struct D3D11_RASTERIZER_DESC
{
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    int32_t DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// Sampler filters, address modes and the sampler description.
typedef UINT D3D11_FILTER;
// Built from bits: 0x01 linear between mips, 0x04 linear magnification, 0x10 linear minification,
// 0x40 anisotropic, 0x80 comparison. So 0x94 is 0x80 | 0x10 | 0x04.
enum : D3D11_FILTER
{
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x00,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
};
typedef UINT D3D11_TEXTURE_ADDRESS_MODE;
enum : D3D11_TEXTURE_ADDRESS_MODE { D3D11_TEXTURE_ADDRESS_WRAP = 1, D3D11_TEXTURE_ADDRESS_CLAMP = 3 };
struct D3D11_SAMPLER_DESC
{
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    float MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    float BorderColor[4];
    float MinLOD;
    float MaxLOD;
};

struct D3D11_QUERY_DESC
{
    D3D11_QUERY Query;
    UINT MiscFlags;
};

// Frequency is in ticks per second: stamps 50,000 apart at 10,000,000 are 5 ms. When Disjoint is
// true, the stamps taken in that span cannot be compared.
struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT
{
    uint64_t Frequency;
    BOOL Disjoint;
};

// The private-data key under which objects keep their debugger names.
inline constexpr GUID WKPDID_D3DDebugObjectName = {0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};
// The interface identifiers of a swap chain's buffer.
inline constexpr GUID IID_ID3D11Texture2D = {0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
