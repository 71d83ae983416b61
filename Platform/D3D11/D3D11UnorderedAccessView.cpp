// Random-write views: created against the resource's bind flags, kind, format and extent, and
// bound past the colour targets.
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include <cstdint>
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
// Turns an object's address into a number for the call log, where it serves as the object's
// identity; null is logged as 0.
int64_t ViewArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Bytes of one element a buffer view addresses: the structure stride of a structured buffer,
// 4 for a raw view, else the format's element size; 0 when the combination is invalid.
UINT BufferViewElementBytes(const D3D11_BUFFER_DESC& buffer, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    const bool structured = (buffer.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
    const UINT flags = view.Buffer.Flags;
    // Unknown bits are refused (0x8), and so are append and counter together (0x6).
    if ((flags & ~UINT(D3D11_BUFFER_UAV_FLAG_RAW | D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0 ||
        ((flags & D3D11_BUFFER_UAV_FLAG_APPEND) != 0 && (flags & D3D11_BUFFER_UAV_FLAG_COUNTER) != 0))
        return 0;
    // Append and counter views keep a hidden counter, which only structured views have.
    if ((flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0 &&
        (!structured || view.Format != DXGI_FORMAT_UNKNOWN))
        return 0;
    // A raw view needs R32_TYPELESS while the counter flags need UNKNOWN, so raw combined with
    // either of them ends as 0.
    if ((flags & D3D11_BUFFER_UAV_FLAG_RAW) != 0)
        return view.Format == DXGI_FORMAT_R32_TYPELESS ? 4 : 0;
    // The stride describes the element, so a structured view must not name a format as well. A
    // stride of 0 also comes out as invalid.
    if (structured)
        return view.Format == DXGI_FORMAT_UNKNOWN ? buffer.StructureByteStride : 0;
    return D3D11LayerElementBytes(view.Format);
}

// Call only for buffers: the static_cast is unchecked, and the caller picks this function by
// IsBuffer.
bool BufferViewFits(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    D3D11_BUFFER_DESC buffer;
    static_cast<ID3D11Buffer*>(resource)->GetDesc(&buffer);
    const UINT elementBytes = BufferViewElementBytes(buffer, view);
    // The zero test must come before the division. The sum is made in 64 bits, since first
    // 0xFFFFFFFF plus 2 would wrap to 1 and pass. With 1000 bytes and 16-byte elements there are
    // 62 whole ones: first 60 with count 2 fits, count 3 does not.
    return view.ViewDimension == D3D11_UAV_DIMENSION_BUFFER && elementBytes != 0 && view.Buffer.NumElements != 0 &&
           uint64_t(view.Buffer.FirstElement) + view.Buffer.NumElements <= buffer.ByteWidth / elementBytes;
}

bool TextureViewFits(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC& view)
{
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (resource->SampleCount() > 1 || !D3D11LayerViewFormatFits(resource->Format(), view.Format))
        return false;
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
    {
        if (view.ViewDimension != D3D11_UAV_DIMENSION_TEXTURE3D || view.Texture3D.MipSlice >= resource->MipLevels())
            return false;
        // A size of -1 takes every slice from the first.
        const UINT depth = resource->Depth(view.Texture3D.MipSlice);
        // With a depth of 4, first 2 and size 2 fit but size 3 does not; first 4 is refused even
        // with a size of -1.
        return view.Texture3D.FirstWSlice < depth &&
               (view.Texture3D.WSize == UINT(-1) || uint64_t(view.Texture3D.FirstWSlice) + view.Texture3D.WSize <= depth);
    }
    // A resource that is neither a volume nor a 2D texture gives null here and is refused.
    ID3D11Texture2D* texture = dynamic_cast<ID3D11Texture2D*>(resource);
    if (texture == nullptr)
        return false;
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    switch (view.ViewDimension)
    {
        // A plain 2D view cannot address slices, so a texture with several needs the array
        // dimension; a texture with one slice accepts both.
        case D3D11_UAV_DIMENSION_TEXTURE2D: return desc.ArraySize == 1 && view.Texture2D.MipSlice < desc.MipLevels;
        case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
            return view.Texture2DArray.MipSlice < desc.MipLevels && view.Texture2DArray.ArraySize != 0 &&
                   uint64_t(view.Texture2DArray.FirstArraySlice) + view.Texture2DArray.ArraySize <= desc.ArraySize;
        default: return false;
    }
}
}  // namespace

// The dimension is tested first because the flags share their union word with the slice count of
// texture views: an array view of 2 slices would otherwise look like an append view.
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
    // Recorded before the checks, so refused calls stay in the log too. A null description shows
    // as -1 for format and dimension and zeros for the range.
    D3D11Call& call = GetD3D11Layer().Record("CreateUnorderedAccessView",
                                             {ViewArg(resource), desc != nullptr ? int64_t(desc->Format) : -1,
                                              desc != nullptr ? int64_t(desc->ViewDimension) : -1, int64_t(range.FirstElement),
                                              int64_t(range.NumElements), int64_t(range.Flags)});
    *view = nullptr;
    if (resource == nullptr || (resource->BindFlags() & D3D11_BIND_UNORDERED_ACCESS) == 0)
        return E_INVALIDARG;
    // The default description passes through the same checks below as one given by the caller.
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
            // An unknown element size leaves 0 elements, which BufferViewFits then refuses.
            viewDesc.Buffer.NumElements = elementBytes != 0 ? buffer.ByteWidth / elementBytes : 0;
        }
        else
        {
            D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
            resource->GetType(&dimension);
            viewDesc.ViewDimension = dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D ? D3D11_UAV_DIMENSION_TEXTURE3D
                                                                                  : D3D11_UAV_DIMENSION_TEXTURE2D;
            viewDesc.Format = resource->Format();
            if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
                viewDesc.Texture3D.WSize = UINT(-1);
        }
    }
    else if (!resource->IsBuffer() && viewDesc.Format == DXGI_FORMAT_UNKNOWN)
        viewDesc.Format = resource->Format();
    if (!(resource->IsBuffer() ? BufferViewFits(resource, viewDesc) : TextureViewFits(resource, viewDesc)))
        return E_INVALIDARG;
    *view = new ID3D11UnorderedAccessView(resource, viewDesc);
    // Success alone adds the view as a seventh argument and sets made; a refused call keeps six
    // and leaves *view null.
    call.args.push_back(ViewArg(*view));
    call.made = true;
    return S_OK;
}

void ID3D11DeviceContext::OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                                    ID3D11DepthStencilView* depth, UINT uavStart,
                                                                    UINT uavCount,
                                                                    ID3D11UnorderedAccessView* const* uavs,
                                                                    const UINT* initialCounts)
{
    D3D11Layer& layer = GetD3D11Layer();
    // Targets take slots 0 to count - 1 and random-write views share the same numbering after
    // them: count 2 with uavStart 1 would claim slot 1 twice. A refused call returns before any
    // binding changes.
    if (uavStart < count || uint64_t(uavStart) + uavCount > kRenderTargetSlots)
    {
        layer.Record("OMSetRenderTargetsAndUnorderedAccessViews", {int64_t(count), ViewArg(depth),
                                                                   int64_t(uavStart), int64_t(uavCount)});
        layer.RecordError("OMSetRenderTargetsAndUnorderedAccessViews with random-write slots over the targets");
        return;
    }
    // This must leave its own record last in the log, as the next lines take the last entry for
    // it.
    OMSetRenderTargets(count, views, depth);
    // The call as one: the target bind above is folded into it.
    D3D11Call call = layer.calls.back();
    layer.calls.pop_back();
    call.name = "OMSetRenderTargetsAndUnorderedAccessViews";
    call.args.push_back(int64_t(uavStart));
    call.args.push_back(int64_t(uavCount));
    for (UINT i = 0; i < uavCount; ++i)
    {
        // A null array unbinds the whole range, as null entries do for single slots; each is
        // logged as 0.
        ID3D11UnorderedAccessView* uav = uavs != nullptr ? uavs[i] : nullptr;
        call.args.push_back(ViewArg(uav));
        if (uav != nullptr)
        {
            // The new reference is taken before the old one is released. When the same view is
            // bound again and the slot holds its last reference, the other order would destroy it.
            uav->AddRef();
            // -1, or no array at all, keeps the counter's current value, so a later bind can go on
            // appending where the last one stopped.
            const UINT initial = initialCounts != nullptr ? initialCounts[i] : UINT(-1);
            if (initial != UINT(-1) && uav->HasHiddenCounter())
                uav->SetHiddenCounter(initial);
        }
        if (m_RandomWriteViews[uavStart + i] != nullptr)
            m_RandomWriteViews[uavStart + i]->Release();
        m_RandomWriteViews[uavStart + i] = uav;
    }
    layer.calls.push_back(call);
}

void ID3D11DeviceContext::ClearRandomWriteViews()
{
    // The loop variable refers to the slot itself, so the null written below reaches the array and
    // a second call releases nothing twice.
    for (ID3D11UnorderedAccessView*& slot : m_RandomWriteViews)
    {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
}
