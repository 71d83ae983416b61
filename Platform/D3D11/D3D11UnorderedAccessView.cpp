// The layer's random-write views and their binding past the colour targets.
#include "Platform/D3D11/D3D11UnorderedAccessView.h"
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
int64_t ViewArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }
}  // namespace

HRESULT ID3D11Device::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                ID3D11UnorderedAccessView** view)
{
    GetD3D11Layer().Record("CreateUnorderedAccessView", {ViewArg(resource), desc != nullptr ? int64_t(desc->Format) : -1,
                                                         desc != nullptr ? int64_t(desc->ViewDimension) : -1});
    *view = nullptr;
    if (resource == nullptr || desc == nullptr || (resource->BindFlags() & D3D11_BIND_UNORDERED_ACCESS) == 0 ||
        (!resource->IsBuffer() && (!D3D11LayerViewFormatFits(resource->Format(), desc->Format) ||
                                   desc->MipSlice >= resource->MipLevels())))
        return E_INVALIDARG;
    *view = new ID3D11UnorderedAccessView(resource, *desc);
    return S_OK;
}

void ID3D11DeviceContext::OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                                    ID3D11DepthStencilView* depth, UINT uavStart,
                                                                    UINT uavCount,
                                                                    ID3D11UnorderedAccessView* const* uavs,
                                                                    const UINT* initialCounts)
{
    D3D11Layer& layer = GetD3D11Layer();
    if (uavStart < count || uint64_t(uavStart) + uavCount > kRenderTargetSlots)
    {
        layer.Record("OMSetRenderTargetsAndUnorderedAccessViews", {int64_t(count), ViewArg(depth),
                                                                   int64_t(uavStart), int64_t(uavCount)});
        layer.RecordError("OMSetRenderTargetsAndUnorderedAccessViews with random-write slots over the targets");
        return;
    }
    OMSetRenderTargets(count, views, depth);
    // The call as one: the target bind above is folded into it.
    D3D11Call call = layer.calls.back();
    layer.calls.pop_back();
    call.name = "OMSetRenderTargetsAndUnorderedAccessViews";
    call.args.push_back(int64_t(uavStart));
    call.args.push_back(int64_t(uavCount));
    for (UINT i = 0; i < uavCount; ++i)
    {
        ID3D11UnorderedAccessView* uav = uavs != nullptr ? uavs[i] : nullptr;
        call.args.push_back(ViewArg(uav));
        if (uav != nullptr)
            uav->AddRef();
        if (m_RandomWriteViews[uavStart + i] != nullptr)
            m_RandomWriteViews[uavStart + i]->Release();
        m_RandomWriteViews[uavStart + i] = uav;
    }
    (void)initialCounts;
    layer.calls.push_back(call);
}

void ID3D11DeviceContext::ClearRandomWriteViews()
{
    for (ID3D11UnorderedAccessView*& slot : m_RandomWriteViews)
    {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
}
