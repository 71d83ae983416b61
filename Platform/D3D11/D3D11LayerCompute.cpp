// The context's compute stage (16 sampler slots kept): binds with references, dispatches recorded with what is bound,
// the hidden-counter copy and the indirect draw.
#include <cstring>
#include <string>
#include "Platform/D3D11/D3D11Layer.h"
#include "Platform/D3D11/D3D11Shaders.h"
#include "Platform/D3D11/D3D11UnorderedAccessView.h"

namespace
{
// Gives the address as a number for the call log; null becomes 0.
int64_t ComputeArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

// Records the call with its objects and binds them at first.. of the slots; a range past the
// slots is an error and binds nothing.
template <typename T, size_t kSlots>
bool BindComputeRange(const char* name, T* (&slots)[kSlots], UINT first, UINT count, T* const* objects)
{
    D3D11Layer& layer = GetD3D11Layer();
    // The reference stays good throughout, since errors go to another vector and nothing below
    // records a second call.
    D3D11Call& call = layer.Record(name, {int64_t(first), int64_t(count)});
    // The objects follow the range: binding a and b from slot 1 is logged as 1, 2, a, b. They are
    // logged before the range check, so a refused call can be read in full.
    for (UINT i = 0; i < count; ++i)
        call.args.push_back(ComputeArg(objects != nullptr ? objects[i] : nullptr));
    // Added in 64 bits because a 32-bit sum could wrap: 0xFFFFFFFF + 2 would come out as 1 and
    // pass.
    if (uint64_t(first) + count > kSlots)
    {
        layer.RecordError(std::string(name) + " past the slots the layer keeps");
        return false;
    }
    // A null array or a null element empties the slot and releases what it held.
    for (UINT i = 0; i < count; ++i)
        D3D11LayerHold(slots[first + i], objects != nullptr ? objects[i] : nullptr);
    return true;
}

uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    // Copying the bytes avoids reading a byte array through a pointer to another type. The caller
    // has to check that four bytes lie at the offset.
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}
}  // namespace

void ID3D11DeviceContext::CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT)
{
    GetD3D11Layer().Record("CSSetShader", {ComputeArg(shader)});
    // Null unbinds the shader. Class instances are neither logged nor kept.
    D3D11LayerHold(m_ComputeShader, shader);
}

void ID3D11DeviceContext::CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    BindComputeRange("CSSetConstantBuffers", m_ComputeConstantBuffers, first, count, buffers);
}

void ID3D11DeviceContext::CSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    BindComputeRange("CSSetShaderResources", m_ComputeShaderResources, first, count, views);
}

void ID3D11DeviceContext::CSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    BindComputeRange("CSSetSamplers", m_ComputeSamplers, first, count, samplers);
}

void ID3D11DeviceContext::CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                                    const UINT* initialCounts)
{
    // After a refused range no counter may be touched, as none of the views was bound.
    if (!BindComputeRange("CSSetUnorderedAccessViews", m_ComputeUnorderedAccess, first, count, views))
        return;
    // Still the entry made by BindComputeRange, so the counts end up behind the views: one view at
    // slot 0 with count 5 is logged as 0, 1, view, 5.
    D3D11Call& call = GetD3D11Layer().calls.back();
    for (UINT i = 0; i < count; ++i)
    {
        // The value -1 keeps the view's present counter, and a missing array means -1 for every
        // view.
        const UINT initial = initialCounts != nullptr ? initialCounts[i] : UINT(-1);
        call.args.push_back(initial == UINT(-1) ? -1 : int64_t(initial));
        ID3D11UnorderedAccessView* view = views != nullptr ? views[i] : nullptr;
        // A count given for a view without a hidden counter is logged but otherwise ignored.
        if (view != nullptr && initial != UINT(-1) && view->HasHiddenCounter())
            view->SetHiddenCounter(initial);
    }
}

void ID3D11DeviceContext::Dispatch(UINT x, UINT y, UINT z)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("Dispatch", {int64_t(x), int64_t(y), int64_t(z)});
    // Noted as an error, yet the dispatch is still recorded, with a null shader, so dispatches
    // matches the calls made.
    if (m_ComputeShader == nullptr)
        layer.RecordError("Dispatch without a compute shader");
    D3D11DispatchRecord record = {x, y, z, m_ComputeShader, {}, {}, {}};
    // The slots are copied at this moment, so later binds don't alter what an earlier dispatch
    // shows.
    for (UINT slot = 0; slot < kConstantBufferSlots; ++slot)
        record.constantBuffers[slot] = m_ComputeConstantBuffers[slot];
    for (UINT slot = 0; slot < kShaderResourceSlots; ++slot)
        record.shaderResources[slot] = m_ComputeShaderResources[slot];
    for (UINT slot = 0; slot < kUnorderedAccessSlots; ++slot)
        record.unorderedAccessViews[slot] = m_ComputeUnorderedAccess[slot];
    layer.dispatches.push_back(record);
}

void ID3D11DeviceContext::CopyStructureCount(ID3D11Buffer* destination, UINT byteOffset, ID3D11UnorderedAccessView* source)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("CopyStructureCount", {ComputeArg(destination), int64_t(byteOffset), ComputeArg(source)});
    if (destination == nullptr || source == nullptr || !source->HasHiddenCounter())
    {
        layer.RecordError("CopyStructureCount without a buffer or from a view without a hidden counter");
        return;
    }
    std::vector<uint8_t>& bytes = *destination->Bytes(0);
    // The whole 4-byte count must fit: in a 16-byte buffer offset 12 is the last that works. The
    // sum is made in 64 bits so that a huge offset can't wrap past the check.
    if (byteOffset % 4 != 0 || uint64_t(byteOffset) + 4 > bytes.size())
    {
        layer.RecordError("CopyStructureCount at an offset outside the buffer or not a multiple of 4");
        return;
    }
    const uint32_t count = source->HiddenCounter();
    std::memcpy(bytes.data() + byteOffset, &count, sizeof(count));
}

void ID3D11DeviceContext::DrawInstancedIndirect(ID3D11Buffer* arguments, UINT byteOffset)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("DrawInstancedIndirect", {ComputeArg(arguments), int64_t(byteOffset)});
    // Stays zero when there is no buffer, so the flag test below catches a null pointer as well,
    // and arguments can be used freely after it.
    D3D11_BUFFER_DESC desc = {};
    if (arguments != nullptr)
        arguments->GetDesc(&desc);
    if ((desc.MiscFlags & D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS) == 0)
    {
        layer.RecordError("DrawInstancedIndirect from a buffer without D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS");
        return;
    }
    const std::vector<uint8_t>& bytes = *arguments->Bytes(0);
    // The four argument words take 16 bytes: a 20-byte buffer allows offsets 0 and 4, while 8
    // would run past its end.
    if (byteOffset % 4 != 0 || uint64_t(byteOffset) + 16 > bytes.size())
    {
        layer.RecordError("DrawInstancedIndirect reads its arguments past the buffer");
        return;
    }
    // Vertex count per instance, instance count, start vertex, start instance.
    const uint32_t vertexCount = ReadWord(bytes, byteOffset), instanceCount = ReadWord(bytes, byteOffset + 4);
    const uint32_t startVertex = ReadWord(bytes, byteOffset + 8);
    // Writes out the vertex numbers that a non-indexed draw goes through: a count of 3 and a start
    // of 6 give 6, 7, 8. RecordDraw gets this list once, along with the instance count.
    std::vector<uint32_t> vertices(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        vertices[i] = startVertex + i;
    RecordDraw("DrawInstancedIndirect", {}, std::move(vertices), instanceCount);
}

// Empties the compute slots by binding null, which releases each held reference. No call is
// logged, though the releases show up while recordReleases is set.
void ID3D11DeviceContext::ClearComputeBindings()
{
    // The cast is needed because the template can't deduce its type from a bare nullptr.
    D3D11LayerHold(m_ComputeShader, static_cast<ID3D11ComputeShader*>(nullptr));
    // The loop variable refers to the slot itself; with a plain copy the object would be released
    // but its pointer would stay bound.
    for (ID3D11Buffer*& slot : m_ComputeConstantBuffers)
        D3D11LayerHold(slot, static_cast<ID3D11Buffer*>(nullptr));
    for (ID3D11ShaderResourceView*& slot : m_ComputeShaderResources)
        D3D11LayerHold(slot, static_cast<ID3D11ShaderResourceView*>(nullptr));
    for (ID3D11UnorderedAccessView*& slot : m_ComputeUnorderedAccess)
        D3D11LayerHold(slot, static_cast<ID3D11UnorderedAccessView*>(nullptr));
    for (ID3D11SamplerState*& slot : m_ComputeSamplers)
        D3D11LayerHold(slot, static_cast<ID3D11SamplerState*>(nullptr));
}
