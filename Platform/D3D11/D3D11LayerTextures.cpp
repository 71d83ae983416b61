// The Direct3D 11 layer's volume textures, sampler states, view formats, target reads, mip
// generation and per-stage sampler binds.
#include <algorithm>
#include <cstring>
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
int64_t TextureArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Replaces a slot's object and its reference; a null object empties the slot. AddRef comes first
// so that setting the object already held cannot destroy it.
template <typename T>
void HoldSampler(T*& slot, T* object)
{
    if (object != nullptr)
        object->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = object;
}

// Hands out one queued result per call, or S_OK once the queue is empty.
HRESULT NextTextureResult()
{
    std::deque<HRESULT>& results = GetD3D11Layer().createTextureResults;
    if (results.empty())
        return S_OK;
    const HRESULT result = results.front();
    results.pop_front();
    return result;
}

// GenerateMips averages single bytes, four to a pixel, so it works only on the formats accepted
// here.
bool IsFourByteChannelFormat(DXGI_FORMAT format)
{
    return (format >= DXGI_FORMAT_R8G8B8A8_TYPELESS && format <= 32) || format == DXGI_FORMAT_B8G8R8A8_UNORM ||
           (format >= 90 && format <= 91);
}
}  // namespace

// Formats ----------------------------------------------------------------------------------------

DXGI_FORMAT D3D11LayerTypelessFamily(DXGI_FORMAT format)
{
    // Each family: its typeless format and the last format number that belongs to it.
    static const struct
    {
        DXGI_FORMAT typeless, last;
    } kFamilies[] = {{1, 4}, {5, 8}, {9, 14}, {15, 18}, {19, 22}, {23, 25}, {27, 32}, {33, 38}, {39, 43},
                     {44, 47}, {48, 52}, {53, 59}, {60, 64}, {70, 72}, {73, 75}, {76, 78}, {79, 81},
                     {82, 84}, {90, 91}};
    // Both ends of a range belong to the family: 71 lies in {70, 72} and gives 70, and 70 gives
    // itself.
    for (const auto& family : kFamilies)
        if (format >= family.typeless && format <= family.last)
            return family.typeless;
    // B8G8R8A8_UNORM sits apart from its family's other members.
    if (format == DXGI_FORMAT_B8G8R8A8_UNORM)
        return 90;
    // Formats in no range, such as 26, have no family.
    return DXGI_FORMAT_UNKNOWN;
}

bool D3D11LayerViewFormatFits(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat)
{
    // Example with the family 70 to 72: a resource of format 70 takes views of 71 or 72 but not
    // 70. A resource of 71 takes 71 or its twin 72, but not 70.
    const DXGI_FORMAT family = D3D11LayerTypelessFamily(resourceFormat);
    // A view needs a type: a typeless resource's own format does not give one.
    if (viewFormat == resourceFormat)
        return resourceFormat != family || family == DXGI_FORMAT_UNKNOWN;
    // A format without a family fits only itself, which the test above has already accepted.
    if (family == DXGI_FORMAT_UNKNOWN || D3D11LayerTypelessFamily(viewFormat) != family)
        return false;
    // A typeless resource takes any other member of its family.
    if (resourceFormat == family)
        return viewFormat != family;
    // Typed resources take only their sRGB or linear twin.
    const auto twin = [](DXGI_FORMAT a, DXGI_FORMAT b) {
        return (a == DXGI_FORMAT_R8G8B8A8_UNORM && b == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) ||
               (a == DXGI_FORMAT_B8G8R8A8_UNORM && b == 91) || (a == 71 && b == 72) || (a == 74 && b == 75) ||
               (a == 77 && b == 78);
    };
    // Each pair is listed once, so both orders are tried.
    return twin(resourceFormat, viewFormat) || twin(viewFormat, resourceFormat);
}

// Volume textures and samplers ----------------------------------------------------------------------

ID3D11Texture3D::ID3D11Texture3D(const D3D11_TEXTURE3D_DESC& desc)
    : ID3D11Resource(false, desc.Usage, desc.BindFlags, desc.CPUAccessFlags, desc.Format, 1), m_Desc(desc)
{
    m_Dimension = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    m_MiscFlags = desc.MiscFlags;
    AddTextureLevels(desc.Width, desc.Height, desc.Depth, desc.MipLevels, 1);
    // The description then reports the level count the resource really has. In Direct3D 11 a
    // request for 0 levels means the full chain, so the two can differ.
    m_Desc.MipLevels = m_MipLevels;
}

HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                      ID3D11Texture3D** texture)
{
    // desc is read before any check, so it must not be null. Recording comes first, which leaves
    // refused calls in the record too.
    GetD3D11Layer().Record("CreateTexture3D", {int64_t(desc->Width), int64_t(desc->Height), int64_t(desc->Depth),
                                               int64_t(desc->MipLevels), int64_t(desc->Format),
                                               int64_t(desc->Usage), int64_t(desc->BindFlags)});
    const size_t callIndex = GetD3D11Layer().calls.size() - 1;
    *texture = nullptr;
    // A queued failure ends the call before the description is checked.
    const HRESULT result = NextTextureResult();
    if (result != S_OK)
        return result;
    // Refuses an empty volume, a format without an element size, block-compressed formats, and an
    // immutable texture without data, since that could never be filled later.
    if (desc->Width == 0 || desc->Height == 0 || desc->Depth == 0 || D3D11LayerElementBytes(desc->Format) == 0 ||
        D3D11LayerIsBlockFormat(desc->Format) || (desc->Usage == D3D11_USAGE_IMMUTABLE && data == nullptr))
        return E_INVALIDARG;
    ID3D11Texture3D* made = new ID3D11Texture3D(*desc);
    // data must point to one entry for each subresource, that is, one for each mip level of the
    // volume.
    if (data != nullptr)
        for (UINT sub = 0; sub < made->SubresourceCount(); ++sub)
        {
            const D3D11_SUBRESOURCE_DATA& level = data[sub];
            const UINT pitch = made->RowPitch(sub), rows = made->RowCount(sub);
            // The caller's rows and slices may be padded but not shorter than the texture's own.
            if (level.pSysMem == nullptr || level.SysMemPitch < pitch || level.SysMemSlicePitch < pitch * rows)
            {
                // The half-filled texture is dropped before RecordMade, and *texture is still
                // null.
                made->Release();
                return E_INVALIDARG;
            }
            std::vector<uint8_t>& bytes = *made->Bytes(sub);
            for (UINT slice = 0; slice < made->Depth(sub); ++slice)
                for (UINT row = 0; row < rows; ++row)
                    std::memcpy(bytes.data() + (size_t(slice) * rows + row) * pitch,
                                static_cast<const uint8_t*>(level.pSysMem) + size_t(slice) * level.SysMemSlicePitch +
                                    size_t(row) * level.SysMemPitch,
                                pitch);
        }
    GetD3D11Layer().RecordMade(callIndex, made);
    *texture = made;
    return S_OK;
}

HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    GetD3D11Layer().Record("CreateSamplerState", {int64_t(desc->Filter), int64_t(desc->AddressU),
                                                  int64_t(desc->MaxAnisotropy)});
    const size_t callIndex = GetD3D11Layer().calls.size() - 1;
    *state = nullptr;
    std::deque<HRESULT>& results = GetD3D11Layer().createStateResults;
    // Sampler states take their results from a separate queue, so results queued for textures do
    // not affect them. A queued S_OK is used up and the check below still runs.
    if (!results.empty())
    {
        const HRESULT result = results.front();
        results.pop_front();
        if (result != S_OK)
            return result;
    }
    // 16 is the highest anisotropy Direct3D 11 allows.
    if (desc->MaxAnisotropy > 16)
        return E_INVALIDARG;
    *state = new ID3D11SamplerState(*desc);
    GetD3D11Layer().RecordMade(callIndex, *state);
    return S_OK;
}

// The context ------------------------------------------------------------------------------------

void ID3D11DeviceContext::SetSamplers(const char* name, int stage, UINT first, UINT count,
                                      ID3D11SamplerState* const* samplers)
{
    D3D11Layer& layer = GetD3D11Layer();
    // Record returns the stored call, so the sampler pointers can be appended after first and
    // count. Null samplers are recorded as 0.
    D3D11Call& call = layer.Record(name, {int64_t(first), int64_t(count)});
    for (UINT i = 0; i < count; ++i)
        call.args.push_back(TextureArg(samplers != nullptr ? samplers[i] : nullptr));
    // The sum is made in 64 bits because first = 0xFFFFFFFF with count = 2 would wrap to 1 and
    // pass. A range that does not fit binds nothing, not even the slots that would have fitted.
    if (uint64_t(first) + count > kShaderResourceSlots)
    {
        layer.RecordError(std::string(name) + " past the last slot");
        return;
    }
    // A null array empties the whole range; a null entry empties just its slot.
    for (UINT i = 0; i < count; ++i)
        HoldSampler(m_Samplers[stage][first + i], samplers != nullptr ? samplers[i] : nullptr);
}

void ID3D11DeviceContext::VSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    // The stage number picks the row of m_Samplers: 0 vertex, 1 pixel, 2 geometry, 3 hull, 4
    // domain.
    SetSamplers("VSSetSamplers", 0, first, count, samplers);
}
void ID3D11DeviceContext::PSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    SetSamplers("PSSetSamplers", 1, first, count, samplers);
}
void ID3D11DeviceContext::GSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    SetSamplers("GSSetSamplers", 2, first, count, samplers);
}
void ID3D11DeviceContext::HSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    SetSamplers("HSSetSamplers", 3, first, count, samplers);
}
void ID3D11DeviceContext::DSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    SetSamplers("DSSetSamplers", 4, first, count, samplers);
}

void ID3D11DeviceContext::ClearSamplers()
{
    for (auto& stage : m_Samplers)
        for (ID3D11SamplerState*& slot : stage)
            HoldSampler(slot, static_cast<ID3D11SamplerState*>(nullptr));
}

void ID3D11DeviceContext::OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                                             ID3D11DepthStencilView** depth)
{
    GetD3D11Layer().Record("OMGetRenderTargets", {int64_t(count)});
    // Each non-null view returned carries a new reference that the caller must release. Slots past
    // kRenderTargetSlots come back null, and either output may be null when the caller does not
    // want it.
    for (UINT i = 0; views != nullptr && i < count; ++i)
    {
        views[i] = i < kRenderTargetSlots ? m_RenderTargets[i] : nullptr;
        if (views[i] != nullptr)
            views[i]->AddRef();
    }
    if (depth != nullptr)
    {
        *depth = m_DepthTarget;
        if (*depth != nullptr)
            (*depth)->AddRef();
    }
}

void ID3D11DeviceContext::GenerateMips(ID3D11ShaderResourceView* view)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("GenerateMips", {TextureArg(view)});
    ID3D11Resource* resource = view != nullptr ? view->Resource() : nullptr;
    const UINT needed = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    // The resource must have the mip generation flag and both bind flags, because Direct3D 11
    // renders into the levels while reading the ones above. A missing one is recorded as an error
    // and the levels stay as they are.
    if (resource == nullptr || resource->IsBuffer() || (resource->MiscFlags() & D3D11_RESOURCE_MISC_GENERATE_MIPS) == 0 ||
        (resource->BindFlags() & needed) != needed)
    {
        layer.RecordError("GenerateMips of a resource made without mip generation");
        return;
    }
    // Other formats and multisampled resources are left unchanged without an error.
    if (!IsFourByteChannelFormat(resource->Format()) || resource->SampleCount() != 1)
        return;
    const UINT levels = resource->MipLevels();
    // Subresources run through the levels of one array slice before the next. With 2 slices of 3
    // levels, first takes the values 0 and 3. Level 0 is only read.
    for (UINT first = 0; first + levels <= resource->SubresourceCount(); first += levels)
        for (UINT level = 1; level < levels; ++level)
        {
            const UINT above = first + level - 1, below = first + level;
            const std::vector<uint8_t>& from = *resource->Bytes(above);
            std::vector<uint8_t>& to = *resource->Bytes(below);
            const UINT fromWidth = resource->Width(above), fromHeight = resource->Height(above);
            const UINT fromPitch = resource->RowPitch(above), toPitch = resource->RowPitch(below);
            // Bytes from one depth slice to the next, needed to reach z above 0 in a volume.
            const UINT fromSlice = fromPitch * resource->RowCount(above), toSlice = toPitch * resource->RowCount(below);
            for (UINT z = 0; z < resource->Depth(below); ++z)
                for (UINT y = 0; y < resource->Height(below); ++y)
                    for (UINT x = 0; x < resource->Width(below); ++x)
                        for (UINT channel = 0; channel < 4; ++channel)
                        {
                            // The 2 x 2 (x 2 for volumes) pixels above, clamped at a side of 1.
                            UINT sum = 0, taken = 0;
                            // A depth of 1 reads a single slice, so taken ends at 4, or at 8 for a
                            // deeper volume.
                            for (UINT dz = 0; dz < (resource->Depth(above) > 1 ? 2u : 1u); ++dz)
                                for (UINT dy = 0; dy < 2; ++dy)
                                    for (UINT dx = 0; dx < 2; ++dx)
                                    {
                                        // With a width of 1, dx = 1 is clamped back to pixel 0.
                                        // That pixel is then counted twice in both sum and taken,
                                        // which leaves the average right.
                                        const UINT sx = std::min(x * 2 + dx, fromWidth - 1);
                                        const UINT sy = std::min(y * 2 + dy, fromHeight - 1);
                                        const UINT sz = std::min(z * 2 + dz, resource->Depth(above) - 1);
                                        sum += from[size_t(sz) * fromSlice + size_t(sy) * fromPitch + sx * 4 + channel];
                                        ++taken;
                                    }
                            // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels
                            // gives (10 + 2) / 4 = 3. Four pixels of 255 give 1022 / 4 = 255, so
                            // the result fits a byte.
                            to[size_t(z) * toSlice + size_t(y) * toPitch + x * 4 + channel] =
                                uint8_t((sum + taken / 2) / taken);
                        }
        }
}
