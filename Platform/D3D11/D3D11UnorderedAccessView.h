#pragma once
// The layer's unordered-access (random-write) views: a record of the resource, format, dimension
// and the range the view covers (buffers: first element, element count and flags; textures: the
// mip level and, for arrays and volumes, the slices). Bound on the compute stage
// (D3D11LayerCompute.cpp) or past the colour targets by OMSetRenderTargetsAndUnorderedAccessViews.
// A buffer view made with the append or counter flag keeps the hidden counter that the binds set
// and CopyStructureCount reads.
#include "Platform/D3D11/D3D11Interfaces.h"

typedef UINT D3D11_UAV_DIMENSION;
enum : D3D11_UAV_DIMENSION
{
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

enum : UINT
{
    D3D11_BUFFER_UAV_FLAG_RAW = 0x1,
    D3D11_BUFFER_UAV_FLAG_APPEND = 0x2,
    D3D11_BUFFER_UAV_FLAG_COUNTER = 0x4,
};

// Compute-stage slots of random-write views.
enum : UINT { D3D11_PS_CS_UAV_REGISTER_COUNT = 8 };

struct D3D11_BUFFER_UAV
{
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX1D_UAV
{
    UINT MipSlice;
};
struct D3D11_TEX1D_ARRAY_UAV
{
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2D_UAV
{
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_UAV
{
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_UAV
{
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union
    {
        D3D11_BUFFER_UAV Buffer;
        D3D11_TEX1D_UAV Texture1D;
        D3D11_TEX1D_ARRAY_UAV Texture1DArray;
        D3D11_TEX2D_UAV Texture2D;
        D3D11_TEX2D_ARRAY_UAV Texture2DArray;
        D3D11_TEX3D_UAV Texture3D;
    };
};

class ID3D11UnorderedAccessView : public D3D11ViewOf<D3D11_UNORDERED_ACCESS_VIEW_DESC>
{
public:
    using D3D11ViewOf::D3D11ViewOf;
    // True for buffer views made with the append or counter flag.
    bool HasHiddenCounter() const;
    // The layer's reads and writes of the hidden counter (the context sets it when bound with an
    // initial count other than -1).
    UINT HiddenCounter() const { return m_HiddenCounter; }
    void SetHiddenCounter(UINT value) { m_HiddenCounter = value; }

private:
    UINT m_HiddenCounter = 0;
};
