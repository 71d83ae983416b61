// Random-write views: created against the resource's bind flags, kind and extent.
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include <cstdint>
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
int64_t ViewArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Bytes of one element a buffer view addresses: the structure stride of a structured buffer,
// 4 for a raw view, else the format's element size; 0 when the combination is invalid.
UINT BufferViewElementBytes(const D3D11_BUFFER_DESC& buffer, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    const bool structured = (buffer.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
    const UINT flags = view.Buffer.Flags;
    if ((flags & ~UINT(D3D11_BUFFER_UAV_FLAG_RAW | D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0 ||
        ((flags & D3D11_BUFFER_UAV_FLAG_APPEND) != 0 && (flags & D3D11_BUFFER_UAV_FLAG_COUNTER) != 0))
        return 0;
    // Append and counter views keep a hidden counter, which only structured views have.
    if ((flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0 &&
        (!structured || view.Format != DXGI_FORMAT_UNKNOWN))
        return 0;
    if ((flags & D3D11_BUFFER_UAV_FLAG_RAW) != 0)
        return view.Format == DXGI_FORMAT_R32_TYPELESS ? 4 : 0;
    if (structured)
        return view.Format == DXGI_FORMAT_UNKNOWN ? buffer.StructureByteStride : 0;
    return D3D11LayerElementBytes(view.Format);
}

bool BufferViewFits(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    D3D11_BUFFER_DESC buffer;
    static_cast<ID3D11Buffer*>(resource)->GetDesc(&buffer);
    const UINT elementBytes = BufferViewElementBytes(buffer, view);
    return view.ViewDimension == D3D11_UAV_DIMENSION_BUFFER && elementBytes != 0 && view.Buffer.NumElements != 0 &&
           uint64_t(view.Buffer.FirstElement) + view.Buffer.NumElements <= buffer.ByteWidth / elementBytes;
}

bool TextureViewFits(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    ID3D11Texture2D* texture = dynamic_cast<ID3D11Texture2D*>(resource);
    if (texture == nullptr || resource->SampleCount() > 1)
        return false;
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    switch (view.ViewDimension)
    {
        case D3D11_UAV_DIMENSION_TEXTURE2D: return desc.ArraySize == 1 && view.Texture2D.MipSlice < desc.MipLevels;
        case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
            return view.Texture2DArray.MipSlice < desc.MipLevels && view.Texture2DArray.ArraySize != 0 &&
                   uint64_t(view.Texture2DArray.FirstArraySlice) + view.Texture2DArray.ArraySize <= desc.ArraySize;
        default: return false;
    }
}
}  // namespace

bool ID3D11UnorderedAccessView::HasHiddenCounter() const
{
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc;
    GetDesc(&desc);
    return desc.ViewDimension == D3D11_UAV_DIMENSION_BUFFER &&
           (desc.Buffer.Flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0;
}

HRESULT ID3D11Device::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                ID3D11UnorderedAccessView** view)
{
    // The record: resource, format, dimension and the three words of the range (buffers: first
    // element, count, flags; textures: mip level, first slice, slice count).
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc = {};
    if (desc != nullptr)
        viewDesc = *desc;
    const D3D11_BUFFER_UAV& range = viewDesc.Buffer;  // the union's three words
    D3D11Call& call = GetD3D11Layer().Record("CreateUnorderedAccessView",
                                             {ViewArg(resource), desc != nullptr ? int64_t(desc->Format) : -1,
                                              desc != nullptr ? int64_t(desc->ViewDimension) : -1, int64_t(range.FirstElement),
                                              int64_t(range.NumElements), int64_t(range.Flags)});
    *view = nullptr;
    if (resource == nullptr || (resource->BindFlags() & D3D11_BIND_UNORDERED_ACCESS) == 0)
        return E_INVALIDARG;
    if (desc == nullptr)
    {
        // The whole resource: a buffer of its format's elements, or level 0 of a texture.
        if (resource->IsBuffer())
        {
            D3D11_BUFFER_DESC buffer;
            static_cast<ID3D11Buffer*>(resource)->GetDesc(&buffer);
            viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
            const bool structured = (buffer.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
            const UINT elementBytes = structured ? buffer.StructureByteStride : D3D11LayerElementBytes(resource->Format());
            viewDesc.Format = structured ? DXGI_FORMAT_UNKNOWN : resource->Format();
            viewDesc.Buffer.NumElements = elementBytes != 0 ? buffer.ByteWidth / elementBytes : 0;
        }
        else
        {
            viewDesc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
            viewDesc.Format = resource->Format();
        }
    }
    else if (!resource->IsBuffer() && viewDesc.Format == DXGI_FORMAT_UNKNOWN)
        viewDesc.Format = resource->Format();
    if (!(resource->IsBuffer() ? BufferViewFits(resource, viewDesc) : TextureViewFits(resource, viewDesc)))
        return E_INVALIDARG;
    *view = new ID3D11UnorderedAccessView(resource, viewDesc);
    call.args.push_back(ViewArg(*view));
    return S_OK;
}
