#pragma once
// Random-write (unordered-access) views of the Direct3D 11 layer: a record of the resource, the
// format, the dimension, the first element and count (buffers), the mip level and slices
// (textures) and the flags. Made by ID3D11Device::CreateUnorderedAccessView (resources with
// unordered-access binding) and bound past the colour targets by
// OMSetRenderTargetsAndUnorderedAccessViews.
#include "Platform/D3D11/D3D11Interfaces.h"

enum : UINT
{
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT FirstElement;  // buffers
    UINT NumElements;   // buffers
    UINT Flags;         // buffers
    UINT MipSlice;      // textures
    UINT FirstWSlice;   // volumes
    UINT WSize;         // volumes; UINT(-1) for every slice from the first
};

class ID3D11UnorderedAccessView : public D3D11ViewOf<D3D11_UNORDERED_ACCESS_VIEW_DESC>
{
    using D3D11ViewOf::D3D11ViewOf;
};
