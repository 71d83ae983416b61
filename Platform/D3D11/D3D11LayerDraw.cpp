// The Direct3D 11 layer's input assembler, draws, clears, viewports and scissor rectangles: every
// draw is recorded with the indices it read and the vertex bytes it fetched from the buffers'
// CPU copies; reading past a buffer is misuse.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/D3D11/D3D11Layer.h"

namespace
{
// Turns an address into a number for the recorded arguments; a null pointer becomes 0 on the usual
// platforms.
int64_t DrawArg(const void* pointer) { return int64_t(reinterpret_cast<intptr_t>(pointer)); }

uint8_t UnitToByte(float value)
{
    const float clamped = std::min(1.0f, std::max(0.0f, value));
    return uint8_t(std::lround(clamped * 255.0f));
}
}  // namespace

void ID3D11DeviceContext::IASetVertexBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers,
                                             const UINT* strides, const UINT* offsets)
{
    D3D11Layer& layer = GetD3D11Layer();
    D3D11Call& call = layer.Record("IASetVertexBuffers", {int64_t(first), int64_t(count)});
    // Each slot adds three arguments in the order buffer, stride, offset, and a missing array is
    // recorded as zeros. Anything that reads the record relies on this grouping after the first
    // two values.
    for (UINT i = 0; i < count; ++i)
    {
        call.args.push_back(DrawArg(buffers != nullptr ? buffers[i] : nullptr));
        call.args.push_back(strides != nullptr ? int64_t(strides[i]) : 0);
        call.args.push_back(offsets != nullptr ? int64_t(offsets[i]) : 0);
    }
    // Added in 64 bits so that a large first can't wrap below the limit. Nothing is bound when the
    // range goes too far.
    if (uint64_t(first) + count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
    {
        layer.RecordError("IASetVertexBuffers past the last slot");
        return;
    }
    for (UINT i = 0; i < count; ++i)
    {
        ID3D11Buffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
        // A missing bind flag is reported, but the buffer is bound all the same, so later draws
        // still fetch from it.
        if (buffer != nullptr && (buffer->BindFlags() & D3D11_BIND_VERTEX_BUFFER) == 0)
            layer.RecordError("IASetVertexBuffers of a buffer without the vertex-buffer flag");
        D3D11LayerHold(m_VertexBuffers[first + i], buffer);
        m_VertexStrides[first + i] = strides != nullptr ? strides[i] : 0;
        m_VertexOffsets[first + i] = offsets != nullptr ? offsets[i] : 0;
    }
}

void ID3D11DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("IASetIndexBuffer", {DrawArg(buffer), int64_t(format), int64_t(offset)});
    // Both checks only report; the binding below happens either way. With a null buffer neither
    // applies, so unbinding works with any format.
    if (buffer != nullptr && (buffer->BindFlags() & D3D11_BIND_INDEX_BUFFER) == 0)
        layer.RecordError("IASetIndexBuffer of a buffer without the index-buffer flag");
    if (buffer != nullptr && format != DXGI_FORMAT_R16_UINT && format != DXGI_FORMAT_R32_UINT)
        layer.RecordError("IASetIndexBuffer with a format that is not an index format");
    D3D11LayerHold(m_IndexBuffer, buffer);
    m_IndexFormat = format;
    m_IndexOffset = offset;
}

void ID3D11DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    GetD3D11Layer().Record("IASetPrimitiveTopology", {int64_t(topology)});
    m_Topology = topology;
}

// Takes a snapshot of the state a draw depends on and fetches its vertex bytes, then appends the
// record to the layer's draws. The Draw methods work out the vertex numbers first; indices stay
// empty for non-indexed draws. A missing topology is reported, but the draw is still recorded.
void ID3D11DeviceContext::RecordDraw(const char* call, std::vector<uint32_t> indices, std::vector<uint32_t> vertices,
                                     UINT instances)
{
    D3D11Layer& layer = GetD3D11Layer();
    if (m_Topology == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED)
        layer.RecordError(std::string(call) + " without a primitive topology");
    D3D11DrawRecord record;
    record.call = call;
    record.topology = m_Topology;
    record.instanceCount = instances;
    record.blendState = m_BlendState;
    record.depthStencilState = m_DepthStencilState;
    record.stencilRef = m_StencilRef;
    record.rasterizerState = m_RasterizerState;
    record.viewport = m_Viewport;
    for (int stage = 0; stage < kStageCount; ++stage)
        record.shaders[stage] = m_Shaders[stage];
    record.inputLayout = m_InputLayout;
    // Only slot 0 of stages 0 and 1, vertex and pixel, is captured. The bytes are copied, so a
    // later Map or update of the buffer doesn't change what this draw shows.
    for (int stage = 0; stage < 2; ++stage)
        if (m_ConstantBuffers[stage][0] != nullptr && m_ConstantBuffers[stage][0]->Bytes(0) != nullptr)
            record.constants[stage] = *m_ConstantBuffers[stage][0]->Bytes(0);
    // Every bound slot yields a stream. Empty slots are skipped, so a stream's position in the
    // list need not equal its slot number, which is why the slot is stored with it.
    for (UINT slot = 0; slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot)
    {
        ID3D11Buffer* buffer = m_VertexBuffers[slot];
        if (buffer == nullptr)
            continue;
        D3D11FetchedStream stream = {slot, m_VertexStrides[slot], m_VertexOffsets[slot], {}};
        const std::vector<uint8_t>& bytes = *buffer->Bytes(0);
        stream.bytes.reserve(vertices.size() * stream.stride);
        // Bytes are gathered in the order of vertices, with repeats, so vertex i of the draw
        // starts at i * stride in the stream whatever the index buffer said.
        for (uint32_t vertex : vertices)
        {
            // With offset 16 and stride 12, vertex 3 begins at 16 + 3 * 12 = 52 and needs the
            // buffer to have at least 64 bytes. The 64-bit arithmetic keeps large vertex numbers
            // from wrapping back into range.
            const uint64_t begin = uint64_t(stream.offset) + uint64_t(vertex) * stream.stride;
            if (begin + stream.stride > bytes.size())
            {
                layer.RecordError(std::string(call) + " fetches vertex " + std::to_string(vertex) +
                                  " past the vertex buffer at slot " + std::to_string(slot));
                // Stops this slot at the first bad vertex, so one draw gives at most one such
                // error per slot. The stream keeps the whole vertices fetched before it and is
                // still added to the record.
                break;
            }
            stream.bytes.insert(stream.bytes.end(), bytes.begin() + std::ptrdiff_t(begin),
                                bytes.begin() + std::ptrdiff_t(begin + stream.stride));
        }
        record.streams.push_back(std::move(stream));
    }
    // The lists are moved only now because the loop above reads vertices for each slot.
    record.indices = std::move(indices);
    record.vertices = std::move(vertices);
    layer.draws.push_back(std::move(record));
}

// Spells out the vertex range as a list, so RecordDraw can fetch for plain and indexed draws
// alike: 3 vertices from 6 become 6, 7, 8.
void ID3D11DeviceContext::Draw(UINT vertexCount, UINT startVertex)
{
    GetD3D11Layer().Record("Draw", {int64_t(vertexCount), int64_t(startVertex)});
    std::vector<uint32_t> vertices(vertexCount);
    for (UINT i = 0; i < vertexCount; ++i)
        vertices[i] = startVertex + i;
    RecordDraw("Draw", {}, std::move(vertices), 1);
}

void ID3D11DeviceContext::DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex,
                                        UINT startInstance)
{
    GetD3D11Layer().Record("DrawInstanced", {int64_t(vertexCountPerInstance), int64_t(instanceCount),
                                             int64_t(startVertex), int64_t(startInstance)});
    // The list covers one instance only; the record carries the instance count separately instead
    // of repeating the vertices.
    std::vector<uint32_t> vertices(vertexCountPerInstance);
    for (UINT i = 0; i < vertexCountPerInstance; ++i)
        vertices[i] = startVertex + i;
    RecordDraw("DrawInstanced", {}, std::move(vertices), instanceCount);
}

// Reads the indices from the buffer's bytes and adds baseVertex to get the vertices to fetch.
// Without an index buffer no draw record is made, whereas an index that can't be used ends the
// list early and the part before it is still recorded.
void ID3D11DeviceContext::DrawIndexed(UINT indexCount, UINT startIndex, int32_t baseVertex)
{
    D3D11Layer& layer = GetD3D11Layer();
    layer.Record("DrawIndexed", {int64_t(indexCount), int64_t(startIndex), int64_t(baseVertex)});
    std::vector<uint32_t> indices, vertices;
    if (m_IndexBuffer == nullptr)
    {
        layer.RecordError("DrawIndexed without an index buffer");
        return;
    }
    const std::vector<uint8_t>& bytes = *m_IndexBuffer->Bytes(0);
    // Any format other than DXGI_FORMAT_R32_UINT is read as 16-bit indices; IASetIndexBuffer has
    // already reported formats that are neither.
    const UINT size = m_IndexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
    indices.reserve(indexCount);
    vertices.reserve(indexCount);
    for (UINT i = 0; i < indexCount; ++i)
    {
        // The offset is in bytes but startIndex counts indices: offset 4, start 3 and 16-bit
        // indices give byte 4 + 3 * 2 = 10 for the first one.
        const uint64_t at = uint64_t(m_IndexOffset) + (uint64_t(startIndex) + i) * size;
        if (at + size > bytes.size())
        {
            layer.RecordError("DrawIndexed reads index " + std::to_string(uint64_t(startIndex) + i) +
                              " past the index buffer");
            break;
        }
        uint32_t index = 0;
        // Copied with memcpy because the index offset may leave the address unaligned for the
        // type.
        if (size == 4)
            std::memcpy(&index, bytes.data() + at, 4);
        else
        {
            uint16_t small = 0;
            std::memcpy(&small, bytes.data() + at, 2);
            index = small;
        }
        // Computed as a signed 64-bit value so that a negative base shows up as such: index 2 with
        // base -5 is -3 and is reported, where unsigned arithmetic would give a huge vertex
        // number.
        const int64_t vertex = int64_t(index) + baseVertex;
        if (vertex < 0)
        {
            layer.RecordError("DrawIndexed fetches a vertex below 0");
            break;
        }
        // Both lists grow together, so entry i of one belongs to entry i of the other: the raw
        // index as stored, and the vertex after the base is added.
        indices.push_back(index);
        vertices.push_back(uint32_t(vertex));
    }
    RecordDraw("DrawIndexed", std::move(indices), std::move(vertices), 1);
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4])
{
    D3D11Layer& layer = GetD3D11Layer();
    D3D11Call& call = layer.Record("ClearRenderTargetView", {DrawArg(view)});
    // The colour is recorded in 255ths, unlike the stored pixel without clamping: 0.5 is recorded
    // as 128 and 2.0 as 510.
    for (int i = 0; i < 4; ++i)
        call.args.push_back(int64_t(std::lround(color[i] * 255.0f)));
    if (view == nullptr)
    {
        layer.RecordError("ClearRenderTargetView of no view");
        return;
    }
    D3D11_RENDER_TARGET_VIEW_DESC desc;
    view->GetDesc(&desc);
    ID3D11Resource* resource = view->Resource();
    std::vector<uint8_t>* bytes = resource->Bytes(desc.MipSlice);
    // The view's format decides how the bytes are written, which matters for typeless resources. A
    // view without a format of its own takes the resource's.
    const DXGI_FORMAT format = desc.Format != DXGI_FORMAT_UNKNOWN ? desc.Format : resource->Format();
    if (bytes == nullptr)
    {
        layer.RecordError("ClearRenderTargetView of a level the resource lacks");
        return;
    }
    uint8_t pixel[16];
    size_t pixelBytes = 4;
    switch (format)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
        for (int i = 0; i < 4; ++i)
            pixel[i] = UnitToByte(color[i]);
        break;
    // Blue comes first in memory for this format, so channels 0 and 2 change places.
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        pixel[0] = UnitToByte(color[2]);
        pixel[1] = UnitToByte(color[1]);
        pixel[2] = UnitToByte(color[0]);
        pixel[3] = UnitToByte(color[3]);
        break;
    // Float targets keep the colour exactly as given, values outside 0 to 1 included.
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        std::memcpy(pixel, color, 16);
        pixelBytes = 16;
        break;
    default:
        layer.RecordError("ClearRenderTargetView of a format the layer cannot write");
        return;
    }
    // The loop runs over the bytes of the whole level and ignores rows, so with several samples
    // per pixel each sample gets the colour too.
    for (size_t at = 0; at + pixelBytes <= bytes->size(); at += pixelBytes)
        std::memcpy(bytes->data() + at, pixel, pixelBytes);
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth,
                                                uint8_t stencil)
{
    D3D11Layer& layer = GetD3D11Layer();
    // The depth is recorded in 65535ths whatever the target's format, and before it is clamped.
    layer.Record("ClearDepthStencilView",
                 {DrawArg(view), int64_t(flags), int64_t(std::lround(depth * 65535.0f)), int64_t(stencil)});
    if (view == nullptr)
    {
        layer.RecordError("ClearDepthStencilView of no view");
        return;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC desc;
    view->GetDesc(&desc);
    ID3D11Resource* resource = view->Resource();
    std::vector<uint8_t>* bytes = resource->Bytes(desc.MipSlice);
    const DXGI_FORMAT format = desc.Format != DXGI_FORMAT_UNKNOWN ? desc.Format : resource->Format();
    if (bytes == nullptr)
    {
        layer.RecordError("ClearDepthStencilView of a level the resource lacks");
        return;
    }
    const bool clearDepth = (flags & D3D11_CLEAR_DEPTH) != 0, clearStencil = (flags & D3D11_CLEAR_STENCIL) != 0;
    // The stored depth is clamped to 0 to 1 for all formats, the float ones included.
    const float unit = std::min(1.0f, std::max(0.0f, depth));
    switch (format)
    {
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24G8_TYPELESS:
    {
        // Depth in the low 24 bits, stencil in the high 8.
        const uint32_t depthBits = uint32_t(std::lround(double(unit) * 16777215.0));
        // Depth and stencil share a 32-bit value, so it is read, changed in part and written back;
        // clearing one keeps the other. Depth 1.0 with stencil 0x80 gives 0x80FFFFFF when both
        // flags are set. The product with 16777215 is taken in double, which holds it exactly
        // before rounding.
        for (size_t at = 0; at + 4 <= bytes->size(); at += 4)
        {
            uint32_t value = 0;
            std::memcpy(&value, bytes->data() + at, 4);
            if (clearDepth)
                value = (value & 0xFF000000u) | depthBits;
            if (clearStencil)
                value = (value & 0x00FFFFFFu) | (uint32_t(stencil) << 24);
            std::memcpy(bytes->data() + at, &value, 4);
        }
        break;
    }
    // These formats have no stencil part, so D3D11_CLEAR_STENCIL alone changes nothing and is not
    // an error. The same holds for the 32-bit float formats below.
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_R16_TYPELESS:
        if (clearDepth)
        {
            const uint16_t value = uint16_t(std::lround(double(unit) * 65535.0));
            for (size_t at = 0; at + 2 <= bytes->size(); at += 2)
                std::memcpy(bytes->data() + at, &value, 2);
        }
        break;
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
        if (clearDepth)
            for (size_t at = 0; at + 4 <= bytes->size(); at += 4)
                std::memcpy(bytes->data() + at, &unit, 4);
        break;
    default:
        layer.RecordError("ClearDepthStencilView of a format the layer cannot write");
        return;
    }
}

void ID3D11DeviceContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports)
{
    D3D11Layer& layer = GetD3D11Layer();
    D3D11Call& call = layer.Record("RSSetViewports", {int64_t(count)});
    // Only position and size are recorded, rounded to whole numbers; the depth range is found in
    // the kept viewport.
    for (UINT i = 0; i < count && viewports != nullptr; ++i)
        for (float value : {viewports[i].TopLeftX, viewports[i].TopLeftY, viewports[i].Width, viewports[i].Height})
            call.args.push_back(int64_t(std::lround(value)));
    // A count of 0 is valid with or without an array; a null array is refused only when the count
    // asks for entries.
    if (count > D3D11_VIEWPORT_AND_SCISSORRECT_MAX || (count > 0 && viewports == nullptr))
    {
        layer.RecordError("RSSetViewports with a bad count");
        return;
    }
    // Only the first viewport is kept, and RecordDraw copies it into each draw. A count of 0
    // resets it to zeros.
    m_Viewport = count > 0 ? viewports[0] : D3D11_VIEWPORT{};
}

void ID3D11DeviceContext::RSSetScissorRects(UINT count, const D3D11_RECT* rects)
{
    D3D11Layer& layer = GetD3D11Layer();
    D3D11Call& call = layer.Record("RSSetScissorRects", {int64_t(count)});
    for (UINT i = 0; i < count && rects != nullptr; ++i)
        for (LONG value : {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom})
            call.args.push_back(value);
    if (count > D3D11_VIEWPORT_AND_SCISSORRECT_MAX || (count > 0 && rects == nullptr))
    {
        layer.RecordError("RSSetScissorRects with a bad count");
        return;
    }
    // As with viewports, only the first rectangle is kept, and a count of 0 resets it.
    m_ScissorRect = count > 0 ? rects[0] : D3D11_RECT{};
}

void ID3D11DeviceContext::SetShaderResources(const char* name, int stage, UINT first, UINT count,
                                             ID3D11ShaderResourceView* const* views)
{
    D3D11Layer& layer = GetD3D11Layer();
    D3D11Call& call = layer.Record(name, {int64_t(first), int64_t(count)});
    for (UINT i = 0; i < count; ++i)
        call.args.push_back(DrawArg(views != nullptr ? views[i] : nullptr));
    // The limit is the number of slots this layer stores. Past it the call is recorded with an
    // error and no view changes.
    if (uint64_t(first) + count > kShaderResourceSlots)
    {
        layer.RecordError(std::string(name) + " past the slots the layer keeps");
        return;
    }
    // Null entries unbind their slots, and slots outside the given range keep their views, unlike
    // OMSetRenderTargets, which replaces the whole set.
    for (UINT i = 0; i < count; ++i)
        D3D11LayerHold(m_ShaderResources[stage][first + i], views != nullptr ? views[i] : nullptr);
}

// The stage numbers follow the order of the constant buffer methods, 0 VS to 4 DS, and index
// m_ShaderResources.
void ID3D11DeviceContext::VSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    SetShaderResources("VSSetShaderResources", 0, first, count, views);
}
void ID3D11DeviceContext::PSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    SetShaderResources("PSSetShaderResources", 1, first, count, views);
}
void ID3D11DeviceContext::GSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    SetShaderResources("GSSetShaderResources", 2, first, count, views);
}
void ID3D11DeviceContext::HSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    SetShaderResources("HSSetShaderResources", 3, first, count, views);
}
void ID3D11DeviceContext::DSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    SetShaderResources("DSSetShaderResources", 4, first, count, views);
}

// Does the part of ClearState for the bindings set by the methods above. It records no call of its
// own, so the record shows a single ClearState.
void ID3D11DeviceContext::ClearInputAssembler()
{
    for (auto& stage : m_ShaderResources)
        for (ID3D11ShaderResourceView*& slot : stage)
            D3D11LayerHold(slot, static_cast<ID3D11ShaderResourceView*>(nullptr));
    for (UINT slot = 0; slot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot)
    {
        D3D11LayerHold(m_VertexBuffers[slot], static_cast<ID3D11Buffer*>(nullptr));
        // Stride and offset are reset together with the buffer, so no stale layout stays behind in
        // an empty slot.
        m_VertexStrides[slot] = m_VertexOffsets[slot] = 0;
    }
    D3D11LayerHold(m_IndexBuffer, static_cast<ID3D11Buffer*>(nullptr));
    m_IndexFormat = DXGI_FORMAT_UNKNOWN;
    m_IndexOffset = 0;
    // After this a draw reports a missing topology until IASetPrimitiveTopology is called again.
    m_Topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    m_Viewport = {};
    m_ScissorRect = {};
}
